#pragma once

#include "model/Md5Types.h"

#include <vector>

class Md5Animation;

// Boxes of a creature's pose in its model's own (z-up) coordinates, as the
// MD5 animations carry them per frame: what culling tests against a view.

struct PoseBounds {
    enum Kind {
        nothing,    // nothing to draw: the creature meets no view
        unbounded,  // no box can be trusted: the creature meets every view
        boxed,  // box holds the pose
    };
    Kind kind = unbounded;
    Md5Bounds box;
};

// The smallest box holding both.
Md5Bounds unionOf(const Md5Bounds& a, const Md5Bounds& b);
// A box that can hold a pose: finite, min <= max on every axis, and not the
// zero box that a blank line of a bounds block leaves.
bool usableBounds(const Md5Bounds& box);
// Every vertex of the meshes skinned from the joints, grown by the margin
// below; nothing when no vertex has a weight. Weights naming no joint and
// weight ranges past a mesh's weights are left out (skinning refuses such
// meshes: they draw nothing).
PoseBounds skinnedPoseBounds(const std::vector<Md5Joint>& joints, const std::vector<Md5Mesh>& meshes);
// The same box without the margin: what framing a model fills the view with.
PoseBounds exactPoseBounds(const std::vector<Md5Joint>& joints, const std::vector<Md5Mesh>& meshes);
// The box of a pose blended from frames from and to of the animation: their
// boxes' union, grown by the margin (5% of the box's largest side plus half
// a unit: a blended pose bulges a little past both frames). Unbounded where
// the animation's boxes cannot speak for the whole model: fewer joints than
// the model's, a frame without a box, or a box that is not usable.
PoseBounds animatedPoseBounds(const Md5Animation& animation, int from, int to, int32_t modelJointCount);
