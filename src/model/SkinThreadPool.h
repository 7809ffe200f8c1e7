#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that take turns at numbered work items, for skinning crowds.
// The rest of the program stays on one thread: work items may only write data
// of their own item, and run returns only once every item is done. The
// threads start on the first run that asks for more than one.
class SkinThreadPool {
public:
    // threads counts the caller of run too; at least 1.
    explicit SkinThreadPool(int threads);
    ~SkinThreadPool();
    SkinThreadPool(const SkinThreadPool&) = delete;
    SkinThreadPool& operator=(const SkinThreadPool&) = delete;

    int threads() const { return threadCount; }
    // Threads started so far besides the callers'.
    int startedWorkers() const;
    // work(0) ... work(count - 1), on at most `threads` threads (the caller one
    // of them, fewer if the pool has fewer or the system gives fewer).
    void run(size_t count, int threads, const std::function<void(size_t)>& work);

private:
    void startWorkers();
    void workerLoop(int index);
    void takeItems();

    const int threadCount;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> workers;
    bool stopping = false;
    unsigned long generation = 0;
    // The job of the current run, read by workers under the mutex.
    const std::function<void(size_t)>* job = nullptr;
    size_t jobCount = 0;
    size_t nextItem = 0;
    int wantedWorkers = 0;
    int busyWorkers = 0;
};

// The default number of skinning threads: a few, never more than the processor's.
int defaultSkinThreads();
