#pragma once

#include "math/Types.h"

class Creature;

// Where a creature stands: the one model matrix (column-major doubles, as GL
// holds them) that every pass drawing it, culling and its shadow test, the
// orbit framing and the debug views use. Moved to position, stood up from the
// models' z-up into the scene's y-up (−90° about x), turned by rotation degrees
// about the model's z, and scaled by Cscale about its origin, so that its feet
// stay where it was placed.
void creatureModelMatrix(const Creature& creature, double out[16]);
// The same from its parts.
void creatureModelMatrix(Float3 position, float rotationDegrees, float scale, double out[16]);
