// One real GL context for the whole process: an SDL window on the test's X
// server, with the engine's defaults and its extension entry points loaded.
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"
#include "gl/MaterialTextures.h"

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

// A GL error left pending by one test would be read by the next one in the
// same process (the binary run whole): each test's own errors are its fault.
// Each test starts with the material pass a start-up has: a frame drawn by
// an earlier test (one without shaders, say) leaves its last pass's.
class PendingGlErrors : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { setMaterialPass(MaterialPass::shaded); }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
            std::fprintf(stderr, "GL error 0x%04x left pending by %s.%s\n", error, test.test_suite_name(),
                         test.name());
            ++count;
        }
    }
    int count = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new GlContextEnvironment);
    PendingGlErrors* pending = new PendingGlErrors;
    testing::UnitTest::GetInstance()->listeners().Append(pending);
    const int status = RUN_ALL_TESTS();
    return status != 0 ? status : (pending->count != 0 ? 1 : 0);
}
