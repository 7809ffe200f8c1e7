/*
 * Builds a horned, tailed two-legged creature from numbers and writes it as MD5 mesh text. A table
 * of joints gives the bind skeleton, and tubes swept along lists of nodes give the skin, with
 * joint weights that fade from one node interval to the next. buildCreatureModel lifts the result
 * onto the ground, rounds the joints and converts the vertices into weights in joint space.
 * skinAll does the reverse for any pose. Joint indices are positions in the table, and nodes,
 * weights and the written file all use them.
 */
#include "CreatureModel.h"

#include "TextOut.h"

#include <algorithm>
#include <cmath>
#include <utility>

const char* const kCreatureSkinMaterial = "creature/skin";
const char* const kCreatureHeadMaterial = "creature/head";

namespace {

// Parents are given by name, nullptr for the root. Positions are those before the model is lifted
// onto the ground.
struct JointDesign {
    const char* name;
    const char* parent;
    Vec3 position;
    Vec3 aim; // the point the joint's x axis looks along its bone toward
};

// Bind pose of the skeleton, z up, facing +x, left is +y.
std::vector<JointDesign> skeletonDesign()
{
    // The left arm is worked out along its bones and the right arm mirrors it. The elbow lies 13
    // units from the shoulder, at about (0, 16.5, 46.2).
    const Vec3 shoulderL{0.0, 11.0, 58.0};
    const Vec3 elbowL = shoulderL + normalized(vec3(0.0, 0.42, -0.906)) * 13.0;
    const Vec3 forearmDirL = normalized(vec3(0.25, 0.30, -0.92));
    const Vec3 wristL = elbowL + forearmDirL * 12.0;
    // Along the forearm direction, so the hand continues it in a straight line.
    const Vec3 fingerTipL = wristL + forearmDirL * 6.5;
    auto mirror = [](Vec3 v) { return vec3(v.x, -v.y, v.z); };

    // Parents must stand before their children, since poses are resolved in one pass through this
    // order. Inserting a joint shifts the indices after it.
    std::vector<JointDesign> d = {
        {"origin", nullptr, {0, 0, 0}, {1, 0, 0}},
        {"pelvis", "origin", {0, 0, 36}, {0.5, 0, 42}},
        {"spine_lower", "pelvis", {0.5, 0, 42}, {0, 0, 49}},
        {"spine_upper", "spine_lower", {0, 0, 49}, {-0.5, 0, 55}},
        {"chest", "spine_upper", {-0.5, 0, 55}, {0.3, 0, 61}},
        {"neck", "chest", {0.3, 0, 61}, {1.5, 0, 66}},
        {"head", "neck", {1.5, 0, 66}, {12, 0, 65}},
        {"clavicle_l", "chest", {0, 3, 58}, shoulderL},
        {"upperarm_l", "clavicle_l", shoulderL, elbowL},
        {"forearm_l", "upperarm_l", elbowL, wristL},
        {"hand_l", "forearm_l", wristL, fingerTipL},
        {"clavicle_r", "chest", {0, -3, 58}, mirror(shoulderL)},
        {"upperarm_r", "clavicle_r", mirror(shoulderL), mirror(elbowL)},
        {"forearm_r", "upperarm_r", mirror(elbowL), mirror(wristL)},
        {"hand_r", "forearm_r", mirror(wristL), mirror(fingerTipL)},
        {"thigh_l", "pelvis", {0, 6, 34}, {0.5, 7, 18}},
        {"shin_l", "thigh_l", {0.5, 7, 18}, {0, 7, 4}},
        {"foot_l", "shin_l", {0, 7, 4}, {6, 7, 1.2}},
        {"toe_l", "foot_l", {6, 7, 1.2}, {11, 7, 1.3}},
        {"thigh_r", "pelvis", {0, -6, 34}, {0.5, -7, 18}},
        {"shin_r", "thigh_r", {0.5, -7, 18}, {0, -7, 4}},
        {"foot_r", "shin_r", {0, -7, 4}, {6, -7, 1.2}},
        {"toe_r", "foot_r", {6, -7, 1.2}, {11, -7, 1.3}},
        {"tail_1", "pelvis", {-5, 0, 36}, {-12, 0, 31}},
        {"tail_2", "tail_1", {-12, 0, 31}, {-19, 0, 27}},
        {"tail_3", "tail_2", {-19, 0, 27}, {-26, 0, 25}},
        {"tail_4", "tail_3", {-26, 0, 25}, {-32, 0, 24.5}},
    };
    return d;
}

// A point on the centre line. The joint owns the stretch from this node to the next, so the joint
// of the last node has no effect. A radius of 0 at either end closes the tube.
struct TubeNode {
    Vec3 point;
    int joint;
    double radius;
};

struct TubeShape {
    std::vector<TubeNode> nodes;
    // Quads round the tube; a ring has one vertex more than this.
    int sides = 12;
    // Wanted distance between rings in model units, adjusted to fit whole steps between nodes.
    double ringSpacing = 1.0;
    Vec3 seamSide; // direction the texture seam faces at the first ring
    double scaleSeamAxis = 1.0; // cross-section scale toward the seam side
    double scaleSideAxis = 1.0; // cross-section scale across it
    bool pointedEnd = false; // a cone to the last node instead of a dome
    double blend = 0.7; // half-width of a joint blend, in node intervals; past 0.5 three joints meet
};

// A model-space vertex with its joint blend, before the weights go to joint space.
struct DraftVertex {
    Vec3 position;
    double s, t;
    // Joint index and weight. The weights may add up to slightly less than 1 and are scaled when
    // the model is built.
    std::vector<std::pair<int, double>> influences;
};

struct DraftMesh {
    std::string name;
    std::string shader;
    std::vector<DraftVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
};

// Smooth curve through the nodes. The whole part of u picks the interval and the fraction runs
// along it, so u = 2 lands exactly on node 2. Needs at least two nodes.
Vec3 catmullRom(const std::vector<TubeNode>& nodes, double u)
{
    int last = static_cast<int>(nodes.size()) - 1;
    // The limit puts u = last at the end of the final interval instead of in one that does not
    // exist.
    int b = std::min(static_cast<int>(std::floor(u)), last - 1);
    double f = u - b;
    auto at = [&](int i) {
        // The curve needs a neighbour beyond each end, made by mirroring the second node through
        // the first: z values 28.5 and 30.5 give 26.5.
        if (i < 0)
            return nodes[0].point * 2.0 - nodes[1].point;
        if (i > last)
            return nodes[last].point * 2.0 - nodes[last - 1].point;
        return nodes[i].point;
    };
    Vec3 p0 = at(b - 1), p1 = at(b), p2 = at(b + 1), p3 = at(b + 2);
    double f2 = f * f, f3 = f2 * f;
    return (p1 * 2.0 + (p2 - p0) * f + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * f2
               + (p1 * 3.0 - p0 - p2 * 3.0 + p3) * f3)
        * 0.5;
}

// Radius at the same parameter as catmullRom. A zero radius is treated as a cap only in the first
// or last interval; between other nodes the radius eases from one to the next.
double tubeRadius(const TubeShape& tube, double u)
{
    const auto& n = tube.nodes;
    int last = static_cast<int>(n.size()) - 1;
    int b = std::min(static_cast<int>(std::floor(u)), last - 1);
    double f = u - b;
    double r0 = n[b].radius, r1 = n[b + 1].radius;
    // Closed ends round off like a dome (or narrow to a point).
    if (r0 == 0.0 && b == 0)
        return r1 * std::sqrt(std::max(0.0, 2.0 * f - f * f));
    // g runs from 1 at the last full ring to 0 at the tip. Halfway, a dome still has 0.87 of the
    // radius and a cone half of it. pointedEnd applies to this end only.
    if (r1 == 0.0 && b + 1 == last) {
        double g = 1.0 - f;
        return tube.pointedEnd ? r0 * g : r0 * std::sqrt(std::max(0.0, 2.0 * g - g * g));
    }
    return r0 + (r1 - r0) * smoothstep(0.0, 1.0, f);
}

// Partition of unity over the node intervals: interval b belongs to nodes[b].joint,
// and neighbouring joints fade into each other around the node between them.
std::vector<std::pair<int, double>> tubeInfluences(const TubeShape& tube, double u)
{
    int intervals = static_cast<int>(tube.nodes.size()) - 1;
    std::vector<std::pair<int, double>> result;
    for (int b = 0; b < intervals; ++b) {
        // The rise of an interval is the same curve as the fall of the one before it, so the
        // weights cancel to a sum of 1. With a blend of 0.7, u = 1 gives the first two intervals
        // 0.5 each, and u = 1.5 gives three of them about 0.055, 0.889 and 0.055.
        double rise = b == 0 ? 1.0 : smoothstep(b - tube.blend, b + tube.blend, u);
        double fall = b == intervals - 1 ? 0.0 : smoothstep(b + 1 - tube.blend, b + 1 + tube.blend, u);
        double w = rise - fall;
        // Leaves out weights too small to matter; the sum falls short by that little until
        // buildCreatureModel scales it.
        if (w < 1e-4)
            continue;
        // Several intervals may belong to one joint, like the first three of the torso. They are
        // merged so that a joint appears once per vertex.
        int joint = tube.nodes[b].joint;
        auto it = std::find_if(
            result.begin(), result.end(), [&](const std::pair<int, double>& p) { return p.first == joint; });
        if (it == result.end())
            result.emplace_back(joint, w);
        else
            it->second += w;
    }
    return result;
}

// Appends one closed or open tube to the mesh: rings along the curve first, then the triangles
// between them. texelUnits is the length in model units that one texture repeat covers.
void addTube(DraftMesh& mesh, const TubeShape& tube, double texelUnits)
{
    const auto& nodes = tube.nodes;
    int intervals = static_cast<int>(nodes.size()) - 1;

    std::vector<double> params;
    for (int b = 0; b < intervals; ++b) {
        double len = length(nodes[b + 1].point - nodes[b].point);
        // At least two steps, so a short interval still gets a ring in its middle. A length of
        // 6.02 with a spacing of 0.9 gives 7 steps.
        int steps = std::max(2, static_cast<int>(std::lround(len / tube.ringSpacing)));
        for (int j = 0; j < steps; ++j)
            params.push_back(b + static_cast<double>(j) / steps);
    }
    // The loop leaves out the end of each interval because the next one starts there, so the final
    // node is added here.
    params.push_back(intervals);

    int rings = static_cast<int>(params.size());
    std::vector<Vec3> centers(rings);
    for (int i = 0; i < rings; ++i)
        centers[i] = catmullRom(nodes, params[i]);

    // Cross-section size sets how often the texture goes round the tube.
    double meanRadius = 0.0;
    for (const auto& n : nodes)
        meanRadius = std::max(meanRadius, n.radius);
    // An oval's circumference, estimated from the largest radius and the average of the two
    // scales.
    double circumference = 2.0 * kGenPi * meanRadius * 0.5 * (tube.scaleSeamAxis + tube.scaleSideAxis);
    // Must be a whole number, or the texture would not meet itself at the seam. The torso comes to
    // about 58.2 / 9 = 6.5 and gets 6 repeats.
    double uRepeats = std::max(1.0, std::round(circumference / texelUnits));

    // The mesh may already hold other tubes, so the new triangles must count from here.
    int base = static_cast<int>(mesh.vertices.size());
    double arc = 0.0;
    // Must not point along the tube, since the part along the curve is removed and the rest is
    // scaled to length 1.
    Vec3 seam = tube.seamSide;
    for (int i = 0; i < rings; ++i) {
        if (i > 0)
            arc += length(centers[i] - centers[i - 1]);
        double u = params[i];
        double eps = 1e-3;
        // Direction of the curve from two points close to u. At the ends one of them is clamped,
        // which leaves a one-sided difference.
        Vec3 dir = normalized(catmullRom(nodes, std::min(u + eps, double(intervals)))
            - catmullRom(nodes, std::max(u - eps, 0.0)));
        // Carried from ring to ring, so the cross-section never twists or flips.
        seam = normalized(seam - dir * dot(seam, dir));
        Vec3 side = cross(dir, seam);
        double radius = tubeRadius(tube, u);
        auto influences = tubeInfluences(tube, u);
        // Runs one step past the last side: the extra vertex lies where the first one does but
        // carries the far end of the texture, so s does not jump back across the last quad.
        for (int j = 0; j <= tube.sides; ++j) {
            double phi = 2.0 * kGenPi * j / tube.sides;
            Vec3 offset
                = seam * (std::cos(phi) * tube.scaleSeamAxis) + side * (std::sin(phi) * tube.scaleSideAxis);
            DraftVertex v;
            v.position = centers[i] + offset * radius;
            v.s = uRepeats * j / tube.sides;
            // Measured along the centre line, so the texture does not stretch where rings lie
            // further apart.
            v.t = arc / texelUnits;
            v.influences = influences;
            mesh.vertices.push_back(v);
        }
    }

    auto index = [&](int ring, int j) { return base + ring * (tube.sides + 1) + j; };
    // Triangles run clockwise seen from outside; the probe decides which way
    // round the ring parametrisation goes for this tube.
    int probe = rings / 2;
    Vec3 a = mesh.vertices[index(probe, 0)].position;
    Vec3 b = mesh.vertices[index(probe, 1)].position;
    Vec3 c = mesh.vertices[index(probe + 1, 0)].position;
    // Tests whether the normal of a, b, c points back toward the centre line. If it points
    // outward, the order a, c, b used below is already clockwise from outside; if not, emit swaps
    // the last two corners.
    bool flip = dot(cross(b - a, c - a), a - centers[probe]) < 0.0;
    auto emit = [&](int p, int q, int r) {
        if (flip)
            std::swap(q, r);
        mesh.triangles.push_back({p, q, r});
    };
    // A ring of radius 0 has its vertices in one point, so a quad touching it has one triangle
    // without area.
    bool startPole = nodes.front().radius == 0.0;
    bool endPole = nodes.back().radius == 0.0;
    for (int i = 0; i + 1 < rings; ++i) {
        for (int j = 0; j < tube.sides; ++j) {
            int va = index(i, j), vb = index(i, j + 1), vc = index(i + 1, j), vd = index(i + 1, j + 1);
            // Here va and vb coincide, so the triangle using both is left out.
            if (i == 0 && startPole) {
                emit(va, vc, vd);
            } else if (i + 2 == rings && endPole) {
                // Here vc and vd coincide, so one triangle is enough again.
                emit(va, vc, vb);
            } else {
                emit(va, vc, vb);
                emit(vb, vc, vd);
            }
        }
    }
}

// Gives -1 for an unknown name. The lambdas in draftMeshes use the result as an index, so the
// names there must exist in the table.
int find(const std::vector<JointDesign>& d, const char* name)
{
    for (size_t i = 0; i < d.size(); ++i)
        if (std::string(d[i].name) == name)
            return static_cast<int>(i);
    return -1;
}

// Shapes the three meshes in the same unlifted space as the joint table. The tubes of a limb
// overlap at their ends and are not welded together; the arm, for instance, starts inside the
// torso.
std::vector<DraftMesh> draftMeshes(const std::vector<JointDesign>& d)
{
    auto J = [&](const char* name) { return find(d, name); };
    const double texel = 9.0; // model units per texture repeat on the skin

    DraftMesh body{"body", kCreatureSkinMaterial, {}, {}};
    {
        // From the hips up to inside the skull. The seam runs down the back, and the 0.78 makes
        // the trunk shallower from front to back than it is wide.
        TubeShape torso;
        torso.nodes = {{{0, 0, 28.5}, J("pelvis"), 0.0}, {{0, 0, 30.5}, J("pelvis"), 7.0},
            {{0, 0, 36}, J("pelvis"), 9.5}, {{0.5, 0, 42}, J("spine_lower"), 8.6},
            {{0, 0, 49}, J("spine_upper"), 9.6}, {{-0.5, 0, 55}, J("chest"), 10.4},
            {{0, 0, 59}, J("chest"), 7.0}, {{0.3, 0, 61}, J("neck"), 3.8}, {{1.5, 0, 66}, J("head"), 3.2},
            {{2.0, 0, 68.5}, J("head"), 0.0}};
        torso.sides = 24;
        torso.ringSpacing = 0.9;
        torso.seamSide = {-1, 0, 0};
        torso.scaleSeamAxis = 0.78;
        addTube(body, torso, texel);
    }
    for (int side = 0; side < 2; ++side) {
        // Mirrors the y coordinates for the right side. addTube finds the winding for each tube
        // itself, so mirrored tubes still face outward.
        double m = side == 0 ? 1.0 : -1.0;
        const char* sfx = side == 0 ? "_l" : "_r";
        auto S = [&](const char* base) { return J((std::string(base) + sfx).c_str()); };
        auto P = [&](const char* base) { return d[S(base)].position; };
        auto mir = [&](double x, double y, double z) { return vec3(x, m * y, z); };

        TubeShape arm;
        // The hand's own bone direction. An extra node 3 units along it widens the palm before the
        // tube closes at the fingertip.
        Vec3 forearmDir = normalized(d[S("hand")].aim - P("hand"));
        arm.nodes = {{mir(0, 4, 58), S("clavicle"), 0.0}, {mir(0, 6, 58), S("clavicle"), 3.4},
            {P("upperarm"), S("upperarm"), 3.7}, {P("forearm"), S("forearm"), 2.6},
            {P("hand"), S("hand"), 2.0}, {P("hand") + forearmDir * 3.0, S("hand"), 2.5},
            {d[S("hand")].aim, S("hand"), 0.0}};
        arm.sides = 14;
        arm.ringSpacing = 0.8;
        arm.seamSide = {0, 0, -1};
        addTube(body, arm, texel);

        TubeShape leg;
        // Starts within the hips with the pelvis as its joint, so the top of the leg blends with
        // the trunk, and ends inside the foot.
        leg.nodes = {{mir(0, 5.5, 39), J("pelvis"), 0.0}, {mir(0, 6, 36), J("pelvis"), 5.4},
            {mir(0, 6.2, 31), S("thigh"), 5.9}, {P("shin"), S("shin"), 3.8},
            {mir(0.2, 7, 10), S("shin"), 3.3}, {P("foot"), S("foot"), 2.6}, {mir(0, 7, 2.0), S("foot"), 0.0}};
        leg.sides = 16;
        leg.ringSpacing = 0.8;
        leg.seamSide = mir(0, -1, 0);
        addTube(body, leg, texel);

        TubeShape foot;
        // Runs from heel to toe tip. The toe joint takes over at x = 6, where that joint sits, so
        // the front part bends there.
        foot.nodes = {{mir(-3.6, 7, 2.3), S("foot"), 0.0}, {mir(-2.4, 7, 2.4), S("foot"), 2.4},
            {mir(1.0, 7, 2.2), S("foot"), 2.9}, {mir(6.0, 7, 1.7), S("toe"), 2.5},
            {mir(9.5, 7, 1.5), S("toe"), 1.7}, {mir(11.0, 7, 1.4), S("toe"), 0.0}};
        foot.sides = 14;
        foot.ringSpacing = 0.6;
        foot.seamSide = {0, 0, -1};
        // With the seam facing down, this is the height of the foot and the next value its width.
        foot.scaleSeamAxis = 0.55;
        foot.scaleSideAxis = 1.1;
        addTube(body, foot, texel);
    }

    DraftMesh head{"head", kCreatureHeadMaterial, {}, {}};
    {
        // The skull and horn nodes share this one joint, so the head mesh moves as a rigid piece.
        int h = J("head");
        TubeShape skull;
        skull.nodes = {{{-4.5, 0, 68.5}, h, 0.0}, {{-2.8, 0, 68.8}, h, 5.4}, {{1.5, 0, 69.0}, h, 6.6},
            {{6.0, 0, 67.4}, h, 5.0}, {{10.0, 0, 65.6}, h, 3.3}, {{12.2, 0, 65.0}, h, 0.0}};
        skull.sides = 24;
        skull.ringSpacing = 0.5;
        skull.seamSide = {0, 0, -1};
        skull.scaleSeamAxis = 0.86;
        addTube(head, skull, 6.0);
        for (int side = 0; side < 2; ++side) {
            double m = side == 0 ? 1.0 : -1.0;
            TubeShape horn;
            // The first radius is not 0, so the base of the horn is left open.
            horn.nodes = {{{0.5, m * 2.8, 72.0}, h, 1.7}, {{-0.5, m * 5.5, 76.0}, h, 1.35},
                {{-3.5, m * 7.8, 79.0}, h, 0.85}, {{-7.5, m * 8.6, 80.2}, h, 0.0}};
            horn.sides = 10;
            horn.ringSpacing = 0.6;
            horn.seamSide = {-1, 0, 0};
            horn.pointedEnd = true;
            addTube(head, horn, 3.0);
        }
    }

    DraftMesh tail{"tail", kCreatureSkinMaterial, {}, {}};
    {
        TubeShape t;
        // Begins inside the pelvis, and from the second node on the joints change where the tail
        // joints sit.
        t.nodes = {{{-3.0, 0, 37.0}, J("pelvis"), 0.0}, {{-5, 0, 36}, J("tail_1"), 3.7},
            {{-12, 0, 31}, J("tail_2"), 2.9}, {{-19, 0, 27}, J("tail_3"), 2.1},
            {{-26, 0, 25}, J("tail_4"), 1.35}, {{-33, 0, 24.6}, J("tail_4"), 0.0}};
        t.sides = 12;
        t.ringSpacing = 0.7;
        t.seamSide = {0, 0, -1};
        t.pointedEnd = true;
        addTube(tail, t, texel);
    }
    // This order is also the order of meshes in the file and of the vertices skinAll returns.
    return {body, head, tail};
}

// Turns the x axis onto the bone. For tail_1 the direction has x = -7 / 8.6 = -0.81, below -0.5,
// so -x is used instead and the turn stays far from half a circle. The aim must differ from the
// position, or there is no direction.
Quat bindOrientation(const JointDesign& j)
{
    Vec3 dir = normalized(j.aim - j.position);
    // Bones pointing backwards carry their -x along the bone, keeping w away from 0.
    Vec3 reference = dot(dir, vec3(1, 0, 0)) < -0.5 ? vec3(-1, 0, 0) : vec3(1, 0, 0);
    return withNegativeW(rotationBetween(reference, dir));
}

} // namespace

// The same search as find, but on the finished model; -1 if there is no such joint.
int jointIndex(const CreatureModel& model, const std::string& name)
{
    for (size_t i = 0; i < model.joints.size(); ++i)
        if (model.joints[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The joints are rounded before the weights are calculated from them, so a reader that uses the
// rounded joints gets the skin back with only the rounding of the weights themselves.
CreatureModel buildCreatureModel()
{
    std::vector<JointDesign> design = skeletonDesign();
    std::vector<DraftMesh> drafts = draftMeshes(design);

    // The lowest point of the bind pose stands on z = 0.
    double lowest = 1e30;
    for (const auto& m : drafts)
        for (const auto& v : m.vertices)
            lowest = std::min(lowest, v.position.z);
    // Must be added to joints and vertices alike; moving only one of them would tear the skin from
    // the skeleton.
    Vec3 lift{0.0, 0.0, -lowest};

    CreatureModel model;
    for (const auto& jd : design) {
        GenJoint j;
        j.name = jd.name;
        // The table index is also the model index, because joints are added in table order.
        j.parent = jd.parent ? find(design, jd.parent) : -1;
        // The root stays at the model origin, on the ground.
        Vec3 p = jd.parent ? jd.position + lift : jd.position;
        j.position = {roundTrip6(p.x), roundTrip6(p.y), roundTrip6(p.z)};
        Quat q = bindOrientation(jd);
        j.orientation = fromStoredXyz(roundTrip6(q.x), roundTrip6(q.y), roundTrip6(q.z));
        model.joints.push_back(j);
    }

    for (const auto& draft : drafts) {
        GenMesh mesh;
        mesh.name = draft.name;
        mesh.shader = draft.shader;
        mesh.triangles = draft.triangles;
        for (const auto& dv : draft.vertices) {
            GenVertex v;
            v.s = roundTrip6(dv.s);
            v.t = roundTrip6(dv.t);
            // The weights of a vertex lie next to each other in the mesh's list, described by a
            // start and a count.
            v.firstWeight = static_cast<int>(mesh.weights.size());
            v.weightCount = static_cast<int>(dv.influences.size());
            double total = 0.0;
            for (const auto& inf : dv.influences)
                total += inf.second;
            // Stored biases add up to exactly 1: the last takes what the others leave.
            double stored = 0.0;
            for (size_t k = 0; k < dv.influences.size(); ++k) {
                const GenJoint& joint = model.joints[dv.influences[k].first];
                GenWeight w;
                w.joint = dv.influences[k].first;
                // Three equal weights are stored as 0.333333, 0.333333 and 0.333334.
                w.bias = k + 1 < dv.influences.size() ? roundTrip6(dv.influences[k].second / total)
                                                      : roundTrip6(1.0 - stored);
                stored += w.bias;
                // The inverse of the joint's bind pose. With unchanged joints skinAll leads each
                // weight back to the same point.
                Vec3 local = rotate(conjugate(joint.orientation), dv.position + lift - joint.position);
                w.position = {roundTrip6(local.x), roundTrip6(local.y), roundTrip6(local.z)};
                mesh.weights.push_back(w);
            }
            mesh.vertices.push_back(v);
        }
        model.meshes.push_back(std::move(mesh));
    }
    return model;
}

// Returns one point per vertex, mesh after mesh in the model's order. Both inputs are indexed by
// joint and must cover the joints that the weights name. The weighted sum needs no division
// because the biases add up to 1.
std::vector<Vec3> skinAll(const CreatureModel& model, const std::vector<Vec3>& jointPositions,
    const std::vector<Quat>& jointOrientations)
{
    std::vector<Vec3> out;
    for (const auto& mesh : model.meshes) {
        for (const auto& v : mesh.vertices) {
            Vec3 p;
            for (int k = 0; k < v.weightCount; ++k) {
                const GenWeight& w = mesh.weights[v.firstWeight + k];
                p = p + (jointPositions[w.joint] + rotate(jointOrientations[w.joint], w.position)) * w.bias;
            }
            out.push_back(p);
        }
    }
    return out;
}

// Writes the joints in model space, then for each mesh its vertices, triangles and weights. Each
// list is preceded by its count, and entries refer to one another by their position in it.
std::string writeMd5Mesh(const CreatureModel& model)
{
    std::string out;
    appendf(out, "MD5Version 10\n");
    appendf(out, "commandline \"orvane_gen creature\"\n\n");
    appendf(out, "numJoints %d\n", static_cast<int>(model.joints.size()));
    appendf(out, "numMeshes %d\n\n", static_cast<int>(model.meshes.size()));
    appendf(out, "joints {\n");
    for (const auto& j : model.joints) {
        // The w of the orientation is left out, which is why the model chose its sign beforehand.
        // The joint's parent is repeated by name in a trailing comment, which is empty for the
        // root.
        appendf(out, "\t\"%s\"\t%d ( %s %s %s ) ( %s %s %s )\t\t// %s\n", j.name.c_str(), j.parent,
            fixed6(j.position.x).c_str(), fixed6(j.position.y).c_str(), fixed6(j.position.z).c_str(),
            fixed6(j.orientation.x).c_str(), fixed6(j.orientation.y).c_str(), fixed6(j.orientation.z).c_str(),
            j.parent >= 0 ? model.joints[j.parent].name.c_str() : "");
    }
    appendf(out, "}\n");
    for (const auto& mesh : model.meshes) {
        appendf(out, "\nmesh {\n");
        appendf(out, "\t// meshes: %s\n", mesh.name.c_str());
        appendf(out, "\tshader \"%s\"\n\n", mesh.shader.c_str());
        appendf(out, "\tnumverts %d\n", static_cast<int>(mesh.vertices.size()));
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const GenVertex& v = mesh.vertices[i];
            // The last two numbers are the first weight and the number of weights, counted within
            // this mesh.
            appendf(out, "\tvert %d ( %s %s ) %d %d\n", static_cast<int>(i), fixed6(v.s).c_str(),
                fixed6(v.t).c_str(), v.firstWeight, v.weightCount);
        }
        appendf(out, "\n\tnumtris %d\n", static_cast<int>(mesh.triangles.size()));
        for (size_t i = 0; i < mesh.triangles.size(); ++i) {
            const auto& t = mesh.triangles[i];
            appendf(out, "\ttri %d %d %d %d\n", static_cast<int>(i), t[0], t[1], t[2]);
        }
        appendf(out, "\n\tnumweights %d\n", static_cast<int>(mesh.weights.size()));
        for (size_t i = 0; i < mesh.weights.size(); ++i) {
            const GenWeight& w = mesh.weights[i];
            // The position is in the space of the joint, so these lines mean nothing without the
            // joints block above.
            appendf(out, "\tweight %d %d %s ( %s %s %s )\n", static_cast<int>(i), w.joint,
                fixed6(w.bias).c_str(), fixed6(w.position.x).c_str(), fixed6(w.position.y).c_str(),
                fixed6(w.position.z).c_str());
        }
        appendf(out, "}\n");
    }
    return out;
}
