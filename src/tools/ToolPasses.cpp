/*
 * Adds the tools' own passes to the engine's frame passes and passes the measured times on.
 * framePassesWithTools builds the list, askOfFrame sets what a frame must provide for the insets,
 * and handPassTimes reads the samples afterwards. The added passes hold references into ToolState,
 * which must outlive the list.
 */
#include "tools/ToolPasses.h"

#include "tools/DebugViews.h"
#include "tools/FrameTools.h"
#include "tools/Overlay.h"
#include "tools/ToolState.h"

#include <cstring>

namespace {

const char* const kOverlayPass = "overlay";

}  // namespace

std::vector<FramePass> framePassesWithTools(ToolState& tools)
{
    std::vector<FramePass> passes = framePasses();
    // Found by name; if no pass has it, the debug views go at the end, still ahead of the overlay.
    auto finalState = passes.begin();
    while (finalState != passes.end() && std::strcmp(finalState->name, "final state") != 0)
        ++finalState;
    InspectState& inspect = tools.inspect;
    Overlay& shown = tools.overlay;
    passes.insert(finalState, FramePass{"debug views", [&inspect](const Engine&) { return debugViewsRun(inspect); },
                                        [&inspect](Engine& engine, FrameRecord& frame) { renderDebugViews(engine, frame, inspect); }});
    passes.push_back(FramePass{kOverlayPass, [&shown](const Engine&) { return overlayRuns(shown); },
                               [&shown, &inspect](Engine& engine, FrameRecord& frame) {
                                   renderOverlayPass(engine, shown, inspect, frame);
                               }});
    return passes;
}

void askOfFrame(FrameRecord& frame, const InspectState& inspect)
{
    frame.occlusionImageShown = insetsShown(inspect);
}

void handPassTimes(const FrameRecord& frame, FrameTools& tools, Overlay& shown, bool forOverlay)
{
    for (size_t i = 0; i < frame.passes.size(); ++i) {
        const PassSample& sample = frame.passes[i];
        if (sample.ran)
            tools.passTimed(sample.name, sample.ms);
        // The overlay is not given its own time. It does get passes that did not run, unlike
        // tools, and i stays the pass's position in the frame.
        if (forOverlay && std::strcmp(sample.name, kOverlayPass) != 0)
            shown.passTimed(static_cast<int>(i), sample.name, sample.ms);
    }
}
