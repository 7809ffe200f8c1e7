#pragma once

#include <cstdint>

// The matrices that take a point into a shadow map's texture space, all
// column-major as GL holds them.

// The bias matrix: scales by 0.5 and moves by 0.5 in x, y and z.
extern const double kShadowBiasMatrix[16];
// The matrix of a map that cannot be sampled: w = 0 puts every fragment
// outside that map, so its receivers are lit.
extern const double kUnsampledShadowMatrix[16];

// B · P · V of a light's projection and view.
void shadowTextureMatrix(const double projection[16], const double view[16], double out[16]);

// Loads B · P · V of the current projection and modelview into the texture
// matrix of the given unit (GL_TEXTURE0 or GL_TEXTURE1), which stays active;
// P and V are kept in the Engine's lightProjection and lightModelview. GL
// forms the product (glLoadMatrixd, glMultMatrixd), as shadowTextureMatrix does.
void setShadowTextureMatrix(uint32_t textureUnit);
// kUnsampledShadowMatrix into the texture matrix of the given unit, which stays active.
void loadUnsampledShadowMatrix(uint32_t textureUnit);
