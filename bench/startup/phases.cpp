// Where the demo's start-up goes: the steps of first_frame.cpp timed one by one
// inside the process (wall milliseconds on standard error), each frame finished
// before its time is taken, then a second frame for the steady cost.
#include "app/Startup.h"
#include "engine/Engine.h"
#include "platform/ProcessEntry.h"

#include <SDL.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

template <class Step>
void timed(const char* name, Step step)
{
    const Clock::time_point start = Clock::now();
    step();
    std::fprintf(stderr, "%-44s %7.2f ms\n", name,
                 std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

}  // namespace

int main(int, char**)
{
    platformProcessEntry();
    Engine* engine = new Engine();
    timed("configuration and scene files", [&] { engine->applyDefaults(); });
    timed("window and GL context", [&] {
        initSDL();
        initGL();
    });
    timed("GL snapshot and entry points", [&] { engine->initialiseGl(); });
    timed("light markers, shadow maps, scattering buffer", [&] { engine->initialiseLights(); });
    timed("shaders", [&] { engine->initialiseShaders(); });
    timed("camera and keyboard handlers", [&] { engine->initialiseControls(); });
    timed("creatures and surfaces", [&] { engine->initialiseModels(); });
    for (const char* frame : {"first frame", "second frame"}) {
        timed(frame, [&] {
            engine->update();
            engine->render();
            glFinish();
        });
    }
    timed("swap", [] { SDL_GL_SwapBuffers(); });
    return 0;
}
