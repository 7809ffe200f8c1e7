// The per-frame choice of a creature's level of detail: thresholds with
// their hysteresis, the height on screen it is chosen by, the configuration
// keys that turn it off and bias it.
#include "SyntheticCreature.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/DetailLevels.h"
#include "frame/FrameRecord.h"
#include "model/MeshLevels.h"
#include "scene/Light.h"
#include "scene/ConfigReader.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DetailLevels, ThresholdsWithHysteresis)
{
    const double below1 = kDetailLevelBelowPixels[0], below2 = kDetailLevelBelowPixels[1];
    const double h = kDetailLevelHysteresis;
    struct Case {
        double pixels;
        int current, levels, expected;
    };
    const Case cases[] = {
        {1000.0, 0, 3, 0},
        {below1 * (1 - h) + 0.01, 0, 3, 0},      // just above the way down: stays
        {below1 * (1 - h) - 0.01, 0, 3, 1},      // past it: one down
        {below1 + 1.0, 1, 3, 1},                 // above the threshold, within the way up: stays
        {below1 * (1 + h) + 0.01, 1, 3, 0},      // past the way up
        {below2 * (1 - h) - 0.01, 1, 3, 2},
        {below2 * (1 - h) - 0.01, 0, 3, 2},      // two levels at once
        {below2 * 1.05, 2, 3, 2},
        {below2 * (1 + h) + 0.01, 2, 3, 1},
        {below1 * (1 + h) + 0.01, 2, 3, 0},
        {1.0, 0, 2, 1},                          // a mesh with one coarser level stops there
        {1.0, 0, 1, 0},                          // none: the full mesh
        {1.0, 2, 1, 0},                          // a level the creature no longer has
        {1.0, 7, 3, 2},
        {1000.0, -3, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, chooseDetailLevel(c.pixels, c.current, c.levels))
            << c.pixels << " px from level " << c.current << " of " << c.levels;
}

// A creature of known height straight ahead: its height in pixels is its
// height over its depth, times the viewport's half height over tan(fovy / 2),
// whatever its turn, scale or the camera's side offset; behind the camera it
// is treated as near.
TEST(DetailLevels, HeightOnScreenFollowsDepthScaleAndFieldOfView)
{
    Engine engine;
    engine.assignDefaults();
    Creature creature = buildGridCreature(6);
    const double height = creature.bindPoseHeight();
    ASSERT_GT(height, 0.0);
    Camera camera(Float3{0, 0, 0}, Float3{0, 0, -1}, 640, 480, 1.0f, 1000.0f);
    const double scale = 0.5 * 480 / std::tan(0.5 * 55.0 * 3.141592653589793 / 180.0);
    for (float distance : {50.0f, 200.0f}) {
        creature.position = Float3{0, static_cast<float>(-0.5 * height), -distance};
        creature.rotation = 0.0f;
        EXPECT_NEAR(height / distance * scale, creatureHeightOnScreen(creature, camera, 480), 1e-3);
        creature.rotation = 70.0f;
        creature.position.x = 30.0f;
        EXPECT_NEAR(height / distance * scale, creatureHeightOnScreen(creature, camera, 480), 1e-3);
    }
    creature.uniformScale = 2.0f;
    creature.position = Float3{0, static_cast<float>(-height), -100.0f};
    EXPECT_NEAR(2.0 * height / 100.0 * scale, creatureHeightOnScreen(creature, camera, 480), 1e-3);
    creature.position.z = 100.0f;
    EXPECT_GT(creatureHeightOnScreen(creature, camera, 480), 1e20);
}

TEST(DetailLevels, ConfigurationKeys)
{
    struct Case {
        const char* file;
        bool levels;
        float bias;
        bool refused;
    };
    const Case cases[] = {
        {"renderWidth 800\n", true, 1.0f, false},
        {"levelOfDetail 0\n", false, 1.0f, false},
        {"levelOfDetail 1\nlevelOfDetailBias 2.5\n", true, 2.5f, false},
        {"levelOfDetailBias 0.25\n", true, 0.25f, false},
        {"levelOfDetailBias 0\n", true, 1.0f, true},
        {"levelOfDetailBias -1\n", true, 1.0f, true},
        {"levelOfDetailBias 1000\n", true, 1.0f, true},
    };
    for (const Case& c : cases) {
        TempWorkDir dir;
        dir.write("cfg/config.txt", c.file);
        Engine engine;
        engine.assignDefaults();
        const std::string said = captureStdout([] { ConfigReader reader; });
        EXPECT_EQ(c.levels, engine.levelOfDetail) << c.file;
        EXPECT_EQ(c.bias, engine.levelOfDetailBias) << c.file;
        EXPECT_EQ(c.refused, said.find("is out of range") != std::string::npos) << c.file << said;
    }
}

// The silhouette passes' own thresholds, with the same hysteresis; a pass
// within its triangle budget keeps the heights as they are, one over it
// divides them by how many times over it is.
TEST(DetailLevels, SilhouetteThresholdsAndTheLoadThatDividesTheirHeights)
{
    const double below1 = kSilhouetteLevelBelowPixels[0], below2 = kSilhouetteLevelBelowPixels[1];
    const double h = kDetailLevelHysteresis;
    ASSERT_LT(below2, below1);
    struct Case {
        double pixels;
        int current, expected;
    };
    const Case cases[] = {
        {below1 * (1 - h) + 0.01, 0, 0}, {below1 * (1 - h) - 0.01, 0, 1}, {below1 * (1 + h) - 0.01, 1, 1},
        {below1 * (1 + h) + 0.01, 1, 0}, {below2 * (1 - h) - 0.01, 0, 2}, {below2 * (1 + h) - 0.01, 2, 2},
        {below2 * (1 + h) + 0.01, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, chooseSilhouetteLevel(c.pixels, c.current, 3)) << c.pixels << " from " << c.current;
    EXPECT_EQ(1.0, silhouetteLoad(0));
    EXPECT_EQ(1.0, silhouetteLoad(kSilhouetteTriangleBudget));
    EXPECT_EQ(2.5, silhouetteLoad(kSilhouetteTriangleBudget * 5 / 2));
}

// A creature's height in a light's map, as the camera's on screen: its
// height over its depth along the map's view, times half the map's rows over
// tan(fovy / 2). A light of type 1 holds it in its back map when it stands
// behind the front one; the largest over the lights' usable maps counts, and
// none at all gives 0.
TEST(DetailLevels, HeightInTheShadowMapsIsTheLargestOverTheMapsItStandsBefore)
{
    Engine engine;
    engine.assignDefaults();
    Creature creature = buildGridCreature(6);
    const double height = creature.bindPoseHeight();
    ASSERT_GT(height, 0.0);
    auto madeLight = [](Float3 position, int type, int rows) {
        Light light(position, Float3{position.x, position.y, position.z - 1.0f}, 4, 3, 1.0f, 1000.0f);
        light.type = type;
        for (ShadowMapSlot& map : light.shadowMaps) {
            map.fbo = 1;
            map.state = TargetState::complete;
            map.height = rows;
        }
        return light;
    };
    const double scale = 0.5 * 1536 / std::tan(0.5 * 150.0 * 3.141592653589793 / 180.0);
    creature.position = Float3{0, static_cast<float>(-0.5 * height), -80.0f};
    Light front = madeLight(Float3{0, 0, 0}, 0, 1536);
    EXPECT_NEAR(height / 80.0 * scale, creatureHeightInShadowMaps(creature, {&front}), 1e-3);
    Light behind = madeLight(Float3{0, 0, -160.0f}, 0, 1536);
    EXPECT_EQ(0.0, creatureHeightInShadowMaps(creature, {&behind}));
    behind.type = 1;
    EXPECT_NEAR(height / 80.0 * scale, creatureHeightInShadowMaps(creature, {&behind}), 1e-3);
    Light nearer = madeLight(Float3{0, 0, -40.0f}, 0, 1536);
    EXPECT_NEAR(height / 40.0 * scale, creatureHeightInShadowMaps(creature, {&front, &nearer}), 1e-3);
    nearer.shadowMaps[0].state = TargetState::incomplete;
    EXPECT_NEAR(height / 80.0 * scale, creatureHeightInShadowMaps(creature, {&front, &nearer}), 1e-3);
    EXPECT_EQ(0.0, creatureHeightInShadowMaps(creature, {}));
}

namespace {

// The sample creature with its coarser levels, as the engine makes them.
Creature sampleCreatureWithLevels()
{
    Creature creature = readSampleCreature();
    for (int m = 0; m < creature.meshCount; ++m)
        creature.meshLevels.edit()[m] = makeMeshLevels(creature.meshes[m], creature.joints);
    return creature;
}

}  // namespace

// One sample creature, large enough in the occlusion image and the shadow
// map for its full meshes while the passes draw it alone, goes to its
// coarsest silhouette in both once they draw a crowd of it; levels of detail
// off keep it at its full meshes; its own level is never changed.
TEST(DetailLevels, ACrowdsSilhouettesGoCoarserWhereAFewCreaturesKeepTheirs)
{
    Engine engine;
    engine.assignDefaults();
    Creature creature = sampleCreatureWithLevels();
    ASSERT_GT(creature.meshCount, 0) << "models/sample is made by the build";
    ASSERT_EQ(3, creature.detailLevelCount());
    long triangles = 0;
    for (int m = 0; m < creature.meshCount; ++m)
        triangles += creature.meshes[m].triangleCount;
    const double height = creature.bindPoseHeight();
    // 200 pixels high in the occlusion image (384 rows) and the light's map alike.
    Camera camera(Float3{0, 0, 0}, Float3{0, 0, -1}, 1024, 768, 1.0f, 1000.0f);
    const double distance = height * 0.5 * 384 / std::tan(0.5 * 55.0 * 3.141592653589793 / 180.0) / 200.0;
    creature.position = Float3{0, static_cast<float>(-0.5 * height), static_cast<float>(-distance)};
    const double fovy = 2.0 * std::atan(1536.0 / 384.0 * std::tan(0.5 * 55.0 * 3.141592653589793 / 180.0)) * 180.0 /
                        3.141592653589793;
    Light light(Float3{0, 0, 0}, Float3{0, 0, -1}, 4, 3, 1.0f, 1000.0f);
    light.fovy = static_cast<float>(fovy);
    light.type = 0;
    light.shadowMaps[0].fbo = 1;
    light.shadowMaps[0].state = TargetState::complete;
    light.shadowMaps[0].height = 1536;
    engine.camera = &camera;
    engine.lights = {&light};
    ASSERT_NEAR(200.0, creatureHeightInShadowMaps(creature, engine.lights), 0.5);

    FrameRecord frame;
    const long crowd = kSilhouetteTriangleBudget / triangles * 4;
    ASSERT_GE(crowd, 4);
    struct Case {
        bool levels;
        long creatures;
        int expected;
    };
    for (const Case& c : {Case{true, 1, 0}, Case{true, crowd, 2}, Case{true, 1, 0}, Case{false, crowd, 0}}) {
        engine.levelOfDetail = c.levels;
        engine.creatures.assign(static_cast<size_t>(c.creatures), &creature);
        // Chosen a few times over, so the hysteresis has settled.
        for (int frames = 0; frames < 3; ++frames)
            chooseSilhouetteLevels(engine, frame, engine.creatures);
        EXPECT_EQ(c.expected, creature.occlusionLevel) << c.creatures << " creatures, levels " << c.levels;
        EXPECT_EQ(c.expected, creature.shadowLevel) << c.creatures << " creatures, levels " << c.levels;
        EXPECT_EQ(0, creature.detailLevel);
    }
    engine.creatures.clear();
    engine.lights.clear();
    engine.camera = nullptr;
}

// The main pass's level of one sample creature 400 pixels high: its full
// meshes alone or among a few, level 2 once the creatures in view draw
// several times the main pass's budget, back to full when they are out of
// view (only those in view count) or alone again; levels of detail off keep
// the full meshes whatever the crowd.
TEST(DetailLevels, ACrowdInViewIsDrawnCoarserWhereAFewCreaturesKeepTheirLevels)
{
    Engine engine;
    engine.assignDefaults();
    Creature creature = sampleCreatureWithLevels();
    ASSERT_GT(creature.meshCount, 0) << "models/sample is made by the build";
    ASSERT_EQ(3, creature.detailLevelCount());
    long triangles = 0;
    for (int m = 0; m < creature.meshCount; ++m)
        if (!creature.hidesMesh(m))
            triangles += creature.meshes[m].triangleCount;
    const double height = creature.bindPoseHeight();
    Camera camera(Float3{0, 0, 0}, Float3{0, 0, -1}, 1024, 768, 1.0f, 1000.0f);
    const double distance = height * 0.5 * 768 / std::tan(0.5 * 55.0 * 3.141592653589793 / 180.0) / 400.0;
    creature.position = Float3{0, static_cast<float>(-0.5 * height), static_cast<float>(-distance)};
    engine.camera = &camera;
    engine.renderHeight = 768;
    ASSERT_NEAR(400.0, creatureHeightOnScreen(creature, camera, 768), 0.5);

    // Four times the budget at full meshes: 100 pixels on the thresholds' scale,
    // below level 2's.
    const long crowd = kDetailTriangleBudget / triangles * 4;
    const long few = kDetailTriangleBudget / triangles / 2;
    ASSERT_GE(few, 2);
    struct Case {
        bool levels;
        long creatures;
        bool inView;
        int expected;
    };
    const Case cases[] = {
        {true, 1, true, 0},     {true, few, true, 0},  {true, crowd, true, 2},
        {true, crowd, false, 0}, {true, 1, true, 0},   {false, crowd, true, 0},
    };
    for (const Case& c : cases) {
        engine.levelOfDetail = c.levels;
        engine.creatures.assign(static_cast<size_t>(c.creatures), &creature);
        const std::vector<Creature*> none;
        // Chosen a few times over, so the hysteresis has settled.
        for (int frames = 0; frames < 3; ++frames)
            chooseDetailLevels(engine, c.inView ? engine.creatures : none);
        EXPECT_EQ(c.expected, creature.detailLevel)
            << c.creatures << " creatures, in view " << c.inView << ", levels " << c.levels;
    }
    EXPECT_EQ(1.0, detailLoad(0));
    EXPECT_EQ(1.0, detailLoad(kDetailTriangleBudget));
    EXPECT_EQ(3.0, detailLoad(kDetailTriangleBudget * 3));
    engine.creatures.clear();
    engine.camera = nullptr;
}
