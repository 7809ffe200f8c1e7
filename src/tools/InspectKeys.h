#pragma once

#include "model/Md5Types.h"

#include <cstdint>
#include <string>

class Creature;
class Engine;
class OrbitCamera;

// The keys for looking at a model: c orbit camera (each creature in turn,
// then the first-person camera again), [ and ] playback speed, . and , one
// animation frame while paused, m pointer grab, 1 to 4 the debug views.
// Each acts once for each press since the last call (tools/KeyPresses.h);
// called by the frame update.
struct InspectState;
class KeyPresses;
void pollInspectKeys(Engine& engine, InspectState& state, KeyPresses& presses);

// Mouse motion the first-person camera must not see: a drag of the orbit
// camera, any motion while the orbit camera is on or the pointer is let go.
bool inspectTakesMotion(InspectState& state, int dx, int dy);
void inspectButton(InspectState& state, int button, bool down);

// Playback speeds run by powers of two from 1/16 to 16.
constexpr double kMinAnimationSpeed = 1.0 / 16.0;
constexpr double kMaxAnimationSpeed = 16.0;
double halvedSpeed(double speed);
double doubledSpeed(double speed);
// "1x", "2x", "1/4x".
std::string speedText(double speed);

enum DebugView { wireframeView, normalsView, insetsView, skeletonView, debugViewCount };

struct InspectState {
    // -1: the first-person camera; otherwise the creature the orbit frames.
    int framedCreature = -1;
    OrbitCamera* orbit = nullptr;
    class Camera* firstPerson = nullptr;
    bool dragging = false;
    bool panning = false;  // right or middle button held
    // o: the orbit camera turns round its target at kTurntableDegreesPerSecond.
    bool turntable = false;
    bool pointerReleased = false;
    bool views[debugViewCount] = {};
    // Playback speed of every creature ([ and ]).
    double animationSpeed = 1.0;
    // The depth inset's own texture (tools/DebugViews.h), made once.
    unsigned depthInset = 0;
};

// The next camera of c: the orbit framed on the next creature, or after the
// last one the first-person camera as it was.
void switchOrbitCamera(Engine& engine, InspectState& state);
// The orbit camera framed on creature index (from the first-person camera
// as it was, whichever camera is on now); nothing for an index out of range.
void frameOrbitOn(Engine& engine, InspectState& state, int index);
// The turntable's turn for a frame of elapsedSeconds.
constexpr double kTurntableDegreesPerSecond = 30.0;
void turnTurntable(InspectState& state, double elapsedSeconds);

// The box of the creature's current pose (every vertex skinned from its
// joints), moved by its model matrix; its position alone without vertices.
Md5Bounds creatureWorldBox(const Creature& creature);
// An orbit camera's framing of the creature's current pose box, moved by its
// model matrix (model/Placement.h, Cscale included).
OrbitCamera* orbitCameraFor(Creature& creature, const class Camera& like);
