// The coarser levels of detail made at load: their share of the triangles,
// what they keep (texture seams, open borders, the full mesh's coordinates),
// their compact numbering, and a skin that is the full mesh's bit for bit.
#include "SyntheticCreature.h"
#include "model/MeshLevels.h"
#include "model/Skinning.h"
#include "tools/DebugViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace {

std::vector<SkinPath> everyPath()
{
    std::vector<SkinPath> paths;
    for (SkinPath path : {SkinPath::scalar, SkinPath::sse2, SkinPath::avx2})
        if (skinPathAvailable(path))
            paths.push_back(path);
    return paths;
}

struct Skin {
    std::vector<float> positions, normals, tangents;
};

Skin skin(const SkinLayout& layout, const std::vector<float>& rows, SkinPath path)
{
    Skin out;
    const size_t floats = static_cast<size_t>(layout.vertexCount) * 3;
    // Poisoned, so that a vertex left unwritten shows.
    for (std::vector<float>* array : {&out.positions, &out.normals, &out.tangents})
        array->assign(floats, -12345.0f);
    EXPECT_TRUE(runSkinning(layout, rows, {skinTarget(out.positions), skinTarget(out.normals), skinTarget(out.tangents)},
                            path));
    return out;
}

// The edges used by one triangle only, as (lower, higher) vertex pairs.
std::set<std::pair<uint32_t, uint32_t>> openEdges(const std::vector<uint32_t>& indices)
{
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int c = 0; c < 3; ++c) {
            const uint32_t a = indices[t + c], b = indices[t + (c + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::set<std::pair<uint32_t, uint32_t>> open;
    for (const auto& edge : uses)
        if (edge.second == 1)
            open.insert(edge.first);
    return open;
}

class SampleLevels : public testing::Test {
protected:
    void SetUp() override
    {
        creature_ = readSampleCreature(&walk_);
        ASSERT_GT(creature_.meshCount, 0) << "models/sample is made by the build";
        for (int m = 0; m < creature_.meshCount; ++m)
            levels_.push_back(makeMeshLevels(creature_.meshes[m], creature_.joints));
    }
    Md5Animation walk_;
    Creature creature_;
    std::vector<MeshLevels> levels_;
};

}  // namespace

TEST_F(SampleLevels, EachLevelHasAboutItsShareOfTheTrianglesOverItsOwnVertices)
{
    for (int m = 0; m < creature_.meshCount; ++m) {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const Md5Mesh& mesh = creature_.meshes[m];
        ASSERT_EQ(2u, levels_[m].coarser.size()) << mesh.triangleCount << " triangles";
        int32_t before = mesh.triangleCount;
        for (size_t l = 0; l < levels_[m].coarser.size(); ++l) {
            const MeshLevel& level = levels_[m].coarser[l];
            const double share = static_cast<double>(level.triangleCount) / mesh.triangleCount;
            std::printf("mesh %d level %zu: %d of %d triangles (%.2f), %d of %d vertices\n", m, l + 1,
                        level.triangleCount, mesh.triangleCount, share, level.vertexCount, mesh.vertexCount);
            EXPECT_NEAR(kDetailLevelShare[l + 1], share, 0.1);
            EXPECT_LE(level.triangleCount * 10, before * 9);
            before = level.triangleCount;
            ASSERT_EQ(level.indices.size(), static_cast<size_t>(level.triangleCount) * 3);
            ASSERT_EQ(level.fullVertex.size(), static_cast<size_t>(level.vertexCount));
            ASSERT_EQ(level.texCoords.size(), static_cast<size_t>(level.vertexCount) * 2);
            // Every vertex used, each once, in the full mesh's order.
            std::vector<int> uses(static_cast<size_t>(level.vertexCount), 0);
            for (uint32_t index : level.indices) {
                ASSERT_LT(index, static_cast<uint32_t>(level.vertexCount));
                ++uses[index];
            }
            EXPECT_EQ(0, std::count(uses.begin(), uses.end(), 0));
            EXPECT_TRUE(std::is_sorted(level.fullVertex.begin(), level.fullVertex.end()));
            EXPECT_EQ(level.fullVertex.end(), std::adjacent_find(level.fullVertex.begin(), level.fullVertex.end()));
            for (int32_t v = 0; v < level.vertexCount; ++v) {
                const Md5Vertex& full = mesh.vertices[level.fullVertex[v]];
                EXPECT_EQ(full.s, level.texCoords[2 * v]);
                EXPECT_EQ(full.t, level.texCoords[2 * v + 1]);
            }
            EXPECT_EQ(level.vertexCount, level.layout.vertexCount);
        }
    }
}

// The vertices at one place (the sides of a texture seam) taken as one: a
// level opens no edge the full mesh does not have, so no crack opens along a
// seam, and every place on an open border of the full mesh stays, so a
// border never moves.
TEST_F(SampleLevels, SeamsAndOpenBordersAreKept)
{
    std::vector<float> rows;
    makeSkinJointRows(creature_.joints, rows);
    for (int m = 0; m < creature_.meshCount; ++m) {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const Md5Mesh& mesh = creature_.meshes[m];
        const Skin bind = skin(creature_.skinLayouts[m], rows, SkinPath::scalar);
        std::map<std::tuple<float, float, float>, uint32_t> places;
        std::vector<uint32_t> placeOf(static_cast<size_t>(mesh.vertexCount));
        for (int32_t v = 0; v < mesh.vertexCount; ++v) {
            const auto key = std::make_tuple(bind.positions[3 * v], bind.positions[3 * v + 1], bind.positions[3 * v + 2]);
            placeOf[v] = places.emplace(key, static_cast<uint32_t>(places.size())).first->second;
        }
        std::vector<uint32_t> full;
        for (const Md5Triangle& triangle : mesh.triangles)
            for (int32_t index : triangle.index)
                full.push_back(placeOf[index]);
        const auto border = openEdges(full);
        std::printf("mesh %d: %d vertices at %zu places, %zu open edges\n", m, mesh.vertexCount, places.size(),
                    border.size());
        for (const MeshLevel& level : levels_[m].coarser) {
            std::vector<uint32_t> welded;
            for (uint32_t index : level.indices)
                welded.push_back(placeOf[level.fullVertex[index]]);
            for (const auto& edge : openEdges(welded))
                EXPECT_EQ(1u, border.count(edge)) << "an edge opened between places " << edge.first << " and "
                                                  << edge.second;
            std::set<uint32_t> kept(welded.begin(), welded.end());
            for (const auto& edge : border) {
                EXPECT_EQ(1u, kept.count(edge.first));
                EXPECT_EQ(1u, kept.count(edge.second));
            }
        }
    }
}

// In a walk pose, on every path: each vertex of a level skins to the bits of
// the full mesh's vertex it is.
TEST_F(SampleLevels, ALevelSkinsToTheFullMeshsBitsOnEveryPath)
{
    ASSERT_TRUE(walk_.loaded);
    std::vector<Md5Joint> pose = creature_.joints;
    walk_.interpolateSkeleton(7, 0.375f, pose);
    std::vector<float> rows;
    makeSkinJointRows(pose, rows);
    for (SkinPath path : everyPath()) {
        SCOPED_TRACE(skinPathName(path));
        for (int m = 0; m < creature_.meshCount; ++m) {
            const Skin full = skin(creature_.skinLayouts[m], rows, path);
            for (const MeshLevel& level : levels_[m].coarser) {
                const Skin coarse = skin(level.layout, rows, path);
                int differing = 0;
                for (int32_t v = 0; v < level.vertexCount; ++v) {
                    const size_t at = static_cast<size_t>(v) * 3;
                    const size_t fullAt = static_cast<size_t>(level.fullVertex[v]) * 3;
                    differing += std::memcmp(&coarse.positions[at], &full.positions[fullAt], 12) != 0 ||
                                 std::memcmp(&coarse.normals[at], &full.normals[fullAt], 12) != 0 ||
                                 std::memcmp(&coarse.tangents[at], &full.tangents[fullAt], 12) != 0;
                }
                EXPECT_EQ(0, differing) << "mesh " << m << ", level of " << level.vertexCount << " vertices";
            }
        }
    }
}

// A mesh too small to simplify, and one the simplifier cannot reduce by a
// tenth, get no coarser levels.
TEST(MeshLevels, SmallMeshesGetNone)
{
    const std::vector<Md5Joint> joints = {makeJoint({0, 0, 0}, {0, 0, 0, 1})};
    Creature one = buildCreature(joints, {MeshData{{{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}},
                                                   {Md5Triangle{{0, 2, 1}}},
                                                   {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}),
                                                    makeWeight(0, 1, {0, 1, 0})}}});
    one.prepareMeshes();
    EXPECT_TRUE(makeMeshLevels(one.meshes[0], one.joints).coarser.empty());
}

// The normals view draws the vertices a creature's level skins, not the rest
// of the arrays (left from a frame at a finer level), and nothing of a hidden mesh.
TEST_F(SampleLevels, TheNormalsViewDrawsOnlyWhatTheLevelSkins)
{
    creature_.meshLevels.edit() = levels_;
    for (int m = 0; m < creature_.meshCount; ++m)
        creature_.meshPositions[m].resize(static_cast<size_t>(creature_.meshes[m].vertexCount) * 3);
    for (int32_t level = 0; level < kDetailLevels; ++level) {
        creature_.setDetailLevel(level);
        for (int m = 0; m < creature_.meshCount; ++m) {
            SCOPED_TRACE("level " + std::to_string(level) + ", mesh " + std::to_string(m));
            const int32_t expected =
                level == 0 ? creature_.meshes[m].vertexCount : levels_[m].coarser[level - 1].vertexCount;
            EXPECT_EQ(expected, normalsViewVertexCount(creature_, static_cast<size_t>(m)));
        }
    }
    creature_.hiddenMeshes = {1};
    EXPECT_EQ(0, normalsViewVertexCount(creature_, 1));
    EXPECT_EQ(0, normalsViewVertexCount(creature_, static_cast<size_t>(creature_.meshCount)));
}

// A pass may draw a coarser level over the vertices a creature is skinned
// at: each level's triangles, numbered over the full mesh's vertices or a
// finer level's, name the very vertices of the full mesh the level's own do.
TEST_F(SampleLevels, ACoarserLevelDrawsOverTheVerticesOfAFinerOne)
{
    for (int m = 0; m < creature_.meshCount; ++m) {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const MeshLevels& levels = levels_[m];
        ASSERT_EQ(2u, levels.coarser.size());
        for (int drawn = 1; drawn <= 2; ++drawn) {
            const MeshLevel& level = levels.coarser[drawn - 1];
            for (int skinned = 0; skinned < drawn; ++skinned) {
                SCOPED_TRACE("level " + std::to_string(drawn) + " over " + std::to_string(skinned));
                const std::vector<uint32_t> over = indicesOverLevel(levels, drawn, skinned);
                ASSERT_EQ(level.indices.size(), over.size());
                const std::vector<int32_t>* numbering = skinned == 0 ? nullptr : &levels.coarser[skinned - 1].fullVertex;
                for (size_t i = 0; i < over.size(); ++i) {
                    const int32_t full = numbering ? (*numbering)[over[i]] : static_cast<int32_t>(over[i]);
                    ASSERT_EQ(level.fullVertex[level.indices[i]], full) << "index " << i;
                }
            }
        }
        // Not coarser than the skinned level, or a level the mesh lacks: nothing to draw.
        for (const auto& pair : {std::make_pair(1, 1), std::make_pair(1, 2), std::make_pair(0, 0), std::make_pair(3, 0),
                                 std::make_pair(2, -1)})
            EXPECT_TRUE(indicesOverLevel(levels, pair.first, pair.second).empty()) << pair.first << " over " << pair.second;
    }
}

// A level made apart from the one before, using a vertex that one dropped,
// cannot be drawn over it.
TEST_F(SampleLevels, ALevelWithAVertexTheFinerOneLacksIsNotDrawnOverIt)
{
    MeshLevels levels = levels_[0];
    MeshLevel& finer = levels.coarser[0];
    const MeshLevel& coarser = levels.coarser[1];
    const auto dropped = std::find(finer.fullVertex.begin(), finer.fullVertex.end(), coarser.fullVertex[0]);
    ASSERT_NE(finer.fullVertex.end(), dropped);
    finer.fullVertex.erase(dropped);
    EXPECT_TRUE(indicesOverLevel(levels, 2, 1).empty());
    EXPECT_EQ(coarser.indices.size(), indicesOverLevel(levels, 2, 0).size());
}
