// Culling in the frame: a creature no pass can see is neither drawn nor
// skinned and comes back in step; a shadow map no creature can cast into is
// neither cleared, drawn into nor sampled, and is drawn again when one
// enters it; a light of type 0 has no back map at all.
#include "FrameScene.h"
#include "GlProbes.h"
#include "tools/ToolState.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Culling.h"
#include "model/Placement.h"
#include "frame/Light.h"
#include "frame/Render.h"
#include "frame/SceneDraw.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "tools/FrameTools.h"
#include "tools/InspectKeys.h"
#include "tools/ToolPasses.h"

#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The box model's one joint walks along the model's x, one unit a frame, at
// ten frames a second; each frame's box holds the box moved so.
std::string walkingBoxAnimation()
{
    std::ostringstream out;
    out << "MD5Version 10\ncommandline \"\"\n\nnumFrames 4\nnumJoints 1\nframeRate 10\n"
        << "numAnimatedComponents 1\n\nhierarchy {\n\t\"origin\"\t-1 1 0\n}\n\nbounds {\n";
    for (int f = 0; f < 4; ++f)
        out << "\t( " << -8 + f << " -8 0 ) ( " << 8 + f << " 8 30 )\n";
    out << "}\n\nbaseframe {\n\t( 0 0 0 ) ( 0 0 0 )\n}\n";
    for (int f = 0; f < 4; ++f)
        out << "\nframe " << f << " {\n\t" << f << "\n}\n";
    return out.str();
}

Creature& addWalkingBox(FrameScene& scene, Float3 position, Material* material)
{
    Creature& creature = scene.addCreature(boxModel(8, 8, 30), position, 0.0f, material);
    writeFile(Engine::engine->modelFolder + "walk.md5anim", walkingBoxAnimation());
    creature.animationFile = "walk.md5anim";
    return creature;
}

bool holds(const std::vector<Creature*>& list, const Creature& creature)
{
    return std::find(list.begin(), list.end(), &creature) != list.end();
}

std::vector<float> depthOf(uint32_t texture)
{
    // llvmpipe does not wait for a queued drawing into a texture before a
    // read of it when a later drawing only samples it.
    glFinish();
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<float> depth(static_cast<size_t>(width) * height);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return depth;
}

// The slot's depth cleared to a value no frame writes.
void fillDepth(const Light& light, int slot, double value)
{
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, light.shadowMaps[slot].fbo);
    glDepthMask(GL_TRUE);
    glClearDepth(value);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

bool zeroMatrix(GLenum unit)
{
    ext::glActiveTextureARB(unit);
    GLdouble m[16];
    glGetDoublev(GL_TEXTURE_MATRIX, m);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    return std::all_of(m, m + 16, [](double v) { return v == 0.0; });
}

// Which of the first light's maps the main pass samples: their texture
// matrices as it draws (the composite then resets unit 0's). The frame as
// the program walks it, its picture read back into the scene.
struct Sampled {
    bool front = false, back = false;
};
Sampled renderNotingSampledMaps(FrameScene& scene)
{
    glClearColor(0, 0, 0, 0);
    Sampled sampled;
    FrameWalk noting;
    noting.around = [&](const FramePass& pass, bool after) {
        if (after && std::string(pass.name) == "main")
            sampled = Sampled{!zeroMatrix(GL_TEXTURE0_ARB), !zeroMatrix(GL_TEXTURE1_ARB)};
    };
    FrameRecord frame;
    askOfFrame(frame, appTools().inspect);
    walkFrame(*Engine::engine, framePassesWithTools(appTools()), frame, noting);
    scene.pixels.assign(FrameScene::kSize * FrameScene::kSize * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FrameScene::kSize, FrameScene::kSize, GL_RGBA, GL_UNSIGNED_BYTE, scene.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return sampled;
}

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return largest;
}

// The light above the floor looking down at the origin; the camera looks
// at the floor beside it. Out of every view: far along z at the light's
// height (90 degrees off both of its maps' axes, behind the camera).
const Float3 kLight{60, 100, 0};
const Float3 kNowhere{60, 100, 600};
// Above the light, away from its look-at point: in its back map only.
const Float3 kAboveTheLight{90, 150, 0};

void setUpFloor(FrameScene& scene, int lightType)
{
    scene.addLight(kLight, {0, 0, 0}, lightType);
    scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0},
                     scene.material(solidTexture(200, 200, 200), 0, 0));
    scene.setCamera({-10, 110, 90}, {-15, 0, 0});
}

// What Engine::update does for each creature while culling: the time and the
// pose, the skin left to the frame.
void animateAll(int milliseconds)
{
    for (Creature* creature : Engine::engine->creatures)
        creature->advanceAnimation(milliseconds);
}

TEST(Culling, ACreatureNoPassSeesIsNeitherDrawnNorSkinnedAndComesBackInStep)
{
    FrameScene scene;
    setUpFloor(scene, 0);
    Material* grey = scene.material(solidTexture(180, 180, 180), 0, 0);
    Creature& seen = addWalkingBox(scene, {0, 0, 0}, grey);
    Creature& unseen = addWalkingBox(scene, kNowhere, grey);
    scene.initialise();
    ASSERT_TRUE(Engine::engine->cullingEnabled);
    ASSERT_TRUE(seen.animation && seen.animation->loaded);
    const std::vector<float> bindPose = bufferFloats(unseen.positionBuffers[0]);
    ASSERT_EQ(bindPose, bufferFloats(seen.positionBuffers[0]));
    const Light& light = *Engine::engine->lights.front();

    for (int frame = 0; frame < 3; ++frame) {
        animateAll(50);
        scene.render();
        EXPECT_TRUE(holds(appTools().frame.lastFrame.creaturesInView, seen));
        EXPECT_TRUE(holds(light.shadowCasters[0], seen));
        EXPECT_FALSE(holds(appTools().frame.lastFrame.creaturesInView, unseen));
        EXPECT_FALSE(holds(light.shadowCasters[0], unseen));
        EXPECT_FALSE(holds(light.shadowCasters[1], seen));
    }
    // The seen box walked 1.5 units; the other one's buffer kept the bind pose.
    const std::vector<float> walked = bufferFloats(seen.positionBuffers[0]);
    seen.skinVertices(0);
    EXPECT_EQ(seen.meshPositions[0], walked);
    EXPECT_NE(bindPose, walked);
    EXPECT_EQ(bindPose, bufferFloats(unseen.positionBuffers[0]));
    EXPECT_TRUE(unseen.skinPending);
    EXPECT_FLOAT_EQ(seen.animationTime, unseen.animationTime);

    // Brought into view, it is skinned for the time it reached meanwhile.
    unseen.position = Float3{-30, 0, 20};
    scene.render();
    EXPECT_TRUE(holds(appTools().frame.lastFrame.creaturesInView, unseen));
    EXPECT_EQ(walked, bufferFloats(unseen.positionBuffers[0]));
    EXPECT_FALSE(unseen.skinPending);
    scene.saveIfFailed("comes_back");
}

TEST(Culling, AShadowMapNoCreatureCastsIntoIsLeftAloneUntilOneEntersIt)
{
    FrameScene scene;
    setUpFloor(scene, 1);
    Material* grey = scene.material(solidTexture(180, 180, 180), 0, 0);
    scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f, grey);
    Creature& visitor = scene.addCreature(boxModel(8, 8, 30), kNowhere, 0.0f, grey);
    scene.initialise();
    const Light& light = *Engine::engine->lights.front();
    ASSERT_TRUE(light.shadowMapUsable(1));

    fillDepth(light, 1, 0.25);
    Sampled sampled = renderNotingSampledMaps(scene);
    EXPECT_TRUE(light.shadowCasters[1].empty());
    EXPECT_EQ(1u, light.shadowCasters[0].size());
    // Neither cleared nor drawn into, and the main pass samples it nowhere.
    const std::vector<float> back = depthOf(light.shadowMaps[1].depthTexture);
    ASSERT_FALSE(back.empty());
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](float d) { return std::fabs(d - 0.25f) < 1e-4f; }));
    EXPECT_FALSE(sampled.back);
    EXPECT_TRUE(sampled.front);
    // The front map was cleared and holds the box.
    const std::vector<float> front = depthOf(light.shadowMaps[0].depthTexture);
    EXPECT_EQ(1.0f, *std::max_element(front.begin(), front.end()));
    EXPECT_LT(*std::min_element(front.begin(), front.end()), 0.999f);

    // A creature above the light, its shadow thrown up into a view looking
    // up there: the back map is cleared, drawn and sampled again.
    visitor.position = kAboveTheLight;
    scene.setCamera({-10, 110, 90}, kAboveTheLight);
    sampled = renderNotingSampledMaps(scene);
    ASSERT_EQ(1u, light.shadowCasters[1].size());
    const std::vector<float> drawn = depthOf(light.shadowMaps[1].depthTexture);
    EXPECT_EQ(1.0f, *std::max_element(drawn.begin(), drawn.end()));
    EXPECT_LT(*std::min_element(drawn.begin(), drawn.end()), 0.999f);
    EXPECT_TRUE(sampled.back);
    // A view that its shadow cannot reach: the map is left alone again.
    scene.setCamera({-10, 110, 90}, {-15, 0, 0});
    sampled = renderNotingSampledMaps(scene);
    EXPECT_TRUE(light.shadowCasters[1].empty());
    EXPECT_FALSE(sampled.back);

    // And when the box leaves the front map too, the floor under it is lit.
    scene.render();
    const std::vector<uint8_t> shadowed = scene.pixels;
    for (Creature* creature : Engine::engine->creatures)
        creature->position = kNowhere;
    sampled = renderNotingSampledMaps(scene);
    EXPECT_TRUE(light.shadowCasters[0].empty());
    EXPECT_FALSE(sampled.front);
    EXPECT_FALSE(sampled.back);
    Engine::engine->cullingEnabled = false;
    scene.render();
    Engine::engine->cullingEnabled = true;
    const std::vector<uint8_t> unculled = scene.pixels;
    scene.render();
    EXPECT_LE(largestDifference(unculled, scene.pixels), 2);
    EXPECT_GT(largestDifference(shadowed, scene.pixels), 40);
    scene.saveIfFailed("maps");
}

// A creature out of the camera's view whose shadow falls into it is still
// drawn into the map, and the picture is the one without culling.
TEST(Culling, ACreatureOutOfViewStillCastsTheShadowThatFallsIntoIt)
{
    FrameScene scene;
    setUpFloor(scene, 1);
    // The box's shadow falls towards -x, over x from about -37 to -8.
    Creature& box = scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f,
                                      scene.material(solidTexture(180, 180, 180), 0, 0));
    scene.setCamera({-40, 50, 70}, {-45, 0, 0}, 40.0f);
    scene.initialise();
    const Light& light = *Engine::engine->lights.front();
    scene.render();
    EXPECT_FALSE(holds(appTools().frame.lastFrame.creaturesInView, box));
    EXPECT_TRUE(holds(light.shadowCasters[0], box));
    const std::vector<uint8_t> culled = scene.pixels;
    double x = 0, y = 0;
    ASSERT_TRUE(scene.project({-25, 0, 0}, x, y));
    ASSERT_TRUE(x > 2 && y > 2 && x < FrameScene::kSize - 3 && y < FrameScene::kSize - 3);
    const int inShadow = scene.average(static_cast<int>(x), static_cast<int>(y), 1).luminance();
    ASSERT_TRUE(scene.project({-45, 0, 30}, x, y));
    const int beside = scene.average(static_cast<int>(x), static_cast<int>(y), 1).luminance();
    EXPECT_LT(inShadow + 40, beside);

    Engine::engine->cullingEnabled = false;
    scene.render();
    Engine::engine->cullingEnabled = true;
    EXPECT_LE(largestDifference(culled, scene.pixels), 2);
    scene.saveIfFailed("caster_out_of_view");
}

// The shafts read the occlusion image only near the light's place on screen
// (and where its marker shows): a silhouette elsewhere is left out of the
// image and the picture is the one without culling. A program of the user's
// own without the halo's uniform, or the insets showing the image, gets
// every silhouette in view.
TEST(Culling, TheOcclusionPassLeavesOutSilhouettesTheShaftsCannotReach)
{
    FrameScene scene;
    Engine& engine = *Engine::engine;
    engine.lightScatteringActivated = true;
    // The light at the upper right of the view; one box below it, one far left.
    scene.addLight({45, 65, 0}, {0, 0, 0});
    Material* grey = scene.material(solidTexture(150, 150, 150), 0, 0);
    Creature& near = scene.addCreature(boxModel(8, 8, 30), {40, 0, 0}, 0.0f, grey);
    Creature& far = scene.addCreature(boxModel(8, 8, 30), {-62, 0, 0}, 0.0f, grey);
    scene.setCamera({0, 40, 150}, {0, 40, 0});
    scene.initialise();
    ASSERT_NE(nullptr, engine.lightScatteringShader);
    const Float3 farMiddle{-62, 15, 0}, nearMiddle{40, 15, 0};

    scene.render();
    EXPECT_TRUE(holds(appTools().frame.lastFrame.creaturesInView, far));
    EXPECT_TRUE(holds(appTools().frame.lastFrame.creaturesInShafts, near));
    EXPECT_FALSE(holds(appTools().frame.lastFrame.creaturesInShafts, far));
    EXPECT_LT(scene.occlusionLevelAt(nearMiddle), 10);
    EXPECT_GT(scene.occlusionLevelAt(farMiddle), 20) << "the far box is left out of the image";
    const std::vector<uint8_t> culled = scene.pixels;
    // The shafts are there to be changed: the glow beside the light.
    double x = 0, y = 0;
    ASSERT_TRUE(scene.project({45, 45, 0}, x, y));
    EXPECT_GT(scene.average(static_cast<int>(x), static_cast<int>(y), 1).luminance(), 40);

    engine.cullingEnabled = false;
    scene.render();
    engine.cullingEnabled = true;
    EXPECT_LT(scene.occlusionLevelAt(farMiddle), 10) << "without culling the far box is in the image";
    EXPECT_LE(largestDifference(culled, scene.pixels), 2);
    scene.saveIfFailed("shafts_without_culling");
    FrameScene::savePixelsIfFailed(culled, "shafts_culled");

    const int32_t haloLocation = engine.lightScatteringShader->haloRadiusLocation;
    engine.lightScatteringShader->haloRadiusLocation = -1;
    scene.render();
    engine.lightScatteringShader->haloRadiusLocation = haloLocation;
    EXPECT_TRUE(holds(appTools().frame.lastFrame.creaturesInShafts, far)) << "a program of the user's own";

    appTools().inspect.views[insetsView] = true;
    scene.render();
    appTools().inspect.views[insetsView] = false;
    EXPECT_FALSE(holds(appTools().frame.lastFrame.creaturesInShafts, far));
    EXPECT_LT(scene.occlusionLevelAt(farMiddle), 10) << "the insets show every silhouette in view";
}

// Type 0: the front map only, made, cleared, drawn and sampled; the back
// map is never made, whatever stands behind the light.
TEST(Culling, ALightOfTypeZeroHasOnlyItsFrontMap)
{
    for (bool culling : {true, false}) {
        SCOPED_TRACE(culling ? "culling" : "culling off");
        FrameScene scene;
        setUpFloor(scene, 0);
        Material* grey = scene.material(solidTexture(180, 180, 180), 0, 0);
        scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f, grey);
        scene.addCreature(boxModel(8, 8, 30), kAboveTheLight, 0.0f, grey);
        Engine::engine->cullingEnabled = culling;
        scene.initialise();
        const Light& light = *Engine::engine->lights.front();
        EXPECT_EQ(0u, light.shadowMaps[1].fbo);
        EXPECT_EQ(0u, light.shadowMaps[1].depthTexture);
        size_t lines = 0;
        for (size_t at = scene.output.find("ShadowMap Width"); at != std::string::npos;
             at = scene.output.find("ShadowMap Width", at + 1))
            ++lines;
        EXPECT_EQ(1u, lines);
        const Sampled sampled = renderNotingSampledMaps(scene);
        EXPECT_TRUE(light.shadowCasters[1].empty());
        for (bool decided : {false, true})
            EXPECT_FALSE(light.shadowMapDrawn(1, decided));
        EXPECT_FALSE(sampled.back);
        EXPECT_TRUE(sampled.front);
        Engine::engine->cullingEnabled = true;
    }
}

void expectSameMatrix(const double* expected, const double* actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5 + 1e-5 * std::fabs(expected[i])) << what << " element " << i;
}

// The pure matrices the culling tests with are the ones GL draws with.
TEST(Culling, ItsViewAndModelMatricesAreGlusAndGls)
{
    FrameScene scene;
    setUpFloor(scene, 1);
    const Camera& camera = *Engine::engine->camera;
    const Light& light = *Engine::engine->lights.front();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    GLdouble gl[16];
    double pure[16];
    setCameraView(camera);
    glMatrixMode(GL_PROJECTION);
    glGetDoublev(GL_PROJECTION_MATRIX, gl);
    perspectiveMatrix(camera.fovy, camera.aspect, camera.zNear, camera.zFar, pure);
    expectSameMatrix(gl, pure, "camera projection");
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, gl);
    lookAtMatrix(camera.position, camera.lookAt, camera.up, pure);
    expectSameMatrix(gl, pure, "camera view");

    for (int slot = 0; slot < 2; ++slot) {
        const LightView view = light.shadowView(slot);
        glLoadIdentity();
        applyLightView(view);
        glGetDoublev(GL_MODELVIEW_MATRIX, gl);
        lookAtMatrix(view.eye, view.centre, view.up, pure);
        expectSameMatrix(gl, pure, slot ? "back view" : "front view");
    }

    for (float rotation : {0.0f, 57.0f, -25.0f, 105.0f}) {
        Creature creature;
        creature.position = Float3{28, 3, -10};
        creature.rotation = rotation;
        glLoadIdentity();
        glTranslated(creature.position.x, creature.position.y, creature.position.z);
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(creature.rotation, 0.0f, 0.0f, 1.0f);
        glGetDoublev(GL_MODELVIEW_MATRIX, gl);
        creatureModelMatrix(creature.position, creature.rotation, 1.0f, pure);
        expectSameMatrix(gl, pure, "model");
    }
    glPopMatrix();
}

}  // namespace

namespace {

// The camera's view, its frustum, and a box creature at Cscale 4 standing
// just right of it: unscaled the box would miss the view, scaled its side
// reaches in, and that part of it is drawn.
TEST(Culling, AScaledCreaturePartlyInViewIsDrawn)
{
    FrameScene scene;
    setUpFloor(scene, 1);
    Creature& big = scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f,
                                      scene.material(solidTexture(250, 20, 20), 0, 0));
    big.uniformScale = 4.0f;
    scene.initialise();
    const Frustum view = cameraFrustum(*Engine::engine->camera);
    const Md5Bounds box{{-8, -8, 0}, {8, 8, 30}};
    double unscaled[16], scaled[16];
    // Four units past the first place where the unscaled box leaves the view.
    float x = 0.0f;
    for (; x < 400.0f; x += 1.0f) {
        creatureModelMatrix(Float3{x, 0, 0}, 0.0f, 1.0f, unscaled);
        if (!boxMeetsFrustum(view, unscaled, box))
            break;
    }
    big.position = Float3{x + 4.0f, 0, 0};
    creatureModelMatrix(big.position, 0.0f, 1.0f, unscaled);
    creatureModelMatrix(big, scaled);
    ASSERT_FALSE(boxMeetsFrustum(view, unscaled, box));
    ASSERT_TRUE(boxMeetsFrustum(view, scaled, box));

    scene.render();
    EXPECT_TRUE(holds(appTools().frame.lastFrame.creaturesInView, big));
    int red = 0;
    for (int row = 0; row < FrameScene::kSize; ++row)
        for (int column = 0; column < FrameScene::kSize; ++column) {
            const Rgb p = scene.pixel(column, row);
            red += p.r > 2 * p.g + 20 && p.r > 2 * p.b + 20;
        }
    EXPECT_GT(red, 20) << "its side shows at the edge of the frame";
    scene.saveIfFailed("scaled_partly_in_view");
}

}  // namespace
