#pragma once

#include "core/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Md5Joint;
struct Md5Mesh;

// Creature's mesh preparation and buffers (prepareMeshes, createBuffers,
// skinMesh) live in Skinning.cpp; the per-frame kernel below is theirs too,
// a free function over plain arrays so that tests and benchmarks call it
// without a creature. Its vector arithmetic is core/Float3.h.

// A mesh's weights laid out at load for skinning four vertices at once: the
// vertices grouped by weight count, four to a block, and each block's k-th
// weights side by side (lane l belongs to vertex[l]; -1 marks an empty lane).
struct SkinSlot {
    int32_t joint[4];
    float bias[4];
    float position[3][4];
    float normal[3][4];
    float tangent[3][4];
};

struct SkinBlock {
    int32_t vertex[4];
    int32_t firstSlot;
    int32_t slotCount;
};

struct SkinLayout {
    std::vector<SkinBlock> blocks;
    std::vector<SkinSlot> slots;
    int32_t vertexCount = 0; // each output holds three floats for each
    int32_t jointCount = 0;  // the joint rows the slots may name
};

// Built from the mesh's vertices and prepared weights (after prepareMeshes) for
// a pose of jointCount joints. Every weight range and joint index is checked
// here, once, so the kernel can index without checks: a mesh that breaks one
// gives false and an empty layout, which skins nothing.
bool makeSkinLayout(const Md5Mesh& mesh, int32_t jointCount, SkinLayout& layout);

// A pose as the kernel reads it: per joint, eight floats (position x, y, z, 0,
// orientation x, y, z, w), so one load takes a position and one an orientation.
constexpr size_t kSkinJointRowFloats = 8;
void makeSkinJointRows(const std::vector<Md5Joint>& joints, std::vector<float>& rows);

// One output array and its length in floats.
struct SkinTarget {
    float* data = nullptr;
    size_t floats = 0;
};
inline SkinTarget skinTarget(std::vector<float>& array)
{
    return SkinTarget{array.data(), array.size()};
}

struct SkinOutputs {
    SkinTarget positions;
    SkinTarget normals;
    SkinTarget tangents;
};

enum class SkinPath {
    fastest, // SSE2 where it is compiled in, else scalar
    scalar,
    sse2,
};
// The scalar path always; SSE2 where the compiler targets it (every x86-64,
// not aarch64).
bool skinPathAvailable(SkinPath path);

// Every buffer against its stride times the layout's count: the joint rows
// hold kSkinJointRowFloats for each joint the layout may name, each output
// three floats for each vertex.
bool validateSkinning(const SkinLayout& layout, const std::vector<float>& jointRows, const SkinOutputs& outputs);

// For every vertex of the layout, from the joint rows J of its weights k:
//   position = sum of bias_k * (J.position + rotate(J.orientation, weight position_k)),
//   normal, tangent = the same sums of bias_k * rotate(J.orientation, weight vector_k),
//   then unit length.
// Validates first; writes nothing and returns false when that fails or the
// path asked for is not compiled in. Both paths give the same bits.
bool runSkinning(const SkinLayout& layout, const std::vector<float>& jointRows, const SkinOutputs& outputs,
                 SkinPath path = SkinPath::fastest);
