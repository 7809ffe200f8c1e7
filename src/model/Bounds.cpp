/*
 * Computes boxes around a skinned pose, either from the vertices themselves or from the boxes an
 * animation holds per frame. exactPoseBounds sums the weights of each vertex; skinnedPoseBounds
 * adds a margin to that box. animatedPoseBounds joins two frame boxes and adds the same margin
 * without touching a vertex. Failure differs between the two ways: no usable vertex gives nothing,
 * while unusable frame boxes give the default, unbounded.
 */
#include "model/Bounds.h"

#include "math/Float3.h"
#include "math/Quaternion.h"
#include "model/Md5Animation.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite(Float3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void extend(Md5Bounds& box, Float3 p)
{
    box.min = Float3{std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = Float3{std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

// Slerp's arc between two frames stays within a few hundredths of the
// pose's size outside the two frames' boxes.
Md5Bounds grown(const Md5Bounds& box)
{
    const float size = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    // A largest side of 60 gives 0.05 * 60 + 0.5 = 3.5 units on each face; the constant part keeps
    // a margin even round a single point.
    const float margin = 0.05f * size + 0.5f;
    Md5Bounds out;
    out.min = Float3{box.min.x - margin, box.min.y - margin, box.min.z - margin};
    out.max = Float3{box.max.x + margin, box.max.y + margin, box.max.z + margin};
    return out;
}

}  // namespace

Md5Bounds unionOf(const Md5Bounds& a, const Md5Bounds& b)
{
    Md5Bounds out = a;
    extend(out, b.min);
    extend(out, b.max);
    return out;
}

bool usableBounds(const Md5Bounds& box)
{
    // Tested first because comparisons with NaN are false, so a NaN box would pass the min > max
    // test.
    if (!finite(box.min) || !finite(box.max))
        return false;
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z)
        return false;
    const bool zero = box.min.x == 0.0f && box.min.y == 0.0f && box.min.z == 0.0f && box.max.x == 0.0f &&
                      box.max.y == 0.0f && box.max.z == 0.0f;
    return !zero;
}

PoseBounds exactPoseBounds(const std::vector<Md5Joint>& joints, const std::vector<Md5Mesh>& meshes)
{
    PoseBounds bounds;
    // Replaces the default, unbounded, which would make a model without usable vertices meet every
    // view.
    bounds.kind = PoseBounds::nothing;
    const int64_t jointCount = static_cast<int64_t>(joints.size());
    for (const Md5Mesh& mesh : meshes) {
        const int64_t weightCount = static_cast<int64_t>(mesh.weights.size());
        for (const Md5Vertex& vertex : mesh.vertices) {
            // Summed in 64 bits, so that a large firstWeight plus weightCount cannot wrap round
            // and pass the check.
            const int64_t first = vertex.firstWeight;
            const int64_t end = first + vertex.weightCount;
            if (vertex.weightCount <= 0 || first < 0 || end > weightCount)
                continue;
            Float3 p{0.0f, 0.0f, 0.0f};
            bool named = true;
            for (int64_t k = first; k < end; ++k) {
                const Md5Weight& weight = mesh.weights[static_cast<size_t>(k)];
                // One index that names no joint drops the whole vertex, as a partial sum would be
                // a false position.
                if (weight.jointIndex < 0 || weight.jointIndex >= jointCount) {
                    named = false;
                    break;
                }
                const Md5Joint& joint = joints[static_cast<size_t>(weight.jointIndex)];
                p = float3::add(p, float3::scale(float3::add(joint.position,
                                                             rotate(joint.orientation, weight.position)),
                                                 weight.bias));
            }
            if (!named || !finite(p))
                continue;
            // The first vertex starts the box as a point; extending the zero box instead would
            // pull the origin in.
            if (bounds.kind == PoseBounds::nothing) {
                bounds.kind = PoseBounds::boxed;
                bounds.box.min = p;
                bounds.box.max = p;
            } else {
                extend(bounds.box, p);
            }
        }
    }
    return bounds;
}

PoseBounds skinnedPoseBounds(const std::vector<Md5Joint>& joints, const std::vector<Md5Mesh>& meshes)
{
    PoseBounds bounds = exactPoseBounds(joints, meshes);
    if (bounds.kind == PoseBounds::boxed)
        bounds.box = grown(bounds.box);
    return bounds;
}

PoseBounds animatedPoseBounds(const Md5Animation& animation, int from, int to, int32_t modelJointCount)
{
    const int frames = static_cast<int>(animation.bounds.size());
    // Joints the animation lacks keep their bind pose, which its boxes do not hold.
    if (animation.jointCount < modelJointCount || from < 0 || from >= frames || to < 0 || to >= frames)
        return PoseBounds{};
    const Md5Bounds& a = animation.bounds[static_cast<size_t>(from)];
    const Md5Bounds& b = animation.bounds[static_cast<size_t>(to)];
    if (!usableBounds(a) || !usableBounds(b))
        return PoseBounds{};
    // Grown after the union: on the largest side, 0 to 10 joined with 5 to 25 is 0 to 25, and its
    // margin of 1.75 makes it -1.75 to 26.75.
    return PoseBounds{PoseBounds::boxed, grown(unionOf(a, b))};
}
