/*
 * Checks a hand-built Creature in three respects: that its per-mesh arrays keep one length however
 * the mesh count changes, whether an animation's joints fit the model's, and how tall the bind
 * pose stands. The array tests fill a creature with prepareMeshes, put made-up numbers in its
 * buffer lists, then resize, copy or empty it and measure every list through one shared helper.
 * The skeleton and height tests run tables of cases, building a fresh creature for each row so
 * that nothing carries over between rows.
 */
#include "SyntheticCreature.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The length of every per-mesh array, so a new one left out of sizeMeshArrays shows.
std::vector<size_t> meshArrayLengths(const Creature& c)
{
    // The list is written by hand, so an array added to Creature is checked here only once its
    // size is added too.
    return {c.meshes.size(),          c.meshTangents.size(),    c.meshIndices.size(),
            c.meshPositions.size(),   c.meshNormals.size(),     c.meshTexCoords.size(),
            c.positionBuffers.size(), c.normalBuffers.size(),   c.texCoordBuffers.size(),
            c.indexBuffers.size(),    c.skinLayouts.size()};
}

}  // namespace

TEST(Creature, SizeMeshArraysKeepsTheFirstMeshesAndAddsEmptyOnes)
{
    // A vertex's last two numbers are its first weight and its weight count, so {0, 1, 2, 1} takes
    // weight 2 alone. With full weight on a single joint, each vertex lands exactly where its
    // weight puts it.
    MeshData triangle{{{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}},
                      {{{0, 1, 2}}},
                      {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}), makeWeight(0, 1, {0, 1, 0})}};
    MeshData point{{{0, 0, 0, 1}}, {}, {makeWeight(0, 1, {2, 0, 0})}};
    // The quaternion (0, 0, 0, -1) turns nothing, just as (0, 0, 0, 1) would, so the joint leaves
    // the weights where they are.
    Creature creature = buildCreature({makeJoint({0, 0, 0}, {0, 0, 0, -1})}, {triangle, point, triangle});
    creature.prepareMeshes();
    // Three different values show which slot survived: slot 1 must still hold 8 after both
    // resizes, and slot 2 must come back as 0, not as the 9 it held before the cut to two.
    creature.positionBuffers = {7, 8, 9};
    std::strcpy(creature.meshes.edit()[1].shader, "kept");

    // Down to two: the first two kept; up to four: the new ones empty and unnamed; 0: nothing left.
    for (int32_t count : {2, 4, 0}) {
        SCOPED_TRACE(count);
        // The same creature goes through all the counts, from 3 to 2 to 4 to 0, so each step
        // starts from what the last one left. Growing to 4 therefore also tests that the third
        // mesh dropped at 2 does not reappear.
        creature.sizeMeshArrays(count);
        EXPECT_EQ(count, creature.meshCount);
        for (size_t length : meshArrayLengths(creature))
            EXPECT_EQ(static_cast<size_t>(count), length);
        // With no meshes left, the element checks below would index empty arrays.
        if (count == 0)
            continue;
        EXPECT_STREQ("kept", creature.meshes[1].shader);
        // Three vertices of three floats each.
        EXPECT_EQ(9u, creature.meshPositions[0].size());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), creature.meshIndices[0]);
        EXPECT_EQ(3, creature.skinLayouts[0].vertexCount);
        EXPECT_EQ(8u, creature.positionBuffers[1]);
        // Runs for the count of 4 alone, over slots 2 and 3; at 2 there are no added slots to look
        // at.
        for (int32_t m = 2; m < count; ++m) {
            EXPECT_EQ(0, creature.meshes[m].vertexCount);
            EXPECT_TRUE(creature.meshes[m].vertices.empty());
            EXPECT_TRUE(creature.meshPositions[m].empty());
            EXPECT_TRUE(creature.meshIndices[m].empty());
            EXPECT_EQ(0, creature.skinLayouts[m].vertexCount);
            for (const std::vector<uint32_t>* names : {&creature.positionBuffers, &creature.normalBuffers,
                                                       &creature.texCoordBuffers, &creature.indexBuffers})
                EXPECT_EQ(0u, (*names)[m]);
        }
    }
}

TEST(Creature, MakeEmptyAndCopyModelOfSizeEveryMeshArray)
{
    MeshData point{{{0, 0, 0, 1}}, {}, {makeWeight(0, 1, {2, 0, 0})}};
    Creature reader = buildCreature({makeJoint({0, 0, 0}, {0, 0, 0, -1})}, {point, point});
    reader.prepareMeshes();
    // Buffers belong to the creature that made them, so these two values must not turn up in the
    // copy.
    reader.positionBuffers = {3, 4};

    // A copier that held a larger model before: nothing of it is left, its buffers are its own (0).
    Creature copy = buildCreature({makeJoint({0, 0, 0}, {0, 0, 0, -1})}, {point, point, point});
    // One stale value more than the reader has meshes: the copy must both shorten this list and
    // clear what stays.
    copy.indexBuffers = {5, 6, 7};
    copy.copyModelOf(reader);
    EXPECT_EQ(2, copy.meshCount);
    for (size_t length : meshArrayLengths(copy))
        EXPECT_EQ(2u, length);
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), copy.positionBuffers);
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), copy.indexBuffers);
    // The vertex data itself is compared by value, in contrast to the buffers, which start again
    // from 0.
    EXPECT_EQ(reader.meshPositions, copy.meshPositions);
    EXPECT_EQ(1, copy.skinLayouts[1].vertexCount);

    copy.makeEmpty();
    EXPECT_EQ(0, copy.meshCount);
    EXPECT_EQ(0, copy.jointCount);
    EXPECT_EQ(0, copy.readOk);
    for (size_t length : meshArrayLengths(copy))
        EXPECT_EQ(0u, length);
}

// An animation plays on a model when its joints are the model's in count and
// parents; the first difference is named. Names may differ (exporters rename
// a joint or two): the first renamed joint is named for the warning.
TEST(Creature, SkeletonMismatchNamesTheFirstDifference)
{
    struct Joint {
        const char* name;
        int parent;
    };
    struct Case {
        const char* what;
        std::vector<Joint> model;
        std::vector<Joint> animation;
        const char* modelFile;
        const char* animationFile;
        // Empty when the animation can play on the model; otherwise the whole message, word for
        // word.
        std::string difference;
        // Rows that leave this out expect no renamed joint. It is independent of the difference:
        // the pole and root row has unequal counts, yet joint 0, which both have, is still
        // compared by name.
        std::string renamed = "";
    };
    // The quotes are part of the names, which is why the expected messages show "head" in quotes
    // without adding any.
    const std::vector<Joint> three = {{"\"root\"", -1}, {"\"spine\"", 0}, {"\"head\"", 1}};
    const Case cases[] = {
        {"the same skeleton", three, three, "body.md5mesh", "walk.md5anim", ""},
        {"more joints in the animation", {{"\"pole\"", -1}}, three, "flag.md5mesh", "creature_walk.md5anim",
         "'creature_walk.md5anim' has 3 joints, 'flag.md5mesh' has 1",
         "joint 0 is \"root\" in 'creature_walk.md5anim' and \"pole\" in 'flag.md5mesh'"},
        {"fewer joints in the animation", three, {{"\"root\"", -1}}, "body.md5mesh", "walk.md5anim",
         "'walk.md5anim' has 1 joint, 'body.md5mesh' has 3"},
        {"a joint named otherwise", three, {{"\"root\"", -1}, {"\"spine\"", 0}, {"\"neck\"", 1}}, "body.md5mesh",
         "walk.md5anim", "", "joint 2 is \"neck\" in 'walk.md5anim' and \"head\" in 'body.md5mesh'"},
        {"two joints renamed", three, {{"\"root\"", -1}, {"\"chest\"", 0}, {"\"neck\"", 1}}, "body.md5mesh",
         "walk.md5anim", "", "joint 1 is \"chest\" in 'walk.md5anim' and \"spine\" in 'body.md5mesh'"},
        {"a joint with another parent", three, {{"\"root\"", -1}, {"\"spine\"", 0}, {"\"head\"", 0}},
         "body.md5mesh", "walk.md5anim", "joint 2 (\"head\") has parent 0 in 'walk.md5anim' and 1 in 'body.md5mesh'"},
        // A changed parent refuses even behind a renamed joint.
        {"renamed, then another parent", three, {{"\"root\"", -1}, {"\"neck\"", 0}, {"\"head\"", 0}},
         "body.md5mesh", "walk.md5anim", "joint 2 (\"head\") has parent 0 in 'walk.md5anim' and 1 in 'body.md5mesh'",
         "joint 1 is \"neck\" in 'walk.md5anim' and \"spine\" in 'body.md5mesh'"},
        {"no file names", {{"\"a\"", -1}}, {{"\"a\"", -1}, {"\"b\"", 0}}, "", "",
         "the animation has 2 joints, the model has 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Creature creature;
        creature.modelFile = c.modelFile;
        creature.animationFile = c.animationFile;
        for (const Joint& j : c.model) {
            Md5Joint joint;
            // strncpy fills the rest of its count with zeros, so these short names are terminated.
            std::strncpy(joint.name, j.name, sizeof joint.name - 1);
            joint.parent = j.parent;
            creature.joints.push_back(joint);
        }
        // The count is a field apart from the vector and has to be set to match it by hand.
        creature.jointCount = static_cast<int32_t>(creature.joints.size());
        // Handed straight to the two functions and not attached to the creature; the joint list
        // and its counts are all they get, with no frames.
        Md5Animation animation;
        for (const Joint& j : c.animation) {
            Md5HierarchyEntry entry;
            std::strncpy(entry.name, j.name, sizeof entry.name - 1);
            entry.parent = j.parent;
            animation.hierarchy.push_back(entry);
        }
        animation.jointCount = animation.hierarchyCount = static_cast<int32_t>(animation.hierarchy.size());
        EXPECT_EQ(skeletonMismatch(creature, animation), c.difference);
        EXPECT_EQ(skeletonRenamedJoint(creature, animation), c.renamed);
    }
}

// The height the load line gives: the bind pose's extent along the model's up
// axis (z), over the meshes drawn, scaled as the creature is drawn.
TEST(Creature, BindPoseHeightIsTheUpExtentOfTheDrawnMeshesScaled)
{
    // Joint 1 stands 4 up and is turned a quarter about x, so its weight's +y lands on +z.
    const float half = 0.70710678f;
    // Joint 1 carries its weight from (0, 5, 0) to (0, 0, 5) by the turn, then up 4 to z = 9.
    // Leaving out either the turn or the joint's own height would change the expected 10.
    const std::vector<Md5Joint> joints = {makeJoint({0, 0, 0}, {0, 0, 0, -1}),
                                          makeJoint({0, 0, 4}, {-half, 0, 0, -half})};
    // Its two points stand at z = -1 and z = 2, so this mesh alone is 3 high. The x of 3 must not
    // count.
    MeshData low{{{0, 0, 0, 1}, {0, 0, 1, 1}}, {}, {makeWeight(0, 1.0f, {0, 0, -1}), makeWeight(0, 1.0f, {3, 0, 2})}};
    MeshData high{{{0, 0, 0, 1}}, {}, {makeWeight(1, 1.0f, {0, 5, 0})}};
    struct Case {
        const char* what;
        // Indices into the mesh list: 0 is the low mesh, 1 the high one.
        std::vector<int32_t> hidden;
        float scale;
        float height;
    };
    // Scaling multiplies the finished extent, 10 * 2.5 = 25. With nothing drawn there is no lowest
    // or highest point, and the height is 0.
    const Case cases[] = {
        {"both meshes", {}, 1.0f, 10.0f},  // from -1 to 4 + 5
        {"scaled", {}, 2.5f, 25.0f},
        {"the high mesh hidden", {1}, 1.0f, 3.0f},
        {"every mesh hidden", {0, 1}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Creature creature = buildCreature(joints, {low, high});
        creature.hiddenMeshes = c.hidden;
        creature.uniformScale = c.scale;
        // Asked before prepareMeshes has run, so this result does not depend on its kept extents.
        EXPECT_NEAR(c.height, creature.bindPoseHeight(), 1e-4f);
        // The extents prepareMeshes keeps give the same bits.
        const float computed = creature.bindPoseHeight();
        creature.prepareMeshes();
        // Without this the comparison below could pass by computing the height the same way twice.
        // It holds in the rows that hide mesh 0 too: extents are made for hidden meshes as well.
        ASSERT_TRUE(creature.bindPoseZ[0].made);
        EXPECT_EQ(computed, creature.bindPoseHeight());
    }
}
