#include "model/MeshLevels.h"

#include "math/Float3.h"
#include "math/Quaternion.h"

#include <meshoptimizer.h>

#include <algorithm>

namespace {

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

Md5Mesh levelMesh(const Md5Mesh& mesh, const std::vector<int32_t>& fullVertex, const std::vector<uint32_t>& indices)
{
    Md5Mesh level;
    std::copy(std::begin(mesh.shader), std::end(mesh.shader), std::begin(level.shader));
    level.material = mesh.material;
    for (int32_t full : fullVertex) {
        Md5Vertex vertex = mesh.vertices[full];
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

    size_t previous = full.size();
    for (int l = 1; l < kDetailLevels; ++l) {
        const size_t target = static_cast<size_t>(static_cast<float>(full.size() / 3) * kDetailLevelShare[l]) * 3;
        std::vector<uint32_t> kept(full.size());
        // Vertices sharing a position (texture seams) are moved together,
        // and open borders are left where they are.
        kept.resize(meshopt_simplify(kept.data(), full.data(), full.size(), positions.data(),
                                     static_cast<size_t>(mesh.vertexCount), 3 * sizeof(float), target,
                                     kDetailLevelError, meshopt_SimplifyLockBorder, nullptr));
        if (kept.empty() || kept.size() * 10 > previous * 9)
            break;
        previous = kept.size();

        MeshLevel level;
        // The vertices used, in the full mesh's order, numbered afresh.
        std::vector<int32_t> number(static_cast<size_t>(mesh.vertexCount), -1);
        for (uint32_t index : kept)
            number[index] = 0;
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
        makeSkinLayout(levelMesh(mesh, level.fullVertex, kept), static_cast<int32_t>(joints.size()), level.layout);
        level.indices = std::move(kept);
        levels.coarser.push_back(std::move(level));
    }
    return levels;
}
