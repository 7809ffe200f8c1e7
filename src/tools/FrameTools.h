#pragma once

#include "tools/FrameStats.h"

#include <chrono>

class Engine;

// What the command line and the tool keys add to the frame loop: the frame
// limit (--frames), the last frame's screenshot (--screenshot), F12's
// numbered screenshots and the frame times (--stats). Without options and
// without F12 it prints nothing and changes nothing.
class FrameTools {
public:
    void startFrame();
    // After render, before the swap, while the frame is in the back buffer.
    void beforeSwap(Engine& engine);
    void endFrame();

    // One pass of the frame's table: named as the current step and, with
    // --stats, timed. A timed pass starts on a finished pipeline and is itself
    // finished (glFinish) before its time is taken, so a threaded
    // rasteriser's work counts in the pass that queued it.
    void runPass(const char* name, void (*draw)());

    long frame = 0;  // frames started, from 1
    bool screenshotFailed = false;
    FrameStats stats;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point started;
    double toolMs = 0.0;  // screenshots taken this frame: not frame time
    int nextScreenshot = 1;
};

FrameTools& frameTools();
