// The bundled scene loaded the way the engine loads it: cfg/ as shipped, the
// content made by the generator, read and uploaded through the engine's own
// readers on a real context.
#include "FrameScene.h"
#include "GlProbes.h"
#include "tools/ToolState.h"
#include "SampleContent.h"
#include "TestSupport.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Render.h"
#include "gl/LightScattering.h"
#include "gl/ProgramVariants.h"
#include "gl/ShaderProgram.h"
#include <GL/gl.h>
#include "frame/Culling.h"
#include "frame/DetailLevels.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "material/Material.h"
#include "model/Bounds.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "scene/ConfigReader.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"
#include "tools/FrameTools.h"

#include "tools/DebugViews.h"
#include "tools/InspectKeys.h"
#include "tools/ToolPasses.h"
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Loads the bundled scene from the shipped cfg files and generated models in a temporary work
// directory, then checks the loaded objects, the animation boxes and the drawn pixels. All of it
// works on the one global Engine: the fixture notes its settings and list lengths first, the
// readers append to the lists, and TearDown cuts them back. The saved lengths are also the index
// of the first object a test owns, so the loops start there. Tests that draw go through
// startBundledScene, which records the camera and scattering objects it is about to replace; the
// loading test skips it and started_ stays null.
std::string readSource(const std::string& relative)
{
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every console line that reports a problem, the image loader's "'%s' ." included.
std::vector<std::string> complaints(const std::string& output)
{
    std::vector<std::string> found;
    for (const std::string& line : splitLines(output)) {
        // The length test comes first because size() - 3 is unsigned: for a line of two characters
        // it would wrap to a huge position and compare would throw.
        bool loaderLine = line.size() >= 3 && line.compare(line.size() - 3, 3, "' .") == 0;
        bool complaint = loaderLine;
        // The search is case-sensitive, so "rror" matches both "Error" and "error" wherever they
        // stand in the line.
        for (const char* word : {"Error", "rror", "warning", "Could not", "Couldn't", "NOT found"})
            complaint = complaint || line.find(word) != std::string::npos;
        if (complaint)
            found.push_back(line);
    }
    return found;
}

// The test window's 256 by 256 pixels, as the last frame left them.
std::vector<uint8_t> windowPixels()
{
    std::vector<uint8_t> pixels(256 * 256 * 4);
    glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Reads three floats from p. The faces belong to the box, so with margin 0 a point exactly on one
// is inside. A NaN coordinate fails its comparisons and counts as outside.
bool inside(const float* p, const Md5Bounds& b, float margin)
{
    return p[0] >= b.min.x - margin && p[1] >= b.min.y - margin && p[2] >= b.min.z - margin
        && p[0] <= b.max.x + margin && p[1] <= b.max.y + margin && p[2] <= b.max.z + margin;
}

class SampleSceneGl : public testing::Test {
protected:
    void SetUp() override
    {
        Engine& e = *Engine::engine;
        saved_ = {e.renderWidth, e.renderHeight, e.fboLightScatteringRatio, e.fboShadowBuffersRatio,
            e.lightScatteringActivated, e.renderFullScreen, e.shaderFolder, e.modelFolder};
        lights_ = e.lights.size();
        creatures_ = e.creatures.size();
        surfaces_ = e.surfaces.size();
        shader_ = e.creatureShader;
        e.creatureShader = nullptr;

        dir_.write("cfg/config.txt", readSource("cfg/config.txt"));
        dir_.write("cfg/scene.txt", readSource("cfg/scene.txt"));
        std::string error;
        generateSampleContent(dir_.path() + "/models/sample", error);
        ASSERT_EQ("", error);
    }
    void TearDown() override
    {
        Engine& e = *Engine::engine;
        if (started_) {
            delete e.camera;
            e.camera = started_->camera;
            delete e.creatureShader;
            e.creatureShader = nullptr;
            e.envShader = nullptr;
            e.lightScatteringShader = started_->shafts;
            e.lightScatteringFbo = started_->fbo;
            e.lightScatteringTexture = started_->texture;
            e.lightScatteringDepth = started_->depth;
            e.lightScatteringFboComplete = started_->complete;
            e.lightShaftsFbo = started_->shaftsFbo;
            e.lightShaftsTexture = started_->shaftsTexture;
            e.lightShaftsFboComplete = started_->shaftsComplete;
            e.lightShaftsWidth = started_->shaftsWidth;
            e.lightShaftsHeight = started_->shaftsHeight;
        }
        e.renderWidth = saved_.renderWidth;
        e.renderHeight = saved_.renderHeight;
        e.fboLightScatteringRatio = saved_.fboLightScatteringRatio;
        e.fboShadowBuffersRatio = saved_.fboShadowBuffersRatio;
        e.lightScatteringActivated = saved_.lightScatteringActivated;
        e.renderFullScreen = saved_.renderFullScreen;
        e.shaderFolder = saved_.shaderFolder;
        e.modelFolder = saved_.modelFolder;
        e.lights.resize(lights_);
        e.creatures.resize(creatures_);
        e.surfaces.resize(surfaces_);
        e.creatureShader = shader_;
    }

    // The bundled scene made as start-up makes it, at 256 x 256 from the start
    // camera, the shafts as configured or off; what it printed. TearDown puts
    // back the camera and the programs and buffers it replaces.
    std::string startBundledScene(bool scattering)
    {
        Engine& e = *Engine::engine;
        started_.reset(new Started{e.camera, e.lightScatteringShader, e.lightScatteringFbo, e.lightScatteringTexture,
                                   e.lightScatteringDepth, e.lightScatteringFboComplete, e.lightShaftsFbo,
                                   e.lightShaftsTexture, e.lightShaftsFboComplete, e.lightShaftsWidth,
                                   e.lightShaftsHeight});
        return captureStdout([&] {
            ConfigReader config;
            SceneReader scene;
            scene.readFile();
            e.renderWidth = 256;
            e.renderHeight = 256;
            if (!scattering)
                e.lightScatteringActivated = false;
            e.shaderFolder = std::string(ORVANE_SOURCE_DIR) + "/shaders/";
            initGL();
            e.initialiseLights();
            e.initialiseShaders();
            e.camera = new FPSCamera(Float3{112, 75, -122}, Float3{88, 71, -85}, 256, 256, 1.0f, 1000.0f);
            for (size_t i = creatures_; i < e.creatures.size(); ++i)
                e.creatures[i]->load();
            for (size_t i = surfaces_; i < e.surfaces.size(); ++i)
                e.surfaces[i]->build();
        });
    }

    struct Started {
        Camera* camera;
        LightScatteringShader* shafts;
        uint32_t fbo, texture, depth;
        bool complete;
        uint32_t shaftsFbo, shaftsTexture;
        bool shaftsComplete;
        int32_t shaftsWidth, shaftsHeight;
    };
    std::unique_ptr<Started> started_;
    // SetUp fills this by position, so a field added or moved here needs the same change there.
    struct Settings {
        int32_t renderWidth, renderHeight, fboLightScatteringRatio;
        float fboShadowBuffersRatio;
        bool lightScatteringActivated, renderFullScreen;
        std::string shaderFolder, modelFolder;
    } saved_;
    // List lengths before the test. If the engine already held 2 creatures, creatures_ is 2 and
    // the scene's first creature is e.creatures[2].
    size_t lights_ = 0, creatures_ = 0, surfaces_ = 0;
    CreatureShader* shader_ = nullptr;
    TempWorkDir dir_;
};

}  // namespace

TEST_F(SampleSceneGl, LoadsWithoutComplaintsAndEveryFramePoseStaysInItsBounds)
{
    Engine& e = *Engine::engine;
    std::string output = captureStdout([&] {
        ConfigReader config;
        SceneReader scene;
        scene.readFile();
        for (size_t i = creatures_; i < e.creatures.size(); ++i)
            e.creatures[i]->load();
        for (size_t i = surfaces_; i < e.surfaces.size(); ++i)
            e.surfaces[i]->build();
    });
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    EXPECT_EQ(".\\models\\sample\\", e.modelFolder);
    EXPECT_TRUE(e.lightScatteringActivated);
    ASSERT_EQ(lights_ + 1, e.lights.size());
    ASSERT_EQ(surfaces_ + 6, e.surfaces.size());
    ASSERT_GE(e.creatures.size(), creatures_ + 2);

    for (size_t i = surfaces_; i < e.surfaces.size(); ++i) {
        const Material* m = e.surfaces[i]->material;
        ASSERT_NE(nullptr, m) << "surface " << i;
        EXPECT_NE(0u, m->diffuseMapTexture) << m->name;
        EXPECT_NE(0u, m->specularMapTexture) << m->name;
        EXPECT_NE(0u, m->bumpMapTexture) << m->name;
        EXPECT_NE(0u, m->heightMapTexture) << m->name;
    }

    int hiding = 0;
    for (size_t c = creatures_; c < e.creatures.size(); ++c) {
        Creature& creature = *e.creatures[c];
        SCOPED_TRACE("creature " + std::to_string(c - creatures_));
        ASSERT_GE(creature.jointCount, 15);
        ASSERT_GE(creature.meshCount, 2);
        hiding += creature.hiddenMesh >= 0 && creature.hiddenMesh < creature.meshCount;
        for (const Md5Mesh& mesh : creature.meshes) {
            ASSERT_NE(nullptr, mesh.material) << mesh.shader;
            EXPECT_NE(0u, mesh.material->diffuseMapTexture) << mesh.shader;
            EXPECT_NE(0u, mesh.material->bumpMapTexture) << mesh.shader;
        }
        ASSERT_NE(nullptr, creature.animation);
        const Md5Animation& anim = *creature.animation;
        ASSERT_TRUE(anim.loaded);
        ASSERT_EQ(anim.jointCount, creature.jointCount);
        ASSERT_GE(anim.frameCount, 48);
        ASSERT_EQ(static_cast<size_t>(anim.frameCount), anim.frameSkeletons.size());

        // Each frame's own pose, skinned by the engine, inside that frame's box.
        for (int f = 0; f + 1 < anim.frameCount; ++f) {
            anim.interpolateSkeleton(f, 0.0f, creature.joints);
            for (int m = 0; m < creature.meshCount; ++m) {
                creature.skinVertices(m);
                const std::vector<float>& p = creature.meshPositions[m];
                ASSERT_EQ(static_cast<size_t>(creature.meshes[m].vertexCount) * 3, p.size());
                for (size_t v = 0; v < p.size(); v += 3) {
                    ASSERT_TRUE(std::isfinite(p[v]) && std::isfinite(p[v + 1]) && std::isfinite(p[v + 2]));
                    ASSERT_TRUE(inside(&p[v], anim.bounds[f], 0.0f))
                        << "frame " << f << " mesh " << m << " vertex " << v / 3;
                }
                for (float n : creature.meshNormals[m])
                    ASSERT_TRUE(std::isfinite(n));
                for (float t : creature.meshTangents[m])
                    ASSERT_TRUE(std::isfinite(t));
            }
        }

        // Played through the update: blended poses stay within the two frames' boxes.
        for (int step = 0; step < 3 * anim.frameCount; ++step) {
            creature.update(37);
            int f = static_cast<int>(creature.animationTime);
            ASSERT_LT(f + 1, anim.frameCount);
            Md5Bounds both = anim.bounds[f];
            const Md5Bounds& next = anim.bounds[f + 1];
            both.min = {std::min(both.min.x, next.min.x), std::min(both.min.y, next.min.y),
                std::min(both.min.z, next.min.z)};
            both.max = {std::max(both.max.x, next.max.x), std::max(both.max.y, next.max.y),
                std::max(both.max.z, next.max.z)};
            // And within the box culling tests, with no margin of the test's own.
            const PoseBounds culled = creaturePoseBounds(creature);
            ASSERT_EQ(PoseBounds::boxed, culled.kind);
            // What the update skinned into the GL's stores.
            for (int m = 0; m < creature.meshCount; ++m) {
                const std::vector<float> p = bufferFloats(creature.positionBuffers[m]);
                ASSERT_EQ(creature.hidesMesh(m) ? 0u : static_cast<size_t>(creature.drawnVertexCount(m)) * 3, p.size());
                for (size_t v = 0; v < p.size(); v += 3) {
                    ASSERT_TRUE(inside(&p[v], both, 0.5f)) << "time " << creature.animationTime << " mesh " << m;
                    ASSERT_TRUE(inside(&p[v], culled.box, 0.0f)) << "time " << creature.animationTime << " mesh " << m;
                }
            }
        }
    }
    EXPECT_EQ(1, hiding) << "one creature hides a mesh";
}

// The first frame of the bundled scene, at the test window's size: the room
// covers every pixel, and no pixel is the black of a NaN or of nothing drawn.
TEST_F(SampleSceneGl, TheFrameCoversEveryPixelWithNoBlackSpeckle)
{
    Engine& e = *Engine::engine;
    std::string output = startBundledScene(false);
    output += captureStdout([&] {
        for (size_t i = creatures_; i < e.creatures.size(); ++i)
            e.creatures[i]->update(0);
    });
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    glClearColor(0, 0, 0, 0);
    e.render();
    const std::vector<uint8_t> pixels = windowPixels();

    int black = 0, brightest = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const int top = std::max({pixels[i], pixels[i + 1], pixels[i + 2]});
        black += top < 6;
        brightest = std::max(brightest, top);
    }
    EXPECT_EQ(0, black);
    EXPECT_GT(brightest, 150);
}

// Culling changes no pixel of the bundled scene by more than 2 levels, with
// the light shafts off and on, over a few animated frames; the light's back
// map, which no creature can cast into, is the map it skips.
TEST_F(SampleSceneGl, CullingLeavesTheFrameAsItWas)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    ASSERT_EQ(nullptr, lightScatteringUnavailable(e));
    const Light& light = *e.lights.back();
    const size_t creatureCount = e.creatures.size() - creatures_;

    auto frame = [&](bool culling) {
        e.cullingEnabled = culling;
        // What the update does: with culling the frame skins what it draws.
        for (size_t i = creatures_; i < e.creatures.size(); ++i)
            if (!culling)
                e.creatures[i]->skinMeshes();
        glClearColor(0, 0, 0, 0);
        e.render();
        std::vector<uint8_t> pixels = windowPixels();
        e.cullingEnabled = true;
        return pixels;
    };
    for (bool shafts : {false, true}) {
        e.lightScatteringActivated = shafts;
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(testing::Message() << (shafts ? "shafts on" : "shafts off") << ", step " << step);
            for (size_t i = creatures_; i < e.creatures.size(); ++i)
                e.creatures[i]->advanceAnimation(step == 0 ? 0 : 230);
            // Each way twice, so that each frame compared follows one drawn
            // the same way (a frame leaves state to the next: the clear
            // colour, the culled face).
            frame(true);
            const std::vector<uint8_t> culled = frame(true);
            EXPECT_EQ(creatureCount, appTools().frame.lastFrame.creaturesInView.size());
            EXPECT_EQ(creatureCount, light.shadowCasters[0].size());
            EXPECT_TRUE(light.shadowCasters[1].empty());
            frame(false);
            const std::vector<uint8_t> unculled = frame(false);
            int largest = 0;
            for (size_t p = 0; p < culled.size(); ++p)
                largest = std::max(largest, std::abs(int(culled[p]) - int(unculled[p])));
            EXPECT_LE(largest, 2);
            FrameScene::savePixelsIfFailed(culled, "culled");
            FrameScene::savePixelsIfFailed(unculled, "unculled");
        }
    }
}

// The debug views in the bundled configuration, the light shafts on as it
// has them: each changes the frame where it draws; wireframe and normals a
// tenth of it at least (they draw the room's and the creatures' lines).
TEST_F(SampleSceneGl, EveryDebugViewDrawsWithTheConfiguredShaftsOn)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    ASSERT_TRUE(e.lightScatteringActivated) << "the bundled configuration turns the shafts on";
    ASSERT_EQ(nullptr, lightScatteringUnavailable(e));
    auto frame = [&e]() {
        glClearColor(0, 0, 0, 0);
        e.render();
        return windowPixels();
    };
    frame();
    const std::vector<uint8_t> plain = frame();
    const struct {
        DebugView view;
        const char* name;
        double leastShare;
    } views[] = {{wireframeView, "wireframe", 0.10}, {normalsView, "normals", 0.10}, {insetsView, "insets", 0.05},
                 {skeletonView, "skeleton", 0.002}};
    bool* on = appTools().inspect.views;
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        on[v.view] = true;
        const std::vector<uint8_t> shown = frame();
        on[v.view] = false;
        size_t changed = 0;
        for (size_t p = 0; p < plain.size(); p += 4)
            changed += std::memcmp(&plain[p], &shown[p], 3) != 0;
        const double share = static_cast<double>(changed) / (256.0 * 256.0);
        std::printf("%s changes %.1f%% of the frame\n", v.name, 100.0 * share);
        EXPECT_GE(share, v.leastShare);
        FrameScene::savePixelsIfFailed(shown, std::string("bundled-") + v.name);
    }
    EXPECT_EQ(frame(), plain) << "all off again, the frame is as it was";
}

// The casters' area bounds the shadow taps: the start frame is the same
// with it as with the taps taken anywhere (culling then bounds it
// tightly: the back map's side of the room and the walls lie outside it),
// and an area moved off the casters takes their shadows away.
TEST_F(SampleSceneGl, TheCastersAreaLeavesTheShadowsAsTheTapsEverywhereDrawThem)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    Light& light = *e.lights.back();
    enum class Area { culled, anywhere, elsewhere };
    auto frame = [&](Area area) {
        FrameWalk how;
        how.around = [&](const FramePass& pass, bool after) {
            if (!after || std::string(pass.name) != "culling")
                return;
            if (area == Area::anywhere)
                light.shadowCasterAreaBounded[0] = false;
            if (area == Area::elsewhere) {
                const float corner[4] = {0.99f, 0.99f, 0.995f, 0.995f};
                std::copy(corner, corner + 4, light.shadowCasterArea[0]);
            }
        };
        glClearColor(0, 0, 0, 0);
        FrameRecord record;
        walkFrame(e, framePassesWithTools(appTools()), record, how);
        walkFrame(e, framePassesWithTools(appTools()), record, how);
        return windowPixels();
    };
    const std::vector<uint8_t> culled = frame(Area::culled);
    ASSERT_TRUE(light.shadowCasterAreaBounded[0]);
    const float* area = light.shadowCasterArea[0];
    EXPECT_LT(area[0], area[2]);
    EXPECT_LT(area[1], area[3]);
    EXPECT_LT((area[2] - area[0]) * (area[3] - area[1]), 0.5f) << "the casters fill only part of the map";
    const std::vector<uint8_t> anywhere = frame(Area::anywhere);
    const std::vector<uint8_t> elsewhere = frame(Area::elsewhere);
    EXPECT_TRUE(culled == anywhere);
    int brighter = 0;
    for (size_t p = 0; p < culled.size(); p += 4)
        brighter += int(elsewhere[p]) + elsewhere[p + 1] + elsewhere[p + 2] > int(culled[p]) + culled[p + 1] + culled[p + 2] + 30;
    EXPECT_GT(brighter, 256 * 256 / 100) << "the shadows on the floor are lit where no tap is taken";
    FrameScene::savePixelsIfFailed(culled, "casters-area");
    FrameScene::savePixelsIfFailed(anywhere, "taps-anywhere");
}

// The main pass's variants of the creature program (the back map's lookups
// left out while no creature casts into it, the specular grey read from the
// bump map's alpha, no lookups on surfaces no caster's shadow can reach)
// draw the start frame as the whole program does.
TEST_F(SampleSceneGl, TheProgramVariantsDrawTheStartFrameAsTheWholeProgram)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    auto frame = [&] {
        glClearColor(0, 0, 0, 0);
        e.render();
        e.render();
        return windowPixels();
    };
    const std::vector<uint8_t> variants = frame();
    EXPECT_TRUE(creatureProgramVariantMade(e.creatureShader, kFrontMapOnly | kGlossInBumpAlpha));
    EXPECT_TRUE(creatureProgramVariantMade(e.creatureShader, kFrontMapOnly | kGlossInBumpAlpha | kNoShadows))
        << "the ceiling and the walls the creatures' shadows cannot reach";
    for (Surface* surface : e.surfaces)
        if (surface->material)
            EXPECT_NE(0u, surface->material->glossPackedTexture) << surface->materialName;
    // Without its sources the program has no variants: every draw uses it whole.
    const std::string source = e.creatureShader->fragmentSource;
    e.creatureShader->fragmentSource.clear();
    const std::vector<uint8_t> whole = frame();
    e.creatureShader->fragmentSource = source;
    EXPECT_TRUE(variants == whole);
    FrameScene::savePixelsIfFailed(variants, "variants");
    FrameScene::savePixelsIfFailed(whole, "whole-program");
}

// The surfaces no shadow reaches, drawn by the window's first pass before the
// maps, and the rest drawn by the main pass, make the start frame the main
// pass draws with every surface itself (the first pass left out), with the
// shafts off and on: the first pass takes the ceiling and walls, not the
// floor the creatures' shadows fall on, and its note is used up.
TEST_F(SampleSceneGl, TheSurfacesDrawnBeforeTheMapsLeaveTheStartFrameAsTheMainPassAloneDrawsIt)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    const std::vector<FramePass> passes = framePassesWithTools(appTools());
    std::vector<const Surface*> drawnFirst;
    FrameRecord record;
    auto frame = [&](bool firstPass) {
        FrameWalk how;
        if (!firstPass)
            how.skip = [](const FramePass& pass) { return std::string(pass.name) == "unshadowed"; };
        how.around = [&](const FramePass& pass, bool after) {
            if (after && std::string(pass.name) == "unshadowed")
                drawnFirst = record.surfacesDrawnUnshadowed;
        };
        // Twice, so that the frame read follows one drawn the same way.
        for (int twice = 0; twice < 2; ++twice) {
            glClearColor(0, 0, 0, 0);
            drawnFirst.clear();
            walkFrame(e, passes, record, how);
        }
        return windowPixels();
    };
    for (bool shafts : {false, true}) {
        SCOPED_TRACE(shafts ? "shafts on" : "shafts off");
        e.lightScatteringActivated = shafts;
        const std::vector<uint8_t> split = frame(true);
        EXPECT_FALSE(record.windowCleared);
        EXPECT_TRUE(record.surfacesDrawnUnshadowed.empty()) << "the main pass uses the note up";
        ASSERT_FALSE(drawnFirst.empty());
        EXPECT_LT(drawnFirst.size(), e.surfaces.size());
        for (const Surface* surface : drawnFirst)
            EXPECT_NE(SurfaceKind::Floor, surface->kind) << "the creatures' shadows fall on the floor";
        const std::vector<uint8_t> mainAlone = frame(false);
        EXPECT_TRUE(drawnFirst.empty());
        EXPECT_TRUE(split == mainAlone);
        FrameScene::savePixelsIfFailed(split, std::string("split-") + (shafts ? "shafts" : "plain"));
        FrameScene::savePixelsIfFailed(mainAlone, std::string("main-alone-") + (shafts ? "shafts" : "plain"));
    }
}

// The bundled scene's start frame with the shadow filter's first look and
// with all nine taps for every pixel: within two levels nearly everywhere.
TEST_F(SampleSceneGl, TheFirstLookFilterLeavesTheStartFrameAsTheNineTapsDraw)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    for (size_t i = creatures_; i < e.creatures.size(); ++i)
        e.creatures[i]->update(0);
    auto frame = [&] {
        glClearColor(0, 0, 0, 0);
        e.render();
        e.render();
        return windowPixels();
    };
    const std::vector<uint8_t> firstLook = frame();
    TempWorkDir reference;
    const std::string shipped = e.shaderFolder;
    e.shaderFolder = shaderFolderWithDefine(reference, "SHADOW_NINE_TAPS");
    CreatureShader* shaded = e.creatureShader;
    e.creatureShader = new CreatureShader();
    e.shaderFolder = shipped;
    ASSERT_TRUE(e.creatureShader->linked);
    const std::vector<uint8_t> nineTaps = frame();
    delete e.creatureShader;
    e.creatureShader = shaded;

    int changed = 0, largest = 0;
    for (size_t p = 0; p < firstLook.size(); p += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(firstLook[p + c]) - int(nineTaps[p + c])));
        changed += worst > 2;
        largest = std::max(largest, worst);
    }
    EXPECT_LT(changed, 256 * 256 / 500) << "largest change " << largest;
    FrameScene::savePixelsIfFailed(firstLook, "first-look");
    FrameScene::savePixelsIfFailed(nineTaps, "nine-taps");
}

// From the start camera, in the configured window, every creature stands
// near enough for its full meshes: the start frame is the same with levels of
// detail on and off, and the creatures do have coarser levels to go to.
TEST_F(SampleSceneGl, TheStartFrameIsTheSameWithLevelsOfDetailOnAndOff)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    // Heights as in the bundled configuration's 768 rows, not the test's 256.
    const float bias = e.levelOfDetailBias;
    e.levelOfDetailBias = 768.0f / 256.0f;
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    for (size_t i = creatures_; i < e.creatures.size(); ++i) {
        EXPECT_EQ(3, e.creatures[i]->detailLevelCount());
        e.creatures[i]->update(0);
    }
    auto frame = [&](bool levels) {
        e.levelOfDetail = levels;
        glClearColor(0, 0, 0, 0);
        e.render();
        e.render();
        return windowPixels();
    };
    const std::vector<uint8_t> on = frame(true);
    for (size_t i = creatures_; i < e.creatures.size(); ++i)
        EXPECT_EQ(0, e.creatures[i]->detailLevel);
    const std::vector<uint8_t> off = frame(false);
    e.levelOfDetail = true;
    e.levelOfDetailBias = bias;
    EXPECT_TRUE(on == off);
    FrameScene::savePixelsIfFailed(on, "levels-on");
    FrameScene::savePixelsIfFailed(off, "levels-off");
}

namespace {

// The pixels where a frame differs from the empty room's by more than a few levels.
std::vector<bool> coverage(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& empty)
{
    std::vector<bool> covered(frame.size() / 4);
    for (size_t p = 0; p < covered.size(); ++p)
        for (int c = 0; c < 3; ++c)
            covered[p] = covered[p] || std::abs(int(frame[4 * p + c]) - int(empty[4 * p + c])) > 6;
    return covered;
}

}  // namespace

// The first creature alone, seen from far enough to stand 80 and 200 pixels
// high in the 256-pixel window: each time drawn at the level chosen for it,
// whose silhouette differs from the full mesh's in under a tenth of its pixels.
TEST_F(SampleSceneGl, AFarCreatureAtItsLevelKeepsTheSilhouetteOfItsFullMesh)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(false);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    Creature& creature = *e.creatures[creatures_];
    for (size_t i = creatures_ + 1; i < e.creatures.size(); ++i)
        e.creatures[i]->position.y = -1000.0f;  // under the floor, out of every view
    creature.update(0);
    // No shadows, so that the silhouette is the creature's alone.
    for (Light* light : e.lights)
        light->shadowMaps[0].state = light->shadowMaps[1].state = TargetState::incomplete;
    const double height = creature.bindPoseHeight();
    const double tanHalf = std::tan(0.5 * e.camera->fovy * 3.141592653589793 / 180.0);
    for (const double pixelsHigh : {80.0, 200.0}) {
        SCOPED_TRACE(std::to_string(pixelsHigh) + " pixels high");
        const float distance = static_cast<float>(height * 128.0 / tanHalf / pixelsHigh);
        const Float3 middle{creature.position.x, static_cast<float>(0.5 * height), creature.position.z};
        e.camera->position = Float3{middle.x, middle.y, middle.z - distance};
        e.camera->lookAt = middle;
        auto frame = [&](bool levels) {
            e.levelOfDetail = levels;
            glClearColor(0, 0, 0, 0);
            e.render();
            return windowPixels();
        };
        const std::vector<uint8_t> chosen = frame(true);
        const int level = creature.detailLevel;
        EXPECT_EQ(chooseDetailLevel(pixelsHigh, 0, 3), level);
        EXPECT_GT(level, 0);
        // What F2 shows: this creature's triangles, all at its level.
        std::vector<long> byLevel(3, 0);
        for (int m = 0; m < creature.meshCount; ++m)
            if (!creature.hidesMesh(m))
                byLevel[level] += creature.meshLevels[m].coarser[level - 1].triangleCount;
        const long* recorded = appTools().frame.lastFrame.creatureTrianglesByLevel;
        EXPECT_EQ(byLevel, std::vector<long>(recorded, recorded + 3));
        const std::vector<uint8_t> full = frame(false);
        EXPECT_EQ(0, creature.detailLevel);
        const float kept = creature.position.y;
        creature.position.y = -1000.0f;
        const std::vector<uint8_t> empty = frame(false);
        creature.position.y = kept;
        const std::vector<bool> a = coverage(full, empty), b = coverage(chosen, empty);
        int silhouette = 0, differing = 0, top = 256, bottom = -1;
        for (size_t p = 0; p < a.size(); ++p) {
            silhouette += a[p];
            differing += a[p] != b[p];
            if (a[p]) {
                top = std::min(top, static_cast<int>(p / 256));
                bottom = std::max(bottom, static_cast<int>(p / 256));
            }
        }
        std::printf("%.0f px high (%d rows): level %d, %d of %d silhouette pixels differ\n", pixelsHigh,
                    bottom - top + 1, level, differing, silhouette);
        EXPECT_NEAR(pixelsHigh, bottom - top + 1, 0.15 * pixelsHigh);
        EXPECT_LT(differing * 10, silhouette);
        e.levelOfDetail = true;
        FrameScene::savePixelsIfFailed(chosen, "chosen-" + std::to_string(static_cast<int>(pixelsHigh)));
        FrameScene::savePixelsIfFailed(full, "full-" + std::to_string(static_cast<int>(pixelsHigh)));
    }
}

// The shadow maps draw a creature's silhouette at a coarser level than the
// main pass over the same skinned vertices: its shadow moves only along its
// edges (on the floor and on the creature itself), by a pixel or two, and the
// shadow maps' triangle count says which level they drew.
TEST_F(SampleSceneGl, AShadowDrawnAtACoarserLevelDiffersFromTheFullMeshsOnlyAtItsEdge)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(false);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    Creature& creature = *e.creatures[creatures_];
    for (size_t i = creatures_ + 1; i < e.creatures.size(); ++i)
        e.creatures[i]->position.y = -1000.0f;  // under the floor, out of every view
    creature.setDetailLevel(0);
    creature.update(0);
    ASSERT_EQ(3, creature.detailLevelCount());
    const std::vector<FramePass> passes = framePasses();
    // No culling pass: the levels stay as set here, every creature drawn.
    FrameWalk noCulling;
    noCulling.skip = [](const FramePass& pass) { return std::string(pass.name) == "culling"; };
    FrameRecord record;
    auto frame = [&](int32_t shadowLevel) {
        creature.shadowLevel = shadowLevel;
        glClearColor(0, 0, 0, 0);
        walkFrame(e, passes, record, noCulling);
        return windowPixels();
    };
    const std::vector<uint8_t> full = frame(0);
    const std::vector<uint8_t> coarse = frame(2);
    long coarseTriangles = 0;
    for (int m = 0; m < creature.meshCount; ++m)
        coarseTriangles += creature.meshLevels[m].coarser[1].triangleCount;
    int maps = 0;
    for (const Light* light : e.lights)
        maps += light->shadowMapUsable(0) + light->shadowMapUsable(1);
    EXPECT_EQ(coarseTriangles * maps, record.shadowTrianglesByLevel[2]);
    EXPECT_EQ(0, record.shadowTrianglesByLevel[1]);
    EXPECT_EQ(0, creature.detailLevel);
    EXPECT_EQ(0, record.creatureTrianglesByLevel[1] + record.creatureTrianglesByLevel[2]);
    // Without shadows: where the full mesh's shadow falls is where it darkens the frame.
    for (Light* light : e.lights)
        light->shadowMaps[0].state = light->shadowMaps[1].state = TargetState::incomplete;
    const std::vector<uint8_t> lit = frame(0);
    for (Light* light : e.lights)
        light->shadowMaps[0].state = light->shadowMaps[1].state = TargetState::complete;

    // Each pixel's brightness as a share of its brightness unshadowed.
    auto share = [&lit](const std::vector<uint8_t>& frame, int p) {
        const int unshadowed = lit[4 * p] + lit[4 * p + 1] + lit[4 * p + 2];
        return (frame[4 * p] + frame[4 * p + 1] + frame[4 * p + 2]) / static_cast<double>(std::max(unshadowed, 24));
    };
    // The shadow's edge: its penumbra, where the full mesh's shadow leaves
    // part of the light, and any step from shadow to light between neighbours.
    std::vector<bool> edge(256 * 256);
    int shadowPixels = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int p = y * 256 + x;
            const double here = share(full, p);
            shadowPixels += here < 0.85;
            bool step = here > 0.15 && here < 0.85;
            if (x < 255)
                step = step || std::abs(here - share(full, p + 1)) > 0.3;
            if (y < 255)
                step = step || std::abs(here - share(full, p + 256)) > 0.3;
            edge[p] = step;
        }
    auto nearEdge = [&edge](int x, int y) {
        for (int ny = std::max(0, y - 3); ny <= std::min(255, y + 3); ++ny)
            for (int nx = std::max(0, x - 3); nx <= std::min(255, x + 3); ++nx)
                if (edge[ny * 256 + nx])
                    return true;
        return false;
    };
    int changed = 0, inside = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (std::abs(share(full, y * 256 + x) - share(coarse, y * 256 + x)) > 0.1) {
                ++changed;
                if (!nearEdge(x, y)) {
                    ++inside;
                    ADD_FAILURE() << "pixel " << x << ", " << y << " changed away from the shadow's edge";
                }
            }
    std::printf("%d shadowed pixels, %d changed at the coarser level (%d away from the edge)\n", shadowPixels, changed,
                inside);
    EXPECT_GT(shadowPixels, 2000);
    // The coarser silhouette was drawn, and it moved few of the shadow's pixels.
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed * 20, shadowPixels);
    FrameScene::savePixelsIfFailed(full, "shadow-full");
    FrameScene::savePixelsIfFailed(coarse, "shadow-coarse");
    FrameScene::savePixelsIfFailed(lit, "shadow-none");
}

// The occlusion image draws a creature's silhouette at a coarser level than
// the main pass over the same skinned vertices: a few of its pixels change,
// and the occlusion image's triangle count says which level it drew.
TEST_F(SampleSceneGl, AnOcclusionSilhouetteAtACoarserLevelKeepsNearlyEveryPixel)
{
    Engine& e = *Engine::engine;
    const std::string output = startBundledScene(true);
    EXPECT_EQ(std::vector<std::string>{}, complaints(output)) << output;
    ASSERT_TRUE(lightScatteringRuns(e));
    Creature& creature = *e.creatures[creatures_];
    for (size_t i = creatures_ + 1; i < e.creatures.size(); ++i) {
        e.creatures[i]->position.y = -1000.0f;  // under the floor, out of every view
        e.creatures[i]->occlusionLevel = 0;
    }
    creature.setDetailLevel(0);
    creature.update(0);
    const std::vector<FramePass> passes = framePasses();
    // The occlusion pass alone, without culling: the levels stay as set here.
    FrameWalk occlusionOnly;
    occlusionOnly.skip = [](const FramePass& pass) { return std::string(pass.name) != "occlusion"; };
    const LightScatteringSize size = lightScatteringSize(256, 256, e.fboLightScatteringRatio);
    FrameRecord record;
    auto image = [&](int32_t level) {
        creature.occlusionLevel = level;
        walkFrame(e, passes, record, occlusionOnly);
        std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
        // The pass goes on drawing the shafts from the image: llvmpipe does not
        // wait for an earlier queued drawing into a texture before a read of it.
        glFinish();
        glBindTexture(GL_TEXTURE_2D, e.lightScatteringTexture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<bool> silhouette(pixels.size() / 4);
        for (size_t p = 0; p < silhouette.size(); ++p)
            silhouette[p] = pixels[4 * p] < 13;  // black, not the background's 0.1
        return silhouette;
    };
    const std::vector<bool> full = image(0);
    EXPECT_EQ(0, record.occlusionTrianglesByLevel[1] + record.occlusionTrianglesByLevel[2]);
    const std::vector<bool> coarse = image(2);
    long coarseTriangles = 0;
    for (int m = 0; m < creature.meshCount; ++m)
        coarseTriangles += creature.meshLevels[m].coarser[1].triangleCount;
    EXPECT_EQ(coarseTriangles, record.occlusionTrianglesByLevel[2]);
    EXPECT_EQ(0, record.occlusionTrianglesByLevel[1]);
    int pixels = 0, changed = 0;
    for (size_t p = 0; p < full.size(); ++p) {
        pixels += full[p];
        changed += full[p] != coarse[p];
    }
    std::printf("%d silhouette pixels in the %dx%d image, %d changed at the coarser level\n", pixels, size.width,
                size.height, changed);
    EXPECT_GT(pixels, 300);
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed * 20, pixels);
}
