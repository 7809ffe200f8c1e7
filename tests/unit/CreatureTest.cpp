#include "model/Creature.h"
#include "SyntheticCreature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The length of every per-mesh array, so a new one left out of sizeMeshArrays shows.
std::vector<size_t> meshArrayLengths(const Creature& c)
{
    return {c.meshes.size(),          c.meshTangents.size(),    c.meshIndices.size(),
            c.meshPositions.size(),   c.meshNormals.size(),     c.meshTexCoords.size(),
            c.positionBuffers.size(), c.normalBuffers.size(),   c.texCoordBuffers.size(),
            c.indexBuffers.size(),    c.skinLayouts.size()};
}

}  // namespace

TEST(Creature, SizeMeshArraysKeepsTheFirstMeshesAndAddsEmptyOnes)
{
    MeshData triangle{{{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}},
                      {{{0, 1, 2}}},
                      {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}), makeWeight(0, 1, {0, 1, 0})}};
    MeshData point{{{0, 0, 0, 1}}, {}, {makeWeight(0, 1, {2, 0, 0})}};
    Creature creature = buildCreature({makeJoint({0, 0, 0}, {0, 0, 0, -1})}, {triangle, point, triangle});
    creature.prepareMeshes();
    creature.positionBuffers = {7, 8, 9};
    std::strcpy(creature.meshes[1].shader, "kept");

    // Down to two: the first two kept; up to four: the new ones empty and unnamed; 0: nothing left.
    for (int32_t count : {2, 4, 0}) {
        SCOPED_TRACE(count);
        creature.sizeMeshArrays(count);
        EXPECT_EQ(count, creature.meshCount);
        for (size_t length : meshArrayLengths(creature))
            EXPECT_EQ(static_cast<size_t>(count), length);
        if (count == 0)
            continue;
        EXPECT_STREQ("kept", creature.meshes[1].shader);
        EXPECT_EQ(9u, creature.meshPositions[0].size());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), creature.meshIndices[0]);
        EXPECT_EQ(3, creature.skinLayouts[0].vertexCount);
        EXPECT_EQ(8u, creature.positionBuffers[1]);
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
    reader.positionBuffers = {3, 4};

    // A copier that held a larger model before: nothing of it is left, its buffers are its own (0).
    Creature copy = buildCreature({makeJoint({0, 0, 0}, {0, 0, 0, -1})}, {point, point, point});
    copy.indexBuffers = {5, 6, 7};
    copy.copyModelOf(reader);
    EXPECT_EQ(2, copy.meshCount);
    for (size_t length : meshArrayLengths(copy))
        EXPECT_EQ(2u, length);
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), copy.positionBuffers);
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), copy.indexBuffers);
    EXPECT_EQ(reader.meshPositions, copy.meshPositions);
    EXPECT_EQ(1, copy.skinLayouts[1].vertexCount);

    copy.makeEmpty();
    EXPECT_EQ(0, copy.meshCount);
    EXPECT_EQ(0, copy.jointCount);
    EXPECT_EQ(0, copy.readOk);
    for (size_t length : meshArrayLengths(copy))
        EXPECT_EQ(0u, length);
}
