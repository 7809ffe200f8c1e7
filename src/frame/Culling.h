#pragma once

#include "frame/FrameRecord.h"
#include "math/Matrix4.h"
#include "math/Types.h"
#include "model/Bounds.h"
#include "model/Md5Types.h"

#include <cstddef>
#include <vector>

class Camera;
class Creature;
class Engine;
class Light;

// Which creatures each pass draws. Every creature's pose box (model/Bounds.h),
// placed by its model matrix (model/Placement.h, Cscale included), is tested against the camera's frustum (the
// occlusion and main passes) and each shadow map's (that map's pass, which
// also leaves out a creature whose shadow cannot fall into the camera's
// view); a creature no pass draws is not skinned this frame, and a map that
// holds no creature is neither cleared, drawn into nor sampled: its
// receivers are lit.

// Matrices are column-major doubles, as GL holds them.
// gluPerspective's matrix; identity where gluPerspective would multiply nothing.
void perspectiveMatrix(double fovy, double aspect, double zNear, double zFar, double out[16]);
// gluLookAt's matrix.
void lookAtMatrix(Float3 eye, Float3 centre, Float3 up, double out[16]);

// The six planes of a clip-from-world matrix, each (a, b, c, d) with
// a·x + b·y + c·z + d ≥ 0 inside. A matrix with a plane that has no direction
// (a degenerate view) bounds nothing: every box meets it.
struct Frustum {
    double planes[6][4] = {};
    bool bounded = false;
};
Frustum frustumOf(const double clipFromWorld[16]);
// False only when all eight corners of the box, taken to the world by
// worldFromModel, lie outside one plane: a box that may be seen meets the view.
bool boxMeetsFrustum(const Frustum& frustum, const double worldFromModel[16], const Md5Bounds& box);

// Whether the shadow that the box (taken to the world by worldFromModel)
// casts from a point light can fall inside the frustum: the box together
// with its corners pushed reach further away from the light meets it, by the
// same test. A caster whose shadow falls outside the camera's view changes
// no pixel of the frame.
bool shadowMeetsFrustum(const Frustum& frustum, const double worldFromModel[16], const Md5Bounds& box,
                        Float3 light, double reach);

// Where a silhouette in the occlusion image can change the light shafts, in
// the image's coordinates (0 to 1 across and up). The shafts add up the
// image's open background only within the halo radius (in picture heights)
// of the light's place on screen, reading clamped to the image, and the
// light's own marker wherever it shows; a black silhouette anywhere else
// lies on a background that adds nothing. Nowhere when the composite draws
// no shafts (the light behind the camera or far outside the view);
// everywhere when the reach cannot be bounded (the marker or the light
// straddling the camera's plane, no size).
struct ShaftReach {
    enum Kind { nowhere, bounded, everywhere };
    Kind kind = everywhere;
    double centre[2] = {};
    // The halo's radius across and up (the across one divided by the aspect).
    double radius[2] = {};
    // With the light inside the picture the reads stay in the halo's disc;
    // outside it, they are clamped into the disc's box clamped to the picture.
    bool centreInside = false;
    double haloBox[4] = {};   // x0, y0, x1, y1
    double markerBox[4] = {}; // x0, y0, x1, y1
    // Two texels of the image each way: its linear filtering and rounding.
    double margin[2] = {};
};
ShaftReach lightShaftReach(const double clipFromWorld[16], Float3 light, double markerRadius, double haloRadius,
                           double aspect, int imageWidth, int imageHeight);
// Whether the box, taken to the world by worldFromModel, can show within the reach.
bool boxInShaftReach(const ShaftReach& reach, const double clipFromWorld[16], const double worldFromModel[16],
                     const Md5Bounds& box);

// Where the points (x, y, z triples), taken to the world by worldFromModel,
// fall in the image of clip (0 to 1 across and up), grown to hold area's own
// x0, y0, x1, y1. False when a point lies nearer the eye than nearest (a
// triangle there is clipped, and its cut edge may fall anywhere).
bool growAreaByPoints(const double clip[16], const double worldFromModel[16], const float* xyz, size_t count,
                      double nearest, float area[4]);
// The same for the creature's meshes as its skin holds them now, hidden ones left out.
bool growAreaByCreature(const double clip[16], Creature& creature, double nearest, float area[4]);

// Whether a shadow of the map whose clip-from-world matrix is clip can fall
// on the quad (its four corners in the world, in order): some part of it no
// nearer the light than nearest projects into area (x0, y0, x1, y1 in map
// coordinates; all 0: anywhere). A quad wholly nearer, or behind the light,
// is reached by no lookup of the map.
bool quadMeetsArea(const double clip[16], const Float3 corners[4], double nearest, const float area[4]);

// The camera's gluPerspective times its gluLookAt.
void cameraClipMatrix(const Camera& camera, double out[16]);
Frustum cameraFrustum(const Camera& camera);
// The view of the light's front (0) or back (1) map through its projection.
Frustum shadowMapFrustum(const Light& light, int slot);
// That view's clip-from-world matrix.
void shadowMapClipMatrix(const Light& light, int slot, double out[16]);
// The box of the pose the creature's joints hold now (model/Bounds.h): that
// of the two animation frames it last blended, or of its bind pose (made once
// and kept in the creature). Nothing for a creature without meshes.
PoseBounds creaturePoseBounds(Creature& creature);
// Whether the creature's current pose can be seen in the view.
bool creatureMeetsFrustum(Creature& creature, const Frustum& frustum);

// The frame's culling pass: fills each view's list (the frame's
// creaturesInView and creaturesInShafts, each light's shadowCasters), skins
// the creatures some list holds whose skin lags their pose, and marks the
// lists decided until the frame's final state. With culling off every list
// holds every creature.
void cullCreatures(Engine& engine, FrameRecord& frame);
// After the frame: the passes draw every creature again until the next
// culling pass (a pass called on its own draws them all, as without culling).
void forgetCulling(FrameRecord& frame);
// The creatures the main pass draws.
const std::vector<Creature*>& creaturesInCameraView(const Engine& engine, const FrameRecord& frame);
// Those in the camera's view that are within the shafts' reach.
const std::vector<Creature*>& creaturesInOcclusion(const Engine& engine, const FrameRecord& frame);

// The point's z in the camera's eye space (negative in front of it), as
// gluLookAt places it.
double eyeDepth(Float3 point, const Camera& camera);
// The creatures of the list whose pose box, moved by its model transform,
// reaches nearer to the camera than the light: one wholly behind the light
// cannot block its rays, and its silhouette would dim the glow around it.
std::vector<Creature*> notBehindLight(const std::vector<Creature*>& creatures, Float3 light, const Camera& camera);
