#pragma once

#include "model/SkinBlocks.h"

// The eight-lane skinning path, built in a file of its own with AVX2 on and
// fused multiply-adds off; call it only where the processor has AVX2. It takes
// plain records so that no inline function of a shared header is compiled
// with AVX2 into this file (the linker could keep that copy for everyone).
void skinAvx2(const SkinJob& job);
