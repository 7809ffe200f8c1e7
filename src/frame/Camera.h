#pragma once

#include "math/Types.h"

#include <cstdint>

// The view of the main and occlusion passes.
class Camera {
public:
    Camera(Float3 position, Float3 lookAt, int32_t width, int32_t height, float zNear, float zFar);
    virtual ~Camera() = default;

    // keys: SDL_GetKeyState's array, indexed by SDL key code; elapsedMs: the
    // frame time, which scales the step.
    virtual void onKeyboard(const uint8_t* keys, int32_t elapsedMs);
    virtual void onMouseMotion(int x, int y);

    // lookAtVector turned about x by pitch, then about y by yaw; not normalised.
    Float3 viewDirection() const;

    Float3 lookAtVector;
    float pitch = 0.0f;
    float yaw = 0.0f;
    Float3 position;
    Float3 lookAt;
    Float3 up{0.0f, 1.0f, 0.0f};
    float fovy = 55.0f;
    float aspect = 1.0f;
    float zNear = 1.0f;
    float zFar = 1000.0f;
};

// First-person controller: mouse look with re-centring, arrow-key walking.
class FPSCamera : public Camera {
public:
    using Camera::Camera;
    void onKeyboard(const uint8_t* keys, int32_t elapsedMs) override;
    void onMouseMotion(int x, int y) override;
};

// The pointer warp of onMouseMotion; tests replace it (no window there).
using PointerWarp = void (*)(int x, int y);
extern PointerWarp warpPointer;
