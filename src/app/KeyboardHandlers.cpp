/*
 * Turns the SDL key-state array into calls on handler objects, once per Engine::update.
 * registerKeyboardHandlers fills the Engine's list after the shaders are made;
 * dispatchKeyboardHandlers then walks it, using each handler's wasDown to tell a new press from a
 * held key. Pause and the scattering switch act on the press, while the tuners act as long as the
 * key is held, scaled by frameTime so that their speed does not depend on the frame rate.
 */
#include "app/KeyboardHandlers.h"

#include "engine/Engine.h"
#include "frame/LightShafts.h"
#include "gl/LightScattering.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace {

// The single-precision factors, widened: the step is formed in double.
const double kExposureStep = static_cast<double>(0.01f);
const double kValueStep = static_cast<double>(0.1f);

}  // namespace

void Pause::keyPressed()
{
    if (paused != 0) {
        paused = 0;
        // The running frame has already taken its frameTime, so this new start counts from the
        // next tickFrameTimer.
        lastTicks = static_cast<int32_t>(SDL_GetTicks());
    } else {
        paused = 1;
    }
}

void SwitchLightScatt::keyPressed()
{
    Engine* engine = Engine::engine;
    // The check guards switching on alone, so switching off works even where scattering cannot
    // run.
    if (!engine->lightScatteringActivated) {
        if (const char* reason = lightScatteringUnavailable(*engine)) {
            std::printf("%s", reason);
            return;
        }
    }
    engine->lightScatteringActivated = !engine->lightScatteringActivated;
}

float tunedValue(float value, int32_t frameTimeMs, double factor)
{
    // At 20 ms and a factor of 0.1 a frame adds 0.002, so a key held for a second moves the value
    // by about 0.1.
    return static_cast<float>(static_cast<double>(value) + frameTimeMs * factor / 1000.0);
}

void LightScatteringTuner::tune(float LightScatteringShader::*value, double factor, const char* format)
{
    // Without GLSL there is no shader to tune.
    if (!shader)
        return;
    shader->*value = tunedValue(shader->*value, frameTime, factor);
    std::printf(format, static_cast<double>(shader->*value));
}

void CTRIncreaseExposure::keyHeld()
{
    tune(&LightScatteringShader::uniformExposure, kExposureStep, "Engine::engine->uniformExposure=%f\n");
}
void CTRDecreaseExposure::keyHeld()
{
    tune(&LightScatteringShader::uniformExposure, -kExposureStep, "Engine::engine->uniformExposure=%f\n");
}
void CTRIncreaseDecay::keyHeld()
{
    tune(&LightScatteringShader::uniformDecay, kValueStep, "Engine::engine->uniformDecay=%f\n");
}
void CTRDecreaseDecay::keyHeld()
{
    tune(&LightScatteringShader::uniformDecay, -kValueStep, "Engine::engine->uniformDecay=%f\n");
}
void CTRIncreaseWeight::keyHeld()
{
    tune(&LightScatteringShader::uniformWeight, kValueStep, "Engine::engine->uniformWeight=%f\n");
}
void CTRDecreaseWeight::keyHeld()
{
    tune(&LightScatteringShader::uniformWeight, -kValueStep, "Engine::engine->uniformWeight=%f\n");
}
void CTRIncreaseDensity::keyHeld()
{
    tune(&LightScatteringShader::uniformDensity, kValueStep, "Engine::engine->uniformDensity=%f\n");
}
void CTRDecreaseDensity::keyHeld()
{
    tune(&LightScatteringShader::uniformDensity, -kValueStep, "Engine::engine->uniformDensity=%f\n");
}

void dispatchKeyboardHandlers(const uint8_t* keys)
{
    const std::vector<KeyboardKeyHander*>* handlers = Engine::engine->keyboardHandlers;
    if (!handlers || !keys)
        return;
    for (KeyboardKeyHander* handler : *handlers) {
        // key indexes the array directly, so it must be an SDLK value within it. The first frame
        // down goes to keyPressed, which the tuners do not override, so they begin to move on the
        // second.
        if (keys[handler->key] != 0) {
            if (handler->wasDown)
                handler->keyHeld();
            else
                handler->keyPressed();
            handler->wasDown = true;
        } else {
            handler->wasDown = false;
        }
    }
}

void registerKeyboardHandlers()
{
    Engine* engine = Engine::engine;
    // Null where initialiseShaders made no shader, for want of GLSL or of a light; the tuners then
    // do nothing.
    LightScatteringShader* shader = engine->lightScatteringShader;
    engine->keyboardHandlers = new std::vector<KeyboardKeyHander*>{
        new CTRIncreaseExposure(SDLK_w, shader), new CTRDecreaseExposure(SDLK_s, shader),
        new CTRIncreaseDecay(SDLK_e, shader),    new CTRDecreaseDecay(SDLK_d, shader),
        new CTRIncreaseWeight(SDLK_r, shader),   new CTRDecreaseWeight(SDLK_f, shader),
        new CTRIncreaseDensity(SDLK_t, shader),  new CTRDecreaseDensity(SDLK_g, shader),
        new SwitchLightScatt(SDLK_F1),           new Pause(SDLK_SPACE),
    };
}
