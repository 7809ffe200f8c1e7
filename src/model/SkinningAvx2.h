#pragma once

#include "model/SkinBlocks.h"

#include <cstddef>

// The eight-lane skinning path, built in a file of its own with AVX2 on and
// fused multiply-adds off; call it only where the processor has AVX2. It takes
// plain pointers so that no inline function of a shared header is compiled
// with AVX2 into this file (the linker could keep that copy for everyone).
void skinAvx2(const SkinBlock* blocks, size_t blockCount, const SkinSlot* slots, const float* rows,
              float* positions, float* normals, float* tangents);
