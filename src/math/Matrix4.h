#pragma once

// 4x4 matrices as GL holds them: column-major doubles.

// out = a · b; out may be a or b.
void multiplyMatrices(const double a[16], const double b[16], double out[16]);
