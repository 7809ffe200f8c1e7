/*
 * Quaternion arithmetic for rotations: computeW restores w from the other three components, rotate
 * is two calls of multiply, and slerp blends two rotations. Apart from normalize, nothing here
 * rescales its result.
 */
#include "math/Quaternion.h"

#include <cmath>

void computeW(Quaternion& q)
{
    float t = 1.0f - q.x * q.x - q.y * q.y - q.z * q.z;
    // Rounding can take t just below 0 when x, y, z alone have unit length; its root would be NaN.
    q.w = t < 0.0f ? 0.0f : -std::sqrt(t);
}

Quaternion multiply(const Quaternion& a, const Quaternion& b)
{
    Quaternion r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return r;
}

Float3 rotate(const Quaternion& q, const Float3& v)
{
    Quaternion vector{v.x, v.y, v.z, 0.0f};
    Quaternion conjugate{-q.x, -q.y, -q.z, q.w};
    Quaternion r = multiply(multiply(q, vector), conjugate);
    return Float3{r.x, r.y, r.z};
}

void normalize(Quaternion& q)
{
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0f) {
        float inverse = 1.0f / length;
        q.x *= inverse;
        q.y *= inverse;
        q.z *= inverse;
        q.w *= inverse;
    }
}

Quaternion slerp(const Quaternion& a, const Quaternion& b_, float t)
{
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b_;
    Quaternion b = b_;
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so on a negative cosine the negated b gives the shorter arc.
    if (cosom < 0.0f) {
        b = Quaternion{-b.x, -b.y, -b.z, -b.w};
        cosom = -cosom;
    }
    float k0, k1;
    // For nearly equal inputs sinom nears 0 and its inverse blows up; a linear blend is close
    // enough at so small an angle.
    if (cosom > 0.9999f) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        float sinom = std::sqrt(1.0f - cosom * cosom);
        float omega = std::atan2(sinom, cosom);
        float inverse = 1.0f / sinom;
        k0 = std::sin((1.0f - t) * omega) * inverse;
        k1 = std::sin(t * omega) * inverse;
    }
    return Quaternion{k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z,
                      k0 * a.w + k1 * b.w};
}
