/*
 * Generates a walk or idle loop for the creature model and writes it as MD5 animation text. A pose
 * function turns a phase into joint turns, localPose makes them relative to the parent, and
 * resolve chains them back into model space. buildCreatureAnimation uses that to set the skin on
 * the ground, then packs the animated components of the frame into a flat list, laid out by flags
 * and firstComponent. frameSkeleton unpacks the same layout, so the bounds are measured on the
 * rounded values that are written. Joints must be listed with parents before their children.
 */
#include "CreatureAnimation.h"

#include "TextOut.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Bits 0 to 2 stand for position x, y, z and bits 3 to 5 for orientation x, y, z. The components
// of a joint are stored in bit order, so the six-element arrays below must keep this order too.
const int kPositionFlags = 1 | 2 | 4;
const int kOrientationFlags = 8 | 16 | 32;

const Vec3 kAxisX{1, 0, 0}, kAxisY{0, 1, 0}, kAxisZ{0, 0, 1};

// Turns given about model axes at the joint, relative to the parent's pose.
struct PoseDesign {
    // Along model axes, added to the bind position of the pelvis.
    Vec3 pelvisOffset;
    // A joint without an entry keeps its bind orientation relative to its parent.
    std::map<std::string, Quat> turns;

    // Turns on the same joint pile up: the new one is multiplied on the left and so acts after the
    // earlier ones, about model axes. The order of calls therefore matters for joints turned about
    // two axes.
    void turn(const std::string& joint, Vec3 axis, double degreesValue)
    {
        Quat q = axisAngle(axis, degrees(degreesValue));
        auto it = turns.find(joint);
        turns[joint] = it == turns.end() ? q : q * it->second;
    }
};

// One full cycle is a phase of 0 to 2 pi. The terms use the phase or twice the phase, which makes
// the loop close; a factor that is not whole would leave a jump at the end.
PoseDesign walkPose(double phase)
{
    PoseDesign p;
    double s = std::sin(phase), c = std::cos(phase);
    double swingL = -26.0 * s, swingR = 26.0 * s;
    // The knees bend in turn: at phase 0 the left one is at 60 degrees and the right one at 8, at
    // phase pi the other way round. Squaring eases the bend in and out.
    double kneeL = 8.0 + 52.0 * std::pow(std::max(0.0, c), 2.0);
    double kneeR = 8.0 + 52.0 * std::pow(std::max(0.0, -c), 2.0);
    p.turn("thigh_l", kAxisY, swingL);
    p.turn("shin_l", kAxisY, kneeL);
    // Takes back 85 percent of what thigh and shin add up to, so the sole stays nearly level. At
    // phase 0 that is -0.85 * (0 + 60) = -51 degrees.
    p.turn("foot_l", kAxisY, -0.85 * (swingL + kneeL));
    p.turn("thigh_r", kAxisY, swingR);
    p.turn("shin_r", kAxisY, kneeR);
    p.turn("foot_r", kAxisY, -0.85 * (swingR + kneeR));

    // Leans toward the straighter leg: at phase 0 the left knee is bent and the pelvis moves 1.2
    // to the right, which is -y.
    p.pelvisOffset = {0.0, -1.2 * c, 0.0};
    // Children inherit these twists, and the factors of s from pelvis to neck add up to -6 + 3 + 2
    // + 4 - 3 = 0, so the head keeps looking roughly ahead.
    p.turn("pelvis", kAxisZ, -6.0 * s);
    p.turn("spine_lower", kAxisY, 4.0);
    p.turn("spine_lower", kAxisZ, 3.0 * s);
    p.turn("spine_upper", kAxisZ, 2.0 * s);
    p.turn("chest", kAxisZ, 4.0 * s);
    p.turn("chest", kAxisX, 2.0 * c);
    p.turn("neck", kAxisZ, -3.0 * s);
    p.turn("head", kAxisY, -2.0 + 2.5 * std::sin(2.0 * phase));

    // Opposite in sign to the thigh of the same side, so arm and leg swing against each other.
    p.turn("upperarm_l", kAxisY, 21.0 * s);
    p.turn("upperarm_r", kAxisY, -21.0 * s);
    p.turn("forearm_l", kAxisY, -(15.0 + 12.0 * std::max(0.0, -s)));
    p.turn("forearm_r", kAxisY, -(15.0 + 12.0 * std::max(0.0, s)));
    p.turn("hand_l", kAxisY, -6.0 * s);
    p.turn("hand_r", kAxisY, 6.0 * s);

    // A wave runs down the tail: joint k lags by 0.7 * k radians, and its sideways swing grows
    // from 6 degrees at the first joint to 12 at the fourth.
    for (int k = 1; k <= 4; ++k) {
        std::string name = "tail_" + std::to_string(k);
        p.turn(name, kAxisZ, (4.0 + 2.0 * k) * std::sin(phase - 0.7 * k));
        p.turn(name, kAxisY, 3.0 + 2.0 * std::sin(2.0 * phase - 0.6 * k));
    }
    return p;
}

// As in the walk, the phase is multiplied by whole numbers only, so the loop closes.
PoseDesign idlePose(double phase)
{
    PoseDesign p;
    double s = std::sin(phase), c = std::cos(phase);
    double breath = std::sin(2.0 * phase);
    p.pelvisOffset = {0.0, 0.7 * s, 0.0};
    p.turn("pelvis", kAxisX, -1.5 * s);
    // Thigh, shin and foot add up to 0 at any phase, here -9 + (15 + 3s) + (-6 - 3s), which keeps
    // the soles level while the knees give.
    p.turn("thigh_l", kAxisY, -9.0);
    p.turn("shin_l", kAxisY, 15.0 + 3.0 * s);
    p.turn("foot_l", kAxisY, -6.0 - 3.0 * s);
    p.turn("thigh_r", kAxisY, -9.0);
    p.turn("shin_r", kAxisY, 15.0 - 3.0 * s);
    p.turn("foot_r", kAxisY, -6.0 + 3.0 * s);
    // Cancels the sideways tilt the legs inherit from the pelvis.
    p.turn("thigh_l", kAxisX, 1.5 * s);
    p.turn("thigh_r", kAxisX, 1.5 * s);

    p.turn("spine_lower", kAxisY, 3.0 + 1.0 * breath);
    p.turn("spine_upper", kAxisY, 1.5 * breath);
    p.turn("chest", kAxisX, 1.5 * s);
    p.turn("neck", kAxisZ, 14.0 * std::sin(phase + 0.5));
    p.turn("head", kAxisY, -3.0 + 4.0 * std::sin(2.0 * phase + 1.0));
    p.turn("head", kAxisX, 5.0 * c);

    p.turn("clavicle_l", kAxisX, -2.0 * breath);
    p.turn("clavicle_r", kAxisX, 2.0 * breath);
    p.turn("upperarm_l", kAxisY, 5.0 * s);
    p.turn("upperarm_r", kAxisY, -5.0 * s);
    // The breath term has opposite signs left and right, so the forearms don't move in step.
    p.turn("forearm_l", kAxisY, -20.0 - 4.0 * breath);
    p.turn("forearm_r", kAxisY, -20.0 + 4.0 * breath);

    for (int k = 1; k <= 4; ++k) {
        std::string name = "tail_" + std::to_string(k);
        p.turn(name, kAxisZ, (6.0 + 3.0 * k) * std::sin(phase - 0.6 * k));
        p.turn(name, kAxisY, 5.0 + 3.0 * std::sin(phase * 2.0 - 0.8 * k));
    }
    return p;
}

// One entry per joint, in the order of the model's joints.
struct LocalPose {
    std::vector<Vec3> positions; // relative to the parent
    std::vector<Quat> orientations; // relative to the parent
};

// A turn R about bind axes at joint j becomes the relative orientation
// conj(Bparent)·R·Bj; the bone offsets stay those of the bind pose.
LocalPose localPose(const CreatureModel& model, const PoseDesign& design)
{
    LocalPose out;
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const GenJoint& joint = model.joints[j];
        // Relies on a default Quat being the identity, both for joints without a turn and for the
        // parent of the root.
        Quat turn;
        auto it = design.turns.find(joint.name);
        if (it != design.turns.end())
            turn = it->second;
        Quat parentBind;
        Vec3 parentPos;
        if (joint.parent >= 0) {
            parentBind = model.joints[joint.parent].orientation;
            parentPos = model.joints[joint.parent].position;
        }
        // The bone from parent to joint, expressed in the parent's bind axes.
        Vec3 offset = rotate(conjugate(parentBind), joint.position - parentPos);
        // The design gives this offset along model axes, so it needs the same change of axes as
        // the bone.
        if (joint.name == "pelvis")
            offset = offset + rotate(conjugate(parentBind), design.pelvisOffset);
        out.positions.push_back(offset);
        // The stored form has no w, and a reader rebuilds it with a fixed sign. Since q and -q are
        // the same turn, the one with the matching sign can be chosen here.
        out.orientations.push_back(
            withNegativeW(normalized(conjugate(parentBind) * turn * joint.orientation)));
    }
    return out;
}

// Chains parent-relative poses into model space in one forward pass, which is why a parent must
// come before its children. The output vectors are overwritten.
void resolve(const CreatureModel& model, const LocalPose& local, std::vector<Vec3>& positions,
    std::vector<Quat>& orientations)
{
    positions.assign(model.joints.size(), Vec3{});
    orientations.assign(model.joints.size(), Quat{});
    for (size_t j = 0; j < model.joints.size(); ++j) {
        int parent = model.joints[j].parent;
        if (parent < 0) {
            positions[j] = local.positions[j];
            orientations[j] = local.orientations[j];
        } else {
            positions[j] = positions[parent] + rotate(orientations[parent], local.positions[j]);
            // Normalizing at each joint stops rounding errors from growing along a chain such as
            // pelvis to hand.
            orientations[j] = normalized(orientations[parent] * local.orientations[j]);
        }
    }
}

Vec3 stored(Vec3 v)
{
    return {roundTrip6(v.x), roundTrip6(v.y), roundTrip6(v.z)};
}
// Rounds x, y, z first and then derives w from the rounded values, so the result is the
// orientation a reader gets.
Quat storedQuat(Quat q)
{
    return fromStoredXyz(roundTrip6(q.x), roundTrip6(q.y), roundTrip6(q.z));
}

} // namespace

void frameSkeleton(const CreatureModel& model, const CreatureAnimation& anim, size_t frame,
    std::vector<Vec3>& positions, std::vector<Quat>& orientations)
{
    LocalPose local;
    const std::vector<double>& values = anim.frames[frame];
    for (size_t j = 0; j < model.joints.size(); ++j) {
        Vec3 p = anim.basePositions[j];
        Quat q = anim.baseOrientations[j];
        // The values of a joint lie next to each other from here on. The origin has none, the
        // pelvis takes values 0 to 5 and spine_lower 6 to 8.
        int k = anim.firstComponent[j];
        int flags = anim.flags[j];
        double* slots[6] = {&p.x, &p.y, &p.z, &q.x, &q.y, &q.z};
        // Components without a flag keep their base value; the others are replaced in bit order.
        for (int bit = 0; bit < 6; ++bit)
            if (flags & (1 << bit))
                *slots[bit] = values[k++];
        local.positions.push_back(p);
        // The w still in q belongs to the base orientation, so it has to be rebuilt from the new
        // x, y, z.
        local.orientations.push_back(fromStoredXyz(q.x, q.y, q.z));
    }
    resolve(model, local, positions, orientations);
}

// Runs in stages that depend on each other: the layout first, then the base pose, then the frames,
// each posed twice because its height is known only after skinning.
CreatureAnimation buildCreatureAnimation(const CreatureModel& model, CreatureMotion motion)
{
    // In frames: at 24 per second the walk lasts 2 seconds and the idle 3. One closing frame comes
    // on top, giving 49 and 73.
    const int period = motion == CreatureMotion::Walk ? 48 : 72;
    CreatureAnimation anim;

    int next = 0;
    for (const auto& joint : model.joints) {
        // Most joints only turn. The root and the toes have no components and stay at their base
        // pose relative to the parent, and the pelvis also moves.
        int flags = kOrientationFlags;
        if (joint.parent < 0 || joint.name.rfind("toe_", 0) == 0)
            flags = 0;
        if (joint.name == "pelvis")
            flags = kPositionFlags | kOrientationFlags;
        anim.flags.push_back(flags);
        anim.firstComponent.push_back(flags ? next : 0);
        for (int bit = 0; bit < 6; ++bit)
            if (flags & (1 << bit))
                ++next;
    }
    anim.componentCount = next;

    // An empty design gives the bind pose, which supplies the components that are not animated.
    LocalPose base = localPose(model, PoseDesign{});
    for (size_t j = 0; j < model.joints.size(); ++j) {
        anim.basePositions.push_back(stored(base.positions[j]));
        anim.baseOrientations.push_back(storedQuat(base.orientations[j]));
    }

    for (int f = 0; f <= period; ++f) {
        // The modulo gives the closing frame phase 0 exactly, so it repeats frame 0 without a
        // rounding difference.
        double phase = 2.0 * kGenPi * (f % period) / period;
        PoseDesign design = motion == CreatureMotion::Walk ? walkPose(phase) : idlePose(phase);

        // Lift or lower the pelvis so the lowest point of the skin touches z = 0.
        std::vector<Vec3> positions;
        std::vector<Quat> orientations;
        resolve(model, localPose(model, design), positions, orientations);
        double lowest = 1e30;
        for (const Vec3& v : skinAll(model, positions, orientations))
            lowest = std::min(lowest, v.z);
        // The skin hangs entirely from the pelvis and its descendants, so this shift moves the
        // whole mesh by the same amount: a lowest point at -0.8 raises the pelvis by 0.8.
        design.pelvisOffset.z -= lowest;
        LocalPose local = localPose(model, design);

        std::vector<double> values;
        for (size_t j = 0; j < model.joints.size(); ++j) {
            Vec3 p = stored(local.positions[j]);
            Quat q = local.orientations[j];
            double parts[6] = {p.x, p.y, p.z, roundTrip6(q.x), roundTrip6(q.y), roundTrip6(q.z)};
            for (int bit = 0; bit < 6; ++bit)
                if (anim.flags[j] & (1 << bit))
                    values.push_back(parts[bit]);
        }
        anim.frames.push_back(values);

        // Reads back the frame just added, so it must come after the push_back. The box then fits
        // the rounded pose rather than the exact one.
        frameSkeleton(model, anim, anim.frames.size() - 1, positions, orientations);
        // Starts inside out, so the first vertex sets both ends.
        GenBounds box{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}};
        for (const Vec3& v : skinAll(model, positions, orientations)) {
            box.min = {std::min(box.min.x, v.x), std::min(box.min.y, v.y), std::min(box.min.z, v.z)};
            box.max = {std::max(box.max.x, v.x), std::max(box.max.y, v.y), std::max(box.max.z, v.z)};
        }
        // A margin covers the single-precision skinning of a reader.
        const double margin = 0.25;
        box.min = box.min - Vec3{margin, margin, margin};
        box.max = box.max + Vec3{margin, margin, margin};
        anim.bounds.push_back(box);
    }
    return anim;
}

// Writes the counts first, then hierarchy, bounds, base frame and frames. The joints keep the
// model's order throughout, because the file refers to them by index.
std::string writeMd5Anim(const CreatureModel& model, const CreatureAnimation& anim)
{
    std::string out;
    appendf(out, "MD5Version 10\n");
    appendf(out, "commandline \"orvane_gen creature\"\n\n");
    appendf(out, "numFrames %d\n", static_cast<int>(anim.frames.size()));
    appendf(out, "numJoints %d\n", static_cast<int>(model.joints.size()));
    appendf(out, "frameRate %d\n", anim.frameRate);
    appendf(out, "numAnimatedComponents %d\n\n", anim.componentCount);

    appendf(out, "hierarchy {\n");
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const GenJoint& joint = model.joints[j];
        appendf(out, "\t\"%s\"\t%d %d %d\t// %s\n", joint.name.c_str(), joint.parent, anim.flags[j],
            anim.firstComponent[j], joint.parent >= 0 ? model.joints[joint.parent].name.c_str() : "");
    }
    appendf(out, "}\n\n");

    appendf(out, "bounds {\n");
    for (const GenBounds& b : anim.bounds)
        appendf(out, "\t( %s %s %s ) ( %s %s %s )\n", fixed6(b.min.x).c_str(), fixed6(b.min.y).c_str(),
            fixed6(b.min.z).c_str(), fixed6(b.max.x).c_str(), fixed6(b.max.y).c_str(),
            fixed6(b.max.z).c_str());
    appendf(out, "}\n\n");

    appendf(out, "baseframe {\n");
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const Vec3& p = anim.basePositions[j];
        const Quat& q = anim.baseOrientations[j];
        appendf(out, "\t( %s %s %s ) ( %s %s %s )\n", fixed6(p.x).c_str(), fixed6(p.y).c_str(),
            fixed6(p.z).c_str(), fixed6(q.x).c_str(), fixed6(q.y).c_str(), fixed6(q.z).c_str());
    }
    appendf(out, "}\n");

    for (size_t f = 0; f < anim.frames.size(); ++f) {
        appendf(out, "\nframe %d {\n", static_cast<int>(f));
        // Runs on across the joints of a frame. It agrees with firstComponent because both count
        // the flagged components in the same joint and bit order.
        size_t k = 0;
        for (size_t j = 0; j < model.joints.size(); ++j) {
            int count = 0;
            for (int bit = 0; bit < 6; ++bit)
                if (anim.flags[j] & (1 << bit))
                    ++count;
            // Joints without components, the root and the toes, get no line in the frame.
            if (count == 0)
                continue;
            out += "\t";
            for (int c = 0; c < count; ++c, ++k)
                appendf(out, " %s", fixed6(anim.frames[f][k]).c_str());
            out += "\n";
        }
        appendf(out, "}\n");
    }
    return out;
}
