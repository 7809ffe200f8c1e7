#include "frame/Light.h"

#include "engine/Engine.h"
#include "frame/GlutReady.h"
#include "frame/SceneDraw.h"
#include "frame/ShadowMatrix.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "math/Float3.h"

#include <GL/glu.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

ShadowMapSize shadowMapSize(int32_t renderWidth, int32_t renderHeight, float ratio)
{
    // A size that is not a number or does not fit an int gives no map at all.
    auto divide = [ratio](int32_t size) -> int32_t {
        double value = static_cast<double>(static_cast<float>(size) / ratio);
        if (!(value > 0.0) || value >= 2147483647.0)
            return 0;
        return static_cast<int32_t>(value);
    };
    return ShadowMapSize{divide(renderWidth), divide(renderHeight)};
}

ShadowLookup lightShadowLookup(const Light& light, int32_t renderWidth, int32_t renderHeight, bool castersDecided)
{
    const ShadowMapSlot& map = light.shadowMaps[0];
    ShadowLookup lookup = shadowLookup(renderWidth, renderHeight, map.width, map.height, light.fovy);
    if (castersDecided)
        for (int slot = 0; slot < 2; ++slot)
            if (light.shadowCasterAreaBounded[slot])
                casterLookupArea(lookup, light.shadowCasterArea[slot], lookup.casterArea[slot]);
    return lookup;
}

namespace {

double length(Float3 v)
{
    return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                     static_cast<double>(v.z) * v.z);
}

// A usable view for eye looking along direction, keeping the given up vector
// whenever gluLookAt can use it.
LightView viewAlong(Float3 eye, Float3 centre, Float3 direction, Float3 up)
{
    const double size = length(direction);
    if (!(size > 1e-6)) {
        direction = Float3{0.0f, -1.0f, 0.0f};
        centre = Float3{eye.x, eye.y - 1.0f, eye.z};
    }
    Float3 side = float3::cross(direction, up);
    const double upSize = length(up);
    if (!(length(side) > 1e-6 * length(direction) * upSize)) {
        // Looking along the up vector: take the axis least aligned with the view.
        const double dx = std::fabs(direction.x), dy = std::fabs(direction.y), dz = std::fabs(direction.z);
        if (dz <= dx && dz <= dy)
            up = Float3{0.0f, 0.0f, -1.0f};
        else if (dx <= dy)
            up = Float3{1.0f, 0.0f, 0.0f};
        else
            up = Float3{0.0f, 1.0f, 0.0f};
    }
    return LightView{eye, centre, up};
}

}  // namespace

void applyLightView(const LightView& v)
{
    gluLookAt(v.eye.x, v.eye.y, v.eye.z, v.centre.x, v.centre.y, v.centre.z, v.up.x, v.up.y, v.up.z);
}

LightView frontLightView(Float3 position, Float3 lookAt, Float3 up)
{
    return viewAlong(position, lookAt, float3::subtract(lookAt, position), up);
}

LightView backLightView(Float3 position, Float3 lookAt, Float3 up)
{
    Float3 away = float3::subtract(position, lookAt);
    Float3 centre = float3::add(position, away);
    if (!(length(away) > 1e-6)) {
        // The front view of such a light looks down; the back one looks up.
        away = Float3{0.0f, 1.0f, 0.0f};
        centre = Float3{position.x, position.y + 1.0f, position.z};
    }
    return viewAlong(position, centre, away, up);
}

void Light::buildMarker()
{
    // The sphere ends the process unless GLUT was initialised.
    ensureGlutReady();
    // The sphere sets and clears client arrays itself, which a display list
    // does not record: keep the engine's arrays, and let it read no buffer
    // and no texture coordinates (the driver faults on those).
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    markerList = glGenLists(1);
    glNewList(markerList, GL_COMPILE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glutSolidSphere(markerRadius, 10, 10);
    glEndList();
    glPopClientAttrib();
}

void Light::drawMarker() const
{
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    glCallList(markerList);
    glPopMatrix();
}

void Light::lightBackView() const
{
    applyLightView(shadowView(1));
}

LightView Light::shadowView(int slot) const
{
    return slot == 0 ? frontLightView(position, lookAt, up) : backLightView(position, lookAt, up);
}

void Light::loadShadowTextureMatrix(int slot) const
{
    setUpProjection();
    applyLightView(shadowView(slot));
    setShadowTextureMatrix(slot == 0 ? GL_TEXTURE0_ARB : GL_TEXTURE1_ARB);
}

bool Light::shadowMapUsable(int slot) const
{
    // Only a light of type 1 renders its back map.
    return (slot == 0 || (slot == 1 && type == 1)) && shadowMaps[slot].fbo != 0 &&
           shadowMaps[slot].state == TargetState::complete;
}

const std::vector<Creature*>& Light::shadowMapCreatures(int slot, bool castersDecided) const
{
    return castersDecided ? shadowCasters[slot] : Engine::engine->creatures;
}

bool Light::shadowMapDrawn(int slot, bool castersDecided) const
{
    return shadowMapUsable(slot) && (!castersDecided || !shadowCasters[slot].empty());
}

void Light::createShadowMap(int slot)
{
    storeShadowMap(slot);
}

void Light::resizeShadowMap(int slot)
{
    if (shadowMaps[slot].fbo != 0)
        storeShadowMap(slot);
}

void Light::storeShadowMap(int slot)
{
    const Engine* engine = Engine::engine;
    const ShadowMapSize size = shadowMapSize(engine->renderWidth, engine->renderHeight,
                                             engine->fboShadowBuffersRatio);
    const GLsizei w = size.width;
    const GLsizei h = size.height;
    ShadowMapSlot& map = shadowMaps[slot];
    const bool made = map.fbo != 0;

    if (!made) {
        GLuint colour = 0;
        glGenTextures(1, &colour);
        map.colourTexture = colour;
    }
    glBindTexture(GL_TEXTURE_2D, map.colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    if (!made) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    if (!made) {
        GLuint depth = 0;
        glGenTextures(1, &depth);
        map.depthTexture = depth;
    }
    glBindTexture(GL_TEXTURE_2D, map.depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
                 nullptr);
    if (!made) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    if (!made) {
        GLuint fbo = 0;
        ext::glGenFramebuffersEXT(1, &fbo);
        map.fbo = fbo;
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                       map.colourTexture, 0);
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                       map.depthTexture, 0);
    } else {
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, map.fbo);
    }

    map.width = w;
    map.height = h;
    map.state = ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT
                    ? TargetState::complete
                    : TargetState::incomplete;
    if (map.state == TargetState::complete) {
        std::printf("Light ShadowMap texId =%d\n", static_cast<int>(map.depthTexture));
        std::printf("Light ShadowMap fBOid =%d\n", static_cast<int>(map.fbo));
        std::printf("ShadowMap Width =%d\n", static_cast<int>(w));
        std::printf("ShadowMap Height =%d\n", static_cast<int>(h));
    } else {
        std::printf("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO\n");
    }
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void Light::setUpProjection() const
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Light::renderShadowMap(int slot, bool castersDecided)
{
    const ShadowMapSlot& map = shadowMaps[slot];
    // A map no creature can cast into stays as it is, unsampled.
    if (shadowMapUsable(slot) && !shadowMapDrawn(slot, castersDecided)) {
        loadUnsampledShadowMatrix(slot == 0 ? GL_TEXTURE0_ARB : GL_TEXTURE1_ARB);
        return;
    }
    // An incomplete framebuffer would take the draws nowhere (or into the
    // window); its depth is never sampled either.
    if (shadowMapUsable(slot)) {
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shadowMaps[slot].fbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, map.width, map.height);
    }
    loadShadowTextureMatrix(slot);
    if (!shadowMapUsable(slot))
        return;
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(0);
    setMaterialPass(MaterialPass::depthOnly);
    drawCreatures(shadowMapCreatures(slot, castersDecided), CreaturePass::shadow);
}

float shadowSlopeFactor(float ratio)
{
    if (!(ratio > 0.0f))
        return 0.5f;
    return std::min(std::max(0.5f / ratio, 0.1f), 4.0f);
}

// The maps hold the faces turned away from the light (the main pass's
// culling reversed), pushed a little further by a slope-scaled offset: one
// depth step plus the face's depth slope per texel times shadowSlopeFactor,
// which keeps that push the same in scene units at every map size (half a
// window-sized texel's slope), so a face seen edge-on from the light keeps
// off its lit neighbours and a coarse map does not lift the shadow off the
// feet. The rest of the bias is the creatures' normal offset of their
// lookups, in scene units (the creature program).
void Light::renderShadowMaps(bool castersDecided)
{
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(shadowSlopeFactor(Engine::engine->fboShadowBuffersRatio), 1.0f);
    if (type == 1)
        renderShadowMap(1, castersDecided);
    renderShadowMap(0, castersDecided);
    glDisable(GL_POLYGON_OFFSET_FILL);
}
