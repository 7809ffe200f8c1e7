// The per-frame choice of a creature's level of detail: thresholds with
// their hysteresis, the height on screen it is chosen by, the configuration
// keys that turn it off and bias it.
#include "SyntheticCreature.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/DetailLevels.h"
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
