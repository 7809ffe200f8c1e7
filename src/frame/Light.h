#pragma once

#include "gl/ShadowLookup.h"
#include "math/Types.h"
#include "scene/Light.h"

#include <cstdint>
#include <vector>

// Width and height of a light's shadow maps: the render size divided by the
// ratio in floating point, truncated toward zero.
struct ShadowMapSize {
    int32_t width = 0;
    int32_t height = 0;
};
ShadowMapSize shadowMapSize(int32_t renderWidth, int32_t renderHeight, float ratio);

// The sizes the shadow lookups of the main pass are sent, for this light's
// maps as they were last given storage (all 0 for maps never made), and,
// once culling has decided the casters, where in each map they lie.
ShadowLookup lightShadowLookup(const Light& light, int32_t renderWidth, int32_t renderHeight,
                               bool castersDecided = false);
// The shadow pass's slope factor: its push is the face's depth slope per
// texel, so it shrinks with the texel (see renderShadowMaps).
float shadowSlopeFactor(float ratio);

// A light whose look-at point equals its position, or whose view direction is
// parallel to its up vector, has no view of its own: it looks straight down,
// and an up vector across the view direction is chosen.
LightView frontLightView(Float3 position, Float3 lookAt, Float3 up);
// From the light directly away from its look-at point.
LightView backLightView(Float3 position, Float3 lookAt, Float3 up);
// gluLookAt of the view, multiplied onto the current matrix.
void applyLightView(const LightView& view);

