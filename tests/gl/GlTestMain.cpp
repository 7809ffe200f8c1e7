// One real GL context for the whole process: an SDL window on the test's X
// server, with the engine's defaults and its extension entry points loaded.
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A context that cannot be made fails the whole process: gtest would only
// mark its tests skipped, and a skipped GL test must never pass for a run.
[[noreturn]] void failSetUp(const char* what)
{
    std::fprintf(stderr, "GL test set-up failed: %s: %s\n", what, SDL_GetError());
    std::exit(1);
}

class GlContextEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // The test command gives the GL tests an X server apart from the
        // end-to-end tests', whose screen pictures a window here would cover.
        if (const char* display = std::getenv("ORVANE_GL_DISPLAY"))
            setenv("DISPLAY", display, 1);
        // Many test processes start at once on one X server; give it a moment.
        int attempt = 0;
        while (SDL_Init(SDL_INIT_VIDEO) != 0) {
            if (++attempt == 20)
                failSetUp("SDL_Init");
            usleep(250 * 1000);
        }
        if (!SDL_SetVideoMode(256, 256, 32, SDL_OPENGL))
            failSetUp("SDL_SetVideoMode");
        engine_.assignDefaults();
        engine_.glInfo = new GLInfo();
        engine_.glInfo->query();
        loadVboEntryPoints(engine_.glInfo);
        engine_.storeGlslVerdict(loadGlslEntryPoints());
        engine_.storeFboVerdict(loadFboEntryPoints());
        if (!ext::glGenBuffersARB)
            failSetUp("vertex buffer entry points");
    }
    void TearDown() override { SDL_Quit(); }

private:
    Engine engine_;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new GlContextEnvironment);
    return RUN_ALL_TESTS();
}
