#pragma once

#include "core/Types.h"

#include <cstdint>

// One shadow map of a light: its framebuffer and the depth texture attached to it.
struct ShadowMapSlot {
    uint32_t fbo = 0;
    uint32_t depthTexture = 0;
};

// A positional light of the scene. Constructed while the scene is read, so the
// constructor makes no GL call; its GL objects come at engine initialisation.
class Light {
public:
    Light(Float3 position, Float3 lookAt, int32_t width, int32_t height, float zNear, float zFar);

    int32_t id = 0;
    int32_t type = 1;  // 0: front shadow map only; 1: front and back
    float fovy = 150.0f;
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
    ShadowMapSlot shadowMaps[2];
};
