/*
 * Small vector helpers that work on values: add, subtract, scale and cross return a new vector,
 * while normalize writes to its argument.
 */
#include "math/Float3.h"

#include <cmath>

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
    // A zero length would make the inverse infinite and the components NaN, so such a vector is
    // left untouched.
    if (length > 0.0f) {
        float inverse = 1.0f / length;
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
}

}  // namespace float3
