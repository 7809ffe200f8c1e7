#pragma once

#include <cstddef>
#include <cstdint>

// The plain records every skinning path reads, apart from the layout's
// containers so that the AVX2 file sees nothing else.

// A mesh's weights laid out at load for skinning four vertices at once: the
// vertices grouped by weight count, four to a block, and each block's k-th
// weights side by side (lane l belongs to vertex[l]; -1 marks an empty lane).
// Blocks and their slots follow one another in memory order, so a kernel that
// walks the blocks reads the slots front to back.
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

// A pose as the kernel reads it: per joint, eight floats (position x, y, z, 0,
// orientation x, y, z, w), so one load takes a position and one an orientation.
constexpr size_t kSkinJointRowFloats = 8;

// One kernel call over plain arrays, already validated.
struct SkinJob {
    const SkinBlock* blocks;
    size_t blockCount;
    const SkinSlot* slots;
    size_t slotCount;
    const float* rows;
    float* positions;
    float* normals;
    float* tangents;
    // A mesh too large for the caches: its slots are asked for ahead of use.
    bool large;
};

// How far ahead of the block in hand a large mesh's slots are asked for: into
// the nearest cache a few blocks ahead, into the second level far enough to
// cover memory's latency (measured on a 250,000-vertex mesh).
constexpr size_t kSkinPrefetchNearBytes = 4 * 4 * sizeof(SkinSlot);
constexpr size_t kSkinPrefetchFarBytes = 16 * 1024;
