// The frame. State deliberately carried between passes and frames:
// - the clear colour, the occlusion image's (setOcclusionClearColour), set
//   while the shafts run, and kept for every later clear;
// - the texture matrices of units 0 and 1: the shadow matrices that the main
//   pass reads (reloaded for the first light at its start).
// Not GL state, but carried from pass to pass all the same: the culling
// pass's verdicts (frame/Culling.h), which the final state forgets, and the
// unshadowed surfaces' note (FrameRecord), which the main pass uses up.
#include "frame/Render.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Culling.h"
#include "frame/DetailLevels.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "frame/SceneDraw.h"
#include "frame/ShadowMatrix.h"
#include "gl/Extensions.h"
#include "model/Creature.h"
#include "gl/LightScattering.h"
#include "gl/MaterialTextures.h"
#include "gl/ProgramVariants.h"
#include "gl/ShaderProgram.h"
#include "platform/CurrentStep.h"
#include "scene/Surface.h"

#include <algorithm>
#include <chrono>

namespace {

const Light* firstLight(const Engine& engine)
{
    return engine.lights.empty() ? nullptr : engine.lights.front();
}

void useProgram(GLhandleARB program)
{
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(program);
}

void setLightZero(const Light& light)
{
    const GLfloat position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light.ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light.diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light.specular);
    // A light entry without attenuations leaves all three 0, which would
    // divide by zero: such a light is not attenuated.
    const bool none = light.constantAttenuation == 0.0f && light.linearAttenuation == 0.0f &&
                      light.quadraticAttenuation == 0.0f;
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, none ? 1.0f : light.constantAttenuation);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, light.linearAttenuation);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
}

// Without a light: a grey ambient and a soft headlight, so no surface is black.
void setNeutralLightZero()
{
    const GLfloat headlight[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const GLfloat ambient[4] = {0.45f, 0.45f, 0.45f, 1.0f};
    const GLfloat diffuse[4] = {0.55f, 0.55f, 0.55f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, headlight);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
}

}  // namespace

void setOcclusionClearColour()
{
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
}

void restoreFinalState()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// The first light's marker in white and the creatures as black silhouettes,
// on the dark grey that stays the clear colour of every later clear. With the
// target's depth, what stands behind the marker is hidden by it.
void renderOcclusionPass(Engine& engine, FrameRecord& frame)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    // The passes before it leave colour writes off, their own face culled
    // and, where no map was drawn, the creature program in use.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCullFace(GL_FRONT);
    useProgram(0);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, engine.lightScatteringFbo);
    setOcclusionClearColour();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const LightScatteringSize size =
        lightScatteringSize(engine.renderWidth, engine.renderHeight, engine.fboLightScatteringRatio);
    glViewport(0, 0, size.width, size.height);
    setCameraView(*engine.camera);
    glEnable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    firstLight(engine)->drawMarker();
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    setMaterialPass(MaterialPass::depthOnly);
    // The insets show the image itself: there every silhouette in view shows.
    // A creature wholly behind the light cannot block its rays.
    const std::vector<Creature*> drawn =
        notBehindLight(frame.occlusionImageShown ? creaturesInCameraView(engine, frame)
                                                 : creaturesInOcclusion(engine, frame),
                       firstLight(engine)->position, *engine.camera);
    drawCreatures(drawn, CreaturePass::occlusion);
    countTrianglesByLevel(drawn, frame.occlusionTrianglesByLevel, CreaturePass::occlusion);
    // Summed now, the shafts are drawn while the next passes are set up.
    if (lightShaftsImageUsable(engine))
        sumLightShafts(engine);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void finishFrame(Engine&, FrameRecord& frame)
{
    restoreFinalState();
    forgetCulling(frame);
}

namespace {

// The whole viewport, under the composite's matrices, with the texture's 0 to 1,
// whichever face is culled.
void drawViewportQuad(int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(-halfWidth, -halfHeight);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(-halfWidth, halfHeight);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(halfWidth, halfHeight);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(halfWidth, -halfHeight);
    glEnd();
    if (culling)
        glEnable(GL_CULL_FACE);
}

// A window-sized orthographic view for the quads, and no texture matrix on unit 0.
void loadQuadMatrices(int width, int height)
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, 0, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

bool lightShaftsImageUsable(const Engine& engine)
{
    const LightScatteringSize size =
        lightScatteringSize(engine.renderWidth, engine.renderHeight, engine.fboLightScatteringRatio);
    return engine.lightShaftsFboComplete && engine.lightShaftsFbo != 0 && engine.lightShaftsTexture != 0 &&
           size.width > 0 && size.height > 0 && engine.lightShaftsWidth == size.width &&
           engine.lightShaftsHeight == size.height;
}

void sumLightShafts(Engine& engine)
{
    LightScatteringShader* shader = engine.lightScatteringShader;
    // The light's place on screen is taken from the window's viewport.
    glViewport(0, 0, engine.renderWidth, engine.renderHeight);
    setCameraView(*engine.camera);
    shader->updateLightPositionOnScreen();
    if (!(shader->fade > 0.0f))
        return;
    const LightScatteringSize size =
        lightScatteringSize(engine.renderWidth, engine.renderHeight, engine.fboLightScatteringRatio);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, engine.lightShaftsFbo);
    glViewport(0, 0, size.width, size.height);
    // Not cleared: the program writes every texel, black past the halo's reach.
    loadQuadMatrices(engine.renderWidth, engine.renderHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, engine.lightScatteringTexture);
    shader->use();
    drawViewportQuad(engine.renderWidth, engine.renderHeight);
    useProgram(0);
    glEnable(GL_DEPTH_TEST);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, engine.renderWidth, engine.renderHeight);
}

// The shafts added onto the frame in proportion to their alpha: their own
// image enlarged, filtered bilinearly, or without one their sum per pixel
// (the program in use).
void drawLightScatteringQuad(int width, int height)
{
    const Engine& engine = *Engine::engine;
    // Neither tested against nor written into the depth buffer: the views
    // drawn over the frame later test against the scene's depths.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    if (lightShaftsImageUsable(engine)) {
        useProgram(0);
        glBindTexture(GL_TEXTURE_2D, engine.lightShaftsTexture);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        drawViewportQuad(width, height);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    } else {
        glBindTexture(GL_TEXTURE_2D, engine.lightScatteringTexture);
        drawViewportQuad(width, height);
        useProgram(0);
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void loadShadowMatrices(const Light* light, const FrameRecord& frame)
{
    const GLenum units[2] = {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB};
    for (int slot = 0; slot < 2; ++slot) {
        if (light && light->shadowMapDrawn(slot, frame.cullingDecided))
            light->loadShadowTextureMatrix(slot);
        else
            loadUnsampledShadowMatrix(units[slot]);
    }
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}

void renderShadowPasses(Engine& engine, FrameRecord& frame)
{
    for (Light* light : engine.lights) {
        light->renderShadowMaps(frame.cullingDecided);
        for (int slot = 0; slot < 2; ++slot)
            if (light->shadowMapDrawn(slot, frame.cullingDecided))
                countTrianglesByLevel(light->shadowMapCreatures(slot, frame.cullingDecided),
                                      frame.shadowTrianglesByLevel, CreaturePass::shadow);
    }
}

namespace {

// What the window's shaded draws share: which of the first light's maps they
// may sample, and where the front map's casters can reach.
struct ShadedView {
    const Light* light = nullptr;
    bool frontMapSampled = false;
    bool backMapSampled = false;
    double frontClip[16] = {};
    const float* casterArea = nullptr;
};

// The window as the shaded passes draw into it: cleared when asked, the
// first light's shadow matrices and maps, the camera, light 0 (its marker
// drawn when asked), then the creature program and its variants (or
// fixed-function lighting without it), until endCreatureProgramVariants.
ShadedView beginShadedView(Engine& engine, const FrameRecord& frame, bool clearWindow, bool withMarker)
{
    ShadedView view;
    const Light* light = firstLight(engine);
    view.light = light;

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, engine.renderWidth, engine.renderHeight);
    if (ext::glBindFramebufferEXT)
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (clearWindow)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    loadShadowMatrices(light, frame);
    if (light) {
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glBindTexture(GL_TEXTURE_2D, light->shadowMaps[0].depthTexture);
        if (light->type == 1) {
            ext::glActiveTextureARB(GL_TEXTURE7_ARB);
            glBindTexture(GL_TEXTURE_2D, light->shadowMaps[1].depthTexture);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        }
    }

    setCameraView(*engine.camera);
    if (light) {
        setLightZero(*light);
        glDisable(GL_LIGHTING);
        if (withMarker)
            light->drawMarker();
    } else {
        setNeutralLightZero();
    }

    glCullFace(GL_FRONT);
    glEnable(GL_DEPTH_TEST);
    // A map no creature casts into is not sampled: the draws may use the
    // program without its lookups.
    view.frontMapSampled = light && light->shadowMapDrawn(0, frame.cullingDecided);
    view.backMapSampled = light && light->shadowMapDrawn(1, frame.cullingDecided);
    beginCreatureProgramVariants(engine.creatureShader,
                                 (view.backMapSampled ? 0u : kFrontMapOnly) |
                                     (view.frontMapSampled || view.backMapSampled ? 0u : kNoShadows));
    if (engine.creatureShader) {
        setMaterialPass(MaterialPass::shaded);
        // From the maps as they are now: they may have been made again.
        engine.creatureShader->lookup =
            light ? lightShadowLookup(*light, engine.renderWidth, engine.renderHeight, frame.cullingDecided)
                  : ShadowLookup{};
        engine.creatureShader->use();
        view.casterArea = engine.creatureShader->lookup.casterArea[0];
    } else {
        // Without shaders (or with ones that did not build), fixed-function
        // lighting from light 0 and the diffuse maps are what can be drawn.
        setMaterialPass(MaterialPass::fixedFunction);
        useProgram(0);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const GLfloat dimSpecular[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, dimSpecular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24.0f);
    }
    if (light && view.frontMapSampled)
        shadowMapClipMatrix(*light, 0, view.frontClip);
    return view;
}

// Whether a shadow may fall on the surface: some map is sampled, and it is
// the back map, or the front map's casters may reach the surface (anywhere,
// where their area is not known).
bool shadowsCanReach(const ShadedView& view, const Surface& surface)
{
    if (!view.frontMapSampled && !view.backMapSampled)
        return false;
    if (view.backMapSampled || !view.casterArea)
        return true;
    return quadMeetsArea(view.frontClip, surface.vertices, view.light->zNear, view.casterArea);
}

}  // namespace

// The window's first pass: cleared, and the surfaces no shadow can reach
// drawn without lookups. Their pixels need no map, so a threaded rasteriser
// shades them while the maps and the occlusion image are set up.
void renderUnshadowedSurfaces(Engine& engine, FrameRecord& frame)
{
    // The window's background is the occlusion pass's clear colour, which
    // that pass sets later in the frame.
    if (lightScatteringRuns(engine))
        setOcclusionClearColour();
    const ShadedView view = beginShadedView(engine, frame, true, false);
    frame.windowCleared = true;
    frame.surfacesDrawnUnshadowed.clear();
    for (const Surface* surface : engine.surfaces)
        if (!shadowsCanReach(view, *surface))
            frame.surfacesDrawnUnshadowed.push_back(surface);
    drawSurfaces(frame.surfacesDrawnUnshadowed, [](const Surface&) { setCreatureProgramDrawCuts(kNoShadows); });
    endCreatureProgramVariants();
}

// The marker, the surfaces not drawn yet, then the creatures. The record's
// note of the window's first pass is used up here.
void renderMainPass(Engine& engine, FrameRecord& frame)
{
    const ShadedView view = beginShadedView(engine, frame, !frame.windowCleared, true);
    const std::vector<const Surface*>& drawnBefore = frame.surfacesDrawnUnshadowed;
    std::vector<const Surface*> surfaces;
    for (const Surface* surface : engine.surfaces)
        if (std::find(drawnBefore.begin(), drawnBefore.end(), surface) == drawnBefore.end())
            surfaces.push_back(surface);
    // A surface that no shadow of the front map's casters can reach is drawn
    // without lookups (they would all read lit).
    drawSurfaces(surfaces, [&view](const Surface& surface) {
        setCreatureProgramDrawCuts(shadowsCanReach(view, surface) ? 0u : kNoShadows);
    });
    // The room handed to the rasteriser now: it is shaded while the
    // creatures' vertices are set up, which takes as long.
    glFlush();

    const std::vector<Creature*>& inView = creaturesInCameraView(engine, frame);
    // Nearest first, so that the depth test spares what they hide of the others.
    std::vector<Creature*> nearFirst = inView;
    const Float3 eye = engine.camera ? engine.camera->position : Float3{};
    auto distance = [&eye](const Creature* c) {
        const float dx = c->position.x - eye.x, dy = c->position.y - eye.y, dz = c->position.z - eye.z;
        return dx * dx + dy * dy + dz * dz;
    };
    std::stable_sort(nearFirst.begin(), nearFirst.end(),
                     [&distance](const Creature* a, const Creature* b) { return distance(a) < distance(b); });
    drawCreatures(nearFirst);
    countTrianglesByLevel(inView, frame.creatureTrianglesByLevel);
    endCreatureProgramVariants();
    frame.windowCleared = false;
    frame.surfacesDrawnUnshadowed.clear();
}

void renderComposite(Engine& engine, FrameRecord&)
{
    const bool scattering = lightScatteringRuns(engine);
    LightScatteringShader* shader = engine.lightScatteringShader;
    if (scattering)
        shader->updateLightPositionOnScreen();
    useProgram(0);
    if (scattering && !lightShaftsImageUsable(engine))
        shader->use();
    glDisable(GL_LIGHTING);
    loadQuadMatrices(engine.renderWidth, engine.renderHeight);
    // A light behind the camera or far outside the view adds nothing.
    if (scattering && shader->fade > 0.0f)
        drawLightScatteringQuad(engine.renderWidth, engine.renderHeight);
    else if (scattering)
        useProgram(0);
}

// Culling first: the passes draw what it found in their views. Each pass
// waits for the images it reads to be finished, so what needs none comes
// early and is shaded while the next passes are set up: the surfaces no
// shadow reaches, then the maps, then the occlusion image, whose shafts sum
// is shaded while the main pass is set up, before the composite reads it.
std::vector<FramePass> framePasses()
{
    return {
        {"culling", nullptr, cullCreatures},
        {"unshadowed", nullptr, renderUnshadowedSurfaces},
        {"shadow maps", nullptr, renderShadowPasses},
        {"occlusion", lightScatteringRuns, renderOcclusionPass},
        {"main", nullptr, renderMainPass},
        {"composite", nullptr, renderComposite},
        {"final state", nullptr, finishFrame},
    };
}

void walkFrame(Engine& engine, const std::vector<FramePass>& passes, FrameRecord& frame, const FrameWalk& how)
{
    using Clock = std::chrono::steady_clock;
    frame.passes.assign(passes.size(), PassSample{});
    // The passes add up their triangles afresh.
    for (long* counts : {frame.creatureTrianglesByLevel, frame.shadowTrianglesByLevel, frame.occlusionTrianglesByLevel})
        std::fill(counts, counts + 3, 0L);
    frame.windowCleared = false;
    frame.surfacesDrawnUnshadowed.clear();
    for (size_t i = 0; i < passes.size(); ++i) {
        const FramePass& pass = passes[i];
        PassSample& sample = frame.passes[i];
        sample.name = pass.name;
        if ((how.skip && how.skip(pass)) || (pass.runs && !pass.runs(engine)))
            continue;
        sample.ran = true;
        setCurrentStep("rendering", frame.number, pass.name);
        if (how.around)
            how.around(pass, false);
        if (!frame.timePasses) {
            pass.draw(engine, frame);
        } else {
            glFinish();
            const Clock::time_point start = Clock::now();
            pass.draw(engine, frame);
            glFinish();
            sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (how.around)
            how.around(pass, true);
    }
}
