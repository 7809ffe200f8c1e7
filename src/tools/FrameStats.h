#pragma once

#include <string>
#include <vector>

// Milliseconds of frames or of one pass, summarised for --stats.
struct TimeSummary {
    double median = 0.0;  // the middle value; the mean of the two middle ones for an even count
    double p90 = 0.0;     // nearest rank: the smallest value with at least 90% of them at or below it
    double max = 0.0;
};

// All zero for no values.
TimeSummary summariseTimes(std::vector<double> ms);

// Frame and pass times collected by the frame loop. Passes keep the order in
// which they were first timed.
class FrameStats {
public:
    void addFrame(double ms) { frames.push_back(ms); }
    void addPass(const char* name, double ms);

    // "Frames: N", then the frame times, then one line per pass.
    std::string report() const;

    std::vector<double> frames;
    struct Pass {
        std::string name;
        std::vector<double> ms;
    };
    std::vector<Pass> passes;
};
