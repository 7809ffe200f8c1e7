/*
 * Runs counted items through a thread pool and skins creatures through it, comparing the skinned
 * arrays byte for byte with a reference. Two of the skinning tests first overwrite the output
 * arrays with a fixed byte; this has to come after a creature is copied and before it is skinned,
 * because a copy brings its source's arrays along. The worker count read from the pool then shows
 * whether a run stayed on the calling thread or spread out.
 */
#include "SyntheticCreature.h"
#include "TestSupport.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/SkinThreadPool.h"
#include "model/Skinning.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Four of these bytes read as a float give a finite value near -8e18, far outside the poses
// skinned here, so a float still holding them was not written.
const unsigned char kPoisonByte = 0xde;

void poison(Creature& creature)
{
    for (int m = 0; m < creature.meshCount; ++m)
        for (auto arrays : {&Creature::meshPositions, &Creature::meshNormals, &Creature::meshTangents}) {
            // The member pointer picks one of three per-mesh array lists. Empty arrays are skipped
            // because their data() may be null, which memset does not accept.
            std::vector<float>& array = (creature.*arrays)[m];
            if (!array.empty())
                std::memset(array.data(), kPoisonByte, array.size() * sizeof(float));
        }
}

// Compares bytes, not values: 0 and -0 count as different, and a NaN equals itself when its bits
// match. The size check comes first and keeps memcmp inside both arrays.
bool sameSkin(const Creature& a, const Creature& b)
{
    if (a.meshCount != b.meshCount)
        return false;
    for (int m = 0; m < a.meshCount; ++m)
        for (auto arrays : {&Creature::meshPositions, &Creature::meshNormals, &Creature::meshTangents}) {
            const std::vector<float>& x = (a.*arrays)[m];
            const std::vector<float>& y = (b.*arrays)[m];
            if (x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) != 0)
                return false;
        }
    return true;
}

bool holdsPoison(const Creature& creature)
{
    float poisonValue;
    std::memset(&poisonValue, kPoisonByte, sizeof poisonValue);
    for (int m = 0; m < creature.meshCount; ++m)
        for (auto arrays : {&Creature::meshPositions, &Creature::meshNormals, &Creature::meshTangents})
            for (const float& value : (creature.*arrays)[m])
                if (std::memcmp(&value, &poisonValue, sizeof value) == 0)
                    return true;
    return false;
}

// The pointers lead into the vector's own elements, so the vector must outlive them and must not
// grow while they are in use.
std::vector<Creature*> pointersTo(std::vector<Creature>& creatures)
{
    std::vector<Creature*> pointers;
    for (Creature& creature : creatures)
        pointers.push_back(&creature);
    return pointers;
}

} // namespace

TEST(SkinThreadPool, RunsEveryItemOnceOnAtMostTheThreadsAsked)
{
    struct Case {
        size_t items;
        int threads;
    };
    // The pairs cover no items, fewer items than threads, more threads than the pool has, and zero
    // threads. {200, 9} may use at most min(9, 4) = 4 threads, and {7, 0} must still run its seven
    // items, on the caller.
    const Case cases[] = {{0, 1}, {0, 4}, {1, 4}, {3, 1}, {3, 2}, {5, 3}, {200, 4}, {200, 9}, {7, 0}};
    SkinThreadPool pool(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items on " + std::to_string(c.threads) + " threads");
        std::vector<std::atomic<int>> runs(c.items);
        std::mutex seenMutex;
        std::set<std::thread::id> seen;
        pool.run(c.items, c.threads, [&](size_t i) {
            runs[i].fetch_add(1);
            // Long enough that idle threads would take items if they were let.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.insert(std::this_thread::get_id());
        });
        for (size_t i = 0; i < c.items; ++i)
            EXPECT_EQ(1, runs[i].load()) << "item " << i;
        // An upper bound only, since the scheduler decides how many threads really get an item.
        // With no items the set is empty and 0 passes.
        EXPECT_LE(seen.size(), size_t(std::max(1, std::min(c.threads, pool.threads()))));
        if (c.threads <= 1 && c.items > 0) {
            EXPECT_EQ(1u, seen.size());
            EXPECT_EQ(1u, seen.count(std::this_thread::get_id()));
        }
    }
}

TEST(SkinThreadPool, StartsItsThreadsOnlyWhenARunAsksForMoreThanOne)
{
    SkinThreadPool pool(3);
    EXPECT_EQ(3, pool.threads());
    EXPECT_EQ(0, pool.startedWorkers());
    pool.run(10, 1, [](size_t) {});
    pool.run(1, 3, [](size_t) {}); // one item needs no second thread
    EXPECT_EQ(0, pool.startedWorkers());
    pool.run(10, 3, [](size_t) {});
    // The caller takes part in the run, so three threads need two workers.
    EXPECT_EQ(2, pool.startedWorkers());
    // A pool asked for 0 threads counts the caller as its one thread, so even a run asking for 4
    // starts no worker.
    SkinThreadPool single(0);
    EXPECT_EQ(1, single.threads());
    single.run(10, 4, [](size_t) {});
    EXPECT_EQ(0, single.startedWorkers());
}

TEST(SkinThreads, ThreadsForAFrameGrowWithItsWeightsUpToThePool)
{
    const int64_t w = kSkinWeightsPerThread;
    struct Case {
        int64_t weights;
        int most;
        int threads;
    };
    // Another thread is due only for another whole w: 2 * w - 1 gives 1, 2 * w gives 2. The second
    // number caps the result, which still stays at least 1 when the cap is 0.
    const Case cases[] = {
        {0, 4, 1},         {w - 1, 4, 1},     {2 * w - 1, 4, 1}, {2 * w, 4, 2}, {3 * w, 4, 3},
        {100 * w, 4, 4},   {100 * w, 1, 1},   {100 * w, 0, 1},   {5 * w, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.threads, skinThreadsFor(c.weights, c.most)) << c.weights << " weights, at most " << c.most;
    EXPECT_GE(defaultSkinThreads(), 1);
    EXPECT_LE(defaultSkinThreads(), 4);
}

TEST(SkinThreads, ACrowdSkinnedOnManyThreadsHasTheBitsOfOneThread)
{
    // Grid creatures of 1 to 4 weights a vertex, each in its own animated pose,
    // between sample creatures of two meshes, each moved.
    const Md5Animation walk = buildGridAnimation();
    const Creature grid = buildGridCreature(40);
    const Creature sample = readSampleCreature();
    ASSERT_GT(sample.meshCount, 1) << "is the sample content built?";
    std::vector<Creature> crowd;
    for (int i = 0; i < 24; ++i) {
        Creature creature = i % 3 == 2 ? sample : grid;
        // i % (frameCount - 1) leaves out the last frame, so there is a following frame to blend
        // towards.
        if (i % 3 == 2)
            creature.joints[0].position.x += float(i);
        else
            walk.interpolateSkeleton(i % (walk.frameCount - 1), 0.1f * float(i % 10), creature.joints);
        crowd.push_back(creature);
    }
    std::vector<Creature> single = crowd;
    for (Creature& creature : single)
        for (int m = 0; m < creature.meshCount; ++m)
            creature.skinVertices(m);
    for (size_t i = 1; i < single.size(); ++i)
        ASSERT_FALSE(sameSkin(single[0], single[i])) << "the poses should differ";

    SkinThreadPool pool(4);
    for (int threads : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<Creature> many = crowd;
        for (Creature& creature : many)
            poison(creature);
        std::vector<Creature*> pointers = pointersTo(many);
        // Stdout is captured because skinning a sound crowd must print nothing.
        std::string said = captureStdout([&] { skinCreaturesOnCpu(pointers, pool, threads); });
        EXPECT_EQ("", said);
        for (size_t i = 0; i < many.size(); ++i) {
            EXPECT_FALSE(holdsPoison(many[i])) << "creature " << i;
            EXPECT_TRUE(sameSkin(single[i], many[i])) << "creature " << i;
        }
    }
    if (defaultSkinThreads() > 1) {
        EXPECT_GT(pool.startedWorkers(), 0);
    }
}

TEST(SkinThreads, TheSampleSceneStaysOnOneThreadAndALargeCrowdDoesNot)
{
    const Creature sample = readSampleCreature();
    ASSERT_GT(sample.meshCount, 0) << "is the sample content built?";
    // The sample scene: three creatures of the sample model.
    std::vector<Creature> scene(3, sample);
    std::vector<Creature*> pointers = pointersTo(scene);
    SkinThreadPool pool(4);
    skinCreaturesOnCpu(pointers, pool);
    EXPECT_EQ(0, pool.startedWorkers());
    for (Creature& creature : scene)
        EXPECT_FALSE(holdsPoison(creature));

    std::vector<Creature> crowd(40, sample);
    pointers = pointersTo(crowd);
    skinCreaturesOnCpu(pointers, pool);
    EXPECT_EQ(3, pool.startedWorkers());
    for (const Creature& creature : crowd)
        EXPECT_TRUE(sameSkin(scene[0], creature));
}

TEST(SkinThreads, HiddenMeshesAreNotSkinned)
{
    Creature sample = readSampleCreature();
    ASSERT_GT(sample.meshCount, 1) << "is the sample content built?";
    Creature reference = sample;
    for (int m = 0; m < reference.meshCount; ++m)
        reference.skinVertices(m);

    sample.hiddenMeshes = {0};
    // Poisoned after the reference was copied and skinned, so a mesh that is passed over keeps the
    // pattern.
    poison(sample);
    std::vector<Creature*> pointers{&sample};
    SkinThreadPool pool(1);
    skinCreaturesOnCpu(pointers, pool, 1);
    const std::vector<float>& hidden = sample.meshPositions[0];
    ASSERT_FALSE(hidden.empty());
    unsigned char first;
    std::memcpy(&first, hidden.data(), 1);
    EXPECT_EQ(kPoisonByte, first) << "the hidden mesh was skinned";
    // Hiding mesh 0 must not shift or skip the meshes after it.
    for (int m = 1; m < sample.meshCount; ++m)
        EXPECT_EQ(0, std::memcmp(reference.meshPositions[m].data(), sample.meshPositions[m].data(),
                                 sample.meshPositions[m].size() * sizeof(float)))
            << "mesh " << m;
}
