// A bare SDL 1.2 and GL program: the same window (width and height as arguments),
// one cleared frame swapped, then exit. The floor the demo's start-up is held to.
#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int width = argc > 2 ? std::atoi(argv[1]) : 1024;
    int height = argc > 2 ? std::atoi(argv[2]) : 768;
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption("Orvane", "Orvane");
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL | SDL_HWPALETTE)) {
        std::fprintf(stderr, "Video mode set failed: %s\n", SDL_GetError());
        return 1;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    return 0;
}
