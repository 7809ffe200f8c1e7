#pragma once

#include "core/Types.h"

#include <cstdint>
#include <vector>

// The skinning itself is part of Creature (prepareMeshes, createBuffers, skinMesh);
// its vector arithmetic is core/Float3.h.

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
};

struct Md5Mesh;
// Built from the mesh's vertices and prepared weights (after prepareMeshes).
SkinLayout makeSkinLayout(const Md5Mesh& mesh);
