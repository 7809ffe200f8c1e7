/*
 * Hands numbered work items to a few threads that pull the next number from a shared counter. A
 * run publishes its job under the mutex, raises the generation to wake the workers, works along
 * with them, then waits until the busy count is back at 0. The job is only a pointer to the
 * caller's function, so that wait is what keeps it valid for the workers.
 */
#include "model/SkinThreadPool.h"

#include <algorithm>
#include <system_error>

namespace {

// Beyond four, the threads mostly wait for memory and for each other.
constexpr int kMostSkinThreads = 4;

} // namespace

int defaultSkinThreads()
{
    // hardware_concurrency may return 0 when it cannot tell; the outer max turns that into 1.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min(kMostSkinThreads, cores));
}

SkinThreadPool::SkinThreadPool(int threads) : threadCount(std::max(1, threads)) {}

SkinThreadPool::~SkinThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

int SkinThreadPool::startedWorkers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(workers.size());
}

void SkinThreadPool::startWorkers()
{
    // Called with the mutex free: the new threads take it at once.
    while (static_cast<int>(workers.size()) < threadCount - 1) {
        const int index = static_cast<int>(workers.size());
        try {
            workers.emplace_back(&SkinThreadPool::workerLoop, this, index);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: skin with those there are
        }
    }
}

void SkinThreadPool::takeItems()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (nextItem < jobCount) {
        // The lock covers only the counter, so items run side by side and none is taken twice.
        const size_t item = nextItem++;
        const std::function<void(size_t)>& work = *job;
        lock.unlock();
        work(item);
        lock.lock();
    }
}

void SkinThreadPool::workerLoop(int index)
{
    unsigned long seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping)
            return;
        seen = generation;
        // A thread left out of this run must not touch busyWorkers, which counts only the wanted
        // ones.
        if (index >= wantedWorkers)
            continue;
        lock.unlock();
        takeItems();
        lock.lock();
        if (--busyWorkers == 0)
            finished.notify_one();
    }
}

void SkinThreadPool::run(size_t count, int threads, const std::function<void(size_t)>& work)
{
    // The caller is one of the threads, hence the minus 1: 3 items, 8 threads asked and a pool of
    // 4 give 2 helpers.
    const int helpers = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(std::min(threads, threadCount)))) - 1;
    if (helpers <= 0) {
        for (size_t item = 0; item < count; ++item)
            work(item);
        return;
    }
    if (static_cast<int>(workers.size()) < helpers)
        startWorkers();
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = &work;
        jobCount = count;
        nextItem = 0;
        wantedWorkers = std::min(helpers, static_cast<int>(workers.size()));
        busyWorkers = wantedWorkers;
        ++generation;
    }
    wake.notify_all();
    takeItems();
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return busyWorkers == 0; });
    job = nullptr;
    jobCount = 0;
}
