// The frame update against SDL's real event queue and key state.
#include "TestSupport.h"
#include "tools/ToolState.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "tools/InspectKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> warps;
void recordWarp(int x, int y) { warps.emplace_back(x, y); }

// Records what update hands to the camera.
class RecordingCamera : public Camera {
public:
    RecordingCamera() : Camera(Float3{0, 0, 0}, Float3{0, 0, -1}, 256, 256, 1.0f, 100.0f) {}
    void onKeyboard(const uint8_t* keys, int32_t elapsedMs) override
    {
        // The pointer itself is kept, not a copy of the key values, so a test can check that
        // update passed on SDL's own array; what it points to may have changed by the time it is
        // read.
        keyStates.push_back(keys);
        frameTimes.push_back(elapsedMs);
    }
    void onMouseMotion(int x, int y) override { motions.emplace_back(x, y); }

    std::vector<const uint8_t*> keyStates;
    std::vector<int32_t> frameTimes;
    std::vector<std::pair<int, int>> motions;
};

class EngineUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        engine = Engine::engine;
        ASSERT_NE(engine, nullptr);
        savedCamera = engine->camera;
        captureStdout([this] { camera = new RecordingCamera(); });
        engine->camera = camera;
        engine->running = 1;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        savedWarp = warpPointer;
        warpPointer = recordWarp;
        warps.clear();
        // As after a start-up whose pointer came to the centre.
        forgetPointerCentred();
        pushMotion(engine->renderWidth / 2, engine->renderHeight / 2);
        engine->update();
        camera->motions.clear();
        camera->keyStates.clear();
        camera->frameTimes.clear();
    }
    void TearDown() override
    {
        Uint8* keys = SDL_GetKeyState(nullptr);
        keys[SDLK_q] = 0;
        keys[SDLK_ESCAPE] = 0;
        engine->camera = savedCamera;
        engine->running = 1;
        delete camera;
        warpPointer = savedWarp;
    }

    static void pushMotion(int x, int y)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = static_cast<Uint16>(x);
        event.motion.y = static_cast<Uint16>(y);
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    Engine* engine = nullptr;
    Camera* savedCamera = nullptr;
    RecordingCamera* camera = nullptr;
    PointerWarp savedWarp = nullptr;
};

TEST_F(EngineUpdate, MotionEventsReachTheCameraInArrivalOrderThenTheKeys)
{
    pushMotion(10, 20);
    pushMotion(30, 40);
    pushMotion(5, 6);
    engine->update();
    EXPECT_EQ(camera->motions, (std::vector<std::pair<int, int>>{{10, 20}, {30, 40}, {5, 6}}));
    ASSERT_EQ(camera->keyStates.size(), 1u);
    EXPECT_EQ(camera->keyStates[0], SDL_GetKeyState(nullptr));
    EXPECT_EQ(engine->running, 1);
}

// Where the X server put the pointer is no move of the user's: until the
// pointer has been at the window's centre once, motion warps it there and
// turns nothing, so the first frame is the configured view.
TEST_F(EngineUpdate, MotionTurnsTheCameraOnlyOnceThePointerWasCentred)
{
    forgetPointerCentred();
    const int cx = engine->renderWidth / 2, cy = engine->renderHeight / 2;
    pushMotion(cx + 128, cy + 128);  // xvfb-run's screen centre, off the window's
    pushMotion(cx + 3, cy);
    engine->update();
    EXPECT_TRUE(camera->motions.empty());
    EXPECT_EQ(warps, (std::vector<std::pair<int, int>>{{cx, cy}, {cx, cy}}));
    pushMotion(cx, cy);  // the warp's own event
    pushMotion(cx + 5, cy - 2);
    engine->update();
    EXPECT_EQ(camera->motions, (std::vector<std::pair<int, int>>{{cx + 5, cy - 2}}));
}

// The keys that act once per press act on each key-down event: two quick
// presses within one slow frame are two, a held key's repeats are none.
TEST_F(EngineUpdate, OncePerPressKeysActOnEachKeyDownEvent)
{
    auto push = [](SDLKey key, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<SDLKey, bool>> events;
        bool wireframe;
        double speed;
    };
    const Case cases[] = {
        {"one press", {{SDLK_1, true}, {SDLK_1, false}}, true, 1.0},
        {"two presses in a frame", {{SDLK_1, true}, {SDLK_1, false}, {SDLK_1, true}, {SDLK_1, false}}, false, 1.0},
        {"three presses", {{SDLK_1, true}, {SDLK_1, false}, {SDLK_1, true}, {SDLK_1, false}, {SDLK_1, true},
                           {SDLK_1, false}}, true, 1.0},
        {"held with repeats", {{SDLK_1, true}, {SDLK_1, true}, {SDLK_1, true}, {SDLK_1, false}}, true, 1.0},
        {"down, not yet up", {{SDLK_1, true}}, true, 1.0},
        {"two ] presses", {{SDLK_RIGHTBRACKET, true}, {SDLK_RIGHTBRACKET, false}, {SDLK_RIGHTBRACKET, true},
                           {SDLK_RIGHTBRACKET, false}}, false, 4.0},
    };
    const double savedSpeed = appTools().inspect.animationSpeed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appTools().inspect.views[wireframeView] = false;
        appTools().inspect.animationSpeed = 1.0;
        for (const auto& event : c.events)
            push(event.first, event.second);
        captureStdout([this] { engine->update(); });
        EXPECT_EQ(appTools().inspect.views[wireframeView], c.wireframe);
        EXPECT_EQ(appTools().inspect.animationSpeed, c.speed);
        // Let go: the next case starts with every key up.
        push(SDLK_1, false);
        captureStdout([this] { engine->update(); });
    }
    appTools().inspect.views[wireframeView] = false;
    appTools().inspect.animationSpeed = savedSpeed;
}

TEST_F(EngineUpdate, QuitEventStopsTheLoop)
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    engine->update();
    EXPECT_EQ(engine->running, 0);
    EXPECT_EQ(camera->keyStates.size(), 1u);  // the rest of the frame still runs
}

TEST_F(EngineUpdate, EscapeOrQHeldStopsTheLoop)
{
    for (SDLKey key : {SDLK_q, SDLK_ESCAPE}) {
        SCOPED_TRACE(key);
        // The round before left running at 0, which would let this key pass without doing
        // anything.
        engine->running = 1;
        Uint8* keys = SDL_GetKeyState(nullptr);
        keys[key] = 1;
        engine->update();
        keys[key] = 0;
        EXPECT_EQ(engine->running, 0);
    }
    engine->running = 1;
    engine->update();
    EXPECT_EQ(engine->running, 1);  // nothing held, nothing stops
}

TEST_F(EngineUpdate, FrameTimeIsTheTimeSinceTheLastTickAndTheCameraSeesIt)
{
    Uint32 before = SDL_GetTicks();
    // With before at 5000, lastTicks becomes 4300; if update reads the clock at 5003, frameTime is
    // 703, and the upper bound below allows for the milliseconds spent in the call.
    lastTicks = static_cast<int32_t>(before) - 700;
    engine->update();
    Uint32 after = SDL_GetTicks();
    EXPECT_GE(frameTime, 700);
    EXPECT_LE(frameTime, static_cast<int32_t>(after - before) + 700);
    EXPECT_GE(lastTicks, static_cast<int32_t>(before));
    EXPECT_LE(lastTicks, static_cast<int32_t>(after));
    ASSERT_EQ(camera->frameTimes.size(), 1u);
    EXPECT_EQ(camera->frameTimes[0], frameTime);

    int32_t previous = lastTicks;
    engine->update();
    EXPECT_EQ(frameTime, lastTicks - previous);
}

// While paused the creatures stand still; the clock and the camera go on.
TEST_F(EngineUpdate, CreaturesAnimateOnlyWhileNotPaused)
{
    Md5Animation animation;  // no joints: only the animation time moves
    animation.frameCount = 1000;
    animation.frameRate = 10;
    animation.frameSkeletons.assign(1000, {});
    animation.loaded = true;
    Creature creature;
    creature.animation = &animation;
    // The list holds a pointer to a local, so it must be popped before the test returns.
    engine->creatures.push_back(&creature);

    paused = 1;
    lastTicks = static_cast<int32_t>(SDL_GetTicks()) - 2000;
    engine->update();
    EXPECT_GE(frameTime, 2000);
    EXPECT_EQ(creature.animationTime, 0.0f);
    EXPECT_EQ(camera->keyStates.size(), 1u);

    paused = 0;
    // The paused frame moved lastTicks on, so it is set back again; otherwise this frame would
    // last a few milliseconds and fall short of 20 animation frames.
    lastTicks = static_cast<int32_t>(SDL_GetTicks()) - 2000;
    engine->update();
    EXPECT_GE(creature.animationTime, 20.0f);  // 10 frames a second for at least 2 s
    EXPECT_EQ(camera->keyStates.size(), 2u);

    engine->creatures.pop_back();
}

}  // namespace
