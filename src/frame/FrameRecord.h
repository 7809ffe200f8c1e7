#pragma once

#include <vector>

class Creature;
class Surface;

// What one pass of the frame's table did: whether it ran and, when the walk
// timed it, how long it took (0 otherwise).
struct PassSample {
    const char* name = nullptr;
    bool ran = false;
    double ms = 0.0;
};

// One frame's own record: what its caller asks of it, what culling decided
// and what each pass did. Handed to every pass by the walker (frame/Render.h);
// nothing in it is a setting. A pass called on its own with a fresh record
// draws every creature, as without culling.
struct FrameRecord {
    // Asked by the caller before the walk.
    // The frame's number, for the current step's report (0 outside the loop).
    long number = 0;
    // Each pass that runs is started on a finished pipeline and finished
    // (glFinish) before its time is taken, so a threaded rasteriser's work
    // counts in the pass that queued it.
    bool timePasses = false;
    // The occlusion image is shown (the insets view): every silhouette in
    // view is drawn into it, not only those within the shafts' reach.
    bool occlusionImageShown = false;

    // Culling's verdicts, from its pass to the final state: the creatures the
    // camera's passes draw, and those of them the occlusion pass draws. Each
    // light's shadowCasters hold its maps' share.
    bool cullingDecided = false;
    std::vector<Creature*> creaturesInView;
    std::vector<Creature*> creaturesInShafts;

    // Set by the unshadowed-surfaces pass, which draws into the window
    // first: it cleared the window and drew these surfaces, which no shadow
    // can reach; the main pass draws the others. Reset by each walk.
    bool windowCleared = false;
    std::vector<const Surface*> surfacesDrawnUnshadowed;

    // The triangles of the creatures the main pass drew, by their level of
    // detail (the full meshes, then about 1/2 and 1/4 of their triangles),
    // and those the shadow maps (all of them together) and the occlusion image drew.
    long creatureTrianglesByLevel[3] = {};
    long shadowTrianglesByLevel[3] = {};
    long occlusionTrianglesByLevel[3] = {};

    // Each pass of the table walked, by its place in the table.
    std::vector<PassSample> passes;
};
