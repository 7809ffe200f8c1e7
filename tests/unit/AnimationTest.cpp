/*
 * Tests how an animation's components become frame skeletons, how two skeletons are blended, and
 * how Creature::update moves the time and the pose. makeAnimation assembles an animation by hand,
 * buildAll computes its frame skeletons, and a test then reads these directly or hands the
 * animation to a creature and calls update. Where a test asks whether a value was written, that
 * value starts as NaN or kPoison, so one left alone cannot pass for a computed one. Animation time
 * is counted in frames and loops over frameCount - 1 intervals.
 */
#include "Float3Expect.h"
#include "SyntheticCreature.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const float kVectorTolerance = 1e-5f;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kHalfRoot = 0.70710678f;
// Finite, unlike kNaN, so that EXPECT_EQ can prove a value was left alone: NaN is not equal even
// to itself.
const float kPoison = -1234.0f;

// The bits of flags pick the animated values: 1, 2, 4 are position x, y, z and 8, 16, 32 are
// orientation x, y, z. firstComponent is where the joint's values begin in each frame's
// components.
Md5HierarchyEntry entry(int parent, int flags, int firstComponent)
{
    Md5HierarchyEntry e;
    e.parent = parent;
    e.flags = flags;
    e.firstComponent = firstComponent;
    return e;
}

Md5Joint baseJoint(Float3 position, Float3 orientation)
{
    Md5Joint j;
    j.position = position;
    // An MD5 file stores no w. With NaN here, a build that used the base w instead of computing it
    // from x, y and z would fail the comparisons.
    j.orientation = Quaternion{orientation.x, orientation.y, orientation.z, kNaN};
    return j;
}

// An animation as its reader leaves it; frame skeletons are poisoned until built.
Md5Animation makeAnimation(int frameRate, const std::vector<Md5HierarchyEntry>& hierarchy,
                           const std::vector<Md5Joint>& baseFrame,
                           const std::vector<std::vector<float>>& frameComponents)
{
    // hierarchy and baseFrame must be equally long, as one joint count is taken for both, and
    // every frame needs as many components as frame 0. The skeletons are allocated here but not
    // built, so a test can also put in poses of its own.
    Md5Animation animation;
    animation.jointCount = static_cast<int32_t>(hierarchy.size());
    animation.hierarchy = hierarchy;
    animation.hierarchyCount = animation.jointCount;
    animation.baseFrame = baseFrame;
    animation.baseFrameCount = animation.jointCount;
    animation.frameCount = static_cast<int32_t>(frameComponents.size());
    animation.frameRate = frameRate;
    animation.frameComponents = frameComponents;
    animation.animatedComponentCount =
        frameComponents.empty() ? 0 : static_cast<int32_t>(frameComponents[0].size());
    Md5Joint poisoned;
    poisoned.parent = 99;
    poisoned.position = Float3{kNaN, kNaN, kNaN};
    poisoned.orientation = Quaternion{kNaN, kNaN, kNaN, kNaN};
    animation.frameSkeletons.assign(animation.frameCount,
                                    std::vector<Md5Joint>(animation.jointCount, poisoned));
    animation.loaded = true;
    return animation;
}

void buildAll(Md5Animation& animation)
{
    for (int f = 0; f < animation.frameCount; ++f)
        animation.buildFrameSkeleton(f);
}

// The parent of 7 is a marker too: blending writes position and orientation, and the tests expect
// the 7 to remain.
std::vector<Md5Joint> poisonedJoints(int count)
{
    Md5Joint j;
    j.parent = 7;
    j.position = Float3{kPoison, kPoison, kPoison};
    j.orientation = Quaternion{kPoison, kPoison, kPoison, kPoison};
    return std::vector<Md5Joint>(count, j);
}

// Compares component by component, so q and -q, though the same turn, count as different: the sign
// of w is part of what is tested.
void expectQuaternion(const Quaternion& expected, const Quaternion& actual,
                      float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

class AnimationTest : public testing::Test {};

// Ten frames at 24 fps; the root's position x is 10 × the frame number.
Md5Animation tenFrameAnimation()
{
    std::vector<std::vector<float>> components;
    for (int f = 0; f < 10; ++f)
        components.push_back({10.0f * f});
    // Flag 1 takes only x from the components; y = 2 and z = 3 come from the base frame, and an
    // orientation of (0, 0, 0) gives w = -1.
    Md5Animation animation = makeAnimation(24, {entry(-1, 1, 0)},
                                           {baseJoint({0, 2, 3}, {0, 0, 0})}, components);
    buildAll(animation);
    return animation;
}

}  // namespace

TEST_F(AnimationTest, FlagsReplaceBaseFrameValuesInComponentOrder)
{
    // w is the negative root of 1 - x² - y² - z²: an x of 0.5 leaves -√0.75.
    const float w75 = -std::sqrt(0.75f);
    struct Case {
        int flags;
        Float3 position;
        Quaternion orientation;
    };
    // Base (1, 2, 3) and (0, 0, 0); frame 1's components from firstComponent 1 on are
    // 0.5, 0.4, 0.3, 0.2, 0.1, 0.05.
    const Case cases[] = {
        {0, {1, 2, 3}, {0, 0, 0, -1}},
        {1, {0.5f, 2, 3}, {0, 0, 0, -1}},
        {4, {1, 2, 0.5f}, {0, 0, 0, -1}},
        {7, {0.5f, 0.4f, 0.3f}, {0, 0, 0, -1}},
        {8, {1, 2, 3}, {0.5f, 0, 0, w75}},
        {40, {1, 2, 3}, {0.5f, 0, 0.4f, -std::sqrt(1 - 0.25f - 0.16f)}},
        {18, {1, 0.5f, 3}, {0, 0.4f, 0, -std::sqrt(1 - 0.16f)}},
        {63, {0.5f, 0.4f, 0.3f}, {0.2f, 0.1f, 0.05f, -std::sqrt(1 - 0.04f - 0.01f - 0.0025f)}},
    };
    // Set bits read consecutive components, with no gap for a bit that is not set: flags 40 (8 +
    // 32) put 0.5 into orientation x and the next value, 0.4, into orientation z. Flags 18 (2 +
    // 16) put 0.5 into position y and 0.4 into orientation y.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Frame 0 holds only 7s and component 0 of frame 1 is 9, so reading the wrong frame or
        // ignoring firstComponent gives values that no case expects.
        Md5Animation animation =
            makeAnimation(24, {entry(-1, c.flags, 1)}, {baseJoint({1, 2, 3}, {0, 0, 0})},
                          {{7, 7, 7, 7, 7, 7, 7}, {9, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f}});
        buildAll(animation);
        const Md5Joint& joint = animation.frameSkeletons[1][0];
        expectFloat3(c.position, joint.position, kVectorTolerance);
        expectQuaternion(c.orientation, joint.orientation);
        EXPECT_EQ(-1, joint.parent);
        EXPECT_STREQ("", joint.name);
    }
}

TEST_F(AnimationTest, ChildrenAreResolvedIntoModelSpaceThroughTheirParent)
{
    // Root turned 90° about z (x, y, z = 0, 0, −√½ gives w = −√½) at (5, 0, 0), its
    // x animated; the child one unit along its parent's x, flags 0.
    Md5Animation animation = makeAnimation(
        24, {entry(-1, 1, 0), entry(0, 0, 0)},
        {baseJoint({5, 0, 0}, {0, 0, -kHalfRoot}), baseJoint({1, 0, 0}, {0, 0, 0})},
        {{5}, {7}});
    buildAll(animation);
    const Float3 rootPositions[2] = {{5, 0, 0}, {7, 0, 0}};
    // The root's turn carries the child's (1, 0, 0) to (0, 1, 0), and adding the root's position
    // gives (5, 1, 0), then (7, 1, 0) in frame 1.
    const Float3 childPositions[2] = {{5, 1, 0}, {7, 1, 0}};
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        const std::vector<Md5Joint>& skeleton = animation.frameSkeletons[f];
        expectFloat3(rootPositions[f], skeleton[0].position, kVectorTolerance);
        expectQuaternion({0, 0, -kHalfRoot, -kHalfRoot}, skeleton[0].orientation);
        expectFloat3(childPositions[f], skeleton[1].position, kVectorTolerance);
        // (0,0,−√½,−√½)·(0,0,0,−1)
        expectQuaternion({0, 0, kHalfRoot, kHalfRoot}, skeleton[1].orientation);
        EXPECT_EQ(-1, skeleton[0].parent);
        EXPECT_EQ(0, skeleton[1].parent);
    }
}

TEST_F(AnimationTest, ChildOrientationIsTheParentsTimesItsOwn)
{
    // Parent 90° about z, child 90° about x of its parent: turns that do not
    // commute. parent·child is (½, ½, ½, ½); child·parent would be (½, −½, ½, ½).
    Md5Animation animation = makeAnimation(
        24, {entry(-1, 0, 0), entry(0, 0, 0)},
        {baseJoint({0, 0, 0}, {0, 0, -kHalfRoot}), baseJoint({1, 0, 0}, {-kHalfRoot, 0, 0})}, {{0}});
    buildAll(animation);
    const Md5Joint& child = animation.frameSkeletons[0][1];
    expectQuaternion({0.5f, 0.5f, 0.5f, 0.5f}, child.orientation);
    // The child's place depends on the parent's turn alone, x becoming y; its own turn about x
    // plays no part.
    expectFloat3({0, 1, 0}, child.position, kVectorTolerance);
}

TEST_F(AnimationTest, OnlyChildOrientationsAreNormalised)
{
    // x² + y² > 1 gives w = 0: the root keeps (1, 1, 0, 0); its child's product
    // (1,1,0,0)·(0,0,0,−1) = (−1,−1,0,0) is normalised. rotate scales by |q|² = 2.
    Md5Animation animation = makeAnimation(
        24, {entry(-1, 0, 0), entry(0, 0, 0)},
        {baseJoint({0, 0, 0}, {1, 1, 0}), baseJoint({1, 0, 0}, {0, 0, 0})}, {{0}});
    buildAll(animation);
    const std::vector<Md5Joint>& skeleton = animation.frameSkeletons[0];
    expectQuaternion({1, 1, 0, 0}, skeleton[0].orientation);
    expectQuaternion({-kHalfRoot, -kHalfRoot, 0, 0}, skeleton[1].orientation);
    // With w = 0 the rotation is 2(q·v)q - |q|²v = (2, 2, 0) - (2, 0, 0) = (0, 2, 0); a normalised
    // root would put the child at (0, 1, 0).
    expectFloat3({0, 2, 0}, skeleton[1].position, kVectorTolerance);
}

TEST_F(AnimationTest, InterpolateBlendsPositionsLinearlyAndOrientationsAlongTheShorterArc)
{
    // The skeletons are filled by hand below in place of buildAll, so the blend is tested apart
    // from the building.
    Md5Animation animation = makeAnimation(24, {entry(-1, 0, 0)},
                                           {baseJoint({0, 0, 0}, {0, 0, 0})}, {{0}, {0}, {0}});
    const Float3 positions[3] = {{0, 0, 0}, {10, -4, 2}, {20, 0, 0}};
    const Quaternion orientations[3] = {
        {0, 0, 0, 1}, {0, 0, -kHalfRoot, -kHalfRoot}, {0, 0, 1, 0}};
    for (int f = 0; f < 3; ++f) {
        animation.frameSkeletons[f][0].position = positions[f];
        animation.frameSkeletons[f][0].orientation = orientations[f];
    }
    struct Case {
        int frame;
        float fraction;
        Float3 position;
        Quaternion orientation;
    };
    // The quarter step tells a spherical blend from a normalised linear one: 22.5° gives z = sin
    // 11.25° = 0.195, where the linear blend gives about 0.187. At one half the two agree.
    const Case cases[] = {
        {0, 0.0f, {0, 0, 0}, {0, 0, 0, 1}},
        // Dot product −√½: b is negated, 45° about z.
        {0, 0.5f, {5, -2, 1}, {0, 0, 0.38268343f, 0.92387953f}},
        {0, 0.25f, {2.5f, -1, 0.5f}, {0, 0, 0.19509032f, 0.98078528f}},
        {1, 0.0f, {10, -4, 2}, {0, 0, -kHalfRoot, -kHalfRoot}},
        // The frame after the last is frame 0.
        {2, 0.5f, {10, 0, 0}, {0, 0, kHalfRoot, kHalfRoot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " + " << c.fraction);
        std::vector<Md5Joint> joints = poisonedJoints(1);
        animation.interpolateSkeleton(c.frame, c.fraction, joints);
        expectFloat3(c.position, joints[0].position, kVectorTolerance);
        expectQuaternion(c.orientation, joints[0].orientation);
        EXPECT_EQ(7, joints[0].parent);
    }
}

TEST_F(AnimationTest, UpdateAdvancesInFramesAndCarriesTheTimePastTheLastFrameOver)
{
    struct Case {
        // Both times are in frames, so 100 ms at 24 fps add 2.4.
        float startTime;
        int milliseconds;
        float time;
        // x must be 10 × time: at 2.4, frames 2 and 3 are blended with fraction 0.4, giving 20 +
        // 0.4 × 10 = 24.
        float x;
    };
    // Ten frames have nine intervals, so the time is kept below 9, and frame 9 appears only as the
    // far end of the last blend.
    const Case cases[] = {
        {0.0f, 100, 2.4f, 24},
        {6.5f, 100, 8.9f, 89},
        {8.9f, 100, 2.3f, 23},             // 11.3 ≥ 9: 11.3 modulo 9
        {0.0f, 374, 8.976f, 89.76f},
        {0.0f, 375, 0.0f, 0},              // exactly 9 is frame 0 again
        {8.999999f, 0, 8.999999f, 89.99999f},
        {8.5f, 0, 8.5f, 85},               // the last interval blends frames 8 and 9
        {3.0f, 0, 3.0f, 30},               // fraction 0 is frame 3 itself
        {0.0f, 0, 0.0f, 0},
        {0.0f, 1000, 6.0f, 60},            // 24 frames: two loops and 6
        {1.0f, 100000, 7.0f, 70},          // 2401 = 266 × 9 + 7
    };
    Md5Animation animation = tenFrameAnimation();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startTime << " + " << c.milliseconds << " ms");
        Creature creature;
        creature.animation = &animation;
        creature.joints = poisonedJoints(1);
        creature.jointCount = 1;
        creature.animationTime = c.startTime;
        creature.update(c.milliseconds);
        EXPECT_NEAR(c.time, creature.animationTime, 1e-5f);
        EXPECT_NEAR(c.x, creature.joints[0].position.x, 1e-4f);
        EXPECT_FLOAT_EQ(2.0f, creature.joints[0].position.y);
        EXPECT_FLOAT_EQ(3.0f, creature.joints[0].position.z);
        expectQuaternion({0, 0, 0, -1}, creature.joints[0].orientation);
        EXPECT_EQ(7, creature.joints[0].parent);
    }
}

TEST_F(AnimationTest, TimeStepIsFormedInDoublePrecision)
{
    // frameRate × (elapsedMs / 1000) in double, added to the time and only then
    // rounded; in single precision each of these lands one step away.
    struct Case {
        float startTime;
        int milliseconds;
        float time;
    };
    const Case cases[] = {
        {0.1f, 3, 0.172000006f},   // single precision: 0.171999991
        {0.1f, 4, 0.195999995f},   // 0.19600001
        {1.3f, 11, 1.56400001f},   // 1.56399989
        {2.7f, 12, 2.98800015f},   // 2.98799992
    };
    Md5Animation animation = tenFrameAnimation();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startTime << " + " << c.milliseconds << " ms");
        Creature creature;
        creature.animation = &animation;
        creature.joints = poisonedJoints(1);
        creature.jointCount = 1;
        creature.animationTime = c.startTime;
        creature.update(c.milliseconds);
        // Compared exactly: at 0.172 the two roundings are only some 1.5e-8 apart, and a tolerance
        // like 1e-5 would accept either.
        EXPECT_EQ(c.time, creature.animationTime);
    }
}

TEST_F(AnimationTest, TenFramesAt24FpsInHundredMillisecondSteps)
{
    Md5Animation animation = tenFrameAnimation();
    Creature creature;
    creature.animation = &animation;
    creature.joints = poisonedJoints(1);
    creature.jointCount = 1;
    const int32_t elapsedMs = 100;
    const float times[] = {2.4f, 4.8f, 7.2f, 0.6f, 3.0f};
    const float xs[] = {24, 48, 72, 6, 30};
    // One creature goes through all the steps, so each starts from the time the last one left: 7.2
    // + 2.4 = 9.6 carries over to 0.6, and then comes 3.0.
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        creature.update(elapsedMs);
        EXPECT_NEAR(times[step], creature.animationTime, 1e-5f);
        EXPECT_NEAR(xs[step], creature.joints[0].position.x, 1e-4f);
    }

    // From 8.9 the next 100 ms carries over to 2.3 and shows its pose.
    creature.animationTime = 6.5f;
    // 6.5 + 2.4 = 8.9 falls in the last interval, where frames 8 and 9 blend to 80 + 0.9 × 10 =
    // 89.
    creature.update(elapsedMs);
    EXPECT_NEAR(8.9f, creature.animationTime, 1e-6f);
    EXPECT_NEAR(89.0f, creature.joints[0].position.x, 1e-4f);
    creature.update(elapsedMs);
    EXPECT_NEAR(2.3f, creature.animationTime, 1e-5f);
    EXPECT_NEAR(23.0f, creature.joints[0].position.x, 1e-4f);
}

// Slow frames must not freeze a short animation: a 2-frame animation at 60
// fps and an 11-frame one at 60 fps, driven with the frame times of a loaded
// machine, advance on every update at the animation's own speed.
TEST_F(AnimationTest, ShortAnimationsAdvanceWhenFramesAreSlow)
{
    struct Case {
        const char* what;
        int frames;
        int milliseconds;
        std::vector<float> times;
    };
    // At 60 fps 20 ms are 1.2 frames, and two frames have one interval, so each step moves the
    // time on by 0.2 after looping. Eleven frames have ten intervals: 80 ms are 4.8 frames, and
    // the third step gives 14.4 - 10 = 4.4.
    const Case cases[] = {
        {"2 frames, 20 ms", 2, 20, {0.2f, 0.4f, 0.6f, 0.8f, 0.0f}},
        {"2 frames, 50 ms", 2, 50, {0.0f, 0.0f}},  // 3 frames a step: whole loops
        {"2 frames, 35 ms", 2, 35, {0.1f, 0.2f, 0.3f}},
        {"11 frames, 80 ms", 11, 80, {4.8f, 9.6f, 4.4f, 9.2f, 4.0f}},
        {"11 frames, 93 ms", 11, 93, {5.58f, 1.16f, 6.74f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The root's x is 10 × the frame number.
        std::vector<std::vector<float>> components;
        for (int f = 0; f < c.frames; ++f)
            components.push_back({10.0f * f});
        Md5Animation animation =
            makeAnimation(60, {entry(-1, 1, 0)}, {baseJoint({0, 2, 3}, {0, 0, 0})}, components);
        buildAll(animation);
        Creature creature;
        creature.animation = &animation;
        creature.joints = poisonedJoints(1);
        creature.jointCount = 1;
        for (size_t step = 0; step < c.times.size(); ++step) {
            SCOPED_TRACE(step);
            creature.update(c.milliseconds);
            EXPECT_NEAR(c.times[step], creature.animationTime, 1e-4f);
            // x is ten times the time, so its tolerance is ten times as wide.
            EXPECT_NEAR(10.0f * c.times[step], creature.joints[0].position.x, 1e-3f);
        }
    }
}

TEST_F(AnimationTest, OneFrameAnimationShowsItsFrame)
{
    // Flags 15 animate the position and orientation x; 0.6 there gives w = -√(1 - 0.36) = -0.8.
    Md5Animation animation = makeAnimation(24, {entry(-1, 15, 0)},
                                           {baseJoint({0, 0, 0}, {0, 0, 0})}, {{1, 2, 3, 0.6f}});
    buildAll(animation);
    Creature creature;
    creature.animation = &animation;
    creature.joints = poisonedJoints(1);
    creature.jointCount = 1;
    // A single frame has no interval to loop over, so no elapsed time, zero or long, may move the
    // time off 0. The same creature is updated four times in a row.
    for (int milliseconds : {0, 16, 100, 5000}) {
        SCOPED_TRACE(milliseconds);
        creature.update(milliseconds);
        EXPECT_EQ(0.0f, creature.animationTime);
        // The pose equals the frame's skeleton, bit for bit.
        const Md5Joint& frame = animation.frameSkeletons[0][0];
        // memcmp demands the very bits, so a blend of the frame with itself that rounds, or turns
        // 0 into -0, would fail.
        EXPECT_EQ(0, std::memcmp(&frame.position, &creature.joints[0].position, sizeof frame.position));
        EXPECT_EQ(0, std::memcmp(&frame.orientation, &creature.joints[0].orientation, sizeof frame.orientation));
        expectFloat3({1, 2, 3}, creature.joints[0].position, 0.0f);
        expectQuaternion({0.6f, 0, 0, -0.8f}, creature.joints[0].orientation);
    }
}

TEST_F(AnimationTest, OnlyTheJointsBothTheAnimationAndTheModelHaveAreBlended)
{
    struct Case {
        int animationJoints, modelJoints, written;
    };
    // written is the smaller of the two joint counts. With 3 and 2 the third animated joint has no
    // place to go; with 1 and 3 the model's last two joints keep their poison; 2 and 0 leave
    // nothing to write.
    const Case cases[] = {{3, 2, 2}, {1, 3, 1}, {2, 2, 2}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animationJoints << " animated, " << c.modelJoints
                                        << " in the model");
        std::vector<Md5HierarchyEntry> hierarchy;
        std::vector<Md5Joint> base;
        for (int j = 0; j < c.animationJoints; ++j) {
            hierarchy.push_back(entry(-1, 0, 0));
            base.push_back(baseJoint({static_cast<float>(j + 1), 0, 0}, {0, 0, 0}));
        }
        // With flags 0 the three frames are alike, so whatever the fraction, joint j must come out
        // at x = j + 1.
        Md5Animation animation = makeAnimation(24, hierarchy, base, {{0}, {0}, {0}});
        buildAll(animation);
        Creature creature;
        creature.animation = &animation;
        creature.joints = poisonedJoints(c.modelJoints);
        creature.jointCount = c.modelJoints;
        creature.update(50);
        EXPECT_NEAR(1.2f, creature.animationTime, 1e-6f);
        ASSERT_EQ(static_cast<size_t>(c.modelJoints), creature.joints.size());
        for (int j = 0; j < c.modelJoints; ++j) {
            float expected = j < c.written ? static_cast<float>(j + 1) : kPoison;
            EXPECT_EQ(expected, creature.joints[j].position.x) << "joint " << j;
        }
    }
}

TEST_F(AnimationTest, UpdateWithoutAPlayableAnimationStillSkinsEveryMesh)
{
    // Its skeletons are built and usable, so only the loaded flag can keep update from playing it.
    Md5Animation unloaded = tenFrameAnimation();
    unloaded.loaded = false;
    struct Case {
        const char* what;
        Md5Animation* animation;
    };
    const Case cases[] = {{"no animation", nullptr}, {"animation not loaded", &unloaded}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two meshes of one vertex, one weight at (1, 0, 0) on a joint at (1, 2, 3).
        MeshData mesh{{{0, 0, 0, 1}}, {}, {makeWeight(0, 1.0f, {1, 0, 0})}};
        // Orientation (0, 0, 0, -1) is no turn, so the skinned x is 1 + 1 = 2. Had the animation
        // played, the joint would be at x = 24 and the time at 2.4.
        Creature creature = buildCreature({makeJoint({1, 2, 3}, {0, 0, 0, -1})}, {mesh, mesh}, kNaN);
        creature.prepareMeshes();
        creature.animation = c.animation;
        creature.update(100);
        EXPECT_EQ(0.0f, creature.animationTime);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(2.0f, creature.meshPositions[i][0]) << "mesh " << i;
            // The mesh has no triangles, so its normal has nothing to sum and is 0; a NaN would
            // show that the mesh was not skinned.
            EXPECT_EQ(0.0f, creature.meshNormals[i][0]) << "mesh " << i;
        }
    }
}

TEST_F(AnimationTest, FailedModelGetsNoJointsWritten)
{
    // What the mesh reader leaves after a failure; the animation was still loaded.
    Md5Animation animation = tenFrameAnimation();
    // A default creature has no joints and no meshes, while the animation has one joint: writing
    // it would run past the empty vector.
    Creature creature;
    creature.animation = &animation;
    const int32_t elapsedMs = 100;
    for (int step = 0; step < 5; ++step)
        creature.update(elapsedMs);
    EXPECT_TRUE(creature.joints.empty());
    EXPECT_EQ(0, creature.meshCount);
    EXPECT_NEAR(3.0f, creature.animationTime, 1e-5f);  // 2.4, 4.8, 7.2, 9.6 carried over to 0.6, then 3.0
}

TEST_F(AnimationTest, NegativeFrameRateNeverReachesBeforeFrameZero)
{
    Md5Animation animation = tenFrameAnimation();
    animation.frameRate = -24;
    Creature creature;
    creature.animation = &animation;
    creature.joints = poisonedJoints(1);
    creature.jointCount = 1;
    // 0.5 - 2.4 would be -1.9, before the first frame. The time must go to 0 instead and, as the
    // poison shows, no pose is written in any of the three steps.
    creature.animationTime = 0.5f;
    const int32_t elapsedMs = 100;
    for (int step = 0; step < 3; ++step) {
        creature.update(elapsedMs);
        EXPECT_EQ(0.0f, creature.animationTime);
        EXPECT_EQ(kPoison, creature.joints[0].position.x);
    }
}

// Hidden meshes are never seen, so update neither skins nor uploads them.
TEST_F(AnimationTest, UpdateSkinsNoHiddenMesh)
{
    struct Case {
        const char* what;
        int32_t hiddenMesh;
        std::vector<int32_t> hiddenMeshes;
        std::vector<bool> skinned;
    };
    // -1 means that no single mesh is hidden. Index 5 lies past the three meshes and must hide
    // nothing.
    const Case cases[] = {
        {"nothing hidden", -1, {}, {true, true, true}},
        {"one -nodraw", 1, {1}, {true, false, true}},
        {"a list", -1, {0, 2}, {false, true, false}},
        {"no such mesh", 5, {5}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData mesh{{{0, 0, 0, 1}}, {}, {makeWeight(0, 1.0f, {1, 0, 0})}};
        Creature creature = buildCreature({makeJoint({1, 2, 3}, {0, 0, 0, -1})}, {mesh, mesh, mesh}, kPoison);
        creature.prepareMeshes();
        creature.hiddenMesh = c.hiddenMesh;
        creature.hiddenMeshes = c.hiddenMeshes;
        // Poisoned again after prepareMeshes, so that only update can have written a position;
        // three floats hold the mesh's one vertex.
        for (int i = 0; i < 3; ++i)
            creature.meshPositions[i].assign(3, kPoison);
        creature.update(100);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.skinned[i] ? 2.0f : kPoison, creature.meshPositions[i][0]) << "mesh " << i;
    }
}
