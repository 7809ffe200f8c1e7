/*
 * Brackets one turn of the frame loop: startFrame counts the frame and starts its clock,
 * beforeSwap does the tools' work on the drawn image, and endFrame records the time with that work
 * taken off. The order matters, because endFrame subtracts the toolMs that startFrame cleared and
 * beforeSwap added to.
 */
#include "tools/FrameTools.h"

#include "engine/Engine.h"
#include "platform/CurrentStep.h"
#include "tools/KeyPresses.h"
#include "tools/Options.h"
#include "tools/Recorder.h"
#include "tools/Screenshot.h"

#include <SDL.h>

namespace {

double msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void FrameTools::startFrame()
{
    ++frame;
    setCurrentStep("updating the scene", frame);
    toolMs = 0.0;
    started = Clock::now();
}

bool FrameTools::timesPasses() const
{
    return runOptions.stats;
}

void FrameTools::passTimed(const char* name, double ms)
{
    if (runOptions.stats)
        stats.addPass(name, ms);
}

void FrameTools::beforeSwap(Engine& engine, KeyPresses& presses)
{
    const Clock::time_point toolsStart = Clock::now();
    setCurrentStep("saving a screenshot", frame);
    // One screenshot for each press since the last frame.
    for (int n = presses.take(SDLK_F12); n > 0; --n) {
        const int taken = saveNumberedScreenshot(nextScreenshot);
        if (taken > 0)
            nextScreenshot = taken + 1;
    }

    recorder().frameRendered();
    // Tested before the final screenshot: with a limit of 3, the third frame clears running here
    // and so is the one saved just below. A limit of 0 means none.
    if (runOptions.frames > 0 && frame >= runOptions.frames)
        engine.running = 0;
    if (!engine.running && !runOptions.screenshotPath.empty())
        screenshotFailed = !saveScreenshot(runOptions.screenshotPath);
    toolMs += msBetween(toolsStart, Clock::now());
    setCurrentStep("showing the frame", frame);
}

void FrameTools::endFrame()
{
    if (runOptions.stats)
        stats.addFrame(msBetween(started, Clock::now()) - toolMs);
}
