#pragma once

#include <vector>

class Camera;
class Creature;
class Engine;

// Which level of detail (model/MeshLevels.h) each creature is drawn at this
// frame, by its height on screen: every pass draws it at that level, so it is
// skinned once. A creature changes level only once its height has passed a
// threshold by kDetailLevelHysteresis of it, so that one standing near a
// threshold does not switch back and forth.

// Heights on screen, in pixels, below which a creature goes to level 1 and
// to level 2 (before the configuration's bias multiplies the height).
constexpr double kDetailLevelBelowPixels[2] = {300.0, 120.0};
constexpr double kDetailLevelHysteresis = 0.1;

// The level for a creature pixelsHigh on screen that is at level current now,
// among levelCount levels (0 the full mesh).
int chooseDetailLevel(double pixelsHigh, int current, int levelCount);

// The creature's bind-pose height, stood where it stands, as the camera sees
// it at the depth of its middle, in pixels of a viewport viewportHeight high;
// a very large height for a creature at or behind the camera's near plane.
double creatureHeightOnScreen(const Creature& creature, const Camera& camera, int viewportHeight);

// Each creature's level for this frame from the engine's camera and window
// height (all at 0 with levelOfDetail off or no camera); a creature whose
// level changes has its skin pending. The creatures whose level changed.
std::vector<Creature*> chooseDetailLevels(Engine& engine);

// The triangles the creatures draw at their levels, by level (0 to 2), into out.
void countTrianglesByLevel(const std::vector<Creature*>& creatures, long out[3]);
