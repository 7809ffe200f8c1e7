#pragma once

#include <string>

class Engine;
struct ToolState;

// The program's tools (tools/ToolState.h): the one record the app keeps for
// the run and hands to the tools' keys and passes; tests and benchmarks that
// drive the engine's loop borrow it.
ToolState& appTools();

void initSDL();
void initGL();
// SDL_VIDEORESIZE of a renderResizable window: the video mode set again at
// the new size, then followWindowSize.
// A size the GL cannot have is refused with one line, and the window is
// sized back to the one it keeps.
void resizeWindow(int width, int height);

// What the GL can hold, as it reports it.
struct GlSizeLimits {
    int maxViewportWidth = 0;
    int maxViewportHeight = 0;
    int maxTextureSize = 0;
    int maxRenderbufferSize = 0;
};
// X11 sizes are 16-bit and signed in places: the largest side SDL 1.2 can ask of it.
constexpr int kMaxWindowSide = 32767;
// Why a window of width x height cannot be drawn by this GL (beyond its
// viewport, or shadow maps or a light-shaft image beyond its largest texture
// or renderbuffer), or empty when it can.
std::string windowSizeProblem(int width, int height, float shadowRatio, int shaftRatio, const GlSizeLimits& limits);
// The cameras' aspect, the shadow maps and the light-scattering buffer at
// the engine's render size, their sizes printed again.
void followWindowSize(Engine& engine);
void tickFrameTimer();

// Whether a pointer motion to (x, y) in a window of that size may turn the
// first-person camera: only once the pointer has been at the centre. Before,
// each motion elsewhere warps it there (start-up warps it first), so the
// start view never depends on where the X server put the pointer.
bool pointerMotionTurns(int x, int y, int width, int height);
// The next motion must find the pointer centred again.
void forgetPointerCentred();
// Before the first frame: the motion queued so far dropped, the pointer
// warped to the window's centre, and the next motion must find it there.
void centrePointerForStart(int width, int height);
