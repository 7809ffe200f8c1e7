#pragma once

#include <cstdint>

// GLSL programs of the scene. Their construction and use come with the
// rendering; the drawing code already reads the tangent attribute's location.
class ShaderProgram {
public:
    virtual ~ShaderProgram() = default;
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
};

class ShadowShader : public ShaderProgram {
public:
    int32_t textureUnitLocation = -1;
    float textureUnitX = 0.0f;
    float textureUnitY = 0.0f;
};

class CreatureShader : public ShadowShader {
public:
    int32_t tangentLocation = -1;
    int32_t shadowMapLocation = -1;
    int32_t backShadowMapLocation = -1;
    int32_t diffuseTextureLocation = -1;
    int32_t specularTextureLocation = -1;
    int32_t normalTextureLocation = -1;
};
