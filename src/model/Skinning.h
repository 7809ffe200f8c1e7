#pragma once

#include "core/Types.h"

// Vector arithmetic of mesh preparation, skinning and blending, single precision.
// The skinning itself is part of Creature (prepareMeshes, createBuffers, skinMesh).
namespace float3 {

Float3 add(const Float3& a, const Float3& b);
Float3 subtract(const Float3& a, const Float3& b);
Float3 scale(const Float3& v, float factor);
Float3 cross(const Float3& a, const Float3& b);
// Unit length in place; a zero vector stays zero.
void normalize(Float3& v);

}  // namespace float3
