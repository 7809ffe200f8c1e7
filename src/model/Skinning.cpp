#include "model/Skinning.h"

#include "gl/Extensions.h"
#include "model/Creature.h"
#include "model/Quaternion.h"

#include <cmath>
#include <vector>

namespace float3 {

Float3 add(const Float3& a, const Float3& b)
{
    return Float3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Float3 subtract(const Float3& a, const Float3& b)
{
    return Float3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Float3 scale(const Float3& v, float factor)
{
    return Float3{v.x * factor, v.y * factor, v.z * factor};
}

Float3 cross(const Float3& a, const Float3& b)
{
    return Float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void normalize(Float3& v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) {
        float inverse = 1.0f / length;
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
}

}  // namespace float3

using float3::add;
using float3::scale;
using float3::subtract;

namespace {

Quaternion conjugate(const Quaternion& q)
{
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

void store(std::vector<float>& array, int vertex, const Float3& v)
{
    float* at = &array[static_cast<size_t>(vertex) * 3];
    at[0] = v.x;
    at[1] = v.y;
    at[2] = v.z;
}

}  // namespace

void Creature::prepareMeshes()
{
    for (int i = 0; i < meshCount; ++i) {
        Md5Mesh& mesh = meshes[i];
        std::vector<Float3> positions(mesh.vertexCount);
        for (int v = 0; v < mesh.vertexCount; ++v) {
            const Md5Vertex& vertex = mesh.vertices[v];
            Float3 sum;
            for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
                const Md5Weight& weight = mesh.weights[k];
                const Md5Joint& joint = joints[weight.jointIndex];
                Float3 placed = add(joint.position, rotate(joint.orientation, weight.position));
                sum = add(sum, scale(placed, weight.bias));
            }
            positions[v] = sum;
        }
        for (Md5Weight& weight : mesh.weights) {
            weight.normal = Float3{};
            weight.tangent = Float3{};
        }

        std::vector<Float3> normals(mesh.vertexCount);
        std::vector<Float3> tangents(mesh.vertexCount);
        for (int t = 0; t < mesh.triangleCount; ++t) {
            const int* index = mesh.triangles[t].index;
            const Float3& p0 = positions[index[0]];
            const Float3& p1 = positions[index[1]];
            const Float3& p2 = positions[index[2]];
            const Md5Vertex& v0 = mesh.vertices[index[0]];
            const Md5Vertex& v1 = mesh.vertices[index[1]];
            const Md5Vertex& v2 = mesh.vertices[index[2]];
            Float3 e1 = subtract(p2, p0);
            Float3 e2 = subtract(p1, p0);

            // Not normalised: larger triangles weigh more.
            Float3 faceNormal = float3::cross(e1, e2);
            for (int c = 0; c < 3; ++c)
                normals[index[c]] = add(normals[index[c]], faceNormal);

            float dt1 = v1.t - v0.t;
            float dt2 = v2.t - v0.t;
            float r = 1.0f / (dt1 * (v2.s - v0.s) - dt2 * (v1.s - v0.s));
            // Texture coordinates without area give no tangent direction; such a
            // triangle would spread an infinite tangent to its three vertices.
            if (!std::isfinite(r))
                continue;
            Float3 faceTangent = scale(subtract(scale(e1, dt1), scale(e2, dt2)), r);
            for (int c = 0; c < 3; ++c)
                tangents[index[c]] = add(tangents[index[c]], faceTangent);
        }

        for (int v = 0; v < mesh.vertexCount; ++v) {
            float3::normalize(normals[v]);
            float3::normalize(tangents[v]);
        }

        for (int v = 0; v < mesh.vertexCount; ++v) {
            const Md5Vertex& vertex = mesh.vertices[v];
            for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
                Md5Weight& weight = mesh.weights[k];
                Quaternion toJoint = conjugate(joints[weight.jointIndex].orientation);
                weight.normal = add(weight.normal, rotate(toJoint, normals[v]));
                weight.tangent = add(weight.tangent, rotate(toJoint, tangents[v]));
            }
        }
        for (Md5Weight& weight : mesh.weights) {
            float3::normalize(weight.normal);
            float3::normalize(weight.tangent);
        }
    }
}

void Creature::createBuffers()
{
    for (int i = 0; i < meshCount; ++i) {
        const Md5Mesh& mesh = meshes[i];
        ext::glGenBuffersARB(1, &positionBuffers[i]);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, positionBuffers[i]);
        ext::glGenBuffersARB(1, &normalBuffers[i]);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, normalBuffers[i]);

        ext::glGenBuffersARB(1, &texCoordBuffers[i]);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, texCoordBuffers[i]);
        ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB,
                             static_cast<GLsizeiptrARB>(mesh.vertexCount) * 2 * sizeof(float),
                             meshTexCoords[i].data(), GL_STATIC_DRAW_ARB);

        ext::glGenBuffersARB(1, &indexBuffers[i]);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, indexBuffers[i]);
        ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB,
                             static_cast<GLsizeiptrARB>(mesh.triangleCount) * 3 * sizeof(uint32_t),
                             meshIndices[i].data(), GL_STATIC_DRAW_ARB);
    }
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void Creature::skinVertices(int meshIndex)
{
    const Md5Mesh& mesh = meshes[meshIndex];
    std::vector<float>& positions = meshPositions[meshIndex];
    std::vector<float>& normals = meshNormals[meshIndex];
    std::vector<float>& tangents = meshTangents[meshIndex];
    for (int v = 0; v < mesh.vertexCount; ++v) {
        const Md5Vertex& vertex = mesh.vertices[v];
        Float3 position, normal, tangent;
        for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
            const Md5Weight& weight = mesh.weights[k];
            const Md5Joint& joint = joints[weight.jointIndex];
            Float3 placed = add(joint.position, rotate(joint.orientation, weight.position));
            position = add(position, scale(placed, weight.bias));
            normal = add(normal, scale(rotate(joint.orientation, weight.normal), weight.bias));
            tangent = add(tangent, scale(rotate(joint.orientation, weight.tangent), weight.bias));
        }
        float3::normalize(normal);
        float3::normalize(tangent);
        store(positions, v, position);
        store(normals, v, normal);
        store(tangents, v, tangent);
    }
}

void Creature::skinMesh(int meshIndex)
{
    skinVertices(meshIndex);
    // A mesh whose buffers were never made (no GL yet) is skinned on the CPU only.
    if (positionBuffers[meshIndex] == 0 || normalBuffers[meshIndex] == 0)
        return;
    GLsizeiptrARB size =
        static_cast<GLsizeiptrARB>(meshes[meshIndex].vertexCount) * 3 * sizeof(float);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, positionBuffers[meshIndex]);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, meshPositions[meshIndex].data(),
                         GL_DYNAMIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, normalBuffers[meshIndex]);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, meshNormals[meshIndex].data(),
                         GL_DYNAMIC_DRAW_ARB);
}
