// The frame drawn by the engine on small scenes made here: shadows on the
// floor, the marker, and scenes the frame must survive.
#include "FrameScene.h"
#include "tools/ToolState.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Light.h"
#include "frame/Render.h"
#include "frame/ShadowMatrix.h"
#include "gl/Extensions.h"
#include "model/Creature.h"
#include "tools/ToolPasses.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A box on a pale floor, lit from the upper right (+x) so that its shadow
// falls towards -x, over x from about -37 to -8 along z = 0.
struct BoxOnFloor {
    explicit BoxOnFloor(FrameScene& scene, Float3 light = {60, 100, 0}, bool withBox = true)
    {
        scene.addLight(light, {0, 0, 0});
        floorTexture = solidTexture(200, 200, 200);
        scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0},
                         scene.material(floorTexture, 0, 0));
        if (withBox)
            scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f,
                              scene.material(solidTexture(180, 180, 180), 0, 0));
        scene.setCamera({-10, 110, 90}, {-15, 0, 0});
    }
    uint32_t floorTexture;
};

Rgb floorAt(const FrameScene& scene, Float3 point)
{
    double x = 0, y = 0;
    EXPECT_TRUE(scene.project(point, x, y));
    return scene.average(static_cast<int>(x), static_cast<int>(y), 1);
}

// The floor as it is lit without the box.
int unshadowedFloorAt(Float3 point)
{
    FrameScene scene;
    BoxOnFloor floor(scene, {60, 100, 0}, false);
    scene.initialise();
    scene.render();
    return floorAt(scene, point).luminance();
}

TEST(Frame, TheFloorIsDarkerInTheBoxShadowAndTheShadowTouchesTheBox)
{
    const int tipUnshadowed = unshadowedFloorAt({-60, 0, 0});
    FrameScene scene;
    BoxOnFloor box(scene);
    scene.initialise();
    scene.render();

    const int inShadow = floorAt(scene, {-22, 0, 0}).luminance();
    const int atTheFoot = floorAt(scene, {-10, 0, 0}).luminance();
    const int beside = floorAt(scene, {-22, 0, 40}).luminance();
    EXPECT_LT(inShadow + 40, beside) << scene.output;
    EXPECT_LT(atTheFoot + 40, beside);
    // Past the tip of the shadow, the floor is lit again.
    EXPECT_NEAR(floorAt(scene, {-60, 0, 0}).luminance(), tipUnshadowed, 2);
    scene.saveIfFailed("shadow");
}

// Lit faces must not compare against their own depth: the lit face of a
// convex box looks the same with the shadow maps as without them.
TEST(Frame, TheLitFaceOfAConvexBoxShowsNoSpeckle)
{
    FrameScene scene;
    BoxOnFloor box(scene, {90, 60, 30});
    scene.setCamera({70, 40, 50}, {0, 15, 0});
    scene.initialise();
    scene.render();
    const std::vector<uint8_t> shadowed = scene.pixels;
    Light& light = *Engine::engine->lights.front();
    light.shadowMaps[0].state = light.shadowMaps[1].state = TargetState::incomplete;
    scene.render();

    // The +x face of the box, inside its edges.
    int worst = 0, darkest = 255;
    for (float y = 3; y <= 27; y += 1)
        for (float z = -6.5f; z <= 6.5f; z += 1) {
            double px = 0, py = 0;
            ASSERT_TRUE(scene.project({8, y, z}, px, py));
            const size_t at = (static_cast<size_t>(py) * FrameScene::kSize + static_cast<size_t>(px)) * 4;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(shadowed[at + c] - scene.pixels[at + c]));
            darkest = std::min<int>(darkest, scene.pixels[at + 1]);
        }
    EXPECT_GT(darkest, 60);
    EXPECT_LE(worst, 3);
    FrameScene::savePixelsIfFailed(shadowed, "acne");
    scene.saveIfFailed("acne-without-shadow-maps");
}

TEST(Frame, TheMarkerIsWhiteWhateverTheLightColours)
{
    FrameScene scene;
    BoxOnFloor box(scene);
    Light& light = *Engine::engine->lights.front();
    light.position = {-20, 40, 0};
    for (int i = 0; i < 3; ++i)
        light.diffuse[i] = light.ambient[i] = light.specular[i] = 0.2f * static_cast<float>(i);
    scene.initialise();
    scene.render();
    double x = 0, y = 0;
    ASSERT_TRUE(scene.project(light.position, x, y));
    const Rgb marker = scene.pixel(static_cast<int>(x), static_cast<int>(y));
    EXPECT_EQ(255, marker.r);
    EXPECT_EQ(255, marker.g);
    EXPECT_EQ(255, marker.b);
}

// The marker's sphere is compiled with client arrays of its own: meshes drawn
// after the marker must still find theirs.
TEST(Frame, MeshesStillDrawAfterTheMarker)
{
    GLint before[3] = {};
    const GLenum arrays[3] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY};
    for (int i = 0; i < 3; ++i)
        glEnableClientState(arrays[i]);
    FrameScene scene;
    BoxOnFloor box(scene);
    scene.initialise();
    for (int i = 0; i < 3; ++i) {
        glGetIntegerv(arrays[i], &before[i]);
        EXPECT_EQ(GL_TRUE, before[i]) << "array " << i << " after the marker was built";
    }
    scene.render();
    // The box covers the middle of its base; the floor around it is lit.
    double x = 0, y = 0;
    ASSERT_TRUE(scene.project({0, 15, 8}, x, y));
    const Rgb front = scene.pixel(static_cast<int>(x), static_cast<int>(y));
    EXPECT_GT(front.luminance(), 5);
    EXPECT_GT(floorAt(scene, {-22, 0, 40}).luminance(), 60);
}

TEST(Frame, AnIncompleteShadowMapLeavesItsReceiversLit)
{
    const int unshadowed = unshadowedFloorAt({-22, 0, 0});
    FrameScene scene;
    BoxOnFloor box(scene);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Maps larger than any texture can be.
    Engine::engine->fboShadowBuffersRatio = static_cast<float>(FrameScene::kSize) / (2.0f * maxSize);
    scene.initialise();
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_NE(std::string::npos, scene.output.find("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO\n"));
    scene.render();
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    EXPECT_GT(unshadowed, 60);
    EXPECT_NEAR(floorAt(scene, {-22, 0, 0}).luminance(), unshadowed, 2);
}

// All attenuations 0 (a light entry without them) lights like constant 1.
TEST(Frame, ALightWithoutAttenuationsIsNotAttenuated)
{
    Rgb lit[2];
    for (int zeros = 0; zeros < 2; ++zeros) {
        FrameScene scene;
        BoxOnFloor box(scene);
        Light& light = *Engine::engine->lights.front();
        light.constantAttenuation = zeros ? 0.0f : 1.0f;
        scene.initialise();
        scene.render();
        lit[zeros] = floorAt(scene, {-22, 0, 40});
    }
    EXPECT_GT(lit[0].luminance(), 60);
    EXPECT_NEAR(lit[0].r, lit[1].r, 1);
    EXPECT_NEAR(lit[0].g, lit[1].g, 1);
    EXPECT_NEAR(lit[0].b, lit[1].b, 1);
}

TEST(Frame, ASceneWithoutLightsDrawsTheRoomAndTheCreatures)
{
    FrameScene scene;
    BoxOnFloor box(scene);
    Engine::engine->lights.clear();
    scene.initialise();
    scene.render();
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    EXPECT_GT(floorAt(scene, {-22, 0, 40}).luminance(), 20);
    double x = 0, y = 0;
    ASSERT_TRUE(scene.project({0, 15, 8}, x, y));
    EXPECT_GT(scene.pixel(static_cast<int>(x), static_cast<int>(y)).luminance(), 5);
}

void expectMatrixNear(const GLdouble* expected, GLenum unit, const char* what)
{
    ext::glActiveTextureARB(unit);
    GLdouble actual[16];
    glGetDoublev(GL_TEXTURE_MATRIX, actual);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-9 + 1e-6 * std::fabs(expected[i])) << what << " element " << i;
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}

// B · P · V of a light view, formed on the modelview stack.
void shadowMatrix(const Light& light, const LightView& view, GLdouble* out)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(kShadowBiasMatrix);
    gluPerspective(light.fovy, light.aspect, light.zNear, light.zFar);
    applyLightView(view);
    glGetDoublev(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
}

// Every light renders its maps, in list order, but the main pass samples
// the first light's maps: its matrices must be the first light's too.
TEST(Frame, TheMainPassStartsWithTheFirstLightsShadowMatrices)
{
    int oneLight = 0;
    for (int lights = 1; lights <= 2; ++lights) {
        FrameScene scene;
        BoxOnFloor box(scene);
        if (lights == 2)
            scene.addLight({-70, 90, 20}, {10, 0, 0});
        scene.initialise();
        FrameRecord frame;
        renderShadowPasses(*Engine::engine, frame);
        renderMainPass(*Engine::engine, frame);
        const Light& first = *Engine::engine->lights.front();
        GLdouble front[16], back[16];
        shadowMatrix(first, frontLightView(first.position, first.lookAt, first.up), front);
        shadowMatrix(first, backLightView(first.position, first.lookAt, first.up), back);
        const std::string what = std::to_string(lights) + " light(s), unit ";
        expectMatrixNear(front, GL_TEXTURE0_ARB, (what + "0").c_str());
        expectMatrixNear(back, GL_TEXTURE1_ARB, (what + "1").c_str());
        // The pure product agrees with GL's, for the matrices last kept in the record.
        GLdouble pure[16], loaded[16];
        shadowTextureMatrix(Engine::engine->lightProjection, Engine::engine->lightModelview, pure);
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glGetDoublev(GL_TEXTURE_MATRIX, loaded);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pure[i], loaded[i], 1e-5 + 1e-5 * std::fabs(pure[i])) << what << "pure, element " << i;
        renderComposite(*Engine::engine, frame);

        // And the picture agrees: the first light's shadow, not the second's.
        scene.render();
        const int beside = floorAt(scene, {-22, 0, 40}).luminance();
        EXPECT_LT(floorAt(scene, {-22, 0, 0}).luminance() + 40, beside) << lights;
        // Where the second light's shadow would fall, the floor is as with one light.
        if (lights == 1)
            oneLight = floorAt(scene, {22, 0, 0}).luminance();
        else
            EXPECT_NEAR(floorAt(scene, {22, 0, 0}).luminance(), oneLight, 2);
    }
}

struct DegenerateView {
    const char* name;
    Float3 position, lookAt, up;
};
void PrintTo(const DegenerateView& c, std::ostream* os) { *os << c.name; }

const DegenerateView kDegenerateViews[] = {
    {"PositionAtItsLookAtPoint", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
    {"LookingStraightDown", {10, 120, 5}, {10, 0, 5}, {0, 1, 0}},
    {"LookingStraightUp", {10, 20, 5}, {10, 90, 5}, {0, 1, 0}},
    {"UpVectorZero", {10, 120, 5}, {30, 0, 5}, {0, 0, 0}},
};

class LightViews : public testing::TestWithParam<DegenerateView> {};

// gluLookAt of a view with no direction, or looking along its up vector,
// gives a matrix of NaN; both shadow views must stay defined.
TEST_P(LightViews, GiveAFiniteViewMatrixLookingAwayFromTheEye)
{
    const DegenerateView& c = GetParam();
    for (bool back : {false, true}) {
        const LightView view = back ? backLightView(c.position, c.lookAt, c.up)
                                    : frontLightView(c.position, c.lookAt, c.up);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        applyLightView(view);
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        glPopMatrix();
        for (double v : m)
            ASSERT_TRUE(std::isfinite(v)) << (back ? "back" : "front");
        // The rotation part stays a rotation.
        const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                           m[8] * (m[1] * m[6] - m[5] * m[2]);
        EXPECT_NEAR(1.0, det, 1e-5) << (back ? "back" : "front");
    }
    // The two views look in opposite directions.
    const LightView front = frontLightView(c.position, c.lookAt, c.up);
    const LightView back = backLightView(c.position, c.lookAt, c.up);
    const double dot = (front.centre.x - front.eye.x) * (back.centre.x - back.eye.x) +
                       (front.centre.y - front.eye.y) * (back.centre.y - back.eye.y) +
                       (front.centre.z - front.eye.z) * (back.centre.z - back.eye.z);
    EXPECT_LT(dot, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Degenerate, LightViews, testing::ValuesIn(kDegenerateViews),
                         [](const testing::TestParamInfo<DegenerateView>& instance) { return instance.param.name; });

}  // namespace

namespace {

void* noProcedure(const char*) { return nullptr; }

struct MissingGroup {
    const char* name;
    bool shaders;  // else framebuffer objects
};
void PrintTo(const MissingGroup& c, std::ostream* os) { *os << c.name; }

class FrameWithout : public testing::TestWithParam<MissingGroup> {
protected:
    void TearDown() override
    {
        captureStdout([] {
            Engine::engine->glslSupported = false;
            Engine::engine->storeGlslVerdict(loadGlslEntryPoints());
            Engine::engine->storeFboVerdict(loadFboEntryPoints());
        });
    }
};

// Without shader or framebuffer objects the frame calls none of their entry
// points and draws what it can: the room and the creatures, lit, unshadowed.
TEST_P(FrameWithout, DrawsTheLitSceneWithoutCallingAMissingEntryPoint)
{
    const int unshadowed = unshadowedFloorAt({-22, 0, 40});
    // As at start-up: the flag is only ever set by a complete group.
    if (GetParam().shaders)
        Engine::engine->glslSupported = false;
    captureStdout([&] {
        if (GetParam().shaders)
            Engine::engine->storeGlslVerdict(loadGlslEntryPoints(noProcedure));
        else
            Engine::engine->storeFboVerdict(loadFboEntryPoints(noProcedure));
    });
    ASSERT_FALSE(GetParam().shaders ? Engine::engine->glslSupported : Engine::engine->fboSupported);
    FrameScene scene;
    BoxOnFloor box(scene);
    scene.initialise();
    scene.render();
    scene.render();
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    EXPECT_EQ(GetParam().shaders, Engine::engine->creatureShader == nullptr);
    const int lit = floorAt(scene, {-22, 0, 40}).luminance();
    EXPECT_GT(lit, 40);
    if (!GetParam().shaders) {
        // The shader still lights; nothing is shadowed.
        EXPECT_NEAR(unshadowed, lit, 2);
        EXPECT_NEAR(floorAt(scene, {-22, 0, 0}).luminance(), unshadowedFloorAt({-22, 0, 0}), 2);
    }
    double x = 0, y = 0;
    ASSERT_TRUE(scene.project({0, 15, 8}, x, y));
    EXPECT_GT(scene.pixel(static_cast<int>(x), static_cast<int>(y)).luminance(), 5);
}

INSTANTIATE_TEST_SUITE_P(Groups, FrameWithout,
                         testing::Values(MissingGroup{"ShaderObjects", true}, MissingGroup{"FramebufferObjects", false}),
                         [](const testing::TestParamInfo<MissingGroup>& instance) { return instance.param.name; });

}  // namespace

namespace {

// The one walk: a sample for every pass of the table, in its order; the
// passes whose runs says no, and those left out, not drawn; times only when
// the record asks, and then for every pass drawn.
TEST(Frame, TheWalkRecordsEveryPassOfTheTable)
{
    FrameScene scene;
    BoxOnFloor box(scene);
    scene.initialise();
    Engine& engine = *Engine::engine;
    engine.lightScatteringActivated = false;
    const std::vector<FramePass> passes = framePassesWithTools(appTools());
    std::vector<std::string> names;
    for (const FramePass& pass : passes)
        names.push_back(pass.name);
    EXPECT_EQ((std::vector<std::string>{"culling", "unshadowed", "shadow maps", "occlusion", "main", "composite",
                                        "debug views", "final state", "overlay"}),
              names);
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "not timed");
        FrameRecord frame;
        frame.timePasses = timed;
        std::vector<std::string> drawn;
        FrameWalk how;
        how.skip = [](const FramePass& pass) { return std::string(pass.name) == "composite"; };
        how.around = [&](const FramePass& pass, bool after) {
            if (after)
                drawn.push_back(pass.name);
        };
        walkFrame(engine, passes, frame, how);
        // No shafts, no debug view, no overlay; the composite left out.
        EXPECT_EQ((std::vector<std::string>{"culling", "unshadowed", "shadow maps", "main", "final state"}), drawn);
        ASSERT_EQ(passes.size(), frame.passes.size());
        for (size_t i = 0; i < passes.size(); ++i) {
            const PassSample& sample = frame.passes[i];
            EXPECT_STREQ(passes[i].name, sample.name);
            const bool ran = std::find(drawn.begin(), drawn.end(), sample.name) != drawn.end();
            EXPECT_EQ(ran, sample.ran) << sample.name;
            if (!timed || !ran)
                EXPECT_EQ(0.0, sample.ms) << sample.name;
        }
        const size_t main = std::find(names.begin(), names.end(), "main") - names.begin();
        ASSERT_LT(main, frame.passes.size());
        if (timed)
            EXPECT_GT(frame.passes[main].ms, 0.0) << "the main pass takes some time";
        // Culling decided for the frame's passes, forgotten at its final state.
        EXPECT_FALSE(frame.cullingDecided);
        EXPECT_EQ(1u, frame.creaturesInView.size());
    }
}

}  // namespace
