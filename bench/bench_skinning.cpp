// CPU skinning throughput in weights per second, on the same data in the same
// run: the kernel's AVX2, SSE2 and scalar paths called directly, the creature's
// skinVertices (joint rows, then the kernel), and a plain scalar loop written
// straight from the formula. Data: 10,000 vertices with one to four weights,
// the sample creature in a walk pose, and 250,000 vertices with four weights each.
// BM_SkinAgainstReference times each path and the plain loop in alternation,
// so the ratio between them holds on a machine whose speed comes and goes.
// Then crowds of sample creatures skinned on 1 to 4 threads, which sets the
// weights a frame needs before a second thread pays (kSkinWeightsPerThread).
#include "SyntheticCreature.h"
#include "engine/Engine.h"
#include "math/Quaternion.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/SkinThreadPool.h"
#include "model/Skinning.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sample creature, read and prepared, in the pose of its walk's fifth frame.
Creature sampleCreature()
{
    Md5Animation walk;
    Creature creature = readSampleCreature(&walk);
    if (walk.loaded && walk.jointCount <= creature.jointCount && walk.frameCount > 5)
        walk.interpolateSkeleton(4, 0.5f, creature.joints);
    return creature;
}

// Argument: 0 the 10,000-vertex grid, 1 the sample creature, 2 the 250,000-vertex grid.
const Creature& dataset(int which)
{
    static const Creature grid = buildGridCreature(100);
    static const Creature sample = sampleCreature();
    static const Creature large = buildGridCreature(500, true);
    return which == 0 ? grid : which == 1 ? sample : large;
}

// The formula as a plain loop over the weights, rotate written out inline.
inline Float3 rotateInline(const Quaternion& q, const Float3& v)
{
    float rw = q.w * 0.0f - q.x * v.x - q.y * v.y - q.z * v.z;
    float rx = q.w * v.x + q.x * 0.0f + q.y * v.z - q.z * v.y;
    float ry = q.w * v.y - q.x * v.z + q.y * 0.0f + q.z * v.x;
    float rz = q.w * v.z + q.x * v.y - q.y * v.x + q.z * 0.0f;
    float cx = -q.x, cy = -q.y, cz = -q.z, cw = q.w;
    return Float3{rw * cx + rx * cw + ry * cz - rz * cy, rw * cy - rx * cz + ry * cw + rz * cx,
                  rw * cz + rx * cy - ry * cx + rz * cw};
}

inline void normalizeInline(Float3& v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) {
        float inverse = 1.0f / length;
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
}

void scalarReference(Creature& c, int m)
{
    const Md5Mesh& mesh = c.meshes[m];
    float* positions = c.meshPositions[m].data();
    float* normals = c.meshNormals[m].data();
    float* tangents = c.meshTangents[m].data();
    for (int v = 0; v < mesh.vertexCount; ++v) {
        const Md5Vertex& vertex = mesh.vertices[v];
        Float3 p, n, t;
        for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
            const Md5Weight& w = mesh.weights[k];
            const Md5Joint& j = c.joints[w.jointIndex];
            Float3 r = rotateInline(j.orientation, w.position);
            p.x = p.x + (j.position.x + r.x) * w.bias;
            p.y = p.y + (j.position.y + r.y) * w.bias;
            p.z = p.z + (j.position.z + r.z) * w.bias;
            r = rotateInline(j.orientation, w.normal);
            n.x = n.x + r.x * w.bias;
            n.y = n.y + r.y * w.bias;
            n.z = n.z + r.z * w.bias;
            r = rotateInline(j.orientation, w.tangent);
            t.x = t.x + r.x * w.bias;
            t.y = t.y + r.y * w.bias;
            t.z = t.z + r.z * w.bias;
        }
        normalizeInline(n);
        normalizeInline(t);
        std::memcpy(positions + v * 3, &p, sizeof p);
        std::memcpy(normals + v * 3, &n, sizeof n);
        std::memcpy(tangents + v * 3, &t, sizeof t);
    }
}

int64_t weightsOf(const Creature& c)
{
    int64_t weights = 0;
    for (const Md5Mesh& mesh : c.meshes)
        weights += mesh.weightCount;
    return weights;
}

void setCounters(benchmark::State& state, const Creature& c)
{
    state.counters["weights"] =
        benchmark::Counter(static_cast<double>(weightsOf(c)) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SkinVertices(benchmark::State& state)
{
    Creature creature = dataset(int(state.range(0)));
    if (creature.meshCount == 0)
        state.SkipWithError("no model to skin (is the sample content built?)");
    {
        Creature reference = creature;
        for (int m = 0; m < creature.meshCount; ++m) {
            creature.skinVertices(m);
            scalarReference(reference, m);
            for (auto arrays : {&Creature::meshPositions, &Creature::meshNormals, &Creature::meshTangents}) {
                const std::vector<float>& a = (creature.*arrays)[m];
                const std::vector<float>& b = (reference.*arrays)[m];
                if (std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0)
                    state.SkipWithError("skinVertices and the scalar formula disagree");
            }
        }
    }
    for (auto _ : state) {
        for (int m = 0; m < creature.meshCount; ++m)
            creature.skinVertices(m);
        benchmark::DoNotOptimize(creature.meshPositions[0].data());
        benchmark::ClobberMemory();
    }
    setCounters(state, creature);
}
BENCHMARK(BM_SkinVertices)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SkinScalarReference(benchmark::State& state)
{
    Creature creature = dataset(int(state.range(0)));
    if (creature.meshCount == 0)
        state.SkipWithError("no model to skin (is the sample content built?)");
    for (auto _ : state) {
        for (int m = 0; m < creature.meshCount; ++m)
            scalarReference(creature, m);
        benchmark::DoNotOptimize(creature.meshPositions[0].data());
        benchmark::ClobberMemory();
    }
    setCounters(state, creature);
}
BENCHMARK(BM_SkinScalarReference)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void setCores(benchmark::State& state)
{
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

// The kernel's path of the benchmark's second argument (0 SSE2, 1 scalar,
// 2 AVX2) on a pose's rows made once: the rows and the outputs made, and the
// kernel checked against the scalar formula bit for bit first (the reference
// left skinned). False, with the benchmark skipped, where it cannot run.
bool prepareKernel(benchmark::State& state, Creature& creature, Creature& reference, SkinPath& path,
                   std::vector<float>& rows, std::vector<SkinOutputs>& outputs)
{
    const SkinPath paths[] = {SkinPath::sse2, SkinPath::scalar, SkinPath::avx2};
    path = paths[state.range(1)];
    state.SetLabel(skinPathName(path));
    if (creature.meshCount == 0) {
        state.SkipWithError("no model to skin (is the sample content built?)");
        return false;
    }
    if (!skinPathAvailable(path)) {
        state.SkipWithError("this path is not compiled in on this machine");
        return false;
    }
    makeSkinJointRows(creature.joints, rows);
    for (int m = 0; m < creature.meshCount; ++m)
        outputs.push_back({skinTarget(creature.meshPositions[m]), skinTarget(creature.meshNormals[m]),
                           skinTarget(creature.meshTangents[m])});
    reference = creature;
    for (int m = 0; m < creature.meshCount; ++m) {
        bool ran = runSkinning(creature.skinLayouts[m], rows, outputs[m], path);
        scalarReference(reference, m);
        for (auto arrays : {&Creature::meshPositions, &Creature::meshNormals, &Creature::meshTangents}) {
            const std::vector<float>& a = (creature.*arrays)[m];
            const std::vector<float>& b = (reference.*arrays)[m];
            if (!ran || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0) {
                state.SkipWithError("the kernel and the scalar formula disagree");
                return false;
            }
        }
    }
    return true;
}

// The benchmark's data and path, prepared (ready false where it cannot run);
// the outputs point into creature's arrays, so it stays where it is made.
struct KernelRun {
    explicit KernelRun(benchmark::State& state)
        : creature(dataset(int(state.range(0)))),
          ready(prepareKernel(state, creature, reference, path, rows, outputs))
    {
    }
    KernelRun(const KernelRun&) = delete;
    KernelRun& operator=(const KernelRun&) = delete;
    void run()
    {
        for (int m = 0; m < creature.meshCount; ++m)
            benchmark::DoNotOptimize(runSkinning(creature.skinLayouts[m], rows, outputs[m], path));
        benchmark::ClobberMemory();
    }

    Creature creature;
    Creature reference;
    SkinPath path = SkinPath::scalar;
    std::vector<float> rows;
    std::vector<SkinOutputs> outputs;
    bool ready;
};

// The kernel alone.
void BM_SkinKernel(benchmark::State& state)
{
    KernelRun kernel(state);
    if (!kernel.ready)
        return;
    for (auto _ : state)
        kernel.run();
    setCounters(state, kernel.creature);
    setCores(state);
}
BENCHMARK(BM_SkinKernel)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"data", "path"})
    ->Unit(benchmark::kMicrosecond);

// The kernel against the scalar reference in alternation: each round times a
// run of the reference and a run of the kernel (of about 2 ms each, the order
// swapped every round), so the machine's noise falls on both alike. The
// counters are medians over the rounds: the ratio (reference time over kernel
// time), and each side's weights per second. Second argument as BM_SkinKernel.
void BM_SkinAgainstReference(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    KernelRun kernel(state);
    if (!kernel.ready)
        return;
    Creature& creature = kernel.creature;
    Creature& reference = kernel.reference;
    auto runReference = [&] {
        for (int m = 0; m < reference.meshCount; ++m)
            scalarReference(reference, m);
        benchmark::DoNotOptimize(reference.meshPositions[0].data());
        benchmark::ClobberMemory();
    };
    auto runKernel = [&] { kernel.run(); };
    // Calls per half-round: about 2 ms of the kernel's, the same count of the reference's.
    const Clock::time_point probe = Clock::now();
    runKernel();
    const double once = std::chrono::duration<double>(Clock::now() - probe).count();
    const int calls = std::max(1, int(0.002 / std::max(once, 1e-7)));
    auto timed = [calls](auto& run) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < calls; ++i)
            run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios, kernelTimes, referenceTimes;
    for (auto _ : state) {
        double kernelTime, referenceTime;
        if (ratios.size() % 2 == 0) {
            referenceTime = timed(runReference);
            kernelTime = timed(runKernel);
        } else {
            kernelTime = timed(runKernel);
            referenceTime = timed(runReference);
        }
        state.SetIterationTime(kernelTime + referenceTime);
        ratios.push_back(referenceTime / kernelTime);
        kernelTimes.push_back(kernelTime);
        referenceTimes.push_back(referenceTime);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0.0 : n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    };
    const double weights = static_cast<double>(weightsOf(creature)) * calls;
    state.counters["ratio"] = median(ratios);
    state.counters["kernelMWps"] = weights / median(kernelTimes) / 1e6;
    state.counters["referenceMWps"] = weights / median(referenceTimes) / 1e6;
    state.counters["rounds"] = static_cast<double>(ratios.size());
    setCores(state);
}
BENCHMARK(BM_SkinAgainstReference)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"data", "path"})
    ->UseManualTime()
    ->MinTime(0.5)
    ->Unit(benchmark::kMillisecond);

// What one creature's update costs on the CPU: blend the pose, then skin.
void BM_UpdateAnimated(benchmark::State& state)
{
    Creature creature = buildGridCreature(100);
    Md5Animation animation = buildGridAnimation();
    creature.animation = &animation;
    for (auto _ : state) {
        creature.update(16);
        benchmark::DoNotOptimize(creature.meshPositions[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["weights"] = benchmark::Counter(
        static_cast<double>(creature.meshes[0].weightCount) * state.iterations(),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdateAnimated)->Unit(benchmark::kMicrosecond);

// A crowd of sample creatures, each in its own walk pose, skinned on the CPU
// as a frame does: first argument the creatures, second the threads (0: as
// many as skinThreadsFor gives). Checked first against one thread bit for bit.
void BM_SkinCrowd(benchmark::State& state)
{
    const Creature& sample = dataset(1);
    if (sample.meshCount == 0) {
        state.SkipWithError("no model to skin (is the sample content built?)");
        return;
    }
    const int count = int(state.range(0));
    const int threads = int(state.range(1));
    std::vector<Creature> crowd(count, sample);
    for (int i = 0; i < count; ++i)
        for (Md5Joint& joint : crowd[i].joints)
            joint.position.x += 0.125f * float(i);
    std::vector<Creature*> pointers;
    for (Creature& creature : crowd)
        pointers.push_back(&creature);
    SkinThreadPool pool(4);
    {
        std::vector<Creature> single = crowd;
        std::vector<Creature*> singlePointers;
        for (Creature& creature : single)
            singlePointers.push_back(&creature);
        skinCreaturesOnCpu(singlePointers, pool, 1);
        skinCreaturesOnCpu(pointers, pool, threads);
        for (int i = 0; i < count; ++i)
            for (int m = 0; m < sample.meshCount; ++m)
                for (auto arrays : {&Creature::meshPositions, &Creature::meshNormals, &Creature::meshTangents})
                    if ((crowd[i].*arrays)[m] != (single[i].*arrays)[m])
                        state.SkipWithError("threads and one thread disagree");
    }
    for (auto _ : state) {
        skinCreaturesOnCpu(pointers, pool, threads);
        benchmark::DoNotOptimize(crowd[0].meshPositions[0].data());
        benchmark::ClobberMemory();
    }
    int64_t weights = weightsOf(sample) * count;
    state.counters["weights"] =
        benchmark::Counter(static_cast<double>(weights) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["frameWeights"] = static_cast<double>(weights);
    state.counters["threadsUsed"] = threads > 0 ? threads : skinThreadsFor(weights, pool.threads());
    setCores(state);
}
BENCHMARK(BM_SkinCrowd)
    ->ArgsProduct({{1, 2, 3, 6, 12, 25, 50, 150}, {1, 2, 3, 4, 0}})
    ->ArgNames({"creatures", "threads"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
