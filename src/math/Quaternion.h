#pragma once

#include "math/Types.h"

// Quaternion operations shared by the model readers, skinning and animation.
// All arithmetic is single precision.

// w from x, y, z: the negative root of 1 - x² - y² - z², or 0 past the unit sphere.
void computeW(Quaternion& q);

// Hamilton product a·b.
Quaternion multiply(const Quaternion& a, const Quaternion& b);

// Vector part of q·(v, 0)·q*; q is not normalised here.
Float3 rotate(const Quaternion& q, const Float3& v);

// Unit length in place; a zero quaternion is left as it is.
void normalize(Quaternion& q);

// Spherical blend from a to b along the shorter arc; not normalised.
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
