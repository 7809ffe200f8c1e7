/*
 * Builds creatures and animations in memory and reads the sample creature from disk. buildCreature
 * turns plain records into a Creature; buildGridCreature feeds it a pseudo-random skeleton and
 * grid, then prepares the meshes. buildGridAnimation makes an animation for the same chain of
 * kGridJoints joints and builds its frame skeletons last, since they are computed from the other
 * fields. Repeatable output rests on the fixed seeds and on the order of the draws.
 */
#include "SyntheticCreature.h"

#include "math/Quaternion.h"
#include "model/Md5Mesh.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdint>

namespace {

// A fixed linear congruential sequence, so the grid is the same on every machine.
struct Random {
    uint32_t state = 12345;
    float next(float low, float high)
    {
        // Unsigned overflow wraps, which is the sequence's modulus 2^32. The top 24 bits fit a
        // float exactly, and divided by 2^24 they give a fraction from 0 to just below 1.
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

Md5Joint randomJoint(Random& random, int parent)
{
    Md5Joint joint;
    joint.parent = parent;
    // Braces evaluate their elements left to right, so the draws reach x, y and z in the same
    // order with every compiler.
    joint.position = Float3{random.next(-20, 20), random.next(-20, 20), random.next(0, 60)};
    joint.orientation = Quaternion{random.next(-0.6f, 0.6f), random.next(-0.6f, 0.6f),
                                   random.next(-0.6f, 0.6f), 0.0f};
    // Three components of up to 0.6 can have squares summing to 1.08, where no real w exists;
    // normalize then brings the quaternion back to unit length.
    computeW(joint.orientation);
    normalize(joint.orientation);
    return joint;
}

}  // namespace

Md5Joint makeJoint(Float3 position, Quaternion orientation, int32_t parent)
{
    Md5Joint joint;
    joint.parent = parent;
    joint.position = position;
    joint.orientation = orientation;
    return joint;
}

Md5Weight makeWeight(int32_t jointIndex, float bias, Float3 position)
{
    Md5Weight weight;
    weight.jointIndex = jointIndex;
    weight.bias = bias;
    weight.position = position;
    return weight;
}

Creature buildCreature(const std::vector<Md5Joint>& joints, const std::vector<MeshData>& meshes, float unwritten)
{
    Creature creature;
    creature.joints = joints;
    creature.jointCount = static_cast<int32_t>(joints.size());
    creature.sizeMeshArrays(static_cast<int32_t>(meshes.size()));
    for (size_t m = 0; m < meshes.size(); ++m) {
        Md5Mesh& mesh = creature.meshes.edit()[m];
        mesh.vertices = meshes[m].vertices;
        mesh.vertexCount = static_cast<int32_t>(mesh.vertices.size());
        mesh.triangles = meshes[m].triangles;
        mesh.triangleCount = static_cast<int32_t>(mesh.triangles.size());
        mesh.weights = meshes[m].weights;
        mesh.weightCount = static_cast<int32_t>(mesh.weights.size());
        for (Md5Weight& w : mesh.weights)
            w.normal = w.tangent = Float3{unwritten, unwritten, unwritten};
    }
    makeDrawingArrays(creature);
    // Filled after makeDrawingArrays, so that whatever values it left are replaced.
    for (int m = 0; m < creature.meshCount; ++m)
        for (auto* arrays : {&creature.meshPositions, &creature.meshNormals, &creature.meshTangents})
            std::fill((*arrays)[m].begin(), (*arrays)[m].end(), unwritten);
    return creature;
}

// side must be at least 2, because the texture coordinates divide by side - 1. The joints are
// drawn before the weights, so they are the same for any side and either fourWeights.
Creature buildGridCreature(int side, bool fourWeights)
{
    Random random;
    std::vector<Md5Joint> joints;
    for (int j = 0; j < kGridJoints; ++j)
        joints.push_back(randomJoint(random, j - 1));

    MeshData mesh;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Vertex (1, 2) gets 1 + 3 % 4 = 4 weights, and (2, 2) starts over with 1. The vertex
            // takes weights.size() before its own are appended, so its run begins there.
            int count = fourWeights ? 4 : 1 + (x + y) % 4;
            Md5Vertex vertex{x / float(side - 1), y / float(side - 1), static_cast<int32_t>(mesh.weights.size()),
                             count};
            mesh.vertices.push_back(vertex);
            for (int k = 0; k < count; ++k) {
                // The upper bound stays under kGridJoints, so truncation gives 0 to 19 even if a
                // draw rounds up to it.
                int32_t joint = static_cast<int32_t>(random.next(0, kGridJoints - 0.001f));
                float bias = 1.0f / count;
                mesh.weights.push_back(
                    makeWeight(joint, bias, Float3{random.next(-5, 5), random.next(-5, 5), random.next(-5, 5)}));
            }
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            int corner = y * side + x;
            // With side 3, corner 4 gives 4, 5, 7 and 5, 8, 7: one cell in two triangles of the
            // same winding.
            mesh.triangles.push_back({{corner, corner + 1, corner + side}});
            mesh.triangles.push_back({{corner + 1, corner + side + 1, corner + side}});
        }
    }
    Creature creature = buildCreature(joints, {mesh});
    creature.prepareMeshes();
    return creature;
}

Md5Animation buildGridAnimation()
{
    Random random;
    random.state = 777;
    Md5Animation animation;
    animation.jointCount = kGridJoints;
    animation.frameCount = 10;
    animation.frameRate = 24;
    animation.animatedComponentCount = kGridJoints * 3;
    for (int j = 0; j < kGridJoints; ++j) {
        Md5HierarchyEntry entry;
        entry.parent = j - 1;
        // Orientation x, y and z are animated, and positions stay at the base frame; joint 4 reads
        // components 12 to 14.
        entry.flags = 8 | 16 | 32;
        entry.firstComponent = j * 3;
        animation.hierarchy.push_back(entry);
        animation.baseFrame.push_back(randomJoint(random, j - 1));
    }
    for (int f = 0; f < animation.frameCount; ++f) {
        std::vector<float> components;
        for (int c = 0; c < animation.animatedComponentCount; ++c)
            components.push_back(random.next(-0.5f, 0.5f));
        animation.frameComponents.push_back(components);
    }
    animation.frameSkeletons.assign(animation.frameCount, std::vector<Md5Joint>(kGridJoints));
    animation.loaded = true;
    for (int f = 0; f < animation.frameCount; ++f)
        animation.buildFrameSkeleton(f);
    return animation;
}

Creature readSampleCreature(Md5Animation* walk)
{
    const std::string folder = std::string(ORVANE_SOURCE_DIR) + "/models/sample/";
    Creature creature;
    std::string text;
    // On failure walk is left untouched, as the return comes before its file is read.
    if (readWholeFile(folder + "creature.md5mesh", text) != FileRead::ok ||
        !readMd5Mesh(text, "creature.md5mesh", creature))
        return Creature();
    creature.prepareMeshes();
    if (walk && readWholeFile(folder + "creature_walk.md5anim", text) == FileRead::ok) {
        walk->readText(text, "creature_walk.md5anim");
        // After a failed parse loaded is false and no skeleton is built; the creature is returned
        // all the same.
        for (int f = 0; walk->loaded && f < walk->frameCount; ++f)
            walk->buildFrameSkeleton(f);
    }
    return creature;
}
