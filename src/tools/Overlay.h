#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class Engine;
struct FrameRecord;
struct InspectState;

// The means of samples (each a few values) whose time lies in the last
// window, so the figures stay readable while they change every frame.
class WindowAverage {
public:
    explicit WindowAverage(double windowMs_) : windowMs(windowMs_) {}

    // One sample, at atMs on a millisecond clock; the newest always stays,
    // however old the one before it is.
    void add(double atMs, const std::vector<double>& values);
    void clear() { samples.clear(); }

    bool empty() const { return samples.empty(); }
    size_t size() const { return samples.size(); }
    // One mean per value; a value missing from a sample counts as 0 there.
    std::vector<double> means() const;
    double mean(size_t index) const;

private:
    struct Sample {
        double atMs;
        std::vector<double> values;
    };
    double windowMs;
    std::deque<Sample> samples;
};

// What the F2 overlay shows.
struct OverlayFigures {
    double frameMs = 0.0;
    double fps = 0.0;
    std::vector<std::string> passNames;
    std::vector<double> passMs;
    int creatures = 0;
    long triangles = 0;
    // The triangles of the creatures the main pass drew by level of detail
    // (the frame's record); empty while levels of detail are off, and not
    // shown while every creature in view is at its full meshes.
    std::vector<long> trianglesByLevel;
    // The same for the silhouettes the shadow maps and the occlusion image drew.
    std::vector<long> shadowTrianglesByLevel;
    std::vector<long> occlusionTrianglesByLevel;
    bool shaftsOn = false;
    // The creatures' playback speed, and the animation frame of the
    // creatures shown: the one the orbit camera frames, or each of them.
    double speed = 1.0;
    struct CreatureFrame {
        int creature = 0;  // from 0, in scene order, as the load lines number them
        int frame = 0;
        int count = 0;
        // The clip playing (its file's name, no folder), where in it, and its length.
        std::string clip;
        double seconds = 0.0;
        double lengthSeconds = 0.0;
    };
    std::vector<CreatureFrame> creatureFrames;
    bool paused = false;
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
    // Frame time over half a second; pass times over two, since only one
    // frame in kTimedFrameInterval is timed pass by pass.
    static constexpr int kTimedFrameInterval = 10;
    // How often the text is redrawn into its image while it changes.
    static constexpr double kRefreshMs = 500.0;

    bool statsShown = false;
    bool helpShown = false;

    // Whether the frame now being drawn times its passes: each pass is then
    // finished (glFinish) first, which keeps the rasteriser from overlapping
    // passes, so only a sample of frames, and only while the stats show.
    bool timesPasses() const { return statsShown && framesDrawn % kTimedFrameInterval == 0; }
    // Called by a timed frame for every pass of the frame's table but the
    // overlay's own (0 ms for a pass that did not run); frameDrawn after
    // every frame.
    void passTimed(int index, const char* name, double ms);
    void frameDrawn();
    void toggleStats();
    void toggleHelp();

    WindowAverage frames{500.0};
    WindowAverage passes{2000.0};
    // The timed passes' names, by their place in the frame's table.
    std::vector<std::string> passNames;

    // The text drawn last into the image, and when; the image itself (its
    // texture and framebuffer), made by the first pass that draws.
    std::vector<std::string> imageLines;
    double imageMs = -1.0;
    bool imageStale = true;
    std::shared_ptr<struct OverlayImage> image;

private:
    std::vector<double> framePasses;
    bool frameTimed = false;
    long framesDrawn = 0;
    double lastFrameEndMs = -1.0;
};

// The frame's last pass: runs while either overlay is shown.
bool overlayRuns(const Overlay& shown);
void renderOverlayPass(const Engine& engine, Overlay& shown, const InspectState& inspect, const FrameRecord& frame);
// The F2 box's figures for this frame: times, counts, and each creature's
// clip and frame, numbered as the load lines number them.
OverlayFigures currentFigures(const Engine& engine, const Overlay& current, const InspectState& inspect,
                              const FrameRecord& frame);
