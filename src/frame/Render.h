#pragma once

class Engine;
class Light;

// The passes of the frame, in their order. Engine::render walks this table,
// and so does the frame benchmark, which times each pass by its name.
struct FramePass {
    const char* name;
    // When the pass runs; null: every frame.
    bool (*runs)(const Engine& engine);
    void (*draw)();
};
// The table's entries, and how many there are.
const FramePass* framePasses();
int framePassCount();

// Light scattering's occlusion image: the first light's marker and the
// creatures' silhouettes in the light-scattering framebuffer.
void renderOcclusionPass();
// Every light's shadow maps, in list order.
void renderShadowPasses();
void renderMainPass();
// The light shafts added onto the frame, while light scattering runs.
void renderComposite();
// Lighting and depth test on, texturing off, for whatever draws after the frame.
void restoreFinalState();
// restoreFinalState, and the frame's culling forgotten: passes called on
// their own draw every creature.
void finishFrame();

// The occlusion image through the bound scattering shader, added onto the
// frame on a width by height quad; unbinds the program.
void drawLightScatteringQuad(int width, int height);

// The first light's front and back shadow matrices (B · P · V) in the texture
// matrices of units 0 and 1; the unsampled matrix for a map that cannot be
// sampled or that culling left undrawn.
void loadShadowMatrices(const Light* light);
