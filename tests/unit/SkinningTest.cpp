#include "core/Float3.h"
#include "model/Creature.h"
#include "model/Quaternion.h"
#include "model/Skinning.h"
#include "Float3Expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

const float kVectorTolerance = 1e-5f;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kHalfRoot = 0.70710678f;
const Quaternion kIdentity{0, 0, 0, -1};                       // what computeW gives (0, 0, 0)
const Quaternion kQuarterTurnZ{0, 0, kHalfRoot, kHalfRoot};    // 90° about z
const Quaternion kQuarterTurnX{kHalfRoot, 0, 0, kHalfRoot};    // 90° about x

struct MeshData {
    std::vector<Md5Vertex> vertices;
    std::vector<Md5Triangle> triangles;
    std::vector<Md5Weight> weights;
};

Md5Joint joint(Float3 position, Quaternion orientation)
{
    Md5Joint j;
    j.parent = -1;
    j.position = position;
    j.orientation = orientation;
    return j;
}

Md5Weight weight(int jointIndex, float bias, Float3 position)
{
    Md5Weight w;
    w.jointIndex = jointIndex;
    w.bias = bias;
    w.position = position;
    return w;
}

// A creature as the mesh reader leaves it, with every computed value poisoned.
Creature makeCreature(const std::vector<Md5Joint>& joints, const std::vector<MeshData>& meshes)
{
    Creature creature;
    creature.joints = joints;
    creature.jointCount = static_cast<int32_t>(joints.size());
    creature.meshCount = static_cast<int32_t>(meshes.size());
    for (const MeshData& data : meshes) {
        Md5Mesh mesh;
        mesh.vertices = data.vertices;
        mesh.vertexCount = static_cast<int32_t>(data.vertices.size());
        mesh.triangles = data.triangles;
        mesh.triangleCount = static_cast<int32_t>(data.triangles.size());
        mesh.weights = data.weights;
        mesh.weightCount = static_cast<int32_t>(data.weights.size());
        for (Md5Weight& w : mesh.weights)
            w.normal = w.tangent = Float3{kNaN, kNaN, kNaN};
        creature.meshes.push_back(mesh);

        size_t floats = data.vertices.size() * 3;
        creature.meshPositions.emplace_back(floats, kNaN);
        creature.meshNormals.emplace_back(floats, kNaN);
        creature.meshTangents.emplace_back(floats, kNaN);
        std::vector<float> texCoords;
        for (const Md5Vertex& v : data.vertices) {
            texCoords.push_back(v.s);
            texCoords.push_back(v.t);
        }
        creature.meshTexCoords.push_back(texCoords);
        std::vector<uint32_t> indices;
        for (const Md5Triangle& t : data.triangles)
            for (int i : t.index)
                indices.push_back(static_cast<uint32_t>(i));
        creature.meshIndices.push_back(indices);
    }
    creature.positionBuffers.assign(meshes.size(), 0);
    creature.normalBuffers.assign(meshes.size(), 0);
    creature.texCoordBuffers.assign(meshes.size(), 0);
    creature.indexBuffers.assign(meshes.size(), 0);
    return creature;
}

void poisonSkinnedArrays(Creature& creature)
{
    for (int i = 0; i < creature.meshCount; ++i) {
        std::fill(creature.meshPositions[i].begin(), creature.meshPositions[i].end(), kNaN);
        std::fill(creature.meshNormals[i].begin(), creature.meshNormals[i].end(), kNaN);
        std::fill(creature.meshTangents[i].begin(), creature.meshTangents[i].end(), kNaN);
    }
}

Float3 at(const std::vector<float>& array, int vertex)
{
    return Float3{array[vertex * 3], array[vertex * 3 + 1], array[vertex * 3 + 2]};
}

// The triangle (0,0,0), (1,0,0), (0,1,0) with texture coordinates (0,0), (1,0), (0,1).
std::vector<Md5Vertex> triangleVertices()
{
    return {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}};
}

const Float3 kTrianglePositions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

}  // namespace

TEST(Vector, NormalizeGivesUnitLengthAndKeepsZero)
{
    struct Case {
        Float3 v, normalized;
    };
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-10f, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Float3 v = c.v;
        float3::normalize(v);
        expectFloat3(c.normalized, v, 1e-6f);
    }
}

TEST(Skinning, SingleTriangleHasFaceNormalMinusZAndTangentPlusX)
{
    // The same model-space triangle bound to an identity joint at the origin and to a
    // joint turned 90° about z at (5, -2, 1): the joint-space vectors differ, the
    // skinned ones do not.
    struct Case {
        const char* what;
        Md5Joint bound;
        Float3 weightPositions[3];
        Float3 jointNormal, jointTangent;
    };
    const Case cases[] = {
        {"identity joint", joint({0, 0, 0}, kIdentity),
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, -1}, {1, 0, 0}},
        {"turned joint", joint({5, -2, 1}, kQuarterTurnZ),
         {{2, 5, -1}, {2, 4, -1}, {3, 5, -1}}, {0, 0, -1}, {0, -1, 0}},
        {"joint turned about x", joint({0, 0, 0}, kQuarterTurnX),
         {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData mesh{triangleVertices(), {{{0, 1, 2}}}, {}};
        for (const Float3& p : c.weightPositions)
            mesh.weights.push_back(weight(0, 1.0f, p));
        Creature creature = makeCreature({c.bound}, {mesh});

        creature.prepareMeshes();
        for (const Md5Weight& w : creature.meshes[0].weights) {
            expectFloat3(c.jointNormal, w.normal, kVectorTolerance);
            expectFloat3(c.jointTangent, w.tangent, kVectorTolerance);
        }

        creature.skinVertices(0);
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(v);
            expectFloat3(kTrianglePositions[v], at(creature.meshPositions[0], v), kVectorTolerance);
            expectFloat3({0, 0, -1}, at(creature.meshNormals[0], v), kVectorTolerance);
            expectFloat3({1, 0, 0}, at(creature.meshTangents[0], v), kVectorTolerance);
        }
    }
}

TEST(Skinning, AnimatedPoseMovesPositionsAndTurnsNormalsAndTangents)
{
    struct Case {
        const char* what;
        Md5Joint pose;
        Float3 positions[3];
        Float3 normal, tangent;
    };
    const Case cases[] = {
        {"moved", joint({10, 20, 30}, kIdentity),
         {{10, 20, 30}, {11, 20, 30}, {10, 21, 30}}, {0, 0, -1}, {1, 0, 0}},
        {"turned about z and moved", joint({10, 0, 0}, kQuarterTurnZ),
         {{10, 0, 0}, {10, 1, 0}, {9, 0, 0}}, {0, 0, -1}, {0, 1, 0}},
        {"turned about x", joint({0, 0, 0}, kQuarterTurnX),
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData mesh{triangleVertices(), {{{0, 1, 2}}},
                      {weight(0, 1, {0, 0, 0}), weight(0, 1, {1, 0, 0}), weight(0, 1, {0, 1, 0})}};
        Creature creature = makeCreature({joint({0, 0, 0}, kIdentity)}, {mesh});
        creature.prepareMeshes();
        creature.joints[0] = c.pose;
        creature.skinVertices(0);
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(v);
            expectFloat3(c.positions[v], at(creature.meshPositions[0], v), kVectorTolerance);
            expectFloat3(c.normal, at(creature.meshNormals[0], v), kVectorTolerance);
            expectFloat3(c.tangent, at(creature.meshTangents[0], v), kVectorTolerance);
        }
    }
}

TEST(Skinning, VerticesWithoutWeightsOrTrianglesAndPartialBiases)
{
    // 0-2: the triangle; 3: no weights, yet in a triangle with 1 and 2;
    // 4: one weight of bias 0.5 and in no triangle; 5: two weights on two joints.
    MeshData mesh;
    mesh.vertices = {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1},
                     {0, 0, 3, 0}, {0, 0, 3, 1}, {0, 0, 4, 2}};
    mesh.triangles = {{{0, 1, 2}}, {{3, 1, 2}}};
    mesh.weights = {weight(0, 1, {0, 0, 0}), weight(0, 1, {1, 0, 0}), weight(0, 1, {0, 1, 0}),
                    weight(1, 0.5f, {2, 0, 0}),
                    weight(0, 0.25f, {4, 0, 0}), weight(1, 0.75f, {0, 0, 4})};
    Creature creature = makeCreature({joint({0, 0, 0}, kIdentity), joint({2, 4, 6}, kIdentity)},
                                     {mesh});
    creature.prepareMeshes();
    const std::vector<Md5Weight>& weights = creature.meshes[0].weights;
    expectFloat3({0, 0, 0}, weights[3].normal, kVectorTolerance);
    expectFloat3({0, 0, 0}, weights[3].tangent, kVectorTolerance);

    creature.skinVertices(0);
    struct Expected {
        Float3 position, normal, tangent;
    };
    const Expected expected[] = {
        {{0, 0, 0}, {0, 0, -1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, -1}, {1, 0, 0}},
        {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{2, 2, 3}, {0, 0, 0}, {0, 0, 0}},                  // halfway to (4, 4, 6)
        {{1 + 1.5f, 3, 0.75f * 10}, {0, 0, 0}, {0, 0, 0}},  // 0.25·(4,0,0) + 0.75·(2,4,10)
    };
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        expectFloat3(expected[v].position, at(creature.meshPositions[0], v), kVectorTolerance);
        expectFloat3(expected[v].normal, at(creature.meshNormals[0], v), kVectorTolerance);
        expectFloat3(expected[v].tangent, at(creature.meshTangents[0], v), kVectorTolerance);
    }
}

TEST(Skinning, BiasesAreNotRenormalisedButNormalsAre)
{
    MeshData mesh{triangleVertices(), {{{0, 1, 2}}},
                  {weight(0, 0.5f, {0, 0, 0}), weight(0, 0.5f, {1, 0, 0}),
                   weight(0, 0.5f, {0, 1, 0})}};
    Creature creature = makeCreature({joint({4, 4, 4}, kIdentity)}, {mesh});
    creature.prepareMeshes();
    creature.skinVertices(0);
    const Float3 halfway[3] = {{2, 2, 2}, {2.5f, 2, 2}, {2, 2.5f, 2}};
    for (int v = 0; v < 3; ++v) {
        expectFloat3(halfway[v], at(creature.meshPositions[0], v), kVectorTolerance);
        expectFloat3({0, 0, -1}, at(creature.meshNormals[0], v), kVectorTolerance);
        expectFloat3({1, 0, 0}, at(creature.meshTangents[0], v), kVectorTolerance);
    }
}

TEST(Skinning, NormalsAndTangentsBlendTheirJointsByBias)
{
    // Every vertex of the triangle hangs on two joints, 0.75 on joint 0 and 0.25 on
    // joint 1; both are the identity in the bind pose. Posed, joint 1 is turned 90°
    // about y, which takes the normal (0, 0, −1) to (−1, 0, 0) and the tangent
    // (1, 0, 0) to (0, 0, −1).
    MeshData mesh{{{0, 0, 0, 2}, {1, 0, 2, 2}, {0, 1, 4, 2}}, {{{0, 1, 2}}}, {}};
    for (const Float3& p : kTrianglePositions) {
        mesh.weights.push_back(weight(0, 0.75f, p));
        mesh.weights.push_back(weight(1, 0.25f, p));
    }
    Creature creature = makeCreature({joint({0, 0, 0}, kIdentity), joint({0, 0, 0}, kIdentity)},
                                     {mesh});
    creature.prepareMeshes();
    creature.joints[1] = joint({0, 0, 0}, {0, kHalfRoot, 0, kHalfRoot});
    creature.skinVertices(0);

    const float root10 = std::sqrt(10.0f);
    const Float3 positions[3] = {{0, 0, 0}, {0.75f, 0, -0.25f}, {0, 1, 0}};
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        expectFloat3(positions[v], at(creature.meshPositions[0], v), kVectorTolerance);
        // 0.75·(0, 0, −1) + 0.25·(−1, 0, 0), then unit length
        expectFloat3({-1 / root10, 0, -3 / root10}, at(creature.meshNormals[0], v), kVectorTolerance);
        // 0.75·(1, 0, 0) + 0.25·(0, 0, −1)
        expectFloat3({3 / root10, 0, -1 / root10}, at(creature.meshTangents[0], v), kVectorTolerance);
    }
}

TEST(Skinning, TriangleWithoutTextureAreaAddsNoTangent)
{
    // Triangle (1, 3, 2): vertex 3 repeats vertex 1's texture coordinates, so the
    // tangent's denominator is 0. Its normal still counts.
    MeshData mesh;
    mesh.vertices = triangleVertices();
    mesh.vertices.push_back({1, 0, 3, 1});
    mesh.triangles = {{{0, 1, 2}}, {{1, 3, 2}}};
    mesh.weights = {weight(0, 1, {0, 0, 0}), weight(0, 1, {1, 0, 0}), weight(0, 1, {0, 1, 0}),
                    weight(0, 1, {1, 1, 0})};
    Creature creature = makeCreature({joint({0, 0, 0}, kIdentity)}, {mesh});
    creature.prepareMeshes();
    creature.skinVertices(0);
    const Float3 tangents[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        expectFloat3({0, 0, -1}, at(creature.meshNormals[0], v), kVectorTolerance);
        expectFloat3(tangents[v], at(creature.meshTangents[0], v), kVectorTolerance);
        expectFloat3(tangents[v], creature.meshes[0].weights[v].tangent, kVectorTolerance);
    }
}

TEST(Skinning, LargerTrianglesWeighMoreInTheVertexNormal)
{
    // Vertex 0 is shared by the unit triangle facing −z, cross (0, 0, −1), and by
    // (0, 3, 1) with four times its area facing −y, cross (1,0,0) × (0,0,4) = (0, −4, 0).
    MeshData mesh;
    mesh.vertices = {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}, {0, 0, 3, 1}};
    mesh.triangles = {{{0, 1, 2}}, {{0, 3, 1}}};
    mesh.weights = {weight(0, 1, {0, 0, 0}), weight(0, 1, {1, 0, 0}), weight(0, 1, {0, 1, 0}),
                    weight(0, 1, {0, 0, 4})};
    Creature creature = makeCreature({joint({0, 0, 0}, kIdentity)}, {mesh});
    creature.prepareMeshes();
    creature.skinVertices(0);
    const float root17 = std::sqrt(17.0f);
    expectFloat3({0, -4 / root17, -1 / root17}, at(creature.meshNormals[0], 0), kVectorTolerance);
    expectFloat3({0, 0, -1}, at(creature.meshNormals[0], 2), kVectorTolerance);
    expectFloat3({0, -1, 0}, at(creature.meshNormals[0], 3), kVectorTolerance);
}

TEST(Skinning, UpdateWithoutAnimationKeepsTheBindPoseOfEveryMesh)
{
    MeshData first{triangleVertices(), {{{0, 1, 2}}},
                   {weight(0, 1, {2, 5, -1}), weight(0, 1, {2, 4, -1}), weight(0, 1, {3, 5, -1})}};
    MeshData second{{{0, 0, 0, 2}}, {},
                    {weight(0, 0.5f, {2, 5, -1}), weight(1, 0.5f, {0, 0, 2})}};
    Creature creature = makeCreature(
        {joint({5, -2, 1}, kQuarterTurnZ), joint({0, 0, -2}, kQuarterTurnX)}, {first, second});
    creature.prepareMeshes();
    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        poisonSkinnedArrays(creature);
        creature.update(0);
        for (int v = 0; v < 3; ++v)
            expectFloat3(kTrianglePositions[v], at(creature.meshPositions[0], v), kVectorTolerance);
        // 0.5·(0,0,0) + 0.5·((0,0,−2) + (0,−2,0))
        expectFloat3({0, -1, -1}, at(creature.meshPositions[1], 0), kVectorTolerance);
        expectFloat3({0, 0, 0}, at(creature.meshNormals[1], 0), kVectorTolerance);
    }
}

namespace {

// skinMesh's formula written plainly, one weight after another, with rotate().
void scalarSkin(const Creature& c, int m, std::vector<float>& positions, std::vector<float>& normals,
                std::vector<float>& tangents)
{
    const Md5Mesh& mesh = c.meshes[m];
    positions.assign(mesh.vertices.size() * 3, kNaN);
    normals = tangents = positions;
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Md5Vertex& vertex = mesh.vertices[v];
        Float3 p, n, t;
        for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
            const Md5Weight& w = mesh.weights[k];
            const Md5Joint& j = c.joints[w.jointIndex];
            Float3 r = rotate(j.orientation, w.position);
            p = Float3{p.x + (j.position.x + r.x) * w.bias, p.y + (j.position.y + r.y) * w.bias,
                       p.z + (j.position.z + r.z) * w.bias};
            r = rotate(j.orientation, w.normal);
            n = Float3{n.x + r.x * w.bias, n.y + r.y * w.bias, n.z + r.z * w.bias};
            r = rotate(j.orientation, w.tangent);
            t = Float3{t.x + r.x * w.bias, t.y + r.y * w.bias, t.z + r.z * w.bias};
        }
        float3::normalize(n);
        float3::normalize(t);
        for (int i = 0; i < 3; ++i) {
            positions[v * 3 + i] = (&p.x)[i];
            normals[v * 3 + i] = (&n.x)[i];
            tangents[v * 3 + i] = (&t.x)[i];
        }
    }
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(Skinning, FastPathIsBitForBitTheScalarFormula)
{
    // Unnormalised, odd turns and far-off joints, so rounding differs wherever the order would.
    std::vector<Md5Joint> joints = {joint({0, 0, 0}, {0.1f, -0.7f, 0.3f, 0.6f}),
                                    joint({12.5f, -3.25f, 40.0f}, {0.9f, 0.2f, -0.35f, -0.1f}),
                                    joint({-1e4f, 3e-3f, 7.0f}, {-0.3f, 0.3f, 0.8f, 0.41f}),
                                    joint({0.1f, 0.2f, 0.3f}, kQuarterTurnX)};
    struct Row {
        const char* name;
        std::vector<std::pair<int, float>> weights; // joint, bias
    };
    const std::vector<Row> rows = {
        {"no weights", {}},
        {"one weight", {{1, 1.0f}}},
        {"one weight of bias 0.5", {{2, 0.5f}}},
        {"four weights", {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}}},
        {"a zero-bias weight", {{1, 0.0f}}},
        {"a zero-bias weight among others", {{2, 0.7f}, {0, 0.0f}, {3, 0.3f}}},
        {"two weights", {{3, 0.25f}, {1, 0.75f}}},
        {"four weights on one joint", {{2, 0.25f}, {2, 0.25f}, {2, 0.25f}, {2, 0.25f}}},
        {"five weights", {{0, 0.2f}, {1, 0.2f}, {2, 0.2f}, {3, 0.2f}, {1, 0.2f}}},
    };
    // Every row six times over, in a shuffled order, so rows fill blocks and leave tails.
    MeshData data;
    std::vector<int> order;
    for (int copy = 0; copy < 6; ++copy)
        for (size_t r = 0; r < rows.size(); ++r)
            order.push_back(int((r * 7 + copy * 5) % rows.size()));
    float along = 0.0f;
    for (int r : order) {
        Md5Vertex vertex{along, 1.0f - along, int32_t(data.weights.size()), int32_t(rows[r].weights.size())};
        data.vertices.push_back(vertex);
        for (const auto& [j, bias] : rows[r].weights) {
            along += 0.37f;
            data.weights.push_back(weight(j, bias, {along - 3.0f, 1.5f * along, -0.75f * along + 0.1f}));
        }
    }
    for (size_t v = 0; v + 2 < data.vertices.size(); ++v)
        data.triangles.push_back({{int(v), int(v + 1), int(v + 2)}});

    Creature creature = makeCreature(joints, {data});
    creature.prepareMeshes();
    // Then a pose other than the bind pose, as an animation would write.
    creature.joints[1].orientation = Quaternion{-0.2f, 0.5f, 0.1f, 0.83f};
    creature.joints[2].position = Float3{5.0f, -6.0f, 0.5f};
    creature.skinVertices(0);

    std::vector<float> positions, normals, tangents;
    scalarSkin(creature, 0, positions, normals, tangents);
    EXPECT_TRUE(sameBits(creature.meshPositions[0], positions));
    EXPECT_TRUE(sameBits(creature.meshNormals[0], normals));
    EXPECT_TRUE(sameBits(creature.meshTangents[0], tangents));
    for (size_t v = 0; v < order.size(); ++v) {
        SCOPED_TRACE(rows[order[v]].name);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(std::memcmp(&creature.meshPositions[0][v * 3 + i], &positions[v * 3 + i], 4), 0) << v;
            EXPECT_EQ(std::memcmp(&creature.meshNormals[0][v * 3 + i], &normals[v * 3 + i], 4), 0) << v;
            EXPECT_EQ(std::memcmp(&creature.meshTangents[0][v * 3 + i], &tangents[v * 3 + i], 4), 0) << v;
        }
    }
}
