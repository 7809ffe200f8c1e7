#pragma once

#include "frame/Camera.h"
#include "math/Types.h"
#include "model/Md5Types.h"

#include <cstdint>

// Where an orbit camera looks and from how far, so that a world-space box
// fills a share (fill) of the window height, or of its width where the box
// is wider than the window's shape allows, in the plane of its centre; the
// camera never stands inside the box. An inverted or non-finite box, or one
// without size, frames its centre from kOrbitMinDistance.
struct OrbitFraming {
    Float3 target;
    float distance = 0.0f;
};
constexpr float kOrbitFill = 2.0f / 3.0f;
constexpr float kOrbitMinDistance = 2.0f;
OrbitFraming frameBox(const Md5Bounds& worldBox, float fovyDegrees, float aspect, float fill = kOrbitFill);

// A model-space box moved by a column-major model matrix: the world box
// holding its eight corners.
Md5Bounds worldBoxOf(const Md5Bounds& modelBox, const double model[16]);

// Circles a target at a distance: yaw about the scene's y axis, pitch above
// the horizon (both degrees). Left-button drags orbit, the wheel and the up
// and down arrows zoom, the left and right arrows orbit; right or middle
// drags and the arrows with shift pan.
class OrbitCamera : public Camera {
public:
    OrbitCamera(const Camera& like, OrbitFraming framing);

    void onKeyboard(const uint8_t* keys, int32_t elapsedMs) override;
    // Pointer travel while the left button is held.
    void onDrag(int dx, int dy);
    // Pointer travel while the right or middle button is held: the target
    // moves across the view, as far as the pointer seems to at its distance.
    void onPan(int dx, int dy);
    // steps > 0 closer, < 0 further.
    void onWheel(int steps);
    // position and lookAt from target, distance, yaw and pitch.
    void place();

    Float3 target;
    float distance = 10.0f;
    float orbitYaw = 0.0f;
    float orbitPitch = 15.0f;
    float minDistance = 0.5f;
};
