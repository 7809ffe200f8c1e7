// CPU skinning throughput: a generated model of 10,000 vertices with one to four
// weights each on a 20-joint skeleton, reported in weights per second.
#include "core/Engine.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kJoints = 20;
constexpr int kGrid = 100;  // 100 × 100 vertices

struct Random {
    uint32_t state = 12345;
    float next(float low, float high)
    {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

Md5Joint makeJoint(Random& random, int parent)
{
    Md5Joint joint;
    joint.parent = parent;
    joint.position = Float3{random.next(-20, 20), random.next(-20, 20), random.next(0, 60)};
    joint.orientation = Quaternion{random.next(-0.6f, 0.6f), random.next(-0.6f, 0.6f),
                                   random.next(-0.6f, 0.6f), 0.0f};
    computeW(joint.orientation);
    normalize(joint.orientation);
    return joint;
}

// A creature as the mesh reader would leave it, mesh prepared (no GL buffers).
Creature makeCreature()
{
    Random random;
    Creature creature;
    for (int j = 0; j < kJoints; ++j)
        creature.joints.push_back(makeJoint(random, j - 1));
    creature.jointCount = kJoints;

    Md5Mesh mesh;
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            int count = 1 + (x + y) % 4;
            Md5Vertex vertex{x / float(kGrid - 1), y / float(kGrid - 1),
                             static_cast<int32_t>(mesh.weights.size()), count};
            mesh.vertices.push_back(vertex);
            for (int k = 0; k < count; ++k) {
                Md5Weight weight;
                weight.jointIndex = static_cast<int32_t>(random.next(0, kJoints - 0.001f));
                weight.bias = 1.0f / count;
                weight.position = Float3{random.next(-5, 5), random.next(-5, 5), random.next(-5, 5)};
                mesh.weights.push_back(weight);
            }
        }
    }
    for (int y = 0; y + 1 < kGrid; ++y) {
        for (int x = 0; x + 1 < kGrid; ++x) {
            int corner = y * kGrid + x;
            mesh.triangles.push_back({{corner, corner + 1, corner + kGrid}});
            mesh.triangles.push_back({{corner + 1, corner + kGrid + 1, corner + kGrid}});
        }
    }
    mesh.vertexCount = static_cast<int32_t>(mesh.vertices.size());
    mesh.triangleCount = static_cast<int32_t>(mesh.triangles.size());
    mesh.weightCount = static_cast<int32_t>(mesh.weights.size());

    size_t floats = mesh.vertices.size() * 3;
    creature.meshPositions.emplace_back(floats, 0.0f);
    creature.meshNormals.emplace_back(floats, 0.0f);
    creature.meshTangents.emplace_back(floats, 0.0f);
    creature.meshTexCoords.emplace_back(mesh.vertices.size() * 2, 0.0f);
    creature.meshIndices.emplace_back(mesh.triangles.size() * 3, 0u);
    creature.meshes.push_back(mesh);
    creature.meshCount = 1;
    for (auto* names : {&creature.positionBuffers, &creature.normalBuffers,
                        &creature.texCoordBuffers, &creature.indexBuffers})
        names->assign(1, 0);
    creature.prepareMeshes();
    return creature;
}

// Ten frames in which every joint's orientation is animated.
Md5Animation makeAnimation()
{
    Random random;
    random.state = 777;
    Md5Animation animation;
    animation.jointCount = kJoints;
    animation.frameCount = 10;
    animation.frameRate = 24;
    animation.animatedComponentCount = kJoints * 3;
    for (int j = 0; j < kJoints; ++j) {
        Md5HierarchyEntry entry;
        entry.parent = j - 1;
        entry.flags = 8 | 16 | 32;
        entry.firstComponent = j * 3;
        animation.hierarchy.push_back(entry);
        animation.baseFrame.push_back(makeJoint(random, j - 1));
    }
    for (int f = 0; f < animation.frameCount; ++f) {
        std::vector<float> components;
        for (int c = 0; c < animation.animatedComponentCount; ++c)
            components.push_back(random.next(-0.5f, 0.5f));
        animation.frameComponents.push_back(components);
    }
    animation.frameSkeletons.assign(animation.frameCount, std::vector<Md5Joint>(kJoints));
    animation.loaded = true;
    for (int f = 0; f < animation.frameCount; ++f)
        animation.buildFrameSkeleton(f);
    return animation;
}

void BM_SkinVertices(benchmark::State& state)
{
    Creature creature = makeCreature();
    for (auto _ : state) {
        creature.skinVertices(0);
        benchmark::DoNotOptimize(creature.meshPositions[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["weights"] = benchmark::Counter(
        static_cast<double>(creature.meshes[0].weightCount) * state.iterations(),
        benchmark::Counter::kIsRate);
    state.counters["vertices"] = benchmark::Counter(
        static_cast<double>(creature.meshes[0].vertexCount) * state.iterations(),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinVertices)->Unit(benchmark::kMicrosecond);

// What one creature's update costs on the CPU: blend the pose, then skin.
void BM_UpdateAnimated(benchmark::State& state)
{
    Creature creature = makeCreature();
    Md5Animation animation = makeAnimation();
    creature.animation = &animation;
    frameTime = 16;
    for (auto _ : state) {
        creature.update();
        benchmark::DoNotOptimize(creature.meshPositions[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["weights"] = benchmark::Counter(
        static_cast<double>(creature.meshes[0].weightCount) * state.iterations(),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdateAnimated)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
