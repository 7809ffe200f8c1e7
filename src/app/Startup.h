#pragma once

class Engine;

void initSDL();
void initGL();
// SDL_VIDEORESIZE of a renderResizable window: the video mode set again at
// the new size, then followWindowSize.
void resizeWindow(int width, int height);
// The cameras' aspect, the shadow maps and the light-scattering buffer at
// the engine's render size, their sizes printed again.
void followWindowSize(Engine& engine);
void tickFrameTimer();
