#pragma once

#include "CreatureModel.h"

#include <string>
#include <vector>

// A looping animation of the sample creature: frames 0 .. period, the last
// frame equal to the first, since playback restarts at frame 0 when it
// reaches the last frame instead of blending back into it.
enum class CreatureMotion { Walk, Idle };

struct GenBounds {
    Vec3 min, max;
};

struct CreatureAnimation {
    int frameRate = 24;
    std::vector<int> flags; // per joint
    std::vector<int> firstComponent; // per joint
    int componentCount = 0;
    std::vector<Vec3> basePositions; // relative to the parent, as stored
    std::vector<Quat> baseOrientations; // relative to the parent, as stored (w recovered)
    std::vector<std::vector<double>> frames; // animated components per frame, as stored
    std::vector<GenBounds> bounds; // per frame, holding the skinned mesh
};

CreatureAnimation buildCreatureAnimation(const CreatureModel& model, CreatureMotion motion);

// Model-space skeleton of one stored frame, resolved as a reader does it.
void frameSkeleton(const CreatureModel& model, const CreatureAnimation& anim, size_t frame,
    std::vector<Vec3>& positions, std::vector<Quat>& orientations);

// The ".md5anim" text.
std::string writeMd5Anim(const CreatureModel& model, const CreatureAnimation& anim);
