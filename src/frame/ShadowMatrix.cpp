/*
 * Builds the matrix that takes a point into a shadow map's texture space, either in plain arrays
 * or on GL's texture matrix stack, or loads the one for an unsampled map; both GL paths end in
 * modelview mode.
 */
#include "frame/ShadowMatrix.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "math/Matrix4.h"

// A clip x of -1 with w 1 comes out as 0.5 * -1 + 0.5 = 0, and an x of 1 comes out as 1.
const double kShadowBiasMatrix[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
const double kUnsampledShadowMatrix[16] = {};

void shadowTextureMatrix(const double projection[16], const double view[16], double out[16])
{
    double biasProjection[16];
    multiplyMatrices(kShadowBiasMatrix, projection, biasProjection);
    multiplyMatrices(biasProjection, view, out);
}

void setShadowTextureMatrix(uint32_t textureUnit)
{
    Engine* engine = Engine::engine;
    glGetDoublev(GL_MODELVIEW_MATRIX, engine->lightModelview);
    glGetDoublev(GL_PROJECTION_MATRIX, engine->lightProjection);
    glMatrixMode(GL_TEXTURE);
    ext::glActiveTextureARB(textureUnit);
    glLoadMatrixd(kShadowBiasMatrix);
    glMultMatrixd(engine->lightProjection);
    glMultMatrixd(engine->lightModelview);
    glMatrixMode(GL_MODELVIEW);
}

void loadUnsampledShadowMatrix(uint32_t textureUnit)
{
    glMatrixMode(GL_TEXTURE);
    ext::glActiveTextureARB(textureUnit);
    glLoadMatrixd(kUnsampledShadowMatrix);
    glMatrixMode(GL_MODELVIEW);
}
