#pragma once

#include <cstdint>

// What the shadow lookups are sized by, whatever the ratio: one texel of the
// maps and the filter's tap spacing in map coordinates, and the scene units
// one map coordinate in y spans at distance 1 from the light. All 0 when not
// known: the programs then fall back on "textureUnitUniform".
struct ShadowLookup {
    float texelX = 0.0f, texelY = 0.0f;
    float stepX = 0.0f, stepY = 0.0f;
    float span = 0.0f;
    // Per map (front, back): where its casters can shadow a lookup point, in
    // map coordinates (x0, y0, x1, y1); past it every tap reads the cleared
    // depth, so the program takes none. All 0: anywhere.
    float casterArea[2][4] = {};
};

// The taps are 1.25 texels of a map of the window's own size apart: the
// penumbra then keeps its width in pixels at every ratio (a coarse map widens
// it by its texel, a fine one narrows it to the taps' spread).
constexpr float kShadowFilterTexels = 1.25f;

ShadowLookup shadowLookup(int32_t renderWidth, int32_t renderHeight, int32_t mapWidth, int32_t mapHeight,
                          float fovyDegrees);

// The area of a map that the casters' own area (x0, y0, x1, y1, map
// coordinates) reaches through the filter: one tap step and the linear
// blend's texel each way, and a texel more for rasterisation and rounding.
// All 0 (anywhere) for an empty or unknown area or an unsized lookup.
void casterLookupArea(const ShadowLookup& lookup, const float casters[4], float out[4]);
