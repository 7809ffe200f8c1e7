// The keyboard handlers: edge detection, the ten in their order, the tuning
// steps and their lines, the light-scattering switch and the pause.
#include "TestSupport.h"
#include "app/KeyboardHandlers.h"
#include "engine/Engine.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "gl/LightScattering.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Drives the keyboard handlers frame by frame without a window: a test writes key states into an
// array, the fixture sets the frame time and dispatches once, and the test checks the captured
// output and the state the handlers changed. A handler gets keyPressed on the first frame its key
// is down and keyHeld on later ones, so tests of held keys need at least two frames. The recording
// handler here appends its name and P or H to a shared log, which shows both the kind of call and
// the order between handlers. The frame time, pause flag and tick count live outside the fixture.
class RecordingHandler : public KeyboardKeyHander {
public:
    RecordingHandler(int32_t key_, std::string* log_, char name_) : KeyboardKeyHander(key_), log(log_), name(name_) {}
    void keyPressed() override { *log += std::string(1, name) + "P "; }
    void keyHeld() override { *log += std::string(1, name) + "H "; }
    std::string* log;
    char name;
};

class KeyboardHandlers : public testing::Test {
protected:
    void SetUp() override
    {
        engine.assignDefaults();
        // One byte per SDL key code, so any SDLK_ constant below SDLK_LAST can index it directly.
        keys.assign(SDLK_LAST, 0);
        frameTime = 0;
    }
    void TearDown() override
    {
        // With ownsHandlers false the vector and its handlers are locals of the test body, already
        // gone by now, so neither may be touched or deleted.
        if (engine.keyboardHandlers && ownsHandlers) {
            for (KeyboardKeyHander* handler : *engine.keyboardHandlers)
                delete handler;
            delete engine.keyboardHandlers;
        }
        engine.keyboardHandlers = nullptr;
        for (Light* light : engine.lights)
            delete light;
        // These two outlive the fixture; a test that ended paused would otherwise hand that state
        // to the next one.
        frameTime = 0;
        paused = 0;
    }

    // An engine in which light scattering can run, with the shader record as its shader.
    void makeAvailable()
    {
        // TearDown deletes the light. The flags, the framebuffer id and the linked mark are set by
        // hand.
        engine.lights.push_back(new Light(Float3{0, 10, 0}, Float3{0, 0, 0}, 1024, 768, 1.0f, 1000.0f));
        engine.glslSupported = true;
        engine.fboSupported = true;
        engine.lightScatteringFboComplete = true;
        engine.lightScatteringFbo = 1;
        shader.linked = true;
        engine.lightScatteringShader = &shader;
    }

    // Runs one dispatch as if ms milliseconds had passed and returns what the handlers printed.
    // Key states stay as the test left them, so calling it again without changing keys is a held
    // frame.
    std::string frame(int32_t ms)
    {
        frameTime = ms;
        return captureStdout([this] { dispatchKeyboardHandlers(keys.data()); });
    }

    Engine engine;
    bool ownsHandlers = true;  // made by registerKeyboardHandlers
    LightScatteringShader shader{LightScatteringShader::Unbuilt{}};
    std::vector<uint8_t> keys;
};

TEST_F(KeyboardHandlers, PressedOnTheFirstFrameDownHeldOnEveryLaterOneAgainAfterARelease)
{
    std::string log;
    RecordingHandler a(SDLK_a, &log, 'a');
    RecordingHandler b(SDLK_b, &log, 'b');
    std::vector<KeyboardKeyHander*> handlers{&a, &b};
    engine.keyboardHandlers = &handlers;
    // The handlers and their vector are on the stack, so TearDown must not delete them.
    ownsHandlers = false;

    // One character per frame. In frame 0 only b is down, giving "bP"; in frame 1 a goes down
    // while b stays, giving "aP bH"; in frame 4 b returns after two frames up and is a press
    // again.
    const char* aStates = "0111011";
    const char* bStates = "1100110";
    for (int f = 0; aStates[f]; ++f) {
        keys[SDLK_a] = static_cast<uint8_t>(aStates[f] - '0');
        keys[SDLK_b] = static_cast<uint8_t>(bStates[f] - '0');
        frame(16);
        log += "| ";
        // After a dispatch wasDown matches the key's current state, which is what the next frame's
        // edge is judged against.
        EXPECT_EQ(a.wasDown, keys[SDLK_a] != 0);
    }
    EXPECT_EQ("bP | aP bH | aH | aH | bP | aP bH | aH | ", log);
}

TEST_F(KeyboardHandlers, TenHandlersInTheirOrderWithTheirKeysAndTheShader)
{
    // Comes before registration because each tuner carries its own shader pointer, checked below.
    makeAvailable();
    registerKeyboardHandlers();
    ASSERT_NE(nullptr, engine.keyboardHandlers);
    const std::vector<KeyboardKeyHander*>& handlers = *engine.keyboardHandlers;
    // SDL codes for w, s, e, d, r, f, t, g, F1 and space.
    const std::vector<int32_t> expectedKeys = {119, 115, 101, 100, 114, 102, 116, 103, 282, 32};
    const std::vector<const std::type_info*> expectedTypes = {
        &typeid(CTRIncreaseExposure), &typeid(CTRDecreaseExposure), &typeid(CTRIncreaseDecay),
        &typeid(CTRDecreaseDecay),    &typeid(CTRIncreaseWeight),   &typeid(CTRDecreaseWeight),
        &typeid(CTRIncreaseDensity),  &typeid(CTRDecreaseDensity),  &typeid(SwitchLightScatt),
        &typeid(Pause)};
    ASSERT_EQ(expectedKeys.size(), handlers.size());
    for (size_t i = 0; i < handlers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expectedKeys[i], handlers[i]->key);
        // typeid of a reference to a polymorphic object gives its dynamic type; applied to the
        // pointer it would give only the pointer's type.
        const KeyboardKeyHander& handler = *handlers[i];
        EXPECT_EQ(*expectedTypes[i], typeid(handler));
        EXPECT_FALSE(handlers[i]->wasDown);
        // Only the first eight are tuners; the cast would be wrong for the switch and the pause.
        if (i < 8) {
            EXPECT_EQ(&shader, static_cast<LightScatteringTuner*>(handlers[i])->shader);
        }
    }
}

struct TuningCase {
    SDLKey key;
    // A pointer to member lets one loop check all four values.
    float LightScatteringShader::*value;
    float expected;  // after one held frame of 250 ms from the default
    const char* line;
};

TEST_F(KeyboardHandlers, EachTuningKeyHeldMovesItsValueByItsRateAndPrintsIt)
{
    makeAvailable();
    registerKeyboardHandlers();
    // A quarter second moves a value by a quarter of its rate: exposure at 0.01 per second goes
    // from 0.0013 to 0.0038 or -0.0012. Floats near 20 lie about 0.000002 apart, which is why the
    // raised weight prints as 20.038633.
    const TuningCase cases[] = {
        {SDLK_w, &LightScatteringShader::uniformExposure, 0.0038f, "Engine::engine->uniformExposure=0.003800\n"},
        {SDLK_s, &LightScatteringShader::uniformExposure, -0.0012f, "Engine::engine->uniformExposure=-0.001200\n"},
        {SDLK_e, &LightScatteringShader::uniformDecay, 1.0315f, "Engine::engine->uniformDecay=1.031500\n"},
        {SDLK_d, &LightScatteringShader::uniformDecay, 0.9815f, "Engine::engine->uniformDecay=0.981500\n"},
        {SDLK_r, &LightScatteringShader::uniformWeight, 20.038634f, "Engine::engine->uniformWeight=20.038633\n"},
        {SDLK_f, &LightScatteringShader::uniformWeight, 19.988634f, "Engine::engine->uniformWeight=19.988634\n"},
        {SDLK_t, &LightScatteringShader::uniformDensity, 0.501197f, "Engine::engine->uniformDensity=0.501197\n"},
        {SDLK_g, &LightScatteringShader::uniformDensity, 0.451197f, "Engine::engine->uniformDensity=0.451197\n"},
    };
    const LightScatteringShader defaults{LightScatteringShader::Unbuilt{}};
    for (const TuningCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Reset in place, since the handlers point at this very object and the previous row moved
        // one of its values.
        shader.uniformExposure = defaults.uniformExposure;
        shader.uniformDecay = defaults.uniformDecay;
        shader.uniformDensity = defaults.uniformDensity;
        shader.uniformWeight = defaults.uniformWeight;
        keys[c.key] = 1;
        EXPECT_EQ("", frame(250));  // the first frame down changes nothing
        EXPECT_EQ(defaults.*c.value, shader.*c.value);
        EXPECT_EQ(c.line, frame(250));
        EXPECT_FLOAT_EQ(c.expected, shader.*c.value);
        // A frame with the key up ends the hold, and must not move the value either.
        keys[c.key] = 0;
        frame(250);
        // The other three are untouched.
        int changed = (shader.uniformExposure != defaults.uniformExposure) +
                      (shader.uniformDecay != defaults.uniformDecay) +
                      (shader.uniformDensity != defaults.uniformDensity) +
                      (shader.uniformWeight != defaults.uniformWeight);
        EXPECT_EQ(1, changed);
    }
}

// Exact comparisons on purpose: the two ways of rounding differ by one float step, which
// EXPECT_FLOAT_EQ would accept as equal.
TEST(TunedValue, TheStepIsFormedInDoubleAndRoundedOnce)
{
    // 3 ms of 0.1 per second onto 0.0013: all in float, it rounds one step higher.
    EXPECT_EQ(0.00159999996f, tunedValue(0.0013f, 3, static_cast<double>(0.1f)));
    EXPECT_NE(0.0013f + 3 * 0.1f / 1000.0f, tunedValue(0.0013f, 3, static_cast<double>(0.1f)));
    // No bounds: values go negative.
    EXPECT_FLOAT_EQ(-0.0087f, tunedValue(0.0013f, 1000, -static_cast<double>(0.01f)));
    // No time passed leaves the value bit for bit as it was.
    EXPECT_EQ(1.0065f, tunedValue(1.0065f, 0, 0.1));
}

TEST_F(KeyboardHandlers, HeldDecayRisesEveryFrameFromTheSecondOn)
{
    makeAvailable();
    registerKeyboardHandlers();
    keys[SDLK_e] = 1;
    EXPECT_EQ("", frame(16));
    float previous = shader.uniformDecay;
    for (int f = 0; f < 5; ++f) {
        std::vector<std::string> lines = splitLines(frame(16));
        ASSERT_EQ(1u, lines.size());
        EXPECT_GT(shader.uniformDecay, previous);
        char expected[64];
        // Built from the value after the frame, so the line must report the new value, not the one
        // before the step.
        std::snprintf(expected, sizeof expected, "Engine::engine->uniformDecay=%f", static_cast<double>(shader.uniformDecay));
        EXPECT_EQ(expected, lines[0]);
        previous = shader.uniformDecay;
    }
}

// Over 40 ms exposure moves by 0.0004: w takes 0.0013 to 0.0017 and s, registered after it, brings
// it back. The second line therefore depends on the handlers' order.
TEST_F(KeyboardHandlers, OppositeKeysTogetherCancelAndPrintTwoLinesInOrder)
{
    makeAvailable();
    registerKeyboardHandlers();
    keys[SDLK_w] = keys[SDLK_s] = 1;
    frame(40);
    std::vector<std::string> lines = splitLines(frame(40));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Engine::engine->uniformExposure=0.001700", lines[0]);
    EXPECT_EQ("Engine::engine->uniformExposure=0.001300", lines[1]);
    // A tolerance, because rounding on the way up and down need not restore the exact float.
    EXPECT_NEAR(0.0013f, shader.uniformExposure, 1e-9);
}

TEST_F(KeyboardHandlers, TunersWithoutAShaderDoNothing)
{
    registerKeyboardHandlers();  // no GLSL: no shader
    keys[SDLK_w] = keys[SDLK_e] = keys[SDLK_r] = keys[SDLK_t] = 1;
    frame(16);
    // The second frame is the one that reaches keyHeld, where a tuner with a shader would change
    // its value and print.
    EXPECT_EQ("", frame(16));
}

TEST_F(KeyboardHandlers, F1HeldTogglesOnceAndAgainOnlyAfterARelease)
{
    makeAvailable();
    registerKeyboardHandlers();
    engine.lightScatteringActivated = false;
    keys[SDLK_F1] = 1;
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ("", frame(16));
        EXPECT_TRUE(engine.lightScatteringActivated) << "frame " << f;
    }
    keys[SDLK_F1] = 0;
    frame(16);
    EXPECT_TRUE(engine.lightScatteringActivated);
    keys[SDLK_F1] = 1;
    frame(16);
    // The extra held frame would switch it back on if holding toggled.
    frame(16);
    EXPECT_FALSE(engine.lightScatteringActivated);
}

TEST_F(KeyboardHandlers, F1CannotSwitchOnWithoutALightAndSaysWhyOncePerPress)
{
    registerKeyboardHandlers();
    // Everything but a light is present, so the light is the only reason left to report.
    engine.glslSupported = engine.fboSupported = engine.lightScatteringFboComplete = true;
    keys[SDLK_F1] = 1;
    EXPECT_EQ("Light scattering cannot be switched on: the scene has no light.\n", frame(16));
    EXPECT_EQ("", frame(16));
    EXPECT_FALSE(engine.lightScatteringActivated);
    keys[SDLK_F1] = 0;
    frame(16);
    keys[SDLK_F1] = 1;
    EXPECT_EQ("Light scattering cannot be switched on: the scene has no light.\n", frame(16));
    EXPECT_FALSE(engine.lightScatteringActivated);
}

// Switching off asks for none of the conditions that switching on does, and prints nothing.
TEST_F(KeyboardHandlers, F1SwitchesOffWhatCannotRun)
{
    registerKeyboardHandlers();
    engine.lightScatteringActivated = true;  // set by a test or a configuration
    keys[SDLK_F1] = 1;
    EXPECT_EQ("", frame(16));
    EXPECT_FALSE(engine.lightScatteringActivated);
}

TEST_F(KeyboardHandlers, ConfiguredOnButUnavailableIsSwitchedOffWithOneLine)
{
    engine.lightScatteringActivated = true;
    EXPECT_EQ("Light scattering cannot be switched on: the scene has no light.\n",
              captureStdout(keepLightScatteringOffWhereUnavailable));
    EXPECT_FALSE(engine.lightScatteringActivated);

    makeAvailable();
    // A light is there now, so the message must name the framebuffer instead.
    engine.lightScatteringFboComplete = false;
    engine.lightScatteringActivated = true;
    EXPECT_EQ("Light scattering cannot be switched on: its framebuffer is not complete.\n",
              captureStdout(keepLightScatteringOffWhereUnavailable));
    EXPECT_FALSE(engine.lightScatteringActivated);

    engine.lightScatteringFboComplete = true;
    engine.lightScatteringActivated = true;
    EXPECT_EQ("", captureStdout(keepLightScatteringOffWhereUnavailable));
    EXPECT_TRUE(engine.lightScatteringActivated);
}

TEST_F(KeyboardHandlers, SpacePausesAndUnpausingRestartsTheTimerPausingDoesNot)
{
    registerKeyboardHandlers();
    // A recognisable value: still being there after the first press shows that pausing left the
    // timer alone.
    lastTicks = 12345;
    keys[SDLK_SPACE] = 1;
    frame(16);
    EXPECT_EQ(1, paused);
    EXPECT_EQ(12345, lastTicks);
    frame(16);
    EXPECT_EQ(1, paused) << "held, it toggles once";
    keys[SDLK_SPACE] = 0;
    frame(16);
    keys[SDLK_SPACE] = 1;
    // Readings on both sides of the dispatch bracket the restarted timer, since its exact tick
    // cannot be known.
    int32_t before = static_cast<int32_t>(SDL_GetTicks());
    frame(16);
    int32_t after = static_cast<int32_t>(SDL_GetTicks());
    EXPECT_EQ(0, paused);
    EXPECT_GE(lastTicks, before);
    EXPECT_LE(lastTicks, after);
}

}  // namespace
