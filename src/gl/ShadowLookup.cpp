/*
 * Derives the shadow filter's sizes in map coordinates from the window, the map and the light's
 * field of view; any width or height of zero or less leaves the whole result at 0.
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
    // A field of view of 90 degrees spans 2 * tan(45 degrees) = 2 units at distance 1.
    lookup.span = static_cast<float>(2.0 * std::tan(halfAngle));
    return lookup;
}
