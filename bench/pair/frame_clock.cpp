// Preloaded into any build of the demo (LD_PRELOAD), so that two commits'
// whole frames are timed the same way without changing either: the time
// from one SDL_GL_SwapBuffers to the next, after a warm-up. After
// ORVANE_CLOCK_FRAMES timed frames it prints the median and the 90th
// percentile, and the resident memory then and at its peak (VmRSS, VmHWM),
// on standard error and ends the process.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "../ProcStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

int setting(const char* name, int otherwise)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : otherwise;
}


}  // namespace

extern "C" void SDL_GL_SwapBuffers(void)
{
    using Swap = void (*)(void);
    static Swap swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    static const int warmUp = setting("ORVANE_CLOCK_WARMUP", 10);
    static const int frames = setting("ORVANE_CLOCK_FRAMES", 40);
    static std::vector<double> times;
    static int swaps = 0;
    static Clock::time_point last;
    swap();
    const Clock::time_point now = Clock::now();
    if (swaps++ > warmUp)
        times.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    if (static_cast<int>(times.size()) < frames)
        return;
    std::sort(times.begin(), times.end());
    std::fprintf(stderr, "frame_clock: %zu frames, median %.2f ms, p90 %.2f ms, resident %ld kB, peak %ld kB\n",
                 times.size(), times[times.size() / 2], times[times.size() * 9 / 10], statusKb("VmRSS:"),
                 statusKb("VmHWM:"));
    std::fflush(stderr);
    _exit(0);
}
