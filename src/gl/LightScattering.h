#pragma once

#include "gl/TargetState.h"

#include "gl/ShaderProgram.h"
#include "math/Types.h"

#include <cstdint>

class Light;

// Width and height of the occlusion image: the render size divided by the
// ratio, remainder dropped. A ratio that is not positive gives 0 by 0, so no
// negative size ever reaches glViewport or glTexImage2D.
struct LightScatteringSize {
    int32_t width = 0;
    int32_t height = 0;
};
LightScatteringSize lightScatteringSize(int32_t renderWidth, int32_t renderHeight, int32_t ratio);

// Window coordinates divided by the render size, in double, stored as floats.
struct LightScreenPosition {
    float x = 0.0f;
    float y = 0.0f;
};
LightScreenPosition lightScreenPosition(double windowX, double windowY, int32_t renderWidth,
                                        int32_t renderHeight);

// True when the point lies in front of the camera (clip w > 0) under the
// column-major modelview and projection; gluProject mirrors a point behind it.
bool inFrontOfCamera(const double modelview[16], const double projection[16], Float3 point);

// The share of the exposure sent: 1 with the light's screen position in view,
// falling smoothly to 0 a quarter of the screen outside it, and 0 for a light
// that is not in front of the camera.
float lightScatteringFade(float screenX, float screenY, bool inFront);

// The occlusion image's colour texture and a depth renderbuffer in a
// framebuffer of their own, at the given size; complete when the framebuffer
// checked complete (a size of zero never does). Made when `made` names no
// framebuffer; otherwise the same texture, framebuffer and depth given the
// new size's storage (a depth renderbuffer made and attached if it had none).
// Without depth: a colour texture alone, filtered linearly (the shafts
// image, drawn enlarged). Leaves framebuffer 0 and texture 0 bound.
struct LightScatteringTarget {
    uint32_t texture = 0;
    uint32_t framebuffer = 0;
    uint32_t depthRenderbuffer = 0;
    int32_t width = 0;
    int32_t height = 0;
    TargetState state = TargetState::none;
};
LightScatteringTarget makeLightScatteringTarget(int32_t width, int32_t height, LightScatteringTarget made = {},
                                                bool withDepth = true);

// How far from the light's place on screen the shafts read the occlusion
// image's open background, in picture heights (the program's "haloRadius").
constexpr float kLightShaftHaloRadius = 0.5f;

// The post-process that turns the occlusion image into light shafts.
class LightScatteringShader : public ShaderProgram {
public:
    // Builds from "lightScattering_vertexShader.glsl" and "lightScattering_fragmentShader.glsl";
    // whoever makes it then calls updateLightPositionOnScreen.
    explicit LightScatteringShader(Light* light);
    struct Unbuilt {};
    // A record with the defaults, no program and every location -1, for tests.
    explicit LightScatteringShader(Unbuilt) {}
    // Makes the program current and sends the seven uniforms.
    void use() override;
    // The light's position on screen from the current matrices and viewport
    // (frame/LightShafts.cpp: the light is the frame's).
    void updateLightPositionOnScreen();
    // The same for a point, or for no light at all (null).
    void projectLight(const Float3* position);

    Light* light = nullptr;
    float lightScreenX = 0.0f;
    float lightScreenY = 0.0f;
    float uniformExposure = 0.0013f;
    float uniformDecay = 1.0065f;
    float uniformDensity = 0.476197f;
    float uniformWeight = 20.013634f;
    int32_t lightPositionLocation = -1;
    int32_t exposureLocation = -1;
    int32_t decayLocation = -1;
    int32_t densityLocation = -1;
    int32_t weightLocation = -1;
    int32_t myTextureLocation = -1;
    // -1 for a program of the user's own without it: its reach is unknown.
    int32_t haloRadiusLocation = -1;

    // Set with the screen position; `use` sends uniformExposure times this.
    float fade = 0.0f;
};
