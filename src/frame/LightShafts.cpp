/*
 * Decides whether light scattering can run and keeps its two images, the occlusion image and the
 * shafts summed from it, in the Engine record at one shared size. Creation and resizing both go
 * through storeLightScatteringTarget, whose stored framebuffer and completeness flag
 * lightScatteringUnavailable then reads. The start-up check therefore has to come after creation,
 * or it judges a target that has not been made yet.
 */
#include "frame/LightShafts.h"

#include "engine/Engine.h"
#include "frame/Light.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"

#include <cstdio>

const char* lightScatteringUnavailable(const Engine& engine)
{
    const LightScatteringShader* shader = engine.lightScatteringShader;
    if (engine.lights.empty())
        return "Light scattering cannot be switched on: the scene has no light.\n";
    if (!engine.glslSupported)
        return "Light scattering cannot be switched on: the driver has no GLSL shaders.\n";
    if (!shader || !shader->linked)
        return "Light scattering cannot be switched on: its shader did not build.\n";
    if (!engine.fboSupported)
        return "Light scattering cannot be switched on: the driver has no framebuffer objects.\n";
    // Framebuffer 0 is the window itself, so a zero name is refused too: the occlusion pass would
    // otherwise clear and draw over the window.
    if (!engine.lightScatteringFboComplete || engine.lightScatteringFbo == 0)
        return "Light scattering cannot be switched on: its framebuffer is not complete.\n";
    return nullptr;
}

bool lightScatteringRuns(const Engine& engine)
{
    // Asked afresh on each call, so a piece lost after start-up stops the shafts without the flag
    // being changed.
    return engine.lightScatteringActivated && lightScatteringUnavailable(engine) == nullptr;
}

void keepLightScatteringOffWhereUnavailable()
{
    Engine* engine = Engine::engine;
    if (!engine->lightScatteringActivated)
        return;
    if (const char* reason = lightScatteringUnavailable(*engine)) {
        std::printf("%s", reason);
        engine->lightScatteringActivated = false;
    }
}

namespace {

// The target at the render size over the ratio, made or remade, stored in the record.
void storeLightScatteringTarget(bool remake)
{
    Engine* engine = Engine::engine;
    const LightScatteringSize size =
        lightScatteringSize(engine->renderWidth, engine->renderHeight, engine->fboLightScatteringRatio);
    LightScatteringTarget made;
    // On a first creation the names stay at their defaults; on a remake the existing ones are
    // handed in to be given new storage.
    if (remake) {
        made.texture = engine->lightScatteringTexture;
        made.framebuffer = engine->lightScatteringFbo;
        made.depthRenderbuffer = engine->lightScatteringDepth;
    }
    const LightScatteringTarget target = makeLightScatteringTarget(size.width, size.height, made);
    engine->lightScatteringTexture = target.texture;
    engine->lightScatteringFbo = target.framebuffer;
    engine->lightScatteringDepth = target.depthRenderbuffer;
    engine->lightScatteringFboComplete = target.state == TargetState::complete;
    if (target.state != TargetState::complete)
        std::printf("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO for light scattering\n");

    // The shafts' own image, at the same size; where it cannot be made the
    // composite sums them per pixel of the frame, as it would anyway.
    LightScatteringTarget shaftsMade;
    if (remake)
        shaftsMade = LightScatteringTarget{engine->lightShaftsTexture, engine->lightShaftsFbo};
    const LightScatteringTarget shafts = makeLightScatteringTarget(size.width, size.height, shaftsMade, false);
    engine->lightShaftsTexture = shafts.texture;
    engine->lightShaftsFbo = shafts.framebuffer;
    engine->lightShaftsFboComplete = shafts.state == TargetState::complete;
    // lightShaftsImageUsable compares this size with the one the current render size gives, so an
    // image left at an old size is passed over.
    engine->lightShaftsWidth = shafts.width;
    engine->lightShaftsHeight = shafts.height;
}

}  // namespace

void createLightScatteringFbo()
{
    storeLightScatteringTarget(false);
}

void resizeLightScatteringFbo()
{
    // A zero texture means the target was never made, and a resize does not create it.
    if (Engine::engine->lightScatteringTexture != 0)
        storeLightScatteringTarget(true);
}

void LightScatteringShader::updateLightPositionOnScreen()
{
    // Callers read fade afterwards, so this has to run first, with the camera's matrices and the
    // window's viewport set.
    projectLight(light ? &light->position : nullptr);
}
