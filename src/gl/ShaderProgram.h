#pragma once

#include "gl/ShadowLookup.h"

#include <cstdint>
#include <string>

class Material;

// GL handles are plain unsigned 32-bit names; the GLenum of the stage is
// passed as an unsigned value so that this header needs no GL header.
using ShaderStage = uint32_t;

// Reads shaderFolder + file and compiles it; 0 when the file cannot be opened.
uint32_t loadShader(const char* file, ShaderStage type);
// Compiles one source text, with the compile messages naming file.
uint32_t compileShader(const std::string& source, ShaderStage type, const char* file);
// Whether the shader object exists and compiled.
bool shaderCompiled(uint32_t shader);

// One GLSL program built from a vertex and a fragment file of the shader folder.
class ShaderProgram {
public:
    // A record with no GL objects, for code that fills it by hand.
    ShaderProgram() = default;
    ShaderProgram(const char* vertexFile, const char* fragmentFile);
    virtual ~ShaderProgram() = default;

    virtual void use();

    // The uniform's or attribute's location in the linked program; -1 for a
    // program that did not build, which GL would refuse with an error.
    int32_t uniformLocation(const char* name) const;
    int32_t attributeLocation(const char* name) const;

    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
    // Both files read and compiled and the program linked: only such a
    // program may draw (a broken one draws in plain white or not at all).
    bool linked = false;
    // The files as given, and the link log when both compiled but the
    // program did not link.
    std::string vertexFileName, fragmentFileName;
    std::string linkLog;
};

// The GL objects of a program (the program and its two shaders), deleted.
void deleteProgramObjects(const ShaderProgram& program);

// What to say of a program that did not build, naming what failed: the
// vertex file, else the fragment file (their own lines are above it), else
// the link, followed by its log. file: the path the line names.
struct ProgramFailure {
    std::string file;
    std::string text;
};
ProgramFailure programFailure(const ShaderProgram& program, const std::string& shaderFolder, const char* what,
                              const char* consequence);

// Adds "textureUnitUniform" and what the shadow lookups are sized by: the
// maps' texel, the filter's step and the span of the light's frustum, set by
// the frame from its first light and sent at every use.
class ShadowShader : public ShaderProgram {
public:
    ShadowShader() = default;
    ShadowShader(const char* vertexFile, const char* fragmentFile);
    void use() override;

    int32_t textureUnitLocation = -1;
    float textureUnitX = 0.0f;
    float textureUnitY = 0.0f;
    ShadowLookup lookup;
    int32_t shadowTexelSizeLocation = -1;
    int32_t shadowFilterStepLocation = -1;
    int32_t shadowMapSpanLocation = -1;
    int32_t casterAreaLocations[2] = {-1, -1};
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
    // The material's alpha threshold and normal-map convention, for the draw
    // that follows (nothing for a record without a program).
    void setMaterial(const Material* material) const;
    // Casters move their shadow lookups off their own surface; receivers
    // that cast nothing (the room) need not.
    void setCaster(bool caster) const;
    static constexpr float kCasterNormalOffset = 0.5f;

    int32_t tangentLocation = -1;
    int32_t shadowMapLocation = -1;
    int32_t backShadowMapLocation = -1;
    int32_t diffuseTextureLocation = -1;
    int32_t specularTextureLocation = -1;
    int32_t normalTextureLocation = -1;
    int32_t alphaThresholdLocation = -1;
    int32_t normalGreenSignLocation = -1;
    int32_t normalOffsetLocation = -1;
};

// Built from the environment files; nothing binds it.
class EnvShader : public ShadowShader {
public:
    EnvShader(const char* vertexFile, const char* fragmentFile) : ShadowShader(vertexFile, fragmentFile) {}
};
