// The frame update against SDL's real event queue and key state.
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Records what update hands to the camera.
class RecordingCamera : public Camera {
public:
    RecordingCamera() : Camera(Float3{0, 0, 0}, Float3{0, 0, -1}, 256, 256, 1.0f, 100.0f) {}
    void onKeyboard(const uint8_t* keys, int32_t elapsedMs) override
    {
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
    }
    void TearDown() override
    {
        Uint8* keys = SDL_GetKeyState(nullptr);
        keys[SDLK_q] = 0;
        keys[SDLK_ESCAPE] = 0;
        engine->camera = savedCamera;
        engine->running = 1;
        delete camera;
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
    engine->creatures.push_back(&creature);

    paused = 1;
    lastTicks = static_cast<int32_t>(SDL_GetTicks()) - 2000;
    engine->update();
    EXPECT_GE(frameTime, 2000);
    EXPECT_EQ(creature.animationTime, 0.0f);
    EXPECT_EQ(camera->keyStates.size(), 1u);

    paused = 0;
    lastTicks = static_cast<int32_t>(SDL_GetTicks()) - 2000;
    engine->update();
    EXPECT_GE(creature.animationTime, 20.0f);  // 10 frames a second for at least 2 s
    EXPECT_EQ(camera->keyStates.size(), 2u);

    engine->creatures.pop_back();
}

}  // namespace
