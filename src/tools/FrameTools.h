#pragma once

#include "frame/FrameRecord.h"
#include "tools/FrameStats.h"

#include <chrono>

class Engine;
class KeyPresses;

// What the command line and the tool keys add to the frame loop: the frame
// limit (--frames), the last frame's screenshot (--screenshot), F12's
// numbered screenshots and the frame times (--stats). Without options and
// without F12 it prints nothing and changes nothing.
class FrameTools {
public:
    void startFrame();
    // After render, before the swap, while the frame is in the back buffer;
    // F12's presses taken from presses.
    void beforeSwap(Engine& engine, KeyPresses& presses);
    void endFrame();

    // Whether the frame walk times its passes for --stats.
    bool timesPasses() const;
    // A pass of the walked frame and its time (frame/FrameRecord.h), kept with --stats.
    void passTimed(const char* name, double ms);

    long frame = 0;  // frames started, from 1
    // What the last frame the loop walked decided and did.
    FrameRecord lastFrame;
    bool screenshotFailed = false;
    FrameStats stats;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point started;
    double toolMs = 0.0;  // screenshots taken this frame: not frame time
    int nextScreenshot = 1;
};

