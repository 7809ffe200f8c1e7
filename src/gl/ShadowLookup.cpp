/*
 * Turns window and map sizes into the spacing of the shadow filter's taps, and widens the casters'
 * area by the filter's reach. casterLookupArea needs a lookup that shadowLookup has sized;
 * shadowLookup itself leaves casterArea at 0.
 */
#include "gl/ShadowLookup.h"

#include <cmath>

ShadowLookup shadowLookup(int32_t renderWidth, int32_t renderHeight, int32_t mapWidth, int32_t mapHeight,
                          float fovyDegrees)
{
    ShadowLookup lookup;
    if (mapWidth <= 0 || mapHeight <= 0 || renderWidth <= 0 || renderHeight <= 0)
        return lookup;
    lookup.texelX = static_cast<float>(1.0 / mapWidth);
    lookup.texelY = static_cast<float>(1.0 / mapHeight);
    lookup.stepX = static_cast<float>(kShadowFilterTexels / renderWidth);
    lookup.stepY = static_cast<float>(kShadowFilterTexels / renderHeight);
    const double halfAngle = 0.5 * static_cast<double>(fovyDegrees) * 3.14159265358979323846 / 180.0;
    // A fovy of 90 degrees gives 2 * tan(45 degrees) = 2.
    lookup.span = static_cast<float>(2.0 * std::tan(halfAngle));
    return lookup;
}

void casterLookupArea(const ShadowLookup& lookup, const float casters[4], float out[4])
{
    // Cleared before casters is read, so the two arrays must not overlap.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    // Negated comparisons turn a NaN away as well.
    if (!(lookup.stepX > 0.0f) || !(lookup.stepY > 0.0f) || !(lookup.texelX > 0.0f) || !(lookup.texelY > 0.0f))
        return;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(casters[i]))
            return;
    if (!(casters[2] >= casters[0]) || !(casters[3] >= casters[1]))
        return;
    // A step of 0.002 and a texel of 0.001 pad by 0.004: 0.25 to 0.5 becomes 0.246 to 0.504, with
    // no clamping to the map.
    const float padX = lookup.stepX + 2.0f * lookup.texelX;
    const float padY = lookup.stepY + 2.0f * lookup.texelY;
    out[0] = casters[0] - padX;
    out[1] = casters[1] - padY;
    out[2] = casters[2] + padX;
    out[3] = casters[3] + padY;
}
