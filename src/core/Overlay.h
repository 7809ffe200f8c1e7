#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class Engine;

// Frame time, frame rate and pass times averaged over the frames of the last
// half second, so the figures stay readable while they change every frame.
class FrameTimeAverage {
public:
    static constexpr double kWindowMs = 500.0;

    // One frame: its end on a millisecond clock, its length, its passes.
    void add(double endMs, double frameMs, const std::vector<double>& passMs);
    void clear() { frames.clear(); }

    bool empty() const { return frames.empty(); }
    double frameMs() const;
    double fps() const;
    // One mean per pass; a pass that did not run counts as 0 in its frames.
    std::vector<double> passMs() const;

private:
    struct Frame {
        double endMs;
        double frameMs;
        std::vector<double> passMs;
    };
    std::deque<Frame> frames;
};

// What the F2 overlay shows.
struct OverlayFigures {
    double frameMs = 0.0;
    double fps = 0.0;
    std::vector<std::string> passNames;
    std::vector<double> passMs;
    int creatures = 0;
    long triangles = 0;
    bool shaftsOn = false;
};
std::vector<std::string> statsOverlayLines(const OverlayFigures& figures);

// The h overlay: every key, then the four light-scattering values (or why
// there are none).
struct ScatteringValues {
    bool available = false;
    float exposure = 0.0f;
    float decay = 0.0f;
    float density = 0.0f;
    float weight = 0.0f;
};
std::vector<std::string> helpOverlayLines(const ScatteringValues& values);

// Triangles the main pass draws: the creatures' meshes and two per surface.
long drawnTriangles(const Engine& engine);

// F2's figures and h's key list at the top left of the window, drawn after
// the frame so that neither the occlusion image nor the frame's own state
// sees them.
class Overlay {
public:
    bool statsShown = false;
    bool helpShown = false;

    // Whether the frame times its passes for the overlay (each finished with
    // glFinish first, so only while the stats are shown).
    bool timesPasses() const { return statsShown; }
    // Called by the frame after every pass while timesPasses (0 ms for a pass
    // that did not run), then frameDrawn once.
    void passTimed(int index, double ms);
    void frameDrawn();
    void toggleStats();

    FrameTimeAverage average;

private:
    std::vector<double> framePasses;
    double lastFrameEndMs = -1.0;
};

Overlay& overlay();

// The frame's last pass: runs while either overlay is shown.
bool overlayRuns(const Engine& engine);
void renderOverlayPass();
