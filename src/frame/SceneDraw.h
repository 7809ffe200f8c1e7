#pragma once

#include <vector>

class Camera;
class Creature;

// Drawing the scene's geometry, shared by the frame's passes and the lights'
// shadow passes: each pass sets its target and program, then calls these.

// Projection and modelview of the camera: gluPerspective, then gluLookAt.
void setCameraView(const Camera& camera);
// The creature's meshes under its model matrix (model/Placement.h), which also goes into the
// texture matrices of units 0 and 1; leaves texture unit 0 active.
void drawCreature(Creature& creature);
// The creatures, in list order.
void drawCreatures(const std::vector<Creature*>& creatures);
// Every surface of the engine, in list order.
void drawSurfaces();
