#pragma once

#include <cmath>

// Double-precision vectors and quaternions for building content; the files
// carry the results rounded to fixed decimals.

constexpr double kGenPi = 3.141592653589793;

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 vec3(double x, double y, double z)
{
    return Vec3{x, y, z};
}
inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
inline Vec3 normalized(Vec3 a)
{
    double len = length(a);
    return len > 0.0 ? a * (1.0 / len) : a;
}
inline Vec3 lerp(Vec3 a, Vec3 b, double t)
{
    return a + (b - a) * t;
}

struct Quat {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

inline Quat operator*(Quat a, Quat b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat conjugate(Quat q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
inline Quat normalized(Quat q)
{
    double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return len > 0.0 ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : q;
}
inline Vec3 rotate(Quat q, Vec3 v)
{
    Quat r = q * Quat{v.x, v.y, v.z, 0.0} * conjugate(q);
    return {r.x, r.y, r.z};
}
inline Quat axisAngle(Vec3 axis, double radians)
{
    Vec3 a = normalized(axis);
    double s = std::sin(radians * 0.5);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5)};
}
inline double degrees(double d)
{
    return d * kGenPi / 180.0;
}

// Shortest rotation taking unit vector from onto unit vector to (not opposite).
inline Quat rotationBetween(Vec3 from, Vec3 to)
{
    Vec3 a = normalized(from), b = normalized(to);
    Vec3 c = cross(a, b);
    return normalized(Quat{c.x, c.y, c.z, 1.0 + dot(a, b)});
}

// The files store x, y, z only and readers take w as the negative root, so
// every stored orientation is turned to the sign with w <= 0.
inline Quat withNegativeW(Quat q)
{
    return q.w > 0.0 ? Quat{-q.x, -q.y, -q.z, -q.w} : q;
}

// w as a reader recovers it from the stored x, y, z.
inline Quat fromStoredXyz(double x, double y, double z)
{
    double t = 1.0 - x * x - y * y - z * z;
    return {x, y, z, t > 0.0 ? -std::sqrt(t) : 0.0};
}

inline double smoothstep(double edge0, double edge1, double x)
{
    double t = (x - edge0) / (edge1 - edge0);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return t * t * (3.0 - 2.0 * t);
}
