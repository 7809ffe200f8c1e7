#include "model/Animation.h"

#include "math/Float3.h"
#include "math/Quaternion.h"

#include <algorithm>
#include <cmath>

using float3::add;
using float3::scale;
using float3::subtract;

void Md5Animation::buildFrameSkeleton(int frame)
{
    const std::vector<float>& components = frameComponents[frame];
    std::vector<Md5Joint>& skeleton = frameSkeletons[frame];
    for (int j = 0; j < jointCount; ++j) {
        const Md5HierarchyEntry& entry = hierarchy[j];
        const Md5Joint& base = baseFrame[j];
        Float3 position = base.position;
        Quaternion orientation{base.orientation.x, base.orientation.y, base.orientation.z, 0.0f};

        float* animated[6] = {&position.x,    &position.y,    &position.z,
                              &orientation.x, &orientation.y, &orientation.z};
        int k = entry.firstComponent;
        for (int bit = 0; bit < 6; ++bit) {
            if (entry.flags & (1 << bit))
                *animated[bit] = components[k++];
        }
        computeW(orientation);

        if (entry.parent >= 0) {
            const Md5Joint& parent = skeleton[entry.parent];
            position = add(parent.position, rotate(parent.orientation, position));
            orientation = multiply(parent.orientation, orientation);
            normalize(orientation);
        }

        Md5Joint& joint = skeleton[j];
        joint.position = position;
        joint.orientation = orientation;
        joint.parent = entry.parent;
    }
}

void Md5Animation::interpolateSkeleton(int frame, float fraction,
                                       std::vector<Md5Joint>& joints) const
{
    const std::vector<Md5Joint>& from = frameSkeletons[frame];
    const std::vector<Md5Joint>& to = frameSkeletons[(frame + 1) % frameCount];
    // Only the joints both the animation and the model have.
    int count = std::min(jointCount, static_cast<int>(joints.size()));
    for (int j = 0; j < count; ++j) {
        joints[j].position =
            add(from[j].position, scale(subtract(to[j].position, from[j].position), fraction));
        joints[j].orientation = slerp(from[j].orientation, to[j].orientation, fraction);
    }
}

void Creature::update(int32_t elapsedMs)
{
    advanceAnimation(elapsedMs);
    skinMeshes();
}

void Creature::advanceAnimation(int32_t elapsedMs, double speed)
{
    if (animation && animation->loaded && animationFits) {
        animationTime = static_cast<float>(
            animationTime + animation->frameRate * (elapsedMs / 1000.0) * speed);
        // Past the last frame the time carries over, as a loop's does, so that
        // slow frames play the animation at its own speed; a one-frame
        // animation stays on its frame. A negative rate (refused by the
        // reader) would run before frame 0, where no frame is defined.
        const float length = static_cast<float>(animation->frameCount - 1);
        if (animationTime < 0.0f) {
            animationTime = 0.0f;
        } else {
            if (animationTime >= length)
                animationTime = length > 0.0f ? std::fmod(animationTime, length) : 0.0f;
            int frame = static_cast<int>(animationTime);
            float fraction = animationTime - static_cast<float>(frame);
            animation->interpolateSkeleton(frame, fraction, joints);
            poseFrames[0] = frame;
            poseFrames[1] = (frame + 1) % animation->frameCount;
            skinPending = true;
        }
    }
}

void Creature::stepAnimationFrame(int steps)
{
    if (!animation || !animation->loaded || !animationFits || animation->frameCount < 1)
        return;
    // The time runs over frames 0 to frameCount - 2 (it blends each with the
    // next); a one-frame animation has only frame 0.
    const int reachable = std::max(1, animation->frameCount - 1);
    const int whole = static_cast<int>(animationTime);
    const bool between = animationTime > static_cast<float>(whole);
    // Back from between two frames lands on the earlier one first.
    int frame = whole + steps + (steps < 0 && between ? 1 : 0);
    frame = ((frame % reachable) + reachable) % reachable;
    animationTime = static_cast<float>(frame);
    animation->interpolateSkeleton(frame, 0.0f, joints);
    poseFrames[0] = frame;
    poseFrames[1] = (frame + 1) % animation->frameCount;
    skinPending = true;
}

int32_t Creature::currentAnimationFrame() const
{
    return animation && animation->loaded && animationFits ? static_cast<int32_t>(animationTime) : 0;
}

int32_t Creature::animationFrameCount() const
{
    return animation && animation->loaded && animationFits ? animation->frameCount : 0;
}

void Creature::skinMeshes()
{
    // A hidden mesh is never seen: neither skinned nor uploaded.
    for (int i = 0; i < meshCount; ++i) {
        if (!hidesMesh(i))
            skinMesh(i);
    }
    skinPending = false;
}
