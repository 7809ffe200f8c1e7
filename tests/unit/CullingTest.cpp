// The pure half of culling: view matrices, frustum planes, the box test, the
// creature's model transform and the box of its current pose.
#include "Float3Expect.h"
#include "SyntheticCreature.h"
#include "frame/Culling.h"
#include "model/Placement.h"
#include "model/Bounds.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Md5Bounds box(Float3 min, Float3 max)
{
    Md5Bounds b;
    b.min = min;
    b.max = max;
    return b;
}

// A cube of half-size h around a centre.
Md5Bounds cube(Float3 centre, float h)
{
    return box({centre.x - h, centre.y - h, centre.z - h}, {centre.x + h, centre.y + h, centre.z + h});
}

// A camera at the origin looking down -z: 90 degrees, square, from 1 to 100.
Frustum originView()
{
    double projection[16], view[16], clip[16];
    perspectiveMatrix(90.0, 1.0, 1.0, 100.0, projection);
    lookAtMatrix({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, view);
    multiplyMatrices(projection, view, clip);
    return frustumOf(clip);
}

Float3 transformed(const double m[16], Float3 p)
{
    return Float3{static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                  static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                  static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
}

struct BoxCase {
    const char* what;
    Md5Bounds box;
    bool meets;
};

const BoxCase kBoxCases[] = {
    {"straight ahead", cube({0, 0, -10}, 1), true},
    {"behind the eye", cube({0, 0, 10}, 1), false},
    {"round the eye, the near plane through it", cube({0, 0, 0}, 2), true},
    {"between the eye and the near plane", cube({0, 0, -0.5f}, 0.25f), false},
    {"past the far plane", cube({0, 0, -110}, 5), false},
    {"across the far plane", cube({0, 0, -100}, 5), true},
    {"left of the view", cube({-30, 0, -10}, 1), false},
    {"across the left plane", cube({-10.5f, 0, -10}, 1), true},
    {"right of the view", cube({30, 0, -10}, 1), false},
    {"above the view", cube({0, 30, -10}, 1), false},
    {"across the bottom plane", cube({0, -10.5f, -10}, 1), true},
    {"a slab through the whole view", box({-1000, -1, -1000}, {1000, 1, 1000}), true},
};

TEST(Frustum, BoxesMeetTheViewUnlessWhollyOutsideOnePlane)
{
    const Frustum view = originView();
    ASSERT_TRUE(view.bounded);
    for (const BoxCase& c : kBoxCases)
        EXPECT_EQ(c.meets, boxMeetsFrustum(view, kIdentity, c.box)) << c.what;
}

// The planes point inwards and are normalised: a point's value is its
// distance inside that plane.
TEST(Frustum, PlanesAreUnitAndPointInwards)
{
    const Frustum view = originView();
    for (const auto& plane : view.planes) {
        EXPECT_NEAR(1.0, std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1e-12);
        EXPECT_GT(plane[0] * 0 + plane[1] * 0 + plane[2] * -10 + plane[3], 0.0);
    }
    // The near plane 1 in front of the eye, the far plane 100: a point at
    // depth 2 is 1 inside the near plane, one at 99 is 1 inside the far one.
    EXPECT_NEAR(1.0, view.planes[4][2] * -2 + view.planes[4][3], 1e-9);
    EXPECT_NEAR(1.0, view.planes[5][2] * -99 + view.planes[5][3], 1e-9);
}

// A matrix that cannot be a view bounds nothing, rather than culling all.
TEST(Frustum, ADegenerateMatrixMeetsEveryBox)
{
    const double zero[16] = {};
    double projection[16], view[16], clip[16];
    perspectiveMatrix(90.0, 1.0, 1.0, 100.0, projection);
    lookAtMatrix({5, 5, 5}, {5, 5, 5}, {0, 1, 0}, view);  // no direction
    multiplyMatrices(projection, view, clip);
    double nan[16];
    for (double& v : nan)
        v = std::numeric_limits<double>::quiet_NaN();
    for (const double* m : {zero, static_cast<const double*>(clip), static_cast<const double*>(nan)}) {
        const Frustum f = frustumOf(m);
        EXPECT_FALSE(f.bounded);
        EXPECT_TRUE(boxMeetsFrustum(f, kIdentity, cube({0, 0, 1000}, 1)));
    }
}

struct ShadowCase {
    const char* what;
    Float3 boxCentre, light;
    bool meets;
};

// The origin view again; cubes of half-size 1 out of it, or in it.
const ShadowCase kShadowCases[] = {
    {"right of the view, lit from further right", {30, 0, -10}, {60, 0, -10}, true},
    {"right of the view, lit from the left", {30, 0, -10}, {0, 0, -10}, false},
    {"behind the eye, lit from behind", {0, 0, 10}, {0, 0, 20}, true},
    {"behind the eye, lit from ahead", {0, 0, 10}, {0, 0, -20}, false},
    {"above the view, lit from above", {0, 40, -10}, {0, 80, -10}, true},
    {"in the view, lit from anywhere", {0, 0, -10}, {0, 0, -30}, true},
    {"the light in the box", {30, 0, -10}, {30, 0, -10}, true},
};

TEST(Frustum, AShadowMeetsTheViewWhereItCanFallIntoIt)
{
    const Frustum view = originView();
    for (const ShadowCase& c : kShadowCases) {
        SCOPED_TRACE(c.what);
        const Md5Bounds b = cube(c.boxCentre, 1);
        EXPECT_EQ(c.meets, shadowMeetsFrustum(view, kIdentity, b, c.light, 1000.0));
        // A shadow that reaches nowhere is the box alone.
        EXPECT_EQ(boxMeetsFrustum(view, kIdentity, b), shadowMeetsFrustum(view, kIdentity, b, c.light, 0.0));
    }
    const double zero[16] = {};
    EXPECT_TRUE(shadowMeetsFrustum(frustumOf(zero), kIdentity, cube({0, 0, 50}, 1), {0, 0, -50}, 1.0));
}

TEST(Frustum, TheModelMatrixMovesTheBoxBeforeTheTest)
{
    const Frustum view = originView();
    double model[16];
    // A model 20 behind the eye, turned to face it, is still behind it.
    creatureModelMatrix({0, 0, 20}, 180.0f, 1.0f, model);
    EXPECT_FALSE(boxMeetsFrustum(view, model, box({-1, -1, 0}, {1, 1, 2})));
    creatureModelMatrix({0, 0, -20}, 0.0f, 1.0f, model);
    EXPECT_TRUE(boxMeetsFrustum(view, model, box({-1, -1, 0}, {1, 1, 2})));
    // The model's z is the scene's y: a tall box under the view rises into it.
    creatureModelMatrix({0, -40, -20}, 0.0f, 1.0f, model);
    EXPECT_FALSE(boxMeetsFrustum(view, model, box({-1, -1, 0}, {1, 1, 5})));
    EXPECT_TRUE(boxMeetsFrustum(view, model, box({-1, -1, 0}, {1, 1, 30})));
}

// The origin view's clip matrix (90 degrees, square, from 1 to 100).
void originClip(double clip[16])
{
    double projection[16], view[16];
    perspectiveMatrix(90.0, 1.0, 1.0, 100.0, projection);
    lookAtMatrix({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, view);
    multiplyMatrices(projection, view, clip);
}

// A 64-texel square image, a halo of half a picture height, a marker of 5.
ShaftReach reachOf(Float3 light, double aspect = 1.0, int size = 64)
{
    double clip[16];
    originClip(clip);
    return lightShaftReach(clip, light, 5.0, 0.5, aspect, size, size);
}

struct ReachCase {
    const char* what;
    Float3 light;
    ShaftReach::Kind kind;
    bool centreInside;
};

const ReachCase kReachCases[] = {
    {"straight ahead", {0, 0, -50}, ShaftReach::bounded, true},
    {"behind the eye", {0, 0, 50}, ShaftReach::nowhere, false},
    {"far beside the view: the shafts fade out", {-200, 0, -50}, ShaftReach::nowhere, false},
    {"just outside the left edge, still fading in", {-60, 0, -50}, ShaftReach::bounded, false},
    {"the marker across the eye's plane", {0, 0, -3}, ShaftReach::everywhere, false},
};

TEST(ShaftReach, IsBoundedWhereTheShaftsAreDrawnAndTheMarkerIsInFront)
{
    for (const ReachCase& c : kReachCases) {
        SCOPED_TRACE(c.what);
        const ShaftReach reach = reachOf(c.light);
        EXPECT_EQ(c.kind, reach.kind);
        if (reach.kind == ShaftReach::bounded) {
            EXPECT_EQ(c.centreInside, reach.centreInside);
        }
    }
    const ShaftReach ahead = reachOf({0, 0, -50}, 2.0);
    EXPECT_NEAR(0.5, ahead.centre[0], 1e-12);
    EXPECT_NEAR(0.5, ahead.centre[1], 1e-12);
    // Across, the radius is in picture heights: halved on a picture twice as wide.
    EXPECT_NEAR(ahead.radius[1] / 2.0, ahead.radius[0], 1e-12);
    EXPECT_GE(ahead.radius[1], 0.5);
    EXPECT_NEAR(2.0 / 64.0, ahead.margin[0], 1e-12);
    EXPECT_EQ(ShaftReach::everywhere, reachOf({0, 0, -50}, 0.0).kind);
    EXPECT_EQ(ShaftReach::everywhere, reachOf({0, 0, -50}, 1.0, 0).kind);
}

struct ReachBoxCase {
    const char* what;
    Float3 light, boxCentre;
    float halfSize;
    bool inReach;
};

// At depth 50 the view spans -50 to 50: x = -40 is a tenth of the way across.
const ReachBoxCase kReachBoxCases[] = {
    {"at the light", {0, 0, -50}, {0, 0, -50}, 1, true},
    {"within the halo", {0, 0, -50}, {-15, -15, -50}, 1, true},
    {"beyond the halo, in the corner of its box", {0, 0, -50}, {-45, -45, -50}, 1, false},
    {"beyond the halo, reaching into it", {0, 0, -50}, {-45, -45, -50}, 12, true},
    {"across the eye's plane", {0, 0, -50}, {0, 0, 0}, 2, true},
    {"beyond the halo of a light left of the view: right", {-60, 0, -50}, {10, 0, -50}, 1, false},
    {"within the clamped halo of a light left of the view", {-60, 0, -50}, {-25, 0, -50}, 1, true},
    {"nowhere: the shafts are not drawn", {0, 0, 50}, {0, 0, -50}, 1, false},
    {"everywhere: the marker across the eye's plane", {0, 0, -3}, {-45, -45, -50}, 1, true},
    {"under a marker close to the eye, far from the halo", {0, 0, -8}, {-45, -45, -50}, 1, true},
};

TEST(ShaftReach, BoxesCountWhereTheShaftsCanReadThem)
{
    double clip[16];
    originClip(clip);
    for (const ReachBoxCase& c : kReachBoxCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.inReach, boxInShaftReach(reachOf(c.light), clip, kIdentity, cube(c.boxCentre, c.halfSize)));
    }
    // The model matrix moves the box first: from the corner onto the light.
    double model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 40, 0, 1};
    EXPECT_TRUE(boxInShaftReach(reachOf({0, 0, -50}), clip, model, cube({-45, -45, -50}, 1)));
}

struct PlacementCase {
    Float3 position;
    float rotation, scale;
    Float3 model, world;
};

// Stood up (model z to scene y, model y to scene -z), turned about the
// model's z, scaled, then moved.
const PlacementCase kPlacements[] = {
    {{0, 0, 0}, 0, 1, {0, 0, 1}, {0, 1, 0}},
    {{0, 0, 0}, 0, 1, {0, 1, 0}, {0, 0, -1}},
    {{0, 0, 0}, 0, 1, {1, 0, 0}, {1, 0, 0}},
    {{0, 0, 0}, 90, 1, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 0}, -90, 1, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 0}, 180, 1, {0, 1, 0}, {0, 0, 1}},
    {{10, 20, 30}, 0, 1, {0, 0, 5}, {10, 25, 30}},
    {{10, 20, 30}, 57, 2, {0, 0, 5}, {10, 30, 30}},
    {{-26, 0, -8}, 105, 1, {0, 0, 0}, {-26, 0, -8}},
};

// The points' place in the image of a view: the origin view's square from 1
// to 100, a point at depth d and height h lands at 0.5 + 0.5 h / d.
TEST(GrowAreaByPoints, HoldsEveryPointInFrontAndRefusesOneNearerThanTheNearest)
{
    double projection[16], view[16], clip[16];
    perspectiveMatrix(90.0, 1.0, 1.0, 100.0, projection);
    lookAtMatrix({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, view);
    multiplyMatrices(projection, view, clip);
    double moved[16];
    std::copy(kIdentity, kIdentity + 16, moved);
    moved[12] = 5.0;  // five units to the right
    struct Case {
        const char* what;
        const double* model;
        std::vector<float> points;
        double nearest;
        bool bounded;
        float area[4];
    };
    const Case cases[] = {
        {"one point", kIdentity, {0, 5, -10}, 1.0, true, {0.5f, 0.75f, 0.5f, 0.75f}},
        {"two points", kIdentity, {-10, 0, -20, 4, -2, -4}, 1.0, true, {0.25f, 0.25f, 1.0f, 0.5f}},
        {"moved by the model", moved, {0, 0, -10}, 1.0, true, {0.75f, 0.5f, 0.75f, 0.5f}},
        {"beside the eye", kIdentity, {0, 5, -10, 3, 0, 0}, 1.0, false, {}},
        {"nearer than the nearest", kIdentity, {0, 0, -10, 0, 0, -0.5f}, 1.0, false, {}},
        {"behind the eye", kIdentity, {0, 0, 10}, 1.0, false, {}},
        {"no points", kIdentity, {}, 1.0, true, {1e30f, 1e30f, -1e30f, -1e30f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float area[4] = {1e30f, 1e30f, -1e30f, -1e30f};
        EXPECT_EQ(c.bounded, growAreaByPoints(clip, c.model, c.points.data(), c.points.size() / 3, c.nearest, area));
        if (c.bounded)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(c.area[i], area[i], 1e-6) << i;
    }
    // Grown, never shrunk: the area already held keeps its reach.
    float area[4] = {0.0f, 0.0f, 0.6f, 0.6f};
    const float point[3] = {0, 5, -10};
    EXPECT_TRUE(growAreaByPoints(clip, kIdentity, point, 1, 1.0, area));
    EXPECT_FLOAT_EQ(0.0f, area[0]);
    EXPECT_FLOAT_EQ(0.0f, area[1]);
    EXPECT_FLOAT_EQ(0.6f, area[2]);
    EXPECT_FLOAT_EQ(0.75f, area[3]);
}

// A quad under the origin view, 90 degrees from 1 to 100: a point at depth d
// and x lands at 0.5 + 0.5 x / d across.
TEST(QuadMeetsArea, WherePartOfItInFrontProjectsIntoTheArea)
{
    double projection[16], view[16], clip[16];
    perspectiveMatrix(90.0, 1.0, 1.0, 100.0, projection);
    lookAtMatrix({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, view);
    multiplyMatrices(projection, view, clip);
    auto wall = [](float x0, float x1, float z0, float z1) {
        // Upright, from x0 at depth z0 to x1 at depth z1, 2 high about the eye.
        return std::vector<Float3>{{x0, -1, z0}, {x0, 1, z0}, {x1, 1, z1}, {x1, -1, z1}};
    };
    const float left[4] = {0.0f, 0.0f, 0.3f, 1.0f};   // x from 0 to 0.3: points left of x = -0.4 d
    const float anywhere[4] = {0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<Float3> quad;
        const float* area;
        bool meets;
    };
    const Case cases[] = {
        {"ahead on the right", wall(1, 5, -10, -10), left, false},
        {"ahead on the left", wall(-8, -5, -10, -10), left, true},
        {"reaching into it", wall(-5, 5, -10, -10), left, true},
        {"behind the eye", wall(-8, -5, 10, 10), left, false},
        {"nearer than the nearest", wall(-0.5f, -0.2f, -0.5f, -0.5f), left, false},
        // From behind the eye on the right to ahead on the left: its part in front is on the left.
        {"through the near plane", wall(2, -8, 5, -10), left, true},
        // From beside the eye on the left (past the picture) to ahead on the right.
        {"cut at the near plane", wall(-1.2f, 3, -0.5f, -10), left, true},
        {"anywhere", wall(1, 5, -10, -10), anywhere, true},
        {"behind, anywhere", wall(1, 5, 10, 10), anywhere, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.meets, quadMeetsArea(clip, c.quad.data(), 1.0, c.area));
    }
}

TEST(CreatureModelMatrix, StandsTurnsScalesAndMoves)
{
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " scale " << c.scale);
        double m[16];
        creatureModelMatrix(c.position, c.rotation, c.scale, m);
        expectFloat3(c.world, transformed(m, c.model), 1e-5f);
    }
}

TEST(PerspectiveMatrix, IsIdentityWhereGluPerspectiveMultipliesNothing)
{
    // No angle, no aspect, no depth.
    const double cases[3][4] = {{0.0, 1.0, 1.0, 10.0}, {60.0, 0.0, 1.0, 10.0}, {60.0, 1.0, 5.0, 5.0}};
    for (const double* args : cases) {
        double m[16];
        perspectiveMatrix(args[0], args[1], args[2], args[3], m);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(kIdentity[i], m[i]) << i;
    }
}

struct UsableCase {
    const char* what;
    Md5Bounds box;
    bool usable;
};

const UsableCase kUsableCases[] = {
    {"an ordinary box", box({-1, -2, 0}, {1, 2, 3}), true},
    {"a flat box", box({-1, -2, 0}, {1, 2, 0}), true},
    {"a point off the origin", box({1, 1, 1}, {1, 1, 1}), true},
    {"the zero box of a blank line", box({0, 0, 0}, {0, 0, 0}), false},
    {"min above max", box({0, 0, 2}, {1, 1, 1}), false},
    {"not a number", box({0, 0, std::numeric_limits<float>::quiet_NaN()}, {1, 1, 1}), false},
    {"infinite", box({0, 0, 0}, {1, std::numeric_limits<float>::infinity(), 1}), false},
};

TEST(PoseBounds, OnlyBoxesThatCanHoldAPoseAreUsable)
{
    for (const UsableCase& c : kUsableCases)
        EXPECT_EQ(c.usable, usableBounds(c.box)) << c.what;
}

TEST(PoseBounds, UnionHoldsBoth)
{
    const Md5Bounds u = unionOf(box({-1, 0, 2}, {1, 3, 4}), box({0, -5, 3}, {6, 1, 3.5f}));
    expectFloat3(u.min, {-1, -5, 2});
    expectFloat3(u.max, {6, 3, 4});
}

// Two joints, a unit weight on each: joint 1 stands at (10, 0, 0) turned a
// quarter about z, its weight at (0, 2, 0) lands at (8, 0, 0).
Creature twoJointCreature()
{
    const float half = std::sqrt(0.5f);
    std::vector<Md5Joint> joints = {makeJoint({0, 0, 0}, {0, 0, 0, 1}), makeJoint({10, 0, 0}, {0, 0, half, half})};
    MeshData mesh;
    Md5Vertex v;
    v.weightCount = 1;
    for (int i = 0; i < 3; ++i) {
        v.firstWeight = i;
        mesh.vertices.push_back(v);
    }
    mesh.triangles.push_back(Md5Triangle{{0, 1, 2}});
    mesh.weights = {makeWeight(0, 1.0f, {0, 0, 5}), makeWeight(1, 1.0f, {0, 2, 0}), makeWeight(0, 1.0f, {-1, 0, 0})};
    return buildCreature(joints, {mesh});
}

// The box of a pose grown by the margin: 5% of its largest side and half a unit.
Md5Bounds grownBy(const Md5Bounds& b)
{
    const float size = std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
    const float m = 0.05f * size + 0.5f;
    return box({b.min.x - m, b.min.y - m, b.min.z - m}, {b.max.x + m, b.max.y + m, b.max.z + m});
}

void expectBox(const Md5Bounds& expected, const PoseBounds& actual)
{
    ASSERT_EQ(PoseBounds::boxed, actual.kind);
    expectFloat3(expected.min, actual.box.min, 1e-4f);
    expectFloat3(expected.max, actual.box.max, 1e-4f);
}

TEST(PoseBounds, TheBindPoseBoxHoldsEverySkinnedVertex)
{
    Creature creature = twoJointCreature();
    expectBox(grownBy(box({-1, 0, 0}, {8, 0, 5})), creaturePoseBounds(creature));

    // A weight naming no joint, or a range past the weights, is left out.
    creature.meshes.edit()[0].weights[2].jointIndex = 7;
    creature.meshes.edit()[0].vertices[0].weightCount = 9;
    expectBox(grownBy(box({8, 0, 0}, {8, 0, 0})), skinnedPoseBounds(creature.joints, creature.meshes));
    creature.meshes.edit()[0].vertices[1].firstWeight = -1;
    EXPECT_EQ(PoseBounds::nothing, skinnedPoseBounds(creature.joints, creature.meshes).kind);

    Creature empty;
    EXPECT_EQ(PoseBounds::nothing, creaturePoseBounds(empty).kind);
}

// An animation of the two joints, each frame its own box; its frame skeletons
// are left empty (only the bookkeeping of the pose is under test).
struct AnimatedCase {
    const char* what;
    int poseFrom, poseTo;
    int animationJoints;
    Md5Bounds frameBox;  // every frame's box but frame 2's
    PoseBounds::Kind kind;
};

const AnimatedCase kAnimatedCases[] = {
    {"frames 2 and 3 blended", 2, 3, 2, box({0, 0, 0}, {4, 4, 4}), PoseBounds::boxed},
    {"the last interval", 3, 4, 2, box({0, 0, 0}, {4, 4, 4}), PoseBounds::boxed},
    {"more joints than the model", 2, 3, 5, box({0, 0, 0}, {4, 4, 4}), PoseBounds::boxed},
    {"fewer joints than the model", 2, 3, 1, box({0, 0, 0}, {4, 4, 4}), PoseBounds::unbounded},
    {"a blank bounds line", 2, 3, 2, box({0, 0, 0}, {0, 0, 0}), PoseBounds::unbounded},
    {"a frame past the boxes", 4, 5, 2, box({0, 0, 0}, {4, 4, 4}), PoseBounds::unbounded},
};

TEST(PoseBounds, AnAnimatedPoseTakesTheUnionOfTheFramesItBlends)
{
    for (const AnimatedCase& c : kAnimatedCases) {
        SCOPED_TRACE(c.what);
        Creature creature = twoJointCreature();
        Md5Animation animation;
        animation.jointCount = c.animationJoints;
        animation.frameCount = 5;
        animation.bounds.assign(5, c.frameBox);
        animation.bounds[2] = box({-3, 1, 2}, {1, 2, 9});
        creature.animation = &animation;
        creature.poseFrames[0] = c.poseFrom;
        creature.poseFrames[1] = c.poseTo;
        const PoseBounds bounds = creaturePoseBounds(creature);
        EXPECT_EQ(c.kind, bounds.kind);
        if (c.kind == PoseBounds::boxed) {
            const Md5Bounds& from = animation.bounds[static_cast<size_t>(c.poseFrom)];
            const Md5Bounds& to = animation.bounds[static_cast<size_t>(c.poseTo)];
            expectBox(grownBy(unionOf(from, to)), bounds);
        }
        // Back in the bind pose, the bind pose's box.
        creature.poseFrames[0] = creature.poseFrames[1] = -1;
        expectBox(grownBy(box({-1, 0, 0}, {8, 0, 5})), creaturePoseBounds(creature));
        creature.animation = nullptr;
    }
}

// The update's two halves: advanceAnimation moves the time and the pose and
// marks the skin as lagging; skinMeshes catches up. update does both.
TEST(CreatureAdvanceAnimation, NotesTheFramesItBlendsAndLeavesTheSkinToSkinMeshes)
{
    Creature creature = buildGridCreature(4);
    Md5Animation animation = buildGridAnimation();  // 10 frames at 24 a second
    creature.animation = &animation;
    creature.skinMeshes();
    EXPECT_FALSE(creature.skinPending);
    const std::vector<float> bindPose = creature.meshPositions[0];

    creature.advanceAnimation(100);  // 2.4 frames
    EXPECT_EQ(2, creature.poseFrames[0]);
    EXPECT_EQ(3, creature.poseFrames[1]);
    EXPECT_TRUE(creature.skinPending);
    EXPECT_EQ(bindPose, creature.meshPositions[0]);

    Creature together = buildGridCreature(4);
    together.animation = &animation;
    together.update(100);
    creature.skinMeshes();
    EXPECT_FALSE(creature.skinPending);
    EXPECT_EQ(together.meshPositions[0], creature.meshPositions[0]);
    EXPECT_NE(bindPose, creature.meshPositions[0]);

    // Past the last frame the time carries over into the next loop: 9.6 is 0.6.
    creature.advanceAnimation(300);
    EXPECT_NEAR(0.6f, creature.animationTime, 1e-5f);
    EXPECT_EQ(0, creature.poseFrames[0]);
    EXPECT_EQ(1, creature.poseFrames[1]);
    EXPECT_TRUE(creature.skinPending);
    creature.animation = nullptr;
    together.animation = nullptr;
}

}  // namespace
