#pragma once

#include <cstdint>
#include <string>

// GL handles are plain unsigned 32-bit names; the GLenum of the stage is
// passed as an unsigned value so that this header needs no GL header.
using ShaderStage = uint32_t;

// Reads shaderFolder + file and compiles it; 0 when the file cannot be opened.
uint32_t loadShader(const char* file, ShaderStage type);
// Compiles one source text, with the compile messages naming file.
uint32_t compileShader(const std::string& source, ShaderStage type, const char* file);

// One GLSL program built from a vertex and a fragment file of the shader folder.
class ShaderProgram {
public:
    // A record with no GL objects, for code that fills it by hand.
    ShaderProgram() = default;
    ShaderProgram(const char* vertexFile, const char* fragmentFile);
    virtual ~ShaderProgram() = default;

    virtual void use();

    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
};

// Adds "textureUnitUniform": one step of the shadow lookups' filter kernel.
class ShadowShader : public ShaderProgram {
public:
    ShadowShader() = default;
    ShadowShader(const char* vertexFile, const char* fragmentFile);
    void use() override;

    int32_t textureUnitLocation = -1;
    float textureUnitX = 0.0f;
    float textureUnitY = 0.0f;
};

// The program of the main pass, for creatures and surfaces alike.
class CreatureShader : public ShadowShader {
public:
    struct Unbuilt {};
    // Builds from "creature_vertexShader_shadow.glsl" and "creature_fragmentShader_shadow.glsl".
    CreatureShader();
    // A record with every location -1 and no program, for tests of the draws.
    explicit CreatureShader(Unbuilt) {}
    void use() override;

    int32_t tangentLocation = -1;
    int32_t shadowMapLocation = -1;
    int32_t backShadowMapLocation = -1;
    int32_t diffuseTextureLocation = -1;
    int32_t specularTextureLocation = -1;
    int32_t normalTextureLocation = -1;
};

// Built from the environment files; nothing binds it.
class EnvShader : public ShadowShader {
public:
    EnvShader(const char* vertexFile, const char* fragmentFile) : ShadowShader(vertexFile, fragmentFile) {}
};
