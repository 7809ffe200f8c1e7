/*
 * Turns mouse motion and held arrow keys into a camera's position and look-at point. The mouse
 * handler changes pitch and yaw, the keyboard handler moves position, and both take the direction
 * from viewDirection, which starts again from the constructor's lookAtVector, so rounding in the
 * direction does not pile up. Whichever handler made a change then sets lookAt ahead of position,
 * which keeps the two in step for the view matrix.
 */
#include "frame/Camera.h"

#include "engine/Engine.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

namespace {
void sdlWarpPointer(int x, int y)
{
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
}

// Divides by the length, as the walking step always has; float3::normalize
// multiplies by the inverse (skinning's bit-exact formula). Both are meant:
// the two round differently, so do not merge them.
Float3 normalised(Float3 v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return v;
}

constexpr float kStep = 0.1f;
}  // namespace

PointerWarp warpPointer = sdlWarpPointer;

Camera::Camera(Float3 position_, Float3 lookAt_, int32_t width, int32_t height, float zNear_, float zFar_)
{
    lookAtVector = Float3{lookAt_.x - position_.x, lookAt_.y - position_.y, lookAt_.z - position_.z};
    std::printf("lookAtVector: x=%.2f, y=%.2f,z=%.2f \n", lookAtVector.x, lookAtVector.y, lookAtVector.z);
    position = position_;
    lookAt = lookAt_;
    aspect = static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
    zNear = zNear_;
    zFar = zFar_;
}

void Camera::onKeyboard(const uint8_t*, int32_t) {}
void Camera::onMouseMotion(int, int) {}

Float3 Camera::viewDirection() const
{
    const Float3& L = lookAtVector;
    double p = pitch * kPi / 180.0;
    double y = yaw * kPi / 180.0;
    // t is z after the pitch turn, which the yaw turn then mixes with x. With lookAtVector (0, 0,
    // -1), pitch 0 and yaw 90, t is -1 and the result is (1, 0, 0).
    float t = static_cast<float>(L.z * std::cos(p) - L.y * std::sin(p));
    Float3 d;
    d.x = static_cast<float>(L.x * std::cos(y) - t * std::sin(y));
    d.y = static_cast<float>(L.y * std::cos(p) + L.z * std::sin(p));
    d.z = static_cast<float>(t * std::cos(y) + L.x * std::sin(y));
    return d;
}

void FPSCamera::onMouseMotion(int x, int y)
{
    int cx = Engine::engine->renderWidth / 2;
    int cy = Engine::engine->renderHeight / 2;
    int dx = cx - x;
    int dy = cy - y;
    if (dx == 0 && dy == 0)
        return;  // the event caused by the re-centring below

    pitch -= static_cast<float>(dy);
    yaw -= static_cast<float>(dx);
    if (yaw > 360.0f)
        yaw -= 360.0f;
    if (yaw < -360.0f)
        yaw += 360.0f;
    // Short of 90 degrees a level lookAtVector cannot reach the vertical, where its cross product
    // with up would vanish in lookAtMatrix.
    if (pitch > 89.0f)
        pitch = 89.0f;
    if (pitch < -89.0f)
        pitch = -89.0f;

    Float3 d = viewDirection();
    lookAt = Float3{position.x + d.x, position.y + d.y, position.z + d.z};
    warpPointer(cx, cy);
}

void FPSCamera::onKeyboard(const uint8_t* keys, int32_t elapsedMs)
{
    const float elapsed = static_cast<float>(elapsedMs);
    Float3 d = normalised(viewDirection());

    if (keys[SDLK_UP] || keys[SDLK_DOWN]) {
        float s = keys[SDLK_UP] ? elapsed * kStep : elapsed * -kStep;
        // Height stays, and d is a unit vector in 3D, so a steep look shortens the step: at pitch
        // 60 from a level lookAtVector, 16 ms give s = 1.6 but move 0.8.
        position.x += s * d.x;
        position.z += s * d.z;
        lookAt = Float3{position.x + d.x, position.y + d.y, position.z + d.z};
    }

    if (keys[SDLK_LEFT] || keys[SDLK_RIGHT]) {
        float s = keys[SDLK_LEFT] ? elapsed * -kStep : elapsed * kStep;
        double quarter = kPi / 2.0;
        // A quarter turn about y: d = (0, 0, -1) gives the side (1, 0), to the right.
        float sideX = static_cast<float>(d.x * std::cos(quarter) - d.z * std::sin(quarter));
        float sideZ = static_cast<float>(d.z * std::cos(quarter) + d.x * std::sin(quarter));
        position.x += s * sideX;
        position.z += s * sideZ;
        lookAt = Float3{position.x + d.x, position.y + d.y, position.z + d.z};
    }
}
