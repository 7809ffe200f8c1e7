#pragma once

// 4x4 matrices as GL holds them: column-major doubles.

// out = a · b; out may be a or b.
void multiplyMatrices(const double a[16], const double b[16], double out[16]);
void identityMatrix(double out[16]);
// glRotate's matrix about a unit axis (x, y, z), in degrees.
void rotationMatrix(double degrees, double x, double y, double z, double out[16]);
