/*
 * Collects the frame loop's times and turns them into the --stats text: report() runs
 * summariseTimes over the frames and over each pass, sorting a copy so that the stored times keep
 * their order.
 */
#include "tools/FrameStats.h"

#include <algorithm>
#include <cstdio>

TimeSummary summariseTimes(std::vector<double> ms)
{
    TimeSummary summary;
    if (ms.empty())
        return summary;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    summary.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
    // ceil(0.9 n) in whole numbers, as a 1-based rank.
    const size_t rank = (9 * n + 9) / 10;
    // Ranks count from 1, the array from 0. For 10 values the rank is 99 / 10 = 9, so ms[8]; for
    // one value it is 18 / 10 = 1, so ms[0].
    summary.p90 = ms[rank - 1];
    summary.max = ms.back();
    return summary;
}

void FrameStats::addPass(const char* name, double ms)
{
    for (Pass& pass : passes) {
        if (pass.name == name) {
            pass.ms.push_back(ms);
            return;
        }
    }
    passes.push_back(Pass{name, {ms}});
}

std::string FrameStats::report() const
{
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line, "Frames: %zu\n", frames.size());
    text += line;
    const TimeSummary total = summariseTimes(frames);
    std::snprintf(line, sizeof line, "Frame time: median %.2f ms, p90 %.2f ms, max %.2f ms\n", total.median,
                  total.p90, total.max);
    text += line;
    for (const Pass& pass : passes) {
        std::snprintf(line, sizeof line, "Pass %s: median %.2f ms\n", pass.name.c_str(),
                      summariseTimes(pass.ms).median);
        text += line;
    }
    return text;
}
