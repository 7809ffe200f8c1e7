#include "tools/Stage.h"

#include <algorithm>
#include <cmath>

namespace {

// Horizontal directions from the target, in degrees about y from +x (the way
// an MD5 model faces once stood up): the camera a little to the model's
// left, the light further round and high above.
constexpr double kCameraTurn = 35.0;
constexpr double kLightTurn = 85.0;
constexpr double kLightElevation = 55.0;
constexpr double kCameraDistance = 2.5;  // radii; the orbit camera frames it anew
constexpr double kLightDistance = 3.0;
constexpr double kFloorHalfSide = 5.0;

Float3 around(Float3 centre, double turnDegrees, double elevationDegrees, double distance)
{
    const double turn = turnDegrees * kPi / 180.0, up = elevationDegrees * kPi / 180.0;
    const double flat = distance * std::cos(up);
    return Float3{static_cast<float>(centre.x + flat * std::cos(turn)),
                  static_cast<float>(centre.y + distance * std::sin(up)),
                  static_cast<float>(centre.z + flat * std::sin(turn))};
}

}  // namespace

StagePlacement placeStage(const Md5Bounds& box)
{
    StagePlacement stage;
    Md5Bounds b = box;
    const bool usable = std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
                        std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z) &&
                        b.max.x >= b.min.x && b.max.y >= b.min.y && b.max.z >= b.min.z;
    if (!usable)
        b = Md5Bounds{Float3{-0.5f, 0.0f, -0.5f}, Float3{0.5f, 1.0f, 0.5f}};
    stage.target = Float3{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
    const double sx = b.max.x - b.min.x, sy = b.max.y - b.min.y, sz = b.max.z - b.min.z;
    double radius = 0.5 * std::sqrt(sx * sx + sy * sy + sz * sz);
    // A flat or point-like model still gets a stage of some size.
    if (!(radius > 0.0))
        radius = 0.5;
    stage.radius = static_cast<float>(radius);

    const float half = static_cast<float>(kFloorHalfSide * radius);
    stage.floorMin = Float3{stage.target.x - half, b.min.y, stage.target.z - half};
    stage.floorMax = Float3{stage.target.x + half, b.min.y, stage.target.z + half};

    stage.cameraPosition = around(stage.target, kCameraTurn, 15.0, kCameraDistance * radius);
    stage.cameraNear = static_cast<float>(radius * 0.02);
    stage.cameraFar = static_cast<float>(radius * 40.0);

    stage.lightPosition = around(stage.target, kLightTurn, kLightElevation, kLightDistance * radius);
    stage.lightLookAt = Float3{stage.target.x, b.min.y, stage.target.z};
    stage.lightNear = static_cast<float>(radius * 0.1);
    stage.lightFar = static_cast<float>(radius * 12.0);
    stage.markerRadius = static_cast<float>(radius * 0.05);
    return stage;
}
