/*
 * Turns key presses, mouse motion and buttons into changes of the engine's creatures, the current
 * camera and InspectState. pollInspectKeys hands each counted press to a small helper, while the
 * mouse functions steer the orbit camera when there is one. The orbit camera belongs to
 * InspectState and is deleted and rebuilt for each creature framed; the first-person camera is
 * only remembered, so that it can be put back. engine.camera points at one or the other.
 */
#include "tools/InspectKeys.h"

#include "engine/Engine.h"
#include "frame/Culling.h"
#include "model/Creature.h"
#include "model/Placement.h"
#include "tools/KeyPresses.h"
#include "tools/OrbitCamera.h"
#include "tools/Recorder.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

void setPointerReleased(const Engine& engine, InspectState& state, bool released)
{
    state.pointerReleased = released;
    SDL_ShowCursor(released ? SDL_ENABLE : SDL_DISABLE);
    SDL_WM_GrabInput(released ? SDL_GRAB_OFF : SDL_GRAB_ON);
    // Back at the centre, so the first-person camera does not jump.
    if (!released)
        warpPointer(engine.renderWidth / 2, engine.renderHeight / 2);
}

void stepAll(Engine& engine, int steps)
{
    // A step is a frame of a still animation: the creatures pause first.
    if (paused == 0)
        paused = 1;
    for (Creature* creature : engine.creatures)
        creature->stepAnimationFrame(steps);
    // The first creature stands for all: they step together.
    if (!engine.creatures.empty() && engine.creatures.front()->animationFrameCount() > 0)
        std::printf("Animation frame %d of %d\n", engine.creatures.front()->currentAnimationFrame(),
                    engine.creatures.front()->animationFrameCount());
}

// n and shift+n: each creature with several clips on to its next or previous one.
void switchClips(Engine& engine, int step)
{
    bool any = false;
    // The switch stands left of || so that it runs for every creature; with any first, the loop
    // would stop switching after the first success.
    for (Creature* creature : engine.creatures)
        any = creature->switchClip(creature->clip + step, engine.modelFolder) || any;
    if (!any)
        std::printf("No creature has more than one clip: give a creature line more -anim options, or the model "
                    "more ANIM files on the command line.\n");
}

// Home and End: the first or the last frame, held still.
void poseAtClipEnd(Engine& engine, bool last)
{
    if (paused == 0)
        paused = 1;
    for (Creature* creature : engine.creatures)
        creature->poseAtFrame(last ? creature->clipLengthFrames() : 0.0);
    if (!engine.creatures.empty() && engine.creatures.front()->animationFrameCount() > 0) {
        const Creature& first = *engine.creatures.front();
        // Frames are printed from 0, so End on a clip of 20 frames says 19 of 20.
        std::printf("Animation frame %d of %d\n", last ? first.animationFrameCount() - 1 : 0,
                    first.animationFrameCount());
    }
}

void setSpeed(InspectState& state, double speed)
{
    state.animationSpeed = speed;
    std::printf("Animation speed %s\n", speedText(speed).c_str());
}

}  // namespace

double halvedSpeed(double speed)
{
    // At the lower limit the speed stays put: 1/16 halves to 1/32 and is raised to 1/16 again.
    // Powers of two are exact in a double, so halving and doubling return to exactly 1.
    return std::max(kMinAnimationSpeed, speed * 0.5);
}

double doubledSpeed(double speed)
{
    return std::min(kMaxAnimationSpeed, speed * 2.0);
}

std::string speedText(double speed)
{
    char text[32];
    if (speed >= 1.0)
        std::snprintf(text, sizeof text, "%gx", speed);
    else
        std::snprintf(text, sizeof text, "1/%gx", 1.0 / speed);
    // Speeds below 1 are written through their reciprocal: 0.25 gives 1 / 0.25 = 4, so "1/4x".
    return text;
}

Md5Bounds creatureWorldBox(const Creature& creature)
{
    // The pose's own box, without culling's margin, which is not to scale.
    const PoseBounds bounds = exactPoseBounds(creature.joints, creature.meshes);
    double model[16];
    creatureModelMatrix(creature, model);
    // A box of no size at the creature's position, kept when the pose yields no box to transform.
    Md5Bounds world{creature.position, creature.position};
    if (bounds.kind == PoseBounds::boxed)
        world = worldBoxOf(bounds.box, model);
    return world;
}

// The caller owns the new camera. The framing uses the field of view and aspect of like, so it
// fits the same window.
OrbitCamera* orbitCameraFor(Creature& creature, const Camera& like)
{
    return new OrbitCamera(like, frameBox(creatureWorldBox(creature), like.fovy, like.aspect));
}

void frameOrbitOn(Engine& engine, InspectState& state, int index)
{
    if (index < 0 || index >= static_cast<int>(engine.creatures.size()) || !engine.camera)
        return;
    // Only with no creature framed is engine.camera the first-person one. Saving it while an orbit
    // is on would store a pointer to the camera deleted just below.
    if (state.framedCreature < 0)
        state.firstPerson = engine.camera;
    delete state.orbit;
    state.dragging = state.panning = false;
    state.framedCreature = index;
    // Built from firstPerson, because engine.camera may still point at the orbit just deleted
    // until the next line replaces it.
    state.orbit = orbitCameraFor(*engine.creatures[index], *state.firstPerson);
    engine.camera = state.orbit;
}

void turnTurntable(InspectState& state, double elapsedSeconds)
{
    if (!state.turntable || !state.orbit)
        return;
    // Wrapped so that the angle stays small: at yaw 350, half a second adds 15 degrees, and 365
    // becomes 5. The camera's position follows only once place() is called.
    state.orbit->orbitYaw = static_cast<float>(
        std::fmod(state.orbit->orbitYaw + kTurntableDegreesPerSecond * elapsedSeconds, 360.0));
    state.orbit->place();
}

void switchOrbitCamera(Engine& engine, InspectState& state)
{
    if (state.framedCreature < 0)
        state.firstPerson = engine.camera;
    delete state.orbit;
    state.orbit = nullptr;
    state.dragging = false;
    // With two creatures the index runs -1, 0, 1 and then back to -1. With none it goes from -1 to
    // 0 and straight back, leaving the first-person camera on.
    ++state.framedCreature;
    if (state.framedCreature >= static_cast<int>(engine.creatures.size())) {
        state.framedCreature = -1;
        engine.camera = state.firstPerson;
        // A released pointer is left where the user has it; only a grabbed one is centred, for the
        // first-person camera that now reads it.
        if (!state.pointerReleased)
            warpPointer(engine.renderWidth / 2, engine.renderHeight / 2);
        return;
    }
    state.orbit = orbitCameraFor(*engine.creatures[state.framedCreature], *state.firstPerson);
    engine.camera = state.orbit;
}

bool inspectTakesMotion(InspectState& state, int dx, int dy)
{
    // Panning wins when both buttons are held.
    if (state.orbit && state.panning)
        state.orbit->onPan(dx, dy);
    else if (state.orbit && state.dragging)
        state.orbit->onDrag(dx, dy);
    // True even when no button is held, so that plain motion over the orbit view does not turn the
    // first-person camera behind it.
    return state.orbit || state.pointerReleased;
}

void inspectButton(InspectState& state, int button, bool down)
{
    // Button states are kept without an orbit camera too. SDL 1.2 reports the wheel as a button
    // with a press and a release, so testing down makes one notch count once.
    if (button == SDL_BUTTON_LEFT)
        state.dragging = down;
    else if (button == SDL_BUTTON_RIGHT || button == SDL_BUTTON_MIDDLE)
        state.panning = down;
    else if (state.orbit && down && button == SDL_BUTTON_WHEELUP)
        state.orbit->onWheel(1);
    else if (state.orbit && down && button == SDL_BUTTON_WHEELDOWN)
        state.orbit->onWheel(-1);
}

void pollInspectKeys(Engine& engine, InspectState& state, KeyPresses& presses)
{
    // take() empties the count before the camera is tested, so presses made without a camera are
    // dropped and not saved up for later.
    for (int n = presses.take(SDLK_c); n > 0; --n)
        if (engine.camera)
            switchOrbitCamera(engine, state);
    for (int n = presses.take(SDLK_LEFTBRACKET); n > 0; --n)
        setSpeed(state, halvedSpeed(state.animationSpeed));
    for (int n = presses.take(SDLK_RIGHTBRACKET); n > 0; --n)
        setSpeed(state, doubledSpeed(state.animationSpeed));
    for (int n = presses.take(SDLK_PERIOD); n > 0; --n)
        stepAll(engine, 1);
    for (int n = presses.take(SDLK_COMMA); n > 0; --n)
        stepAll(engine, -1);
    // shift+n: the modifiers as they are when the presses are taken.
    const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
    for (int n = presses.take(SDLK_n); n > 0; --n)
        switchClips(engine, shift ? -1 : 1);
    for (int n = presses.take(SDLK_HOME); n > 0; --n)
        poseAtClipEnd(engine, false);
    for (int n = presses.take(SDLK_END); n > 0; --n)
        poseAtClipEnd(engine, true);
    for (int n = presses.take(SDLK_o); n > 0; --n) {
        state.turntable = !state.turntable;
        std::printf("Turntable %s%s\n", state.turntable ? "on" : "off",
                    state.turntable && !state.orbit ? " (it turns the orbit camera: press c)" : "");
    }
    for (int n = presses.take(SDLK_F9); n > 0; --n)
        recorder().toggle();
    for (int n = presses.take(SDLK_m); n > 0; --n)
        setPointerReleased(engine, state, !state.pointerReleased);
    // The keys stand in the order of the DebugView values, which index both this array and
    // state.views. A new view needs its key at the same place.
    const int viewKeys[debugViewCount] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4};
    for (int view = 0; view < debugViewCount; ++view)
        for (int n = presses.take(viewKeys[view]); n > 0; --n)
            state.views[view] = !state.views[view];
}
