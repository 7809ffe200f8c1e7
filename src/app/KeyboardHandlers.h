#pragma once

#include <cstdint>

class LightScatteringShader;

// A key that acts on the program: the first frame it is down and every later
// frame while it stays down.
class KeyboardKeyHander {
public:
    explicit KeyboardKeyHander(int32_t key_) : key(key_) {}
    virtual ~KeyboardKeyHander() = default;

    virtual void keyPressed() {}
    virtual void keyHeld() {}

    int32_t key = 0;
    bool wasDown = false;
};

// Toggles the creatures' animation; unpausing restarts the frame timer.
class Pause : public KeyboardKeyHander {
public:
    using KeyboardKeyHander::KeyboardKeyHander;
    void keyPressed() override;
};

// Toggles light scattering; it is not switched on where it cannot run.
class SwitchLightScatt : public KeyboardKeyHander {
public:
    using KeyboardKeyHander::KeyboardKeyHander;
    void keyPressed() override;
};

// value + frameTime * factor / 1000, in double, back into a float.
float tunedValue(float value, int32_t frameTimeMs, double factor);

// Moves one of the shader's four values while its key is held, printing it.
class LightScatteringTuner : public KeyboardKeyHander {
public:
    LightScatteringTuner(int32_t key_, LightScatteringShader* shader_) : KeyboardKeyHander(key_), shader(shader_) {}

    LightScatteringShader* shader = nullptr;

protected:
    void tune(float LightScatteringShader::*value, double factor, const char* format);
};

class CTRIncreaseExposure : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRDecreaseExposure : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRIncreaseDecay : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRDecreaseDecay : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRIncreaseWeight : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRDecreaseWeight : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRIncreaseDensity : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};
class CTRDecreaseDensity : public LightScatteringTuner {
public:
    using LightScatteringTuner::LightScatteringTuner;
    void keyHeld() override;
};

// Serves the Engine's handlers from the key-state array (non-zero: down).
void dispatchKeyboardHandlers(const uint8_t* keys);

// The ten handlers, in their order, into the Engine's keyboardHandlers; the
// tuners take the Engine's lightScatteringShader as it is now.
void registerKeyboardHandlers();
