// The demo's start-up as main runs it, up to the first swapped frame, then exit:
// timed as a whole process against bare_window (bench/startup/run.sh).
#include "app/Startup.h"
#include "engine/Engine.h"
#include "platform/ProcessEntry.h"

#include <SDL.h>

#include <cstdio>

int main(int, char**)
{
    platformProcessEntry();
    std::printf("Starting engine... \n");
    Engine* engine = new Engine();
    engine->applyDefaults();
    initSDL();
    initGL();
    engine->initialise();
    engine->update();
    engine->render();
    SDL_GL_SwapBuffers();
    return 0;
}
