/*
 * Checks skinning from hand-worked triangles up to a mesh of 50,000 vertices. In the creature
 * tests prepareMeshes puts joint-space normals and tangents on the weights, bound to the joints as
 * they stand at that moment; the joints may then be posed, and skinVertices or update sums the
 * weights into flat arrays of three floats a vertex. The later tests hand the kernel a layout,
 * joint rows and output arrays directly, and compare its paths bit for bit with scalarSkin or with
 * the scalar path. Outputs start as NaN or as a byte pattern where unwritten values must stand
 * out.
 */
#include "Float3Expect.h"
#include "SyntheticCreature.h"
#include "math/Float3.h"
#include "math/Quaternion.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/Skinning.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Room for rounding in the hand-worked tests; the comparisons between kernel paths use bits
// instead.
const float kVectorTolerance = 1e-5f;

// NaN carries through sums and products, so a result built on a value that was never computed
// cannot come within tolerance.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// sin 45° and cos 45°: a quaternion holds the half angle, so a 90° turn has this number both in
// its axis part and in w.
const float kHalfRoot = 0.70710678f;
// A quaternion and its negation turn vectors alike, so w = -1 leaves them as they are, just as w =
// 1 does.
const Quaternion kIdentity{0, 0, 0, -1};                       // what computeW gives (0, 0, 0)
const Quaternion kQuarterTurnZ{0, 0, kHalfRoot, kHalfRoot};    // 90° about z
const Quaternion kQuarterTurnX{kHalfRoot, 0, 0, kHalfRoot};    // 90° about x

// A creature as the mesh reader leaves it, with every computed value poisoned.
Creature makeCreature(const std::vector<Md5Joint>& joints, const std::vector<MeshData>& meshes)
{
    return buildCreature(joints, meshes, kNaN);
}

// Leaves the joint-space normals and tangents on the weights alone, since prepareMeshes computed
// those and skinning reads them.
void poisonSkinnedArrays(Creature& creature)
{
    for (int i = 0; i < creature.meshCount; ++i) {
        std::fill(creature.meshPositions[i].begin(), creature.meshPositions[i].end(), kNaN);
        std::fill(creature.meshNormals[i].begin(), creature.meshNormals[i].end(), kNaN);
        std::fill(creature.meshTangents[i].begin(), creature.meshTangents[i].end(), kNaN);
    }
}

// Three floats a vertex, so vertex 2 is read from elements 6, 7 and 8.
Float3 at(const std::vector<float>& array, int vertex)
{
    return Float3{array[vertex * 3], array[vertex * 3 + 1], array[vertex * 3 + 2]};
}

// The triangle (0,0,0), (1,0,0), (0,1,0) with texture coordinates (0,0), (1,0), (0,1).
std::vector<Md5Vertex> triangleVertices()
{
    // After the two texture coordinates come the first weight's index and the number of weights:
    // {0, 1, 2, 1} is coordinates (0, 1) with one weight, at index 2.
    return {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}};
}

// The triangle, each corner on one weight of bias 1 on joint 0 at the corner.
MeshData triangleMesh()
{
    // The weights stand in vertex order, because triangleVertices points vertex i at weight i.
    return {triangleVertices(),
            {{{0, 1, 2}}},
            {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}), makeWeight(0, 1, {0, 1, 0})}};
}

const Float3 kTrianglePositions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

}  // namespace

TEST(Vector, NormalizeGivesUnitLengthAndKeepsZero)
{
    struct Case {
        Float3 v, normalized;
    };
    // (3, 0, 4) has length 5, giving 0.6 and 0.8. The 1e-10 vector has a squared length of 1e-20,
    // which a float still holds, so it must reach full length; the zero vector must stay zero
    // instead of being divided by its length.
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
    // Weight positions are in the joint's space. For the turned joint, (2, 4, -1) turns about z to
    // (-4, 2, -1), and adding (5, -2, 1) gives the corner (1, 0, 0). Its joint-space tangent (0,
    // -1, 0) likewise turns to (1, 0, 0).
    const Case cases[] = {
        {"identity joint", makeJoint({0, 0, 0}, kIdentity),
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, -1}, {1, 0, 0}},
        {"turned joint", makeJoint({5, -2, 1}, kQuarterTurnZ),
         {{2, 5, -1}, {2, 4, -1}, {3, 5, -1}}, {0, 0, -1}, {0, -1, 0}},
        {"joint turned about x", makeJoint({0, 0, 0}, kQuarterTurnX),
         {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData mesh{triangleVertices(), {{{0, 1, 2}}}, {}};
        for (const Float3& p : c.weightPositions)
            mesh.weights.push_back(makeWeight(0, 1.0f, p));
        Creature creature = makeCreature({c.bound}, {mesh});

        // Has to run before skinVertices: it writes the normal and tangent, in the joint's own
        // space, onto the weights that skinning then turns back.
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
    // A pose turns first and moves second: in the second case (1, 0, 0) turns to (0, 1, 0) and
    // then moves to (10, 1, 0). Normals and tangents only turn, so the first case leaves them
    // unchanged.
    const Case cases[] = {
        {"moved", makeJoint({10, 20, 30}, kIdentity),
         {{10, 20, 30}, {11, 20, 30}, {10, 21, 30}}, {0, 0, -1}, {1, 0, 0}},
        {"turned about z and moved", makeJoint({10, 0, 0}, kQuarterTurnZ),
         {{10, 0, 0}, {10, 1, 0}, {9, 0, 0}}, {0, 0, -1}, {0, 1, 0}},
        {"turned about x", makeJoint({0, 0, 0}, kQuarterTurnX),
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData mesh = triangleMesh();
        Creature creature = makeCreature({makeJoint({0, 0, 0}, kIdentity)}, {mesh});
        creature.prepareMeshes();
        // Only the joint changes here. The weights keep their joint-space vectors from the bind
        // pose, so skinVertices has to turn them itself.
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
    // Vertices 3 and 4 both start at weight 3, but vertex 3 has a count of 0 and reads none;
    // vertex 4 reads that one weight and vertex 5 the two after it.
    mesh.vertices = {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1},
                     {0, 0, 3, 0}, {0, 0, 3, 1}, {0, 0, 4, 2}};
    // Without weights vertex 3 sits at the origin like vertex 0, and it has the same texture
    // coordinates. The second triangle therefore repeats the first, and vertices 1 and 2 keep the
    // direction of their normals and tangents.
    mesh.triangles = {{{0, 1, 2}}, {{3, 1, 2}}};
    mesh.weights = {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}), makeWeight(0, 1, {0, 1, 0}),
                    makeWeight(1, 0.5f, {2, 0, 0}),
                    makeWeight(0, 0.25f, {4, 0, 0}), makeWeight(1, 0.75f, {0, 0, 4})};
    Creature creature = makeCreature({makeJoint({0, 0, 0}, kIdentity), makeJoint({2, 4, 6}, kIdentity)},
                                     {mesh});
    creature.prepareMeshes();
    const std::vector<Md5Weight>& weights = creature.meshes[0].weights;
    // Weight 3 belongs to vertex 4, which is in no triangle, so its vectors must come out as zero
    // and not stay NaN.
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
                  {makeWeight(0, 0.5f, {0, 0, 0}), makeWeight(0, 0.5f, {1, 0, 0}),
                   makeWeight(0, 0.5f, {0, 1, 0})}};
    Creature creature = makeCreature({makeJoint({4, 4, 4}, kIdentity)}, {mesh});
    creature.prepareMeshes();
    creature.skinVertices(0);
    // The joint's own position is scaled by the bias too: corner 1 is 0.5 · (5, 4, 4) = (2.5, 2,
    // 2). Dividing by the bias sum of 0.5 would give (5, 4, 4) instead.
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
    // Two weights a corner, pushed as a pair, so that the vertices start at weights 0, 2 and 4 as
    // their entries say.
    for (const Float3& p : kTrianglePositions) {
        mesh.weights.push_back(makeWeight(0, 0.75f, p));
        mesh.weights.push_back(makeWeight(1, 0.25f, p));
    }
    Creature creature = makeCreature({makeJoint({0, 0, 0}, kIdentity), makeJoint({0, 0, 0}, kIdentity)},
                                     {mesh});
    creature.prepareMeshes();
    creature.joints[1] = makeJoint({0, 0, 0}, {0, kHalfRoot, 0, kHalfRoot});
    creature.skinVertices(0);

    // The blended normal (-0.25, 0, -0.75) has length √0.625 = √10 / 4, and dividing by it gives
    // -1/√10 and -3/√10.
    const float root10 = std::sqrt(10.0f);
    // Positions are blended but not normalised: corner 1 is 0.75 · (1, 0, 0) + 0.25 · (0, 0, -1).
    // Corner 2 lies on the axis of the turn and stays put.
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
    // Seen from vertex 1, the texture edges are (0, 0) and (-1, 1), whose determinant 0 · 1 - (-1)
    // · 0 is 0. The corners themselves still span an area facing -z.
    mesh.triangles = {{{0, 1, 2}}, {{1, 3, 2}}};
    mesh.weights = {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}), makeWeight(0, 1, {0, 1, 0}),
                    makeWeight(0, 1, {1, 1, 0})};
    Creature creature = makeCreature({makeJoint({0, 0, 0}, kIdentity)}, {mesh});
    creature.prepareMeshes();
    creature.skinVertices(0);
    // Vertices 1 and 2 get their tangent from the first triangle alone. Vertex 3 is only in the
    // second, so its tangent stays zero.
    const Float3 tangents[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        expectFloat3({0, 0, -1}, at(creature.meshNormals[0], v), kVectorTolerance);
        expectFloat3(tangents[v], at(creature.meshTangents[0], v), kVectorTolerance);
        // The joint is the identity at the origin, so the joint-space tangent on the weight equals
        // the skinned one.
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
    mesh.weights = {makeWeight(0, 1, {0, 0, 0}), makeWeight(0, 1, {1, 0, 0}), makeWeight(0, 1, {0, 1, 0}),
                    makeWeight(0, 1, {0, 0, 4})};
    Creature creature = makeCreature({makeJoint({0, 0, 0}, kIdentity)}, {mesh});
    creature.prepareMeshes();
    creature.skinVertices(0);
    // At vertex 0 the unnormalised crosses add up to (0, -4, -1), of length √17. Had the faces
    // been normalised first, both would count alike and give (0, -1, -1) / √2.
    const float root17 = std::sqrt(17.0f);
    expectFloat3({0, -4 / root17, -1 / root17}, at(creature.meshNormals[0], 0), kVectorTolerance);
    // Vertices 2 and 3 belong to one triangle each, so they show the two face normals unmixed.
    expectFloat3({0, 0, -1}, at(creature.meshNormals[0], 2), kVectorTolerance);
    expectFloat3({0, -1, 0}, at(creature.meshNormals[0], 3), kVectorTolerance);
}

TEST(Skinning, UpdateWithoutAnimationKeepsTheBindPoseOfEveryMesh)
{
    MeshData first{triangleVertices(), {{{0, 1, 2}}},
                   {makeWeight(0, 1, {2, 5, -1}), makeWeight(0, 1, {2, 4, -1}), makeWeight(0, 1, {3, 5, -1})}};
    // One vertex on two joints and no triangles, so this mesh has a position to check but a zero
    // normal.
    MeshData second{{{0, 0, 0, 2}}, {},
                    {makeWeight(0, 0.5f, {2, 5, -1}), makeWeight(1, 0.5f, {0, 0, 2})}};
    Creature creature = makeCreature(
        {makeJoint({5, -2, 1}, kQuarterTurnZ), makeJoint({0, 0, -2}, kQuarterTurnX)}, {first, second});
    creature.prepareMeshes();
    // Repeated so that a pose altered by one update would show in the next. Poisoning the outputs
    // in each round makes update write them again.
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
            // The order of operations is part of the reference: joint position plus turned weight
            // position, times the bias, added weight after weight. Float sums round differently in
            // another order, and the results are compared by their bits.
            p = Float3{p.x + (j.position.x + r.x) * w.bias, p.y + (j.position.y + r.y) * w.bias,
                       p.z + (j.position.z + r.z) * w.bias};
            r = rotate(j.orientation, w.normal);
            n = Float3{n.x + r.x * w.bias, n.y + r.y * w.bias, n.z + r.z * w.bias};
            r = rotate(j.orientation, w.tangent);
            t = Float3{t.x + r.x * w.bias, t.y + r.y * w.bias, t.z + r.z * w.bias};
        }
        // Normalised once, after the sum over the weights is complete; a zero sum stays zero.
        float3::normalize(n);
        float3::normalize(t);
        for (int i = 0; i < 3; ++i) {
            positions[v * 3 + i] = (&p.x)[i];
            normals[v * 3 + i] = (&n.x)[i];
            tangents[v * 3 + i] = (&t.x)[i];
        }
    }
}

// Bits, not values, so a difference in the last place or in the sign of a zero fails. Sizes are
// compared first, which keeps memcmp within both arrays.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// SkinPath::fastest is in the list beside the named paths, so the tests that use the list also
// hand it to the kernel as it stands.
std::vector<SkinPath> availablePaths()
{
    std::vector<SkinPath> paths;
    for (SkinPath path : {SkinPath::scalar, SkinPath::sse2, SkinPath::avx2, SkinPath::fastest})
        if (skinPathAvailable(path))
            paths.push_back(path);
    return paths;
}

const char* pathName(SkinPath path)
{
    return skinPathName(path);
}

// What a value never written holds.
const unsigned char kPoisonByte = 0xde;

// Zero floats give an empty vector; memset is skipped then, because data() may be null.
std::vector<float> poisoned(size_t floats)
{
    std::vector<float> array(floats);
    if (floats > 0)
        std::memset(array.data(), kPoisonByte, floats * sizeof(float));
    return array;
}

// Finds a single unwritten float among written ones, for use after a run that should have filled
// the array.
bool holdsPoison(const std::vector<float>& array)
{
    const std::vector<float> poison = poisoned(1);
    for (const float& value : array)
        if (std::memcmp(&value, poison.data(), sizeof value) == 0)
            return true;
    return false;
}

// The counterpart of holdsPoison, for a run that should have written nothing: one changed byte
// makes it false. An empty array passes, as it has nothing to overwrite.
bool onlyPoison(const std::vector<float>& array)
{
    const std::vector<float> poison = poisoned(array.size());
    return array.empty() || std::memcmp(array.data(), poison.data(), array.size() * sizeof(float)) == 0;
}

// Every mesh skinned by the kernel on one path, into outputs poisoned first.
struct Skinned {
    std::vector<std::vector<float>> positions, normals, tangents;
    // Turns false with the first refused mesh and stays so; a creature without meshes counts as
    // run.
    bool ran = true;
};

// The joint rows are made once, from the joints as they are now, so the pose must be set before
// the call. Results go into the returned arrays and the creature's own stay as they were.
Skinned skinWith(const Creature& creature, SkinPath path)
{
    std::vector<float> rows;
    makeSkinJointRows(creature.joints, rows);
    Skinned skinned;
    for (int m = 0; m < creature.meshCount; ++m) {
        const size_t floats = static_cast<size_t>(creature.meshes[m].vertexCount) * 3;
        for (auto* arrays : {&skinned.positions, &skinned.normals, &skinned.tangents})
            arrays->push_back(poisoned(floats));
        SkinOutputs outputs{skinTarget(skinned.positions[m]), skinTarget(skinned.normals[m]),
                            skinTarget(skinned.tangents[m])};
        // runSkinning stands on the left of &&, so one refused mesh does not keep the following
        // ones from being run.
        skinned.ran = runSkinning(creature.skinLayouts[m], rows, outputs, path) && skinned.ran;
    }
    return skinned;
}

}  // namespace

TEST(Skinning, FastPathIsBitForBitTheScalarFormula)
{
    // Unnormalised, odd turns and far-off joints, so rounding differs wherever the order would.
    std::vector<Md5Joint> joints = {makeJoint({0, 0, 0}, {0.1f, -0.7f, 0.3f, 0.6f}),
                                    makeJoint({12.5f, -3.25f, 40.0f}, {0.9f, 0.2f, -0.35f, -0.1f}),
                                    makeJoint({-1e4f, 3e-3f, 7.0f}, {-0.3f, 0.3f, 0.8f, 0.41f}),
                                    makeJoint({0.1f, 0.2f, 0.3f}, kQuarterTurnX)};
    struct Row {
        const char* name;
        std::vector<std::pair<int, float>> weights; // joint, bias
    };
    // The lone zero-bias weight sums to zero vectors, so it meets the zero case of normalize just
    // as the row without weights does.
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
    // There are nine rows, and 7 shares no factor with 9, so one copy visits each row once: copy 0
    // gives 0, 7, 5, 3, 1, 8, 6, 4, 2. copy * 5 shifts where the next copy starts, and six copies
    // make 54 vertices.
    for (int copy = 0; copy < 6; ++copy)
        for (size_t r = 0; r < rows.size(); ++r)
            order.push_back(int((r * 7 + copy * 5) % rows.size()));
    float along = 0.0f;
    for (int r : order) {
        // data.weights.size() is read before this vertex's weights are added, so it is the index
        // of the first of them. A row without weights has a count of 0 and reads nothing there.
        Md5Vertex vertex{along, 1.0f - along, int32_t(data.weights.size()), int32_t(rows[r].weights.size())};
        data.vertices.push_back(vertex);
        for (const auto& [j, bias] : rows[r].weights) {
            along += 0.37f;
            data.weights.push_back(makeWeight(j, bias, {along - 3.0f, 1.5f * along, -0.75f * along + 0.1f}));
        }
    }
    // A strip over neighbouring vertices. Writing v + 2 < size avoids size - 2, which would wrap
    // round for a mesh of fewer than two vertices.
    for (size_t v = 0; v + 2 < data.vertices.size(); ++v)
        data.triangles.push_back({{int(v), int(v + 1), int(v + 2)}});

    Creature creature = makeCreature(joints, {data});
    creature.prepareMeshes();
    // Then a pose other than the bind pose, as an animation would write.
    creature.joints[1].orientation = Quaternion{-0.2f, 0.5f, 0.1f, 0.83f};
    creature.joints[2].position = Float3{5.0f, -6.0f, 0.5f};
    creature.skinVertices(0);

    std::vector<float> positions, normals, tangents;
    // Reads the same inputs as skinVertices above: the weights prepareMeshes filled and the pose
    // just set.
    scalarSkin(creature, 0, positions, normals, tangents);
    EXPECT_TRUE(sameBits(creature.meshPositions[0], positions));
    EXPECT_TRUE(sameBits(creature.meshNormals[0], normals));
    EXPECT_TRUE(sameBits(creature.meshTangents[0], tangents));
    // Each path the kernel has here, called directly on outputs poisoned first.
    for (SkinPath path : availablePaths()) {
        SCOPED_TRACE(pathName(path));
        Skinned skinned = skinWith(creature, path);
        ASSERT_TRUE(skinned.ran);
        EXPECT_TRUE(sameBits(skinned.positions[0], positions));
        EXPECT_TRUE(sameBits(skinned.normals[0], normals));
        EXPECT_TRUE(sameBits(skinned.tangents[0], tangents));
    }
    // Goes through the arrays again vertex by vertex, so a failure names the kind of row it
    // happened in; the checks above only say that something differs.
    for (size_t v = 0; v < order.size(); ++v) {
        SCOPED_TRACE(rows[order[v]].name);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(std::memcmp(&creature.meshPositions[0][v * 3 + i], &positions[v * 3 + i], 4), 0) << v;
            EXPECT_EQ(std::memcmp(&creature.meshNormals[0][v * 3 + i], &normals[v * 3 + i], 4), 0) << v;
            EXPECT_EQ(std::memcmp(&creature.meshTangents[0][v * 3 + i], &tangents[v * 3 + i], 4), 0) << v;
        }
    }
}

TEST(SkinningKernel, EveryPathGivesTheBitsOfTheScalarPath)
{
    std::vector<SkinPath> wide = availablePaths();
    // scalar is the reference, and fastest stands for one of the other paths, so neither would add
    // a comparison.
    wide.erase(std::remove(wide.begin(), wide.end(), SkinPath::scalar), wide.end());
    wide.erase(std::remove(wide.begin(), wide.end(), SkinPath::fastest), wide.end());
    if (wide.empty())
        GTEST_SKIP() << "only the scalar path here; FastPathIsBitForBitTheScalarFormula checks it";
    Md5Animation walk;
    Creature sample = readSampleCreature(&walk);
    ASSERT_GT(sample.meshCount, 0) << "is the sample content built?";
    ASSERT_TRUE(walk.loaded);
    // One case blends frames 4 and 5, so frame 5 has to exist.
    ASSERT_GT(walk.frameCount, 5);
    ASSERT_EQ(walk.jointCount, sample.jointCount);
    const Md5Animation gridWalk = buildGridAnimation();
    // One to four weights a vertex (1 + (x + y) % 4), 33 × 33 so blocks leave tails.
    Creature grid = buildGridCreature(33);
    // Four weights each: every block is four vertices in a row, the last one lane.
    Creature rowGrid = buildGridCreature(33, true);

    struct Case {
        const char* what;
        Creature* creature;
        const Md5Animation* animation; // null: the bind pose
        int frame;
        float fraction;
    };
    const Case cases[] = {
        {"sample creature, bind pose", &sample, nullptr, 0, 0.0f},
        {"sample creature, between walk frames 4 and 5", &sample, &walk, 4, 0.5f},
        {"sample creature, walk frame 2", &sample, &walk, 2, 0.0f},
        {"grid of 1 to 4 weights, bind pose", &grid, nullptr, 0, 0.0f},
        {"grid of 1 to 4 weights, animated", &grid, &gridWalk, 3, 0.37f},
        {"grid of 4 weights, animated", &rowGrid, &gridWalk, 6, 0.81f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Posed on a copy: the original stays in the bind pose for the other cases and for the
        // comparison at the end.
        Creature creature = *c.creature;
        if (c.animation)
            c.animation->interpolateSkeleton(c.frame, c.fraction, creature.joints);
        Skinned scalar = skinWith(creature, SkinPath::scalar);
        ASSERT_TRUE(scalar.ran);
        for (SkinPath path : wide) {
            SCOPED_TRACE(pathName(path));
            Skinned fast = skinWith(creature, path);
            ASSERT_TRUE(fast.ran);
            for (int m = 0; m < creature.meshCount; ++m) {
                SCOPED_TRACE(m);
                for (auto arrays : {&Skinned::positions, &Skinned::normals, &Skinned::tangents}) {
                    // Two paths that both skipped a float would still agree bit for bit, so both
                    // results are searched for poison.
                    EXPECT_FALSE(holdsPoison((fast.*arrays)[m]));
                    EXPECT_FALSE(holdsPoison((scalar.*arrays)[m]));
                    EXPECT_TRUE(sameBits((fast.*arrays)[m], (scalar.*arrays)[m]));
                }
            }
        }
        if (c.animation) {
            // The pose is not the bind pose: the skinned positions moved.
            Skinned bind = skinWith(*c.creature, SkinPath::scalar);
            // Guards the case itself: an animation that left the pose unchanged would only repeat
            // the bind-pose case.
            EXPECT_FALSE(sameBits(bind.positions[0], scalar.positions[0]));
        }
    }
}

TEST(SkinningKernel, AMeshPastTheCachesGivesTheScalarBitsWhereverItsOutputsStart)
{
    // Mostly four weights a vertex, in runs of every length broken by vertices
    // of one to three: blocks of four vertices in a row at every alignment,
    // blocks that are not, and tails; more slots than the caches hold, so the
    // kernel reads ahead, up to the slots' end.
    uint32_t state = 2024;
    // A small generator with a fixed seed, so that a failure can be repeated. The unsigned
    // arithmetic wraps modulo 2^32, and the shift keeps the upper 24 bits, which a float holds
    // exactly.
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // next() is below 2^24 = 16777216, so the quotient lies in [0, 1): a draw of 8388608 gives the
    // middle between low and high.
    auto between = [&next](float low, float high) { return low + (high - low) * float(next()) / 16777216.0f; };
    std::vector<Md5Joint> joints;
    for (int j = 0; j < 24; ++j) {
        Quaternion turn{between(-0.6f, 0.6f), between(-0.6f, 0.6f), between(-0.6f, 0.6f), 0.0f};
        computeW(turn);
        joints.push_back(makeJoint({between(-20, 20), between(-20, 20), between(0, 60)}, turn));
    }
    MeshData data;
    const int vertexCount = 50000;
    for (int v = 0; v < vertexCount; ++v) {
        // About one vertex in 16 gets fewer than four weights, with r / 16 % 3 choosing how many:
        // r = 32 gives 1 + 2 = 3. These vertices break up the runs of four-weight ones.
        const uint32_t r = next();
        const int count = r % 16 == 0 ? 1 + int(r / 16 % 3) : 4;
        data.vertices.push_back({between(0, 1), between(0, 1), int32_t(data.weights.size()), count});
        for (int k = 0; k < count; ++k)
            data.weights.push_back(makeWeight(int32_t(next() % joints.size()), 1.0f / float(count),
                                              {between(-5, 5), between(-5, 5), between(-5, 5)}));
    }
    for (int v = 0; v + 2 < vertexCount; ++v)
        data.triangles.push_back({{v, v + 1, v + 2}});
    Creature creature = makeCreature(joints, {data});
    creature.prepareMeshes();
    // Moves joints 0, 3, 6 and so on after binding, and turns joint 5 below, so the skinned pose
    // is not the bind pose.
    for (size_t j = 0; j < creature.joints.size(); j += 3)
        creature.joints[j].position.z += 1.5f;
    creature.joints[5].orientation = Quaternion{0.3f, -0.4f, 0.1f, 0.86f};

    const SkinLayout& layout = creature.skinLayouts[0];
    ASSERT_EQ(vertexCount, layout.vertexCount);
    // The mesh must count as large, or the run would not cover the case the test is named for.
    ASSERT_TRUE(skinLayoutIsLarge(layout));
    // Large slots sit on 2 MB boundaries, where the system's large pages begin.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(layout.slots.data()) % (size_t(2) << 20));
    int alignedRows = 0, unalignedRows = 0;
    for (const SkinBlock& block : layout.blocks) {
        // In a row means four consecutive vertex numbers from a first that is not negative. 8, 9,
        // 10, 11 counts as aligned, since 8 % 4 is 0, and 9, 10, 11, 12 as unaligned.
        bool inARow = true;
        for (int lane = 0; lane < 4; ++lane)
            inARow = inARow && block.vertex[lane] == block.vertex[0] + lane && block.vertex[0] >= 0;
        if (inARow)
            ++(block.vertex[0] % 4 == 0 ? alignedRows : unalignedRows);
    }
    // Both kinds must be plentiful, or the comparison below would say little about one of them.
    ASSERT_GT(alignedRows, 100);
    ASSERT_GT(unalignedRows, 100);

    std::vector<float> positions, normals, tangents;
    scalarSkin(creature, 0, positions, normals, tangents);
    std::vector<float> rows;
    makeSkinJointRows(creature.joints, rows);
    const size_t floats = size_t(vertexCount) * 3;
    // Floats past the end that stay poisoned unless a store runs over. An array is thus offset +
    // 150000 + 5 floats long.
    const size_t guard = 5;
    for (SkinPath path : availablePaths()) {
        // Outputs where the arrays start and a float on: the writes of vertices in a row are not aligned.
        for (size_t offset : {0, 1}) {
            SCOPED_TRACE(std::string(pathName(path)) + ", outputs " + std::to_string(offset) + " floats on");
            std::vector<float> skinned[3] = {poisoned(offset + floats + guard), poisoned(offset + floats + guard),
                                             poisoned(offset + floats + guard)};
            // The kernel is told of exactly the floats it needs, starting at offset; the margins
            // on both sides are not its to write.
            SkinOutputs outputs{{skinned[0].data() + offset, floats},
                                {skinned[1].data() + offset, floats},
                                {skinned[2].data() + offset, floats}};
            ASSERT_TRUE(runSkinning(layout, rows, outputs, path));
            const std::vector<float>* expected[3] = {&positions, &normals, &tangents};
            for (int i = 0; i < 3; ++i) {
                const std::vector<float> written(skinned[i].begin() + offset, skinned[i].begin() + offset + floats);
                EXPECT_TRUE(sameBits(written, *expected[i])) << i;
                // With offset 0 this slice is empty and passes.
                EXPECT_TRUE(onlyPoison(std::vector<float>(skinned[i].begin(), skinned[i].begin() + offset))) << i;
                EXPECT_TRUE(onlyPoison(std::vector<float>(skinned[i].end() - guard, skinned[i].end()))) << i;
            }
        }
    }
}

TEST(SkinningKernel, RunRefusesArraysShorterThanStrideTimesCountAndWritesNothing)
{
    Creature creature = buildGridCreature(3); // 9 vertices on kGridJoints joints
    const SkinLayout& layout = creature.skinLayouts[0];
    ASSERT_EQ(9, layout.vertexCount);
    ASSERT_EQ(kGridJoints, layout.jointCount);
    // One row of kSkinJointRowFloats for each joint. On the output side, 9 vertices of three
    // floats need 27 floats an array.
    const size_t rowFloats = kGridJoints * kSkinJointRowFloats;
    struct Case {
        const char* what;
        size_t rows, positions, normals, tangents;
        bool normalsMissing;
        bool runs;
    };
    // In the cases one float short, a single array is too small while the rest fit, so a wrong
    // answer points to that one check. Arrays longer than needed are accepted.
    const Case cases[] = {
        {"exactly stride times count", rowFloats, 27, 27, 27, false, true},
        {"longer arrays", rowFloats + 8, 30, 31, 32, false, true},
        {"joint rows one float short", rowFloats - 1, 27, 27, 27, false, false},
        {"no joint rows", 0, 27, 27, 27, false, false},
        {"positions one float short", rowFloats, 26, 27, 27, false, false},
        {"normals one float short", rowFloats, 27, 26, 27, false, false},
        {"tangents one float short", rowFloats, 27, 27, 26, false, false},
        {"normals without memory", rowFloats, 27, 27, 27, true, false},
    };
    std::vector<float> poseRows;
    makeSkinJointRows(creature.joints, poseRows);
    for (SkinPath path : availablePaths()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pathName(path)) + ": " + c.what);
            // min keeps the copy inside poseRows. For the longer case resize then adds eight
            // zeros; for the shorter ones the rows are simply cut.
            std::vector<float> rows(poseRows.begin(), poseRows.begin() + std::min(c.rows, poseRows.size()));
            rows.resize(c.rows, 0.0f);
            std::vector<float> positions = poisoned(c.positions);
            std::vector<float> normals = poisoned(c.normals);
            std::vector<float> tangents = poisoned(c.tangents);
            SkinOutputs outputs{skinTarget(positions), skinTarget(normals), skinTarget(tangents)};
            // The size still says 27 while the pointer is null, so a length check alone would let
            // this case through.
            if (c.normalsMissing)
                outputs.normals.data = nullptr;
            // The two must agree: arrays that validateSkinning turns down, runSkinning has to
            // refuse as well.
            EXPECT_EQ(c.runs, validateSkinning(layout, rows, outputs));
            EXPECT_EQ(c.runs, runSkinning(layout, rows, outputs, path));
            for (const std::vector<float>* array : {&positions, &normals, &tangents}) {
                // Only the first 27 floats are due to be written, and a longer array may keep
                // poison behind them. After a refusal the whole array has to be untouched.
                std::vector<float> used(array->begin(), array->begin() + std::min<size_t>(27, array->size()));
                if (c.runs)
                    EXPECT_FALSE(holdsPoison(used));
                else
                    EXPECT_TRUE(onlyPoison(*array));
            }
        }
    }
}

TEST(SkinningKernel, LayoutRefusesIndicesOutsideTheMeshOrThePose)
{
    struct Case {
        const char* what;
        // -1 in vertex or weight means that nothing of that kind is changed, whereas -1 in
        // firstWeight, weightCount or joint can be the value under test.
        int vertex, firstWeight, weightCount; // the vertex changed, or -1
        int weight, joint;                    // the weight changed, or -1
        bool built;
    };
    // With two joints, index 1 is the last one allowed and 2 the first refused. With three
    // weights, firstWeight 2 and a count of 2 would reach index 3 and is refused, while
    // firstWeight 3 with a count of 0 reads nothing and is accepted.
    const Case cases[] = {
        {"sound", -1, 0, 0, -1, 0, true},
        {"a weight on the last joint", -1, 0, 0, 2, 1, true},
        {"a weight on joint jointCount", -1, 0, 0, 1, 2, false},
        {"a weight on joint -1", -1, 0, 0, 0, -1, false},
        {"a negative firstWeight", 2, -1, 1, -1, 0, false},
        {"a negative weightCount", 1, 1, -1, -1, 0, false},
        {"weights past the mesh's last", 2, 2, 2, -1, 0, false},
        {"no weights at the end", 2, 3, 0, -1, 0, true},
    };
    const MeshData soundMesh = triangleMesh();
    const std::vector<Md5Joint> joints = {makeJoint({0, 0, 0}, kIdentity), makeJoint({1, 0, 0}, kIdentity)};
    const Creature sound = makeCreature(joints, {soundMesh});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData mesh = soundMesh;
        if (c.vertex >= 0) {
            mesh.vertices[c.vertex].firstWeight = c.firstWeight;
            mesh.vertices[c.vertex].weightCount = c.weightCount;
        }
        if (c.weight >= 0)
            mesh.weights[c.weight].jointIndex = c.joint;
        Creature creature = makeCreature(joints, {mesh});
        // A layout left from before, so that a refusal must empty it.
        SkinLayout layout;
        ASSERT_TRUE(makeSkinLayout(sound.meshes[0], 2, layout));
        EXPECT_EQ(c.built, makeSkinLayout(creature.meshes[0], 2, layout));
        if (c.built) {
            EXPECT_EQ(3, layout.vertexCount);
            EXPECT_EQ(2, layout.jointCount);
            EXPECT_FALSE(layout.blocks.empty());
        } else {
            // A refusal has to clear both counts and both arrays, so that nothing of the earlier,
            // sound layout can be skinned with by mistake.
            EXPECT_EQ(0, layout.vertexCount);
            EXPECT_EQ(0, layout.jointCount);
            EXPECT_TRUE(layout.blocks.empty());
            EXPECT_TRUE(layout.slots.empty());
        }
    }
}

TEST(SkinningKernel, FastestIsTheWidestPathThisProcessorRuns)
{
    EXPECT_TRUE(skinPathAvailable(SkinPath::scalar));
    EXPECT_TRUE(skinPathAvailable(SkinPath::fastest));
    const SkinPath fastest = fastestSkinPath();
    EXPECT_TRUE(skinPathAvailable(fastest));
    // fastest is a request, not a result: fastestSkinPath has to name the path it stands for.
    EXPECT_NE(SkinPath::fastest, fastest);
    // Widest first: sse2 is expected only where avx2 is not available, and scalar only where
    // neither is.
    if (skinPathAvailable(SkinPath::avx2))
        EXPECT_EQ(SkinPath::avx2, fastest);
    else if (skinPathAvailable(SkinPath::sse2))
        EXPECT_EQ(SkinPath::sse2, fastest);
    else
        EXPECT_EQ(SkinPath::scalar, fastest);
#if defined(ORVANE_SKIN_SCALAR_ONLY)
    EXPECT_EQ(SkinPath::scalar, fastest);
#elif defined(__x86_64__) && defined(__GNUC__)
    // The builtin returns an int that is non-zero for yes, so it is turned into a bool before the
    // comparison.
    EXPECT_EQ(bool(__builtin_cpu_supports("avx2")), skinPathAvailable(SkinPath::avx2));
#endif
}
