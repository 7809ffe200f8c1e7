/*
 * Builds the matrix that takes a creature's model points to their place in the scene.
 */
#include "model/Placement.h"

#include "math/Matrix4.h"
#include "model/Creature.h"

void creatureModelMatrix(Float3 position, float rotationDegrees, float scale, double out[16])
{
    double standUp[16], turn[16];
    rotationMatrix(-90.0, 1.0, 0.0, 0.0, standUp);
    rotationMatrix(rotationDegrees, 0.0, 0.0, 1.0, turn);
    identityMatrix(out);
    out[12] = position.x;
    out[13] = position.y;
    out[14] = position.z;
    // Each factor joins on the right, so a model point meets them in reverse: scale, turn,
    // stand-up, then move.
    multiplyMatrices(out, standUp, out);
    multiplyMatrices(out, turn, out);
    double scaling[16];
    identityMatrix(scaling);
    scaling[0] = scaling[5] = scaling[10] = scale;
    multiplyMatrices(out, scaling, out);
}

void creatureModelMatrix(const Creature& creature, double out[16])
{
    creatureModelMatrix(creature.position, creature.rotation, creature.uniformScale, out);
}
