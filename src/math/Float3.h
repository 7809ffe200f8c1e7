#pragma once

#include "math/Types.h"

// Vector arithmetic on Float3, single precision: mesh preparation, skinning,
// blending, and any core code that needs it.
namespace float3 {

Float3 add(const Float3& a, const Float3& b);
Float3 subtract(const Float3& a, const Float3& b);
Float3 scale(const Float3& v, float factor);
Float3 cross(const Float3& a, const Float3& b);
// Unit length in place; a zero vector stays zero. Multiplies by the inverse
// length, as skinning's four-lane path does, which is tested bit for bit
// against it. The camera divides by the length instead (Camera.cpp); both
// are meant, so do not merge the two.
void normalize(Float3& v);

}  // namespace float3
