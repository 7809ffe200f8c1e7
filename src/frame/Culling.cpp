/*
 * Decides for a frame which creatures the camera pass, the occlusion pass and each shadow map have
 * to draw, so that the rest need no skinning. cullCreatures drives it: it builds clip matrices and
 * frusta, tests each creature's pose box against them, has the detail levels chosen, skins what is
 * pending and then measures the area the casters cover in each map. The results go into the
 * FrameRecord and the lights' caster lists, and cullingDecided tells the accessors whether to hand
 * out the culled lists or all creatures. The box tests lean one way: a box they cannot place
 * counts as met, so doubt costs a draw and not a missing creature.
 */
#include "frame/Culling.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/DetailLevels.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "gl/LightScattering.h"
#include "model/Bounds.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Placement.h"

#include <algorithm>
#include <cmath>

namespace {


void identity(double out[16])
{
    identityMatrix(out);
}

// out = m · (x, y, z, 1).
void transformPoint(const double m[16], double x, double y, double z, double out[4])
{
    // Matrices are stored column by column, so the translation sits in m[12] to m[14]. The result
    // is not divided by w; callers that project do that themselves.
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

void normalise(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of turning into NaN.
    if (length > 0.0) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

void cross(const double a[3], const double b[3], double out[3])
{
    // Worked out in locals first, so out may be the same array as a or b.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

bool meets(const PoseBounds& bounds, const Frustum& frustum, const double model[16])
{
    // A creature with nothing to draw meets no frustum, and one without a known bound meets them
    // all; only a box is worth testing.
    switch (bounds.kind) {
    case PoseBounds::nothing:
        return false;
    case PoseBounds::unbounded:
        return true;
    case PoseBounds::boxed:
        break;
    }
    return boxMeetsFrustum(frustum, model, bounds.box);
}

// The shadow reaches as far as the light's frusta: past them nothing is shadowed.
bool castsIntoView(const PoseBounds& bounds, const Frustum& camera, const double model[16], const Light& light)
{
    if (bounds.kind != PoseBounds::boxed)
        return bounds.kind == PoseBounds::unbounded;
    return shadowMeetsFrustum(camera, model, bounds.box, light.position, light.zFar);
}

// The occlusion pass's reach this frame, for the light the composite places:
// everything in view while a program of the user's own may read further than
// the halo. Asked only when the pass runs.
ShaftReach occlusionReach(const Engine& engine, const double cameraClip[16])
{
    const LightScatteringShader* shader = engine.lightScatteringShader;
    // If the halo's radius or the light is unknown, no limit can be derived, and everywhere keeps
    // all the creatures in view as occluders.
    if (!lightScatteringRuns(engine) || !shader || !shader->light || shader->haloRadiusLocation < 0)
        return ShaftReach{ShaftReach::everywhere};
    const LightScatteringSize size =
        lightScatteringSize(engine.renderWidth, engine.renderHeight, engine.fboLightScatteringRatio);
    // A height of 0 gives aspect 0, which lightShaftReach turns away before it divides by the
    // aspect.
    const double aspect = engine.renderHeight > 0 ? static_cast<double>(engine.renderWidth) / engine.renderHeight : 0.0;
    return lightShaftReach(cameraClip, shader->light->position, shader->light->markerRadius, kLightShaftHaloRadius, aspect,
                           size.width, size.height);
}

// The creatures the occlusion pass draws (before those behind the light are left out).
const std::vector<Creature*>& occluders(const Engine& engine, const FrameRecord& frame)
{
    // When the occlusion image itself is shown, a creature outside the shafts' reach would be
    // missed on screen, so the whole camera list is used.
    return frame.occlusionImageShown ? creaturesInCameraView(engine, frame) : creaturesInOcclusion(engine, frame);
}

// The light renders the slot's map this frame, culling aside.
bool rendersMap(const Light& light, int slot)
{
    return light.shadowMapUsable(slot);
}

}  // namespace

void perspectiveMatrix(double fovy, double aspect, double zNear, double zFar, double out[16])
{
    identity(out);
    const double radians = fovy / 2.0 * kPi / 180.0;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    // A degenerate lens leaves the identity in out instead of dividing by zero.
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0)
        return;
    const double cotangent = std::cos(radians) / sine;
    out[0] = cotangent / aspect;
    out[5] = cotangent;
    // Maps eye z from -zNear to -1 and from -zFar to 1 after the division by w = -z. With zNear 1
    // and zFar 3, out[10] is -2 and out[14] is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    out[10] = -(zFar + zNear) / depth;
    out[11] = -1.0;
    out[14] = -2.0 * zNear * zFar / depth;
    out[15] = 0.0;
}

void lookAtMatrix(Float3 eye, Float3 centre, Float3 up, double out[16])
{
    double forward[3] = {static_cast<double>(centre.x) - eye.x, static_cast<double>(centre.y) - eye.y,
                         static_cast<double>(centre.z) - eye.z};
    double upward[3] = {up.x, up.y, up.z};
    double side[3];
    normalise(forward);
    // The given up need not be at right angles to the view, only not parallel to it, or side
    // becomes zero. The second cross product makes it perpendicular, and of unit length because
    // side and forward already are, hence the order of these steps.
    cross(forward, upward, side);
    normalise(side);
    cross(side, forward, upward);
    identity(out);
    for (int i = 0; i < 3; ++i) {
        out[i * 4 + 0] = side[i];
        out[i * 4 + 1] = upward[i];
        out[i * 4 + 2] = -forward[i];
    }
    // Needs the rotation filled in above: the last column is minus the rotated eye, so that the
    // eye itself lands on the origin.
    for (int row = 0; row < 3; ++row)
        out[12 + row] = -(out[row] * eye.x + out[4 + row] * eye.y + out[8 + row] * eye.z);
}

Frustum frustumOf(const double m[16])
{
    Frustum frustum;
    frustum.bounded = true;
    // Rows of the matrix: inside is -w <= x, y, z <= w.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // Each plane is the w row plus or minus one axis row, with its normal pointing
            // inwards. For axis 0 they say w + x >= 0 and w - x >= 0, so a negative value means
            // outside.
            double* plane = frustum.planes[axis * 2 + side];
            const double sign = side == 0 ? 1.0 : -1.0;
            for (int column = 0; column < 4; ++column)
                plane[column] = m[column * 4 + 3] + sign * m[column * 4 + axis];
            const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            // Written as a negated comparison so that a NaN length fails it too. One unusable
            // plane makes the whole frustum unbounded, and the tests below then answer true
            // without reading the planes.
            if (!(length > 1e-12) || !std::isfinite(length) || !std::isfinite(plane[3])) {
                frustum.bounded = false;
                continue;
            }
            // Scaling by the normal's length turns the plane's value into a distance in world
            // units and leaves its sign alone.
            for (int k = 0; k < 4; ++k)
                plane[k] /= length;
        }
    return frustum;
}

namespace {

// The box's corners in the world, as (x, y, z, w).
void worldCorners(const double worldFromModel[16], const Md5Bounds& box, double corners[8][4])
{
    // The bits of i pick max or min for x, y and z: i = 5 is max.x, min.y, max.z.
    for (int i = 0; i < 8; ++i)
        transformPoint(worldFromModel, (i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                       (i & 4) ? box.max.z : box.min.z, corners[i]);
}

// False when every point lies outside one plane, so their hull does too.
bool pointsMeetFrustum(const Frustum& frustum, const double (*points)[4], int count)
{
    // The test is conservative: a hull that passes a corner of the frustum can straddle two planes
    // and still count as met. A point exactly on a plane is inside, and a NaN compares false, so
    // it also counts as not outside.
    for (const double* plane : frustum.planes) {
        bool allOutside = true;
        for (int i = 0; i < count && allOutside; ++i) {
            const double* p = points[i];
            allOutside = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] * p[3] < 0.0;
        }
        if (allOutside)
            return false;
    }
    return true;
}

}  // namespace

bool boxMeetsFrustum(const Frustum& frustum, const double worldFromModel[16], const Md5Bounds& box)
{
    if (!frustum.bounded)
        return true;
    double corners[8][4];
    worldCorners(worldFromModel, box, corners);
    return pointsMeetFrustum(frustum, corners, 8);
}

bool shadowMeetsFrustum(const Frustum& frustum, const double worldFromModel[16], const Md5Bounds& box,
                        Float3 light, double reach)
{
    if (!frustum.bounded)
        return true;
    // The first eight points are the box, the other eight the same corners pushed away from the
    // light. Testing them as one hull catches a creature that is out of view itself but whose
    // shadow falls into it.
    double points[16][4];
    worldCorners(worldFromModel, box, points);
    for (int i = 0; i < 8; ++i) {
        const double* p = points[i];
        double away[3] = {p[0] / p[3] - light.x, p[1] / p[3] - light.y, p[2] / p[3] - light.z};
        const double distance = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
        // A corner at the light itself throws its shadow everywhere.
        if (!(distance > 1e-9) || !std::isfinite(distance))
            return true;
        // The corner moves on by reach along the ray from the light. With the light at the origin,
        // a corner at (2, 0, 0) and reach 10, away is (2, 0, 0), the factor is 5 and the new point
        // is (12, 0, 0).
        for (int k = 0; k < 3; ++k)
            points[8 + i][k] = p[k] / p[3] + away[k] * (reach / distance);
        points[8 + i][3] = 1.0;
    }
    return pointsMeetFrustum(frustum, points, 16);
}

namespace {

// A rectangle in image coordinates: x0, y0, x1, y1.
struct ImageRect {
    double x0, y0, x1, y1;
};

// The image rectangle that holds the points taken by clip; false when one
// of them is not in front of the camera's plane (the rectangle has no bound).
bool imageRectOf(const double clip[16], const double (*points)[4], int count, ImageRect& rect)
{
    // Starts inside out, so the first point sets all four sides.
    rect = ImageRect{1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < count; ++i) {
        double c[4];
        transformPoint(clip, points[i][0] / points[i][3], points[i][1] / points[i][3], points[i][2] / points[i][3], c);
        // Dividing by a w at or below zero would mirror the point or blow it up, so one such point
        // makes the rectangle useless and the caller has to assume the worst.
        if (!(c[3] > 1e-9) || !std::isfinite(c[0]) || !std::isfinite(c[1]))
            return false;
        // From -1..1 to image coordinates 0..1: a quotient of 0.5 becomes 0.75.
        const double x = 0.5 * (c[0] / c[3] + 1.0), y = 0.5 * (c[1] / c[3] + 1.0);
        rect = ImageRect{std::min(rect.x0, x), std::min(rect.y0, y), std::max(rect.x1, x), std::max(rect.y1, y)};
    }
    return std::isfinite(rect.x0) && std::isfinite(rect.y0) && std::isfinite(rect.x1) && std::isfinite(rect.y1);
}

bool rectsMeet(const ImageRect& a, const double b[4])
{
    // Rectangles that only touch count as meeting.
    return a.x0 <= b[2] && b[0] <= a.x1 && a.y0 <= b[3] && b[1] <= a.y1;
}

double clamped(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

}  // namespace

ShaftReach lightShaftReach(const double clip[16], Float3 light, double markerRadius, double haloRadius,
                           double aspect, int imageWidth, int imageHeight)
{
    // Three kinds of answer leave this function: nowhere when the light adds no shafts, bounded
    // when all the figures hold, and this untouched default when they do not allow a limit.
    ShaftReach reach;
    double centre[4];
    transformPoint(clip, light.x, light.y, light.z, centre);
    // The composite's own test: a light not in front adds nothing.
    if (!(centre[3] > 0.0))
        return ShaftReach{ShaftReach::nowhere};
    if (!(aspect > 0.0) || imageWidth <= 0 || imageHeight <= 0 || !(haloRadius > 0.0) || !std::isfinite(aspect))
        return reach;
    const double x = 0.5 * (centre[0] / centre[3] + 1.0), y = 0.5 * (centre[1] / centre[3] + 1.0);
    if (!std::isfinite(x) || !std::isfinite(y))
        return reach;
    // Where the composite's fade is 0 it draws no shafts; taken a hundredth
    // nearer the middle, so that its float matrices cannot find it still in.
    const float nearerX = static_cast<float>(x + (x < 0.5 ? 0.01 : -0.01));
    const float nearerY = static_cast<float>(y + (y < 0.5 ? 0.01 : -0.01));
    if (lightScatteringFade(nearerX, nearerY, true) <= 0.0f)
        return ShaftReach{ShaftReach::nowhere};

    double corners[8][4];
    for (int i = 0; i < 8; ++i) {
        // A cube of half-width markerRadius round the light, which encloses a sphere of that
        // radius, so its image rectangle covers the marker from whatever side it is seen.
        corners[i][0] = light.x + ((i & 1) ? markerRadius : -markerRadius);
        corners[i][1] = light.y + ((i & 2) ? markerRadius : -markerRadius);
        corners[i][2] = light.z + ((i & 4) ? markerRadius : -markerRadius);
        corners[i][3] = 1.0;
    }
    ImageRect marker;
    if (!imageRectOf(clip, corners, 8, marker))
        return reach;

    reach.kind = ShaftReach::bounded;
    reach.centre[0] = x;
    reach.centre[1] = y;
    // A hundredth more for the program's own rounding of the aspect and distances.
    reach.radius[0] = 1.01 * haloRadius / aspect;
    reach.radius[1] = 1.01 * haloRadius;
    reach.centreInside = x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0;
    // The halo's bounding box cut to the image. boxInShaftReach uses it when the light's centre is
    // off the image, and the ellipse otherwise.
    reach.haloBox[0] = clamped(x - reach.radius[0]);
    reach.haloBox[1] = clamped(y - reach.radius[1]);
    reach.haloBox[2] = clamped(x + reach.radius[0]);
    reach.haloBox[3] = clamped(y + reach.radius[1]);
    reach.markerBox[0] = marker.x0;
    reach.markerBox[1] = marker.y0;
    reach.markerBox[2] = marker.x1;
    reach.markerBox[3] = marker.y1;
    // Two pixels in image coordinates: 0.005 for a width of 400.
    reach.margin[0] = 2.0 / imageWidth;
    reach.margin[1] = 2.0 / imageHeight;
    return reach;
}

bool growAreaByPoints(const double clip[16], const double worldFromModel[16], const float* xyz, size_t count,
                      double nearest, float area[4])
{
    double m[16];
    multiplyMatrices(clip, worldFromModel, m);
    // Works on copies, so area stays as it was whenever the function returns false. With count 0
    // the area is kept and the answer is true.
    double x0 = area[0], y0 = area[1], x1 = area[2], y1 = area[3];
    for (size_t i = 0; i < count; ++i) {
        const double x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
        const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
        // A point nearer than nearest, or with a NaN w, has no usable projection, and the caller
        // must then treat the area as unbounded.
        if (!(w >= nearest))
            return false;
        const double u = 0.5 * ((m[0] * x + m[4] * y + m[8] * z + m[12]) / w + 1.0);
        const double v = 0.5 * ((m[1] * x + m[5] * y + m[9] * z + m[13]) / w + 1.0);
        x0 = std::min(x0, u);
        y0 = std::min(y0, v);
        x1 = std::max(x1, u);
        y1 = std::max(y1, v);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    area[0] = static_cast<float>(x0);
    area[1] = static_cast<float>(y0);
    area[2] = static_cast<float>(x1);
    area[3] = static_cast<float>(y1);
    return true;
}

bool quadMeetsArea(const double clip[16], const Float3 corners[4], double nearest, const float area[4])
{
    // An area with no extent on either axis, such as the inside-out one cullCreatures starts from,
    // rules nothing out, so the quad counts as meeting it.
    if (!(area[2] > area[0]) && !(area[3] > area[1]))
        return true;
    double c[4][4];
    for (int i = 0; i < 4; ++i)
        transformPoint(clip, corners[i].x, corners[i].y, corners[i].z, c[i]);
    // The quad cut to the side of w = nearest that the map sees, then projected.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool any = false;
    auto take = [&](const double p[4]) {
        const double u = 0.5 * (p[0] / p[3] + 1.0), v = 0.5 * (p[1] / p[3] + 1.0);
        x0 = std::min(x0, u);
        y0 = std::min(y0, v);
        x1 = std::max(x1, u);
        y1 = std::max(y1, v);
        any = true;
    };
    // Walks the four edges, taking each corner that is in and each point where an edge crosses w =
    // nearest. Clipping before the division matters, since a corner behind the plane would project
    // to the wrong side and spoil the rectangle.
    for (int i = 0; i < 4; ++i) {
        const double* a = c[i];
        const double* b = c[(i + 1) % 4];
        const bool aIn = a[3] >= nearest, bIn = b[3] >= nearest;
        if (aIn)
            take(a);
        if (aIn != bIn) {
            // The two w values lie on different sides of nearest, so the divisor is not zero. With
            // nearest 1, a at w = 3 and b at w = -1, t is 0.5 and the new point has w = 1.
            const double t = (nearest - a[3]) / (b[3] - a[3]);
            double p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = a[k] + t * (b[k] - a[k]);
            take(p);
        }
    }
    // The whole quad lies on the unseen side.
    if (!any)
        return false;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return true;
    return !(x1 < area[0] || x0 > area[2] || y1 < area[1] || y0 > area[3]);
}

bool growAreaByCreature(const double clip[16], Creature& creature, double nearest, float area[4])
{
    double model[16];
    creatureModelMatrix(creature, model);
    for (int m = 0; m < creature.meshCount; ++m) {
        if (creature.hidesMesh(m))
            continue;
        // Raised to 0 first, because a negative count would become a huge size_t.
        const size_t count = static_cast<size_t>(std::max(creature.drawnVertexCount(m), 0));
        const SkinnedPositions positions(creature, m);
        // Stops a read past the end of the skinned positions. After a false return, area may
        // already hold the earlier meshes, so it means nothing without the result.
        if (3 * count > positions.floats)
            return false;
        if (!growAreaByPoints(clip, model, positions.data, count, nearest, area))
            return false;
    }
    return true;
}

bool boxInShaftReach(const ShaftReach& reach, const double clip[16], const double worldFromModel[16],
                     const Md5Bounds& box)
{
    if (reach.kind != ShaftReach::bounded)
        return reach.kind == ShaftReach::everywhere;
    double corners[8][4];
    worldCorners(worldFromModel, box, corners);
    ImageRect rect;
    // A box that reaches behind the camera's plane has no rectangle and is kept.
    if (!imageRectOf(clip, corners, 8, rect))
        return true;
    // Widened by the two-pixel margin so that rounding to the pixels of the image cannot lose an
    // occluder at the edge.
    rect = ImageRect{rect.x0 - reach.margin[0], rect.y0 - reach.margin[1], rect.x1 + reach.margin[0],
                     rect.y1 + reach.margin[1]};
    if (rectsMeet(rect, reach.markerBox))
        return true;
    if (!reach.centreInside)
        return rectsMeet(rect, reach.haloBox);
    // The nearest point of the rectangle to the light, within the halo's ellipse.
    const double dx = std::max({rect.x0 - reach.centre[0], 0.0, reach.centre[0] - rect.x1}) / reach.radius[0];
    const double dy = std::max({rect.y0 - reach.centre[1], 0.0, reach.centre[1] - rect.y1}) / reach.radius[1];
    return dx * dx + dy * dy <= 1.0;
}

void cameraClipMatrix(const Camera& camera, double out[16])
{
    double projection[16], view[16];
    perspectiveMatrix(camera.fovy, camera.aspect, camera.zNear, camera.zFar, projection);
    lookAtMatrix(camera.position, camera.lookAt, camera.up, view);
    multiplyMatrices(projection, view, out);
}

Frustum cameraFrustum(const Camera& camera)
{
    double clip[16];
    cameraClipMatrix(camera, clip);
    return frustumOf(clip);
}

void shadowMapClipMatrix(const Light& light, int slot, double out[16])
{
    // The slot decides only where the view stands and points; the lens values are the light's own
    // and the same for both slots.
    const LightView lightView = light.shadowView(slot);
    double projection[16], view[16];
    perspectiveMatrix(light.fovy, light.aspect, light.zNear, light.zFar, projection);
    lookAtMatrix(lightView.eye, lightView.centre, lightView.up, view);
    multiplyMatrices(projection, view, out);
}

Frustum shadowMapFrustum(const Light& light, int slot)
{
    double clip[16];
    shadowMapClipMatrix(light, slot, clip);
    return frustumOf(clip);
}

PoseBounds creaturePoseBounds(Creature& creature)
{
    // The bounds come from pose frames or joints and not from skinned vertices, so cullCreatures
    // can ask for them before it skins. A negative first pose frame selects the bind pose.
    if (creature.meshCount <= 0)
        return PoseBounds{PoseBounds::nothing, Md5Bounds()};
    if (creature.animation && creature.poseFrames[0] >= 0)
        return animatedPoseBounds(*creature.animation, creature.poseFrames[0], creature.poseFrames[1],
                                  creature.jointCount);
    // The bind pose never changes: its box is made once.
    if (!creature.bindPoseBoundsMade) {
        creature.bindPoseBounds = skinnedPoseBounds(creature.joints, creature.meshes);
        creature.bindPoseBoundsMade = true;
    }
    return creature.bindPoseBounds;
}

bool creatureMeetsFrustum(Creature& creature, const Frustum& frustum)
{
    double model[16];
    creatureModelMatrix(creature, model);
    return meets(creaturePoseBounds(creature), frustum, model);
}

void cullCreatures(Engine& engine, FrameRecord& frame)
{
    if (!engine.cullingEnabled || !engine.camera) {
        // The update skinned every creature at the level it had: a creature
        // whose level changed is skinned again.
        const std::vector<Creature*> changed = chooseDetailLevels(engine, engine.creatures);
        skinCreatures(changed);
        for (Creature* creature : changed)
            creature->skinPending = false;
        // Has to come before occluders is asked, which would otherwise return the lists of an
        // earlier frame.
        forgetCulling(frame);
        chooseSilhouetteLevels(engine, frame, occluders(engine, frame));
        return;
    }
    // What one rendered map needs twice: the frustum to pick its casters, and the clip matrix
    // later to measure them once they are skinned.
    struct MapView {
        Light* light;
        int slot;
        double clip[16];
        Frustum frustum;
    };
    std::vector<MapView> maps;
    for (Light* light : engine.lights)
        for (int slot = 0; slot < 2; ++slot) {
            // Cleared for both slots, even one that renders no map this frame, so that no casters
            // are left over from the last one.
            light->shadowCasters[slot].clear();
            float* area = light->shadowCasterArea[slot];
            // Inside out, so that the first vertex sets all sides: with u = 0.3 both the minimum
            // and the maximum become 0.3.
            area[0] = area[1] = 1e30f;
            area[2] = area[3] = -1e30f;
            light->shadowCasterAreaBounded[slot] = true;
            if (rendersMap(*light, slot)) {
                maps.push_back(MapView{light, slot, {}, Frustum{}});
                shadowMapClipMatrix(*light, slot, maps.back().clip);
                maps.back().frustum = frustumOf(maps.back().clip);
            }
        }
    double cameraClip[16];
    cameraClipMatrix(*engine.camera, cameraClip);
    const Frustum camera = frustumOf(cameraClip);
    const ShaftReach reach = occlusionReach(engine, cameraClip);
    frame.creaturesInView.clear();
    frame.creaturesInShafts.clear();

    // Creatures that at least one pass draws, each entered once however many passes want it, so
    // none is skinned twice.
    std::vector<Creature*> seen;
    for (Creature* creature : engine.creatures) {
        const PoseBounds bounds = creaturePoseBounds(*creature);
        double model[16];
        creatureModelMatrix(*creature, model);
        bool drawn = false;
        if (meets(bounds, camera, model)) {
            frame.creaturesInView.push_back(creature);
            // A pose without a box cannot be tested against the reach and goes in. The list is
            // always part of creaturesInView.
            if (bounds.kind != PoseBounds::boxed || boxInShaftReach(reach, cameraClip, model, bounds.box))
                frame.creaturesInShafts.push_back(creature);
            drawn = true;
        }
        // Only a creature seen or casting into the seen part of the room
        // counts in a map (the maps are sampled only where the camera looks).
        for (MapView& map : maps)
            if (meets(bounds, map.frustum, model) && castsIntoView(bounds, camera, model, *map.light)) {
                map.light->shadowCasters[map.slot].push_back(creature);
                drawn = true;
            }
        if (drawn)
            seen.push_back(creature);
    }
    // The levels once the view is known (its triangles set the main pass's
    // load): a creature whose level changed has its skin pending.
    chooseDetailLevels(engine, frame.creaturesInView);
    // Skinned together in list order, as the update skins them; the others
    // wait until a pass draws them again, their animation time going on.
    std::vector<Creature*> pending;
    for (Creature* creature : seen)
        if (creature->skinPending)
            pending.push_back(creature);
    skinCreatures(pending);
    for (Creature* creature : pending)
        creature->skinPending = false;
    // Each map's casters' area from their skin as the map's pass draws it.
    for (MapView& map : maps) {
        // Only now do the vertices match the chosen levels and this frame's pose; measured before
        // skinning, the area could miss part of a caster.
        Light& light = *map.light;
        bool& bounded = light.shadowCasterAreaBounded[map.slot];
        for (Creature* creature : light.shadowCasters[map.slot])
            bounded = bounded && growAreaByCreature(map.clip, *creature, light.zNear, light.shadowCasterArea[map.slot]);
    }
    // Set before occluders is asked, since the accessors return all creatures until the flag is
    // up.
    frame.cullingDecided = true;
    chooseSilhouetteLevels(engine, frame, occluders(engine, frame));
}

void forgetCulling(FrameRecord& frame)
{
    // The lists keep their old content, but the accessors no longer hand them out.
    frame.cullingDecided = false;
}

const std::vector<Creature*>& creaturesInCameraView(const Engine& engine, const FrameRecord& frame)
{
    // A reference into the frame or the engine, not a copy: the next cullCreatures can change what
    // it holds.
    return frame.cullingDecided ? frame.creaturesInView : engine.creatures;
}

const std::vector<Creature*>& creaturesInOcclusion(const Engine& engine, const FrameRecord& frame)
{
    return frame.cullingDecided ? frame.creaturesInShafts : engine.creatures;
}

double eyeDepth(Float3 point, const Camera& camera)
{
    const double fx = static_cast<double>(camera.lookAt.x) - camera.position.x;
    const double fy = static_cast<double>(camera.lookAt.y) - camera.position.y;
    const double fz = static_cast<double>(camera.lookAt.z) - camera.position.z;
    const double length = std::sqrt(fx * fx + fy * fy + fz * fz);
    // With lookAt on position there is no direction to measure along.
    if (length == 0.0)
        return 0.0;
    const double along = ((static_cast<double>(point.x) - camera.position.x) * fx +
                          (static_cast<double>(point.y) - camera.position.y) * fy +
                          (static_cast<double>(point.z) - camera.position.z) * fz) /
                         length;
    // Negative in front of the camera, as in eye space, so the greater value is the nearer point.
    // Looking from the origin along -z, a point at (0, 0, -5) gives -5.
    return -along;
}

std::vector<Creature*> notBehindLight(const std::vector<Creature*>& creatures, Float3 light, const Camera& camera)
{
    const double lightDepth = eyeDepth(light, camera);
    std::vector<Creature*> kept;
    kept.reserve(creatures.size());
    for (Creature* creature : creatures) {
        const PoseBounds bounds = creaturePoseBounds(*creature);
        // Without a box there are no corners to compare, so the creature stays.
        if (bounds.kind != PoseBounds::boxed) {
            kept.push_back(creature);
            continue;
        }
        double model[16];
        creatureModelMatrix(*creature, model);
        const Md5Bounds& box = bounds.box;
        bool nearer = false;
        for (int corner = 0; corner < 8 && !nearer; ++corner) {
            const double x = (corner & 1) ? box.max.x : box.min.x;
            const double y = (corner & 2) ? box.max.y : box.min.y;
            const double z = (corner & 4) ? box.max.z : box.min.z;
            // Takes only the first three rows and no division by w, which holds as long as the
            // model matrix is affine.
            const Float3 world{static_cast<float>(model[0] * x + model[4] * y + model[8] * z + model[12]),
                               static_cast<float>(model[1] * x + model[5] * y + model[9] * z + model[13]),
                               static_cast<float>(model[2] * x + model[6] * y + model[10] * z + model[14])};
            // One corner nearer than the light is enough to keep the creature: with the light at
            // -10, a corner at -8 keeps it and one at -10 does not.
            nearer = eyeDepth(world, camera) > lightDepth;
        }
        if (nearer)
            kept.push_back(creature);
    }
    return kept;
}
