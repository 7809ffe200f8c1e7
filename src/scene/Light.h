#pragma once

#include "gl/ShadowLookup.h"
#include "gl/TargetState.h"
#include "math/Types.h"

#include <cstdint>
#include <vector>

// One shadow map of a light: its framebuffer and the depth texture attached
// to it, the size their storage was given and the framebuffer's verdict.
struct ShadowMapSlot {
    uint32_t fbo = 0;
    uint32_t depthTexture = 0;
    uint32_t colourTexture = 0;
    int32_t width = 0;
    int32_t height = 0;
    TargetState state = TargetState::none;
};

// The eye, centre and up vector handed to gluLookAt for one shadow view.
struct LightView {
    Float3 eye;
    Float3 centre;
    Float3 up;
};

// A positional light of the scene. Made by the scene reader, so the
// constructor makes no GL call; its GL objects come at engine initialisation
// and its methods are the frame's (frame/Light.cpp).
class Creature;

// The radius of the white sphere that marks the light in the frame.
constexpr double kLightMarkerRadius = 5.0;

class Light {
public:
    Light(Float3 position_, Float3 lookAt_, int32_t width, int32_t height, float zNear_, float zFar_)
        : aspect(static_cast<float>(static_cast<double>(width) / static_cast<double>(height))),
          zNear(zNear_),
          zFar(zFar_),
          position(position_),
          lookAt(lookAt_)
    {
    }

    // The marker's display list: a white sphere of radius 5.
    void buildMarker();
    // The front (0) or back (1) shadow map: colour and depth textures in a framebuffer.
    void createShadowMap(int slot);
    // A made map's textures given the render size's storage again, in the
    // same framebuffer, and its lines printed again (the window was resized).
    void resizeShadowMap(int slot);
    // The back map (type 1 only), then the front map, with the creatures
    // alone: each map's casters once the frame's culling has decided
    // (castersDecided), every creature otherwise.
    void renderShadowMaps(bool castersDecided);
    void drawMarker() const;
    // Multiplies the back view onto the current matrix.
    void lightBackView() const;
    // True when the light renders the slot and its framebuffer exists and was
    // complete when made.
    bool shadowMapUsable(int slot) const;

    int32_t id = 0;
    int32_t type = 1;  // 0: front shadow map only; 1: front and back
    float fovy = 150.0f;
    // The marker's radius: kLightMarkerRadius, or a model's own scale on its stage.
    double markerRadius = kLightMarkerRadius;
    float aspect = 1.0f;
    float zNear = 1.0f;
    float zFar = 1000.0f;
    Float3 position;
    Float3 lookAt;
    Float3 up{0.0f, 1.0f, 0.0f};
    uint32_t markerList = 0;
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float constantAttenuation = 0.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    // Incomplete maps are neither rendered nor sampled.
    ShadowMapSlot shadowMaps[2];
    // The creatures whose bounds meet each map's view this frame, filled by
    // the frame's culling (frame/Culling.h).
    std::vector<Creature*> shadowCasters[2];
    // Where each map's casters can fall this frame, in map coordinates (x0,
    // y0, x1, y1), filled with shadowCasters; not bounded: anywhere.
    float shadowCasterArea[2][4] = {};
    bool shadowCasterAreaBounded[2] = {};

    // The creatures the slot's map draws: its casters once the frame's culling
    // has decided, every creature otherwise.
    const std::vector<Creature*>& shadowMapCreatures(int slot, bool castersDecided) const;
    // The slot's map is rendered and sampled this frame: usable, and not a
    // map that culling found empty (its receivers are lit, as for a map
    // that cannot be sampled).
    bool shadowMapDrawn(int slot, bool castersDecided) const;

    // The view of the front (0) or back (1) shadow map.
    LightView shadowView(int slot) const;
    // The slot's B · P · V into the texture matrix of unit 0 (front) or 1
    // (back), with the light's projection and the slot's view left current.
    void loadShadowTextureMatrix(int slot) const;

private:
    // The light's perspective in GL_PROJECTION, identity in GL_MODELVIEW.
    void setUpProjection() const;
    void renderShadowMap(int slot, bool castersDecided);
    // The slot's textures given storage at the render size over the ratio
    // (made first when the slot has none), the framebuffer's verdict stored,
    // the map's lines printed, the framebuffer unbound.
    void storeShadowMap(int slot);
};
