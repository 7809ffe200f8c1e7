#pragma once

#include "math/Types.h"

#include <cstdint>
#include <vector>

class Camera;
class Creature;
class Engine;
struct FrameRecord;
class Light;

// Which level of detail (model/MeshLevels.h) each creature is drawn at this
// frame, by its height on screen: it is skinned at that level, once. The
// shadow maps and the occlusion image draw only its silhouette, which may be
// coarser, chosen by its height in their own images and drawn over the same
// skinned vertices. A creature changes level only once its height has passed
// a threshold by kDetailLevelHysteresis of it, so that one standing near a
// threshold does not switch back and forth.

// Heights on screen, in pixels, below which a creature goes to level 1 and
// to level 2 (before the configuration's bias multiplies the height).
constexpr double kDetailLevelBelowPixels[2] = {300.0, 120.0};
constexpr double kDetailLevelHysteresis = 0.1;
// The main pass drawing more creature triangles than this at the levels
// their heights give divides those heights by how many times more, as the
// silhouette passes do with theirs: a crowd in view is drawn coarser the
// larger it is, while a few creatures keep the levels their heights give.
constexpr long kDetailTriangleBudget = 200000;

// Heights below which the shadow maps and the occlusion image draw a
// creature's level 1 and level 2, in their own texels or pixels: a
// silhouette hardly changes at the coarser levels (its shading does), and
// shadows are filtered and the occlusion image blurred into rays.
constexpr double kSilhouetteLevelBelowPixels[2] = {160.0, 110.0};
// A pass drawing more triangles than this at the creatures' own levels
// divides their heights by how many times more: a few creatures keep their
// silhouettes to the pixel, while a crowd's, which cost the frame most, are
// drawn coarser the larger the crowd.
constexpr long kSilhouetteTriangleBudget = 100000;

// The level for a creature pixelsHigh high in an image that is at level
// current now, among levelCount levels (0 the full mesh), by the heights
// below which it goes to level 1 and 2.
int chooseLevel(double pixelsHigh, int current, int levelCount, const double below[2]);
// By kDetailLevelBelowPixels: the main pass's level, which is skinned.
int chooseDetailLevel(double pixelsHigh, int current, int levelCount);
// By kSilhouetteLevelBelowPixels: a shadow map's or the occlusion image's.
int chooseSilhouetteLevel(double pixelsHigh, int current, int levelCount);

// The creature's bind-pose height, stood where it stands, as the camera sees
// it at the depth of its middle, in pixels of a viewport viewportHeight high;
// a very large height for a creature at or behind the camera's near plane.
double creatureHeightOnScreen(const Creature& creature, const Camera& camera, int viewportHeight);
// The same for any view: an eye looking at centre through a vertical field
// of fovy degrees onto rows rows, nothing nearer than zNear.
double creatureHeightInView(const Creature& creature, Float3 eye, Float3 centre, double fovy, double zNear, int rows);
// Its largest height in texels in the shadow maps the lights render (0 in none).
double creatureHeightInShadowMaps(const Creature& creature, const std::vector<Light*>& lights);

// Each creature's level for this frame from the engine's camera and window
// height (all at 0 with levelOfDetail off or no camera), the heights divided
// by detailLoad of the triangles the creatures in view (those the main pass
// draws) would draw at the levels the heights alone give; a creature whose
// level changes has its skin pending. The creatures whose level changed.
std::vector<Creature*> chooseDetailLevels(Engine& engine, const std::vector<Creature*>& inView);
// What the main pass's heights are divided by for triangles drawn: 1 up to
// kDetailTriangleBudget, then how many times the budget they are.
double detailLoad(long triangles);
// What a silhouette pass's heights are divided by: the triangles it draws
// at the creatures' own levels over kSilhouetteTriangleBudget, at least 1.
double silhouetteLoad(long triangles);
// After culling: the shadowLevel of each creature the shadow maps draw, by
// its height in them, and the occlusionLevel of each of the occluders (those
// the occlusion image draws), by its height there; the bias applied, each pass's heights divided
// by its silhouetteLoad; every level 0 with levels of detail off. A pass
// draws a level coarser than the creature's own over its skinned vertices,
// so these never skin anything.
void chooseSilhouetteLevels(const Engine& engine, const FrameRecord& frame, const std::vector<Creature*>& occluders);

// The passes that draw creatures: the main pass at their own level, the
// shadow maps and the occlusion image their silhouettes.
enum class CreaturePass { main, shadow, occlusion };
// The level the pass asks of the creature (what it draws: Creature::passLevelOf).
int32_t levelAskedBy(const Creature& creature, CreaturePass pass);

// The triangles the pass draws of the creatures, by level (0 to 2), added into out.
void countTrianglesByLevel(const std::vector<Creature*>& creatures, long out[3],
                           CreaturePass pass = CreaturePass::main);
