#include "tools/OrbitCamera.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDegreesPerPixel = 0.4f;
constexpr float kDegreesPerMs = 0.09f;
// Each wheel step, or each 100 ms of a held arrow, moves a tenth of the way.
constexpr float kZoomPerStep = 0.9f;
}  // namespace

OrbitFraming frameBox(const Md5Bounds& b, float fovyDegrees, float aspect, float fill)
{
    OrbitFraming framing;
    framing.target = Float3{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
    const double sizeX = b.max.x - b.min.x, sizeY = b.max.y - b.min.y, sizeZ = b.max.z - b.min.z;
    const bool usable = std::isfinite(sizeX) && std::isfinite(sizeY) && std::isfinite(sizeZ) && sizeX >= 0.0 &&
                        sizeY >= 0.0 && sizeZ >= 0.0 && fill > 0.0f && aspect > 0.0f;
    if (!usable) {
        if (!std::isfinite(framing.target.x) || !std::isfinite(framing.target.y) ||
            !std::isfinite(framing.target.z))
            framing.target = Float3{0.0f, 0.0f, 0.0f};
        framing.distance = kOrbitMinDistance;
        return framing;
    }
    const double halfTan = std::tan(fovyDegrees * kPi / 360.0);
    // Seen from any side round y, the box is at most its diagonal across.
    const double across = std::sqrt(sizeX * sizeX + sizeZ * sizeZ);
    const double forHeight = (sizeY * 0.5) / (halfTan * fill);
    const double forWidth = (across * 0.5) / (halfTan * aspect * fill);
    // Framed in the plane of its centre; never so close that the camera
    // stands inside the box, by a margin that scales with a small model.
    const double distance = std::max({forHeight, forWidth, across * 0.5 + std::min(1.0, across * 0.02)});
    // Only a box without size falls back to a fixed distance: any model, however
    // small, is framed by its own size.
    framing.distance = static_cast<float>(distance > 0.0 ? distance : kOrbitMinDistance);
    return framing;
}

Md5Bounds worldBoxOf(const Md5Bounds& box, const double m[16])
{
    Md5Bounds out{Float3{INFINITY, INFINITY, INFINITY}, Float3{-INFINITY, -INFINITY, -INFINITY}};
    for (int corner = 0; corner < 8; ++corner) {
        const double x = (corner & 1) ? box.max.x : box.min.x;
        const double y = (corner & 2) ? box.max.y : box.min.y;
        const double z = (corner & 4) ? box.max.z : box.min.z;
        const float wx = static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]);
        const float wy = static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]);
        const float wz = static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]);
        out.min = Float3{std::min(out.min.x, wx), std::min(out.min.y, wy), std::min(out.min.z, wz)};
        out.max = Float3{std::max(out.max.x, wx), std::max(out.max.y, wy), std::max(out.max.z, wz)};
    }
    return out;
}

OrbitCamera::OrbitCamera(const Camera& like, OrbitFraming framing) : Camera(like)
{
    target = framing.target;
    distance = framing.distance;
    minDistance = framing.distance * 0.05f;
    // Seen from the side the first-person camera stands on.
    const float dx = like.position.x - target.x, dz = like.position.z - target.z;
    if (dx != 0.0f || dz != 0.0f)
        orbitYaw = static_cast<float>(std::atan2(dx, dz) * 180.0 / kPi);
    zFar = std::max(zFar, distance * 4.0f);
    place();
}

void OrbitCamera::place()
{
    const double yawRad = orbitYaw * kPi / 180.0, pitchRad = orbitPitch * kPi / 180.0;
    const double flat = distance * std::cos(pitchRad);
    position = Float3{static_cast<float>(target.x + flat * std::sin(yawRad)),
                      static_cast<float>(target.y + distance * std::sin(pitchRad)),
                      static_cast<float>(target.z + flat * std::cos(yawRad))};
    lookAt = target;
    up = Float3{0.0f, 1.0f, 0.0f};
}

void OrbitCamera::onDrag(int dx, int dy)
{
    orbitYaw = std::fmod(orbitYaw - static_cast<float>(dx) * kDegreesPerPixel, 360.0f);
    orbitPitch = std::min(89.0f, std::max(-89.0f, orbitPitch + static_cast<float>(dy) * kDegreesPerPixel));
    place();
}

namespace {

// The view's right and up directions, unit length.
void viewAxes(const OrbitCamera& camera, Float3& right, Float3& upward)
{
    const double fx = camera.target.x - camera.position.x, fy = camera.target.y - camera.position.y,
                 fz = camera.target.z - camera.position.z;
    double rx = -fz, rz = fx;  // forward x (0, 1, 0)
    const double rl = std::sqrt(rx * rx + rz * rz);
    if (rl > 0.0) {
        rx /= rl;
        rz /= rl;
    }
    const double ux = -rz * fy, uy = rz * fx - rx * fz, uz = rx * fy;  // right x forward
    const double ul = std::sqrt(ux * ux + uy * uy + uz * uz);
    right = Float3{static_cast<float>(rx), 0.0f, static_cast<float>(rz)};
    upward = ul > 0.0 ? Float3{static_cast<float>(ux / ul), static_cast<float>(uy / ul), static_cast<float>(uz / ul)}
                      : Float3{0.0f, 1.0f, 0.0f};
}

}  // namespace

void OrbitCamera::onPan(int dx, int dy)
{
    Float3 right, upward;
    viewAxes(*this, right, upward);
    // One window height of travel moves the target across the height seen at its distance.
    const double perPixel = 2.0 * distance * std::tan(fovy * kPi / 360.0) / 600.0;
    const double across = -dx * perPixel, along = dy * perPixel;
    target = Float3{static_cast<float>(target.x + right.x * across + upward.x * along),
                    static_cast<float>(target.y + right.y * across + upward.y * along),
                    static_cast<float>(target.z + right.z * across + upward.z * along)};
    place();
}

void OrbitCamera::onWheel(int steps)
{
    distance = std::max(minDistance, distance * std::pow(kZoomPerStep, static_cast<float>(steps)));
    place();
}

void OrbitCamera::onKeyboard(const uint8_t* keys, int32_t elapsedMs)
{
    const float elapsed = static_cast<float>(elapsedMs);
    if (keys[SDLK_LSHIFT] || keys[SDLK_RSHIFT]) {
        // Half a second of a held arrow pans as far as a 100-pixel drag.
        const int step = static_cast<int>(std::lround(elapsed * 0.2f));
        onPan((keys[SDLK_LEFT] ? step : 0) - (keys[SDLK_RIGHT] ? step : 0),
              (keys[SDLK_DOWN] ? step : 0) - (keys[SDLK_UP] ? step : 0));
        return;
    }
    if (keys[SDLK_LEFT])
        orbitYaw -= elapsed * kDegreesPerMs;
    if (keys[SDLK_RIGHT])
        orbitYaw += elapsed * kDegreesPerMs;
    orbitYaw = std::fmod(orbitYaw, 360.0f);
    if (keys[SDLK_UP])
        distance = std::max(minDistance, distance * std::pow(kZoomPerStep, elapsed / 100.0f));
    if (keys[SDLK_DOWN])
        distance = distance * std::pow(kZoomPerStep, -elapsed / 100.0f);
    place();
}
