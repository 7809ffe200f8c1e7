#pragma once

#include "frame/DetailLevels.h"

#include <cstdint>
#include <functional>
#include <vector>

class Camera;
class Creature;
class Surface;

// Drawing the scene's geometry, shared by the frame's passes and the lights'
// shadow passes: each pass sets its target and program, then calls these.

// Projection and modelview of the camera: gluPerspective, then gluLookAt.
void setCameraView(const Camera& camera);
// The creature's meshes under its model matrix (model/Placement.h), which also goes into the
// texture matrices of units 0 and 1; leaves texture unit 0 active. passLevel:
// a coarser level to draw than the creature's own (Creature::drawMesh).
void drawCreature(Creature& creature, int32_t passLevel = 0);
// The creatures, in list order, at the level the pass asks of each.
void drawCreatures(const std::vector<Creature*>& creatures, CreaturePass pass = CreaturePass::main);
// Every surface of the engine, in list order; beforeEach, when given, is
// called with each just before it is drawn.
void drawSurfaces(const std::function<void(const Surface&)>& beforeEach = {});
// The given surfaces, in their order, as drawSurfaces draws the engine's.
void drawSurfaces(const std::vector<const Surface*>& surfaces,
                  const std::function<void(const Surface&)>& beforeEach = {});
