// The arithmetic behind the keys for looking at a model: the orbit camera's
// framing, the playback speeds, single animation steps and the insets' place.
#include "SyntheticCreature.h"
#include "frame/Culling.h"
#include "model/Placement.h"
#include "tools/DebugViews.h"
#include "tools/InspectKeys.h"
#include "tools/KeyPresses.h"
#include "tools/OrbitCamera.h"
#include "tools/Overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct FramingCase {
    const char* name;
    Md5Bounds box;
    float fovy, aspect;
    Float3 target;
    float distance;
};

TEST(OrbitFraming, TableOfBoxes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FramingCase cases[] = {
        // Height alone: 5 / (tan 30° · 2/3).
        {"tall pole", {{0, 0, 0}, {0, 10, 0}}, 60, 4.0f / 3.0f, {0, 5, 0}, 12.990381f},
        // Width decides: the diagonal across x and z over the wider view.
        {"wide slab", {{-20, 0, 0}, {20, 1, 0}}, 60, 4.0f / 3.0f, {0, 0.5f, 0}, 38.971143f},
        {"cube", {{-1, -1, -1}, {1, 1, 1}}, 60, 4.0f / 3.0f, {0, 0, 0}, 2.7556760f},
        // A long flat box seen from a wide view: not from inside it.
        {"long and flat", {{-50, 0, -1}, {50, 1, 1}}, 90, 8.0f, {0, 0.5f, 0}, 51.009999f},
        {"creature-sized, away from the origin", {{10, 0, -5}, {10, 200, -5}}, 55, 1.0f, {10, 100, -5}, 288.14732f},
        // Nothing to frame: the least distance, from the box's centre.
        {"a point", {{3, 4, 5}, {3, 4, 5}}, 60, 1.0f, {3, 4, 5}, kOrbitMinDistance},
        {"inverted", {{1, 1, 1}, {-1, -3, -1}}, 60, 1.0f, {0, -1, 0}, kOrbitMinDistance},
        {"not a number", {{nan, 0, 0}, {1, 1, 1}}, 60, 1.0f, {0, 0, 0}, kOrbitMinDistance},
    };
    for (const FramingCase& c : cases) {
        const OrbitFraming framing = frameBox(c.box, c.fovy, c.aspect);
        EXPECT_NEAR(framing.distance, c.distance, 1e-3f * c.distance) << c.name;
        EXPECT_NEAR(framing.target.x, c.target.x, 1e-4f) << c.name;
        EXPECT_NEAR(framing.target.y, c.target.y, 1e-4f) << c.name;
        EXPECT_NEAR(framing.target.z, c.target.z, 1e-4f) << c.name;
    }
}

TEST(OrbitFraming, TheFramedHeightIsTwoThirdsOfTheView)
{
    // A box with no breadth: its height over the view's height at that distance.
    for (float fovy : {30.0f, 55.0f, 90.0f}) {
        const OrbitFraming framing = frameBox(Md5Bounds{{0, 0, 0}, {0, 7, 0}}, fovy, 1.0f);
        const double viewHeight = 2.0 * framing.distance * std::tan(fovy * kPi / 360.0);
        EXPECT_NEAR(7.0 / viewHeight, 2.0 / 3.0, 1e-5) << fovy;
    }
}

TEST(OrbitFraming, TheWorldBoxHoldsTheMovedCorners)
{
    // Stood up (z becomes y), turned 90° and moved: the box's extents swap axes.
    double model[16];
    creatureModelMatrix(Float3{100, 0, 50}, 90.0f, 1.0f, model);
    const Md5Bounds box = worldBoxOf(Md5Bounds{{-1, -2, 0}, {3, 2, 10}}, model);
    EXPECT_NEAR(box.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(box.max.y, 10.0f, 1e-4f);
    EXPECT_NEAR(box.max.x - box.min.x, 4.0f, 1e-4f);
    EXPECT_NEAR(box.max.z - box.min.z, 4.0f, 1e-4f);
    EXPECT_NEAR((box.min.x + box.max.x) / 2, 100.0f, 1e-4f);
    EXPECT_NEAR((box.min.z + box.max.z) / 2, 49.0f, 1e-4f);
}

// What `c` makes of a creature: its scaled pose, about two thirds of the window high.
TEST(OrbitFraming, FramesTheScaledCreature)
{
    Creature sample = readSampleCreature();
    ASSERT_FALSE(sample.meshes.empty());
    const Camera like({0, 50, 300}, {0, 50, 0}, 640, 480, 1.0f, 5000.0f);
    for (float scale : {0.25f, 1.0f, 4.0f}) {
        SCOPED_TRACE(testing::Message() << "Cscale " << scale);
        sample.position = Float3{40, 0, -20};
        sample.rotation = 30.0f;
        sample.uniformScale = scale;
        std::unique_ptr<OrbitCamera> orbit(orbitCameraFor(sample, like));
        // The box framing fills: every vertex of the pose, without culling's margin.
        const PoseBounds bounds = exactPoseBounds(sample.joints, sample.meshes);
        ASSERT_EQ(PoseBounds::boxed, bounds.kind);
        double model[16], clip[16];
        creatureModelMatrix(sample, model);
        const Md5Bounds world = worldBoxOf(bounds.box, model);
        cameraClipMatrix(*orbit, clip);
        auto screenY = [&](float y) {
            const double x = (world.min.x + world.max.x) / 2, z = (world.min.z + world.max.z) / 2;
            const double h[4] = {clip[1] * x + clip[5] * y + clip[9] * z + clip[13],
                                 clip[3] * x + clip[7] * y + clip[11] * z + clip[15]};
            return h[0] / h[1];
        };
        // Stood up, the model's z is the scene's height, scaled about the feet.
        const float bottom = sample.position.y + scale * bounds.box.min.z;
        const float top = sample.position.y + scale * bounds.box.max.z;
        EXPECT_NEAR(world.min.y, bottom, 1e-3f * scale);
        EXPECT_NEAR(world.max.y, top, 1e-3f * scale);
        EXPECT_NEAR((screenY(top) - screenY(bottom)) / 2.0, 2.0 / 3.0, 0.04);
    }
}

TEST(OrbitCamera, OrbitsAndZoomsRoundItsTarget)
{
    Camera like(Float3{0, 0, 50}, Float3{0, 0, 0}, 640, 480, 1.0f, 100.0f);
    OrbitCamera orbit(like, OrbitFraming{Float3{0, 10, 0}, 20.0f});
    auto distance = [&orbit]() {
        const Float3 d{orbit.position.x - orbit.target.x, orbit.position.y - orbit.target.y,
                       orbit.position.z - orbit.target.z};
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    EXPECT_NEAR(distance(), 20.0f, 1e-4f);
    EXPECT_EQ(orbit.lookAt.y, 10.0f);
    EXPECT_NEAR(orbit.position.x, 0.0f, 1e-4f) << "seen from the side the first-person camera stood on";
    EXPECT_GT(orbit.position.z, 0.0f);
    orbit.onDrag(100, 0);
    EXPECT_NEAR(distance(), 20.0f, 1e-4f);
    EXPECT_GT(std::fabs(orbit.position.x), 1.0f);
    orbit.onDrag(0, 100000);
    EXPECT_LE(orbit.orbitPitch, 89.0f);
    orbit.onWheel(1);
    EXPECT_NEAR(distance(), 18.0f, 1e-3f);
    orbit.onWheel(-2);
    EXPECT_NEAR(distance(), 20.0f / 0.9f, 1e-3f);
    for (int i = 0; i < 1000; ++i)
        orbit.onWheel(1);
    EXPECT_GE(orbit.distance, orbit.minDistance) << "never through the target";
}

TEST(PlaybackSpeed, HalvesAndDoublesWithinItsRange)
{
    EXPECT_EQ(halvedSpeed(1.0), 0.5);
    EXPECT_EQ(doubledSpeed(1.0), 2.0);
    EXPECT_EQ(doubledSpeed(16.0), 16.0);
    EXPECT_EQ(halvedSpeed(1.0 / 16.0), 1.0 / 16.0);
    double speed = 1.0;
    for (int i = 0; i < 10; ++i)
        speed = halvedSpeed(speed);
    EXPECT_EQ(speed, kMinAnimationSpeed);
    for (int i = 0; i < 10; ++i)
        speed = doubledSpeed(speed);
    EXPECT_EQ(speed, kMaxAnimationSpeed);
    EXPECT_EQ(speedText(1.0), "1x");
    EXPECT_EQ(speedText(16.0), "16x");
    EXPECT_EQ(speedText(0.25), "1/4x");
    EXPECT_EQ(speedText(1.0 / 16.0), "1/16x");
}

class AnimationStep : public testing::Test {
protected:
    void SetUp() override
    {
        creature = buildGridCreature(3);
        animation = buildGridAnimation();  // ten frames at 24 per second
        creature.animation = &animation;
    }
    Creature creature;
    Md5Animation animation;
};

TEST_F(AnimationStep, SpeedOneIsTheUnscaledArithmeticBitForBit)
{
    // The time's step as it is without a speed: rate times seconds, in double.
    float expected = 0.0f;
    for (int32_t ms : {16, 17, 33, 5, 40, 1, 7}) {
        expected = static_cast<float>(expected + animation.frameRate * (ms / 1000.0));
        creature.advanceAnimation(ms, 1.0);
        ASSERT_EQ(creature.animationTime, expected) << ms;
    }
    // Twice the speed: twice the way, exactly (a power of two).
    Creature fast = buildGridCreature(3);
    fast.animation = &animation;
    Creature slow = buildGridCreature(3);
    slow.animation = &animation;
    fast.advanceAnimation(50, 2.0);
    slow.advanceAnimation(100, 1.0);
    EXPECT_EQ(fast.animationTime, slow.animationTime);
}

TEST_F(AnimationStep, StepsWholeFramesAndWrapsOverTheReachableOnes)
{
    struct Case {
        float time;
        int steps;
        int frame;
    };
    // Frames 0 to 8 are reachable: each blends with the next, the last is 9.
    const Case cases[] = {
        {0.0f, 1, 1}, {3.0f, 1, 4},  {3.4f, 1, 4},  {8.0f, 1, 0},  {8.7f, 1, 0},
        {3.0f, -1, 2}, {3.4f, -1, 3}, {0.0f, -1, 8}, {0.5f, -1, 0}, {2.0f, 20, 4},
    };
    for (const Case& c : cases) {
        creature.animationTime = c.time;
        creature.stepAnimationFrame(c.steps);
        EXPECT_EQ(creature.animationTime, static_cast<float>(c.frame)) << c.time << " by " << c.steps;
        EXPECT_EQ(creature.currentAnimationFrame(), c.frame);
        EXPECT_EQ(creature.poseFrames[0], c.frame);
        EXPECT_EQ(creature.poseFrames[1], c.frame + 1);
        EXPECT_TRUE(creature.skinPending);
        // The pose is that frame's skeleton, not a blend.
        const std::vector<Md5Joint>& skeleton = animation.frameSkeletons[c.frame];
        for (size_t j = 0; j < skeleton.size(); ++j) {
            EXPECT_FLOAT_EQ(creature.joints[j].position.x, skeleton[j].position.x) << j;
            EXPECT_FLOAT_EQ(creature.joints[j].position.z, skeleton[j].position.z) << j;
        }
    }
    EXPECT_EQ(creature.animationFrameCount(), 10);
}

TEST_F(AnimationStep, NothingWithoutAPlayedAnimation)
{
    animation.loaded = false;
    creature.animationTime = 2.5f;
    creature.stepAnimationFrame(1);
    EXPECT_EQ(creature.animationTime, 2.5f);
    EXPECT_EQ(creature.animationFrameCount(), 0);
    creature.animation = nullptr;
    creature.stepAnimationFrame(-1);
    EXPECT_EQ(creature.currentAnimationFrame(), 0);
}

TEST(DebugInsets, SitSideBySideAtTheBottomRight)
{
    const InsetRect first = insetRect(1024, 768, 0, 4.0f / 3.0f);
    const InsetRect second = insetRect(1024, 768, 1, 4.0f / 3.0f);
    EXPECT_EQ(first.height, 192);
    EXPECT_EQ(first.width, 256);
    EXPECT_EQ(first.x + first.width, 1024 - 12);
    EXPECT_EQ(first.y, 12);
    EXPECT_EQ(second.x + second.width + 12, first.x) << "a margin apart";
    // A tall narrow window: each inset at most a third of its width.
    const InsetRect narrow = insetRect(300, 900, 0, 2.0f);
    EXPECT_LE(narrow.width, 100);
    EXPECT_GE(narrow.x, 0);
}

// A perspective map's depths all lie near 1: shown raw they are white. Scaled
// to the range drawn, the nearest is black, the farthest and the cleared
// background white, so a caster stands out from the floor behind it.
TEST(DebugInsets, ShadowDepthsScaledToTheRangeTheyHold)
{
    struct Case {
        const char* name;
        std::vector<float> depths;
        std::vector<unsigned char> levels;
    };
    const Case cases[] = {
        {"caster and floor", {0.990f, 0.992f, 0.998f, 1.0f}, {0, 64, 255, 255}},
        {"one depth drawn", {0.98f, 1.0f, 0.98f}, {128, 255, 128}},
        {"nothing drawn", {1.0f, 1.0f}, {255, 255}},
        {"empty", {}, {}},
        {"reversed order", {0.6f, 0.2f}, {255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(depthInsetLevels(c.depths), c.levels);
    }
}

TEST(KeyPresses, EachKeyDownEventIsOnePressAndRepeatsAreNone)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> events;  // key, down
        int presses;
    };
    const Case cases[] = {
        {"down and up", {{49, true}, {49, false}}, 1},
        {"two quick presses", {{49, true}, {49, false}, {49, true}, {49, false}}, 2},
        {"held with repeats", {{49, true}, {49, true}, {49, true}}, 1},
        {"another key", {{50, true}, {50, false}}, 0},
        {"up alone", {{49, false}}, 0},
        {"keys beyond the table", {{-1, true}, {100000, true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyPresses presses;
        for (const auto& event : c.events) {
            if (event.second)
                presses.keyDown(event.first);
            else
                presses.keyUp(event.first);
        }
        EXPECT_EQ(presses.take(49), c.presses);
        EXPECT_EQ(presses.take(49), 0) << "taken once";
    }
}

}  // namespace
