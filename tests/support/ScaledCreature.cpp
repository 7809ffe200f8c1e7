/*
 * Writes the generated sample creature as MD5 files with its lengths multiplied by scale. The mesh
 * is scaled in place in model, while the animations are built from an untouched copy and scaled
 * afterwards in scaledAnimation, so that scale is applied to them once. Orientations have no
 * length and stay as they are.
 */
#include "ScaledCreature.h"

#include "CreatureAnimation.h"
#include "CreatureModel.h"
#include "TestSupport.h"

namespace {

Vec3 times(Vec3 v, double scale)
{
    return Vec3{v.x * scale, v.y * scale, v.z * scale};
}

CreatureAnimation scaledAnimation(const CreatureModel& model, CreatureMotion motion, double scale)
{
    CreatureAnimation anim = buildCreatureAnimation(model, motion);
    for (Vec3& position : anim.basePositions)
        position = times(position, scale);
    for (GenBounds& box : anim.bounds)
        box = GenBounds{times(box.min, scale), times(box.max, scale)};
    // The position components (flag bits 0 to 2) come first in each joint's run.
    for (std::vector<double>& frame : anim.frames)
        for (size_t j = 0; j < anim.flags.size(); ++j) {
            // Flags 5 animate x and z, found at k and k + 1; orientation components after them are
            // left unscaled.
            int k = anim.firstComponent[j];
            for (int bit = 0; bit < 3; ++bit)
                if (anim.flags[j] & (1 << bit))
                    frame[static_cast<size_t>(k++)] *= scale;
        }
    return anim;
}

}  // namespace

void writeScaledCreature(const TempWorkDir& dir, double scale, const std::string& meshFile,
                         const std::string& animFile, bool idleToo)
{
    CreatureModel model = buildCreatureModel();
    const CreatureModel unscaled = model;
    for (GenJoint& joint : model.joints)
        joint.position = times(joint.position, scale);
    // A weight's position is relative to its joint, so scaling the joints alone would leave the
    // skin as thick as before.
    for (GenMesh& mesh : model.meshes)
        for (GenWeight& weight : mesh.weights)
            weight.position = times(weight.position, scale);
    dir.write(meshFile, writeMd5Mesh(model));
    dir.write(animFile, writeMd5Anim(model, scaledAnimation(unscaled, CreatureMotion::Walk, scale)));
    if (idleToo)
        dir.write("idle.md5anim", writeMd5Anim(model, scaledAnimation(unscaled, CreatureMotion::Idle, scale)));
}
