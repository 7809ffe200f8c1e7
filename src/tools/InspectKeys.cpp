#include "tools/InspectKeys.h"

#include "engine/Engine.h"
#include "frame/Culling.h"
#include "model/Creature.h"
#include "model/Placement.h"
#include "tools/KeyPresses.h"
#include "tools/OrbitCamera.h"

#include <SDL.h>

#include <algorithm>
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

void setSpeed(InspectState& state, double speed)
{
    state.animationSpeed = speed;
    std::printf("Animation speed %s\n", speedText(speed).c_str());
}

}  // namespace

double halvedSpeed(double speed)
{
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
    return text;
}

OrbitCamera* orbitCameraFor(Creature& creature, const Camera& like)
{
    PoseBounds bounds = creaturePoseBounds(creature);
    if (bounds.kind != PoseBounds::boxed)
        bounds = skinnedPoseBounds(creature.joints, creature.meshes);
    double model[16];
    creatureModelMatrix(creature, model);
    Md5Bounds world{creature.position, creature.position};
    if (bounds.kind == PoseBounds::boxed)
        world = worldBoxOf(bounds.box, model);
    return new OrbitCamera(like, frameBox(world, like.fovy, like.aspect));
}

void switchOrbitCamera(Engine& engine, InspectState& state)
{
    if (state.framedCreature < 0)
        state.firstPerson = engine.camera;
    delete state.orbit;
    state.orbit = nullptr;
    state.dragging = false;
    ++state.framedCreature;
    if (state.framedCreature >= static_cast<int>(engine.creatures.size())) {
        state.framedCreature = -1;
        engine.camera = state.firstPerson;
        if (!state.pointerReleased)
            warpPointer(engine.renderWidth / 2, engine.renderHeight / 2);
        return;
    }
    state.orbit = orbitCameraFor(*engine.creatures[state.framedCreature], *state.firstPerson);
    engine.camera = state.orbit;
}

bool inspectTakesMotion(InspectState& state, int dx, int dy)
{
    if (state.orbit && state.dragging)
        state.orbit->onDrag(dx, dy);
    return state.orbit || state.pointerReleased;
}

void inspectButton(InspectState& state, int button, bool down)
{
    if (button == SDL_BUTTON_LEFT)
        state.dragging = down;
    else if (state.orbit && down && button == SDL_BUTTON_WHEELUP)
        state.orbit->onWheel(1);
    else if (state.orbit && down && button == SDL_BUTTON_WHEELDOWN)
        state.orbit->onWheel(-1);
}

void pollInspectKeys(Engine& engine, InspectState& state, KeyPresses& presses)
{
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
    for (int n = presses.take(SDLK_m); n > 0; --n)
        setPointerReleased(engine, state, !state.pointerReleased);
    const int viewKeys[debugViewCount] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4};
    for (int view = 0; view < debugViewCount; ++view)
        for (int n = presses.take(viewKeys[view]); n > 0; --n)
            state.views[view] = !state.views[view];
}
