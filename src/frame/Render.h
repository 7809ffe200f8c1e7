#pragma once

#include "frame/FrameRecord.h"

#include <functional>
#include <vector>

class Engine;
class Light;

// The passes of the frame, in their order, each handed the engine and the
// frame's record.
struct FramePass {
    const char* name;
    // When the pass runs; empty: every frame.
    std::function<bool(const Engine& engine)> runs;
    std::function<void(Engine& engine, FrameRecord& frame)> draw;
};
// The frame's own passes, in their order. The tools' passes are not the
// frame's: whoever walks the frame with them (the app, tools/ToolPasses.h)
// puts the debug views just before "final state" and the overlay last.
std::vector<FramePass> framePasses();

// How a walk goes besides the table: passes left out, and a call before and
// after each pass that runs (after: true), for a test or a benchmark.
struct FrameWalk {
    std::function<bool(const FramePass&)> skip;
    std::function<void(const FramePass&, bool after)> around;
};

// The one walk of a frame: every pass of the table in order, those whose
// runs says so drawn, each named as the current step; timed when the record
// asks (frame/FrameRecord.h). The record's samples are refilled, one per
// pass of the table.
void walkFrame(Engine& engine, const std::vector<FramePass>& passes, FrameRecord& frame,
               const FrameWalk& how = {});

// The window cleared and the surfaces no shadow can reach drawn, noted in
// the record for the main pass, which draws the rest.
void renderUnshadowedSurfaces(Engine& engine, FrameRecord& frame);
// Light scattering's occlusion image: the first light's marker and the
// creatures' silhouettes in the light-scattering framebuffer.
void renderOcclusionPass(Engine& engine, FrameRecord& frame);
// Every light's shadow maps, in list order.
void renderShadowPasses(Engine& engine, FrameRecord& frame);
// The light's marker, the surfaces the record does not note as drawn, and
// the creatures in view; the window cleared first unless the record says it was.
void renderMainPass(Engine& engine, FrameRecord& frame);
// The occlusion image's background, which stays the clear colour of later clears.
void setOcclusionClearColour();
// The light shafts added onto the frame, while light scattering runs.
void renderComposite(Engine& engine, FrameRecord& frame);
// Lighting and depth test on, texturing off, for whatever draws after the frame.
void restoreFinalState();
// restoreFinalState, and the frame's culling forgotten: passes called on
// their own draw every creature.
void finishFrame(Engine& engine, FrameRecord& frame);

// The shafts added onto the frame on a width by height quad: the shafts
// image enlarged where it is usable, else the occlusion image through the
// bound scattering shader. Unbinds the program.
void drawLightScatteringQuad(int width, int height);

// The shafts have an image of their own, complete and at the occlusion image's size.
bool lightShaftsImageUsable(const Engine& engine);
// The light's place on screen taken (camera view, window viewport), and
// where it adds anything, the shafts summed from the occlusion image into
// their image; framebuffer 0 and the window's viewport left bound. The
// occlusion pass ends with it when the image is usable.
void sumLightShafts(Engine& engine);

// The first light's front and back shadow matrices (B · P · V) in the texture
// matrices of units 0 and 1; the unsampled matrix for a map that cannot be
// sampled or that culling left undrawn.
void loadShadowMatrices(const Light* light, const FrameRecord& frame);
