/*
 * Builds the matrix that takes a point to shadow-map coordinates, as bias times light projection
 * times light view in GL's column-major order. shadowTextureMatrix computes it in memory, while
 * setShadowTextureMatrix lets GL multiply it into a unit's texture matrix.
 */
#include "core/ShadowMatrix.h"

#include "core/Engine.h"
#include "gl/Extensions.h"

// Maps clip coordinates from -1..1 to 0..1: -1 gives -0.5 + 0.5 = 0, and 1 gives 1.
const double kShadowBiasMatrix[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
const double kUnsampledShadowMatrix[16] = {};

namespace {

void multiply(const double a[16], const double b[16], double out[16])
{
    // A local result allows out to be the same array as a or b.
    double product[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    }
    for (int i = 0; i < 16; ++i)
        out[i] = product[i];
}

}  // namespace

void shadowTextureMatrix(const double projection[16], const double view[16], double out[16])
{
    double biasProjection[16];
    multiply(kShadowBiasMatrix, projection, biasProjection);
    multiply(biasProjection, view, out);
}

void setShadowTextureMatrix(uint32_t textureUnit)
{
    // The light's view and projection must be GL's current matrices at this call. The given
    // texture unit is left active.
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
