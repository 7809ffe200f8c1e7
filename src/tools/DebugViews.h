#pragma once

#include "frame/FrameRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Creature;
class Engine;
struct InspectState;

// Views over the finished frame, each toggled by its key (tools/InspectKeys.h)
// and drawn by one pass of the frame's table after the composite: never in
// the shadow or occlusion passes. Each saves and restores the GL state it
// touches, so the frame's own state is as it would be without it.
// The pass runs while any view is on, and draws those that are, in the
// order below (the insets last, over everything).
bool debugViewsRun(const InspectState& state);
void renderDebugViews(const Engine& engine, const FrameRecord& frame, InspectState& state);
// Whether the insets view is on: it shows the occlusion image as drawn.
bool insetsShown(const InspectState& state);

// The creatures in view are those the frame's culling decided (every one
// with a fresh record).
// The triangles' edges of the creatures in view and of the surfaces.
void renderWireframeView(const Engine& engine, const FrameRecord& frame);
// Each vertex's normal (blue) and tangent (red) as a short line.
void renderNormalsView(const Engine& engine, const FrameRecord& frame);
// The vertices of the mesh whose normals and tangents the view draws: those
// its level of detail skins this frame (a coarser level's own, first in the
// arrays), none for a hidden mesh.
int32_t normalsViewVertexCount(const Creature& creature, size_t mesh);
// The first light's front shadow map and the light-scattering occlusion
// image, small, at the window's bottom right.
void renderInsetsView(const Engine& engine, InspectState& state);
// Lines from each joint to its parent, the joints marked, through the meshes.
void renderSkeletonView(const Engine& engine, const FrameRecord& frame);

// Pixel rectangles of the two insets in a window of that size: a quarter of
// its height each (at most a third of its width), side by side from the
// right edge, a margin apart.
struct InsetRect {
    int x = 0, y = 0, width = 0, height = 0;
};
InsetRect insetRect(int windowWidth, int windowHeight, int index, float imageAspect);

// The shadow map's depths as grey levels scaled to the range they hold:
// the nearest depth black, the farthest drawn one white, and the cleared
// far plane (1, nothing drawn) white too. A map whose drawn depths are all
// one value shows them mid-grey.
std::vector<unsigned char> depthInsetLevels(const std::vector<float>& depths);
