#pragma once

#include "frame/Render.h"

#include <vector>

class Engine;
class FrameTools;
class Overlay;
struct InspectState;
struct ToolState;

// The frame's table with the tools' passes put in, as the program walks it:
// the debug views over the finished frame while culling's lists still say
// what the camera sees, just before "final state"; the overlay last, so that
// neither the occlusion image nor the next frame sees it. Both draw from the
// tools' record, which must outlive the table.
std::vector<FramePass> framePassesWithTools(ToolState& tools);

// What the tools ask of the frame about to be walked: the occlusion image
// drawn whole while the insets show it.
void askOfFrame(FrameRecord& frame, const InspectState& inspect);

// A walked frame's pass times handed on: to --stats every pass that ran;
// to F2 (when it asked for this frame) every pass but the overlay's own,
// which is not part of the frame it measures.
void handPassTimes(const FrameRecord& frame, FrameTools& tools, Overlay& shown, bool forOverlay);
