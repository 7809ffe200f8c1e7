/*
 * Makes coarser versions of an MD5 mesh by simplifying its triangles in the bind pose.
 * makeMeshLevels places the vertices with bindPositions, lets meshoptimizer thin out the index
 * list step by step, and gives each step its own vertex numbering; levelMesh then cuts out the
 * matching mesh for makeSkinLayout. Level 0 is the full mesh and is not stored, so level n is
 * coarser[n - 1]. Each level's vertices are a subset of the level before, which indicesOverLevel
 * relies on.
 */
#include "model/MeshLevels.h"

#include "math/Float3.h"
#include "math/Quaternion.h"

#include <meshoptimizer.h>

#include <algorithm>

namespace {

// Each vertex is the sum of its weights' positions, moved by their joints and scaled by bias: two
// weights of bias 0.5 that land at x = 2 and x = 4 give x = 3. Weight ranges and joint indices are
// used unchecked, so they must be valid already.
std::vector<float> bindPositions(const Md5Mesh& mesh, const std::vector<Md5Joint>& joints)
{
    std::vector<float> positions;
    positions.reserve(static_cast<size_t>(mesh.vertexCount) * 3);
    for (const Md5Vertex& vertex : mesh.vertices) {
        Float3 sum;
        for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
            const Md5Weight& weight = mesh.weights[k];
            const Md5Joint& joint = joints[weight.jointIndex];
            sum = float3::add(sum, float3::scale(float3::add(joint.position, rotate(joint.orientation, weight.position)),
                                                 weight.bias));
        }
        positions.insert(positions.end(), {sum.x, sum.y, sum.z});
    }
    return positions;
}

}  // namespace

// fullVertex[i] is the full mesh's index of new vertex i, and indices must already use the new
// numbers.
Md5Mesh levelMesh(const Md5Mesh& mesh, const std::vector<int32_t>& fullVertex, const std::vector<uint32_t>& indices)
{
    Md5Mesh level;
    std::copy(std::begin(mesh.shader), std::end(mesh.shader), std::begin(level.shader));
    level.material = mesh.material;
    for (int32_t full : fullVertex) {
        Md5Vertex vertex = mesh.vertices[full];
        // Saved before firstWeight is overwritten with the run's new place. If 10 weights are
        // already copied, a vertex with weights 40 to 42 gets firstWeight 10.
        const int32_t first = vertex.firstWeight;
        vertex.firstWeight = static_cast<int32_t>(level.weights.size());
        level.weights.insert(level.weights.end(), mesh.weights.begin() + first,
                             mesh.weights.begin() + first + vertex.weightCount);
        level.vertices.push_back(vertex);
    }
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Md5Triangle triangle;
        for (int c = 0; c < 3; ++c)
            triangle.index[c] = static_cast<int32_t>(indices[t + c]);
        level.triangles.push_back(triangle);
    }
    level.vertexCount = static_cast<int32_t>(level.vertices.size());
    level.triangleCount = static_cast<int32_t>(level.triangles.size());
    level.weightCount = static_cast<int32_t>(level.weights.size());
    return level;
}

MeshLevels makeMeshLevels(const Md5Mesh& mesh, const std::vector<Md5Joint>& joints)
{
    MeshLevels levels;
    if (mesh.triangleCount < 8 || mesh.vertexCount < 3)
        return levels;
    const std::vector<float> positions = bindPositions(mesh, joints);
    std::vector<uint32_t> full;
    full.reserve(static_cast<size_t>(mesh.triangleCount) * 3);
    for (const Md5Triangle& triangle : mesh.triangles)
        for (int32_t index : triangle.index)
            full.push_back(static_cast<uint32_t>(index));

    // Each level is made from the one before, so its vertices are some of
    // that level's: a creature skinned at a level can draw a coarser one's
    // triangles over the same skinned vertices (indicesOverLevel).
    std::vector<uint32_t> previous = full;
    for (int l = 1; l < kDetailLevels; ++l) {
        // The share is taken of the full mesh, not of the previous level, and cut to whole
        // triangles: 1001 triangles at a share of 0.5 would give 500 triangles, or 1500 indices.
        const size_t target = static_cast<size_t>(static_cast<float>(full.size() / 3) * kDetailLevelShare[l]) * 3;
        // meshopt_simplify needs room for as many indices as it is given; the list is then cut to
        // the number it returns.
        std::vector<uint32_t> kept(previous.size());
        // Vertices sharing a position (texture seams) are moved together,
        // and open borders are left where they are.
        kept.resize(meshopt_simplify(kept.data(), previous.data(), previous.size(), positions.data(),
                                     static_cast<size_t>(mesh.vertexCount), 3 * sizeof(float), target,
                                     kDetailLevelError, meshopt_SimplifyLockBorder, nullptr));
        // A level has to drop at least a tenth of the indices: from 3000, 2700 is kept and 2703 is
        // not. Stopping here, rather than skipping the level, keeps coarser free of gaps.
        if (kept.empty() || kept.size() * 10 > previous.size() * 9)
            break;
        // Copied before kept is renumbered below, since the next round needs full-mesh indices to
        // match positions.
        previous = kept;

        MeshLevel level;
        // The vertices used, in the full mesh's order, numbered afresh.
        std::vector<int32_t> number(static_cast<size_t>(mesh.vertexCount), -1);
        for (uint32_t index : kept)
            number[index] = 0;
        // Going upwards leaves fullVertex sorted, which indicesOverLevel needs. Used vertices 2, 5
        // and 9 become 0, 1 and 2.
        for (int32_t v = 0; v < mesh.vertexCount; ++v)
            if (number[v] == 0) {
                number[v] = static_cast<int32_t>(level.fullVertex.size());
                level.fullVertex.push_back(v);
            }
        for (uint32_t& index : kept)
            index = static_cast<uint32_t>(number[index]);
        level.vertexCount = static_cast<int32_t>(level.fullVertex.size());
        level.triangleCount = static_cast<int32_t>(kept.size() / 3);
        for (int32_t v : level.fullVertex)
            level.texCoords.insert(level.texCoords.end(), {mesh.vertices[v].s, mesh.vertices[v].t});
        // Has to come before kept is moved away.
        makeSkinLayout(levelMesh(mesh, level.fullVertex, kept), static_cast<int32_t>(joints.size()), level.layout);
        level.indices = std::move(kept);
        levels.coarser.push_back(std::move(level));
    }
    return levels;
}

// Gives the triangles of level drawn in the vertex numbers of the finer level skinned. The result
// is empty when drawn is not coarser than skinned or does not exist.
std::vector<uint32_t> indicesOverLevel(const MeshLevels& levels, int drawn, int skinned)
{
    const int count = static_cast<int>(levels.coarser.size());
    if (skinned < 0 || drawn <= skinned || drawn > count)
        return {};
    const MeshLevel& level = levels.coarser[drawn - 1];
    std::vector<uint32_t> indices;
    indices.reserve(level.indices.size());
    if (skinned == 0) {
        for (uint32_t index : level.indices)
            indices.push_back(static_cast<uint32_t>(level.fullVertex[index]));
        return indices;
    }
    // The skinned level's number of each full-mesh vertex it has; both lists are sorted.
    const std::vector<int32_t>& own = levels.coarser[skinned - 1].fullVertex;
    std::vector<uint32_t> number(level.fullVertex.size());
    size_t at = 0;
    // Walks both sorted lists once. With own {2, 5, 9} and a drawn level that has {2, 9}, number
    // becomes {0, 2}; a vertex that own lacks gives an empty result.
    for (size_t v = 0; v < level.fullVertex.size(); ++v) {
        while (at < own.size() && own[at] < level.fullVertex[v])
            ++at;
        if (at == own.size() || own[at] != level.fullVertex[v])
            return {};
        number[v] = static_cast<uint32_t>(at);
    }
    for (uint32_t index : level.indices)
        indices.push_back(number[index]);
    return indices;
}
