// One real GL context for the whole process: an SDL window on the test's X
// server, with the engine's defaults and its extension entry points loaded.
#include "core/Engine.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class GlContextEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(256, 256, 32, SDL_OPENGL), nullptr) << SDL_GetError();
        engine_.assignDefaults();
        engine_.glInfo = new GLInfo();
        engine_.glInfo->query();
        loadVboEntryPoints();
        loadGlslEntryPoints();
        loadFboEntryPoints();
        ASSERT_NE(ext::glGenBuffersARB, nullptr);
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
