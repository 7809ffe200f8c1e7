/*
 * Builds GL programs from shader files and sends them the values a draw needs. The constructor
 * reads, compiles and links through loadShader and compileShader, goes on after a failure and
 * records the outcome in linked; the derived constructors then look up their locations, which are
 * -1 for a program that did not build. Each use() binds the program before it sends a uniform,
 * because glUniform calls act on the program in use. programFailure works out afterwards which
 * step failed, and the handles live until deleteProgramObjects is called, as no destructor here
 * frees them.
 */
#include "gl/ShaderProgram.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "material/Material.h"
#include "platform/Paths.h"

#include <cstdio>
#include <vector>

namespace {

// Each line of the file followed by one line feed; a CR before the line feed
// is part of the line end, as a text-mode read would have it.
std::string shaderSourceFromFile(const std::string& contents)
{
    std::string source;
    // The result outgrows the contents by one byte at most: the line feed added to an unterminated
    // last line.
    source.reserve(contents.size() + 1);
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        size_t next = end == std::string::npos ? contents.size() : end + 1;
        if (end == std::string::npos)
            end = contents.size();
        // For the bytes a, CR, LF, b the first line ends at index 2 and is drawn back to 1, which
        // gives a, LF, b, LF. A CR that is the last byte of the file has no line feed after it and
        // stays in the text.
        if (end > start && contents[end - 1] == '\r' && end < contents.size())
            --end;
        source.append(contents, start, end - start);
        source.push_back('\n');
        start = next;
    }
    return source;
}

}  // namespace

bool shaderCompiled(uint32_t shader)
{
    if (shader == 0)
        return false;
    GLint status = 0;
    ext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    return status != 0;
}

// A failed compilation still returns the handle, so callers ask shaderCompiled for the outcome and
// can delete the object later; 0 means that no object was created.
uint32_t compileShader(const std::string& source, ShaderStage type, const char* file)
{
    GLhandleARB shader = ext::glCreateShaderObjectARB(type);
    if (shader == 0) {
        // Nothing can be compiled into no object.
        std::printf("Failed creating vertex shader object from file: %s.", file);
        std::fflush(stdout);
        return 0;
    }
    const GLcharARB* text = source.c_str();
    // Without an array of lengths GL reads the text up to its NUL.
    ext::glShaderSourceARB(shader, 1, &text, nullptr);
    ext::glCompileShaderARB(shader);
    GLint compiled = 0;
    ext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (compiled == 0) {
        std::printf("Vertex shader '%s' failed compilation.\n", file);
        GLint length = 0;
        ext::glGetObjectParameterivARB(shader, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
        if (length > 0) {
            std::vector<GLcharARB> log(static_cast<size_t>(length), '\0');
            GLsizei written = 0;
            ext::glGetInfoLogARB(shader, length, &written, log.data());
            // printf below needs a terminator, whatever the driver wrote.
            log.back() = '\0';
            std::printf("%s\n", log.data());
            if (written > length)
                std::printf("Shader Log contained more information!\n");
        }
    }
    return shader;
}

uint32_t loadShader(const char* file, ShaderStage type)
{
    // The two are joined as they stand, so shaderFolder has to end in a separator.
    const std::string path = Engine::engine->shaderFolder + file;
    std::string contents;
    const FileRead read = readWholeFile(path, contents);
    if (read != FileRead::ok) {
        // A refused file (a device, one too large) has had its line already.
        if (read == FileRead::notOpened)
            std::printf("Could not load Shader file:'%s'\n", path.c_str());
        return 0;
    }
    return compileShader(shaderSourceFromFile(contents), type, file);
}

ShaderProgram::ShaderProgram(const char* vertexFile_, const char* fragmentFile_)
    : vertexFileName(vertexFile_), fragmentFileName(fragmentFile_)
{
    vertexShader = loadShader(vertexFile_, GL_VERTEX_SHADER_ARB);
    fragmentShader = loadShader(fragmentFile_, GL_FRAGMENT_SHADER_ARB);
    program = ext::glCreateProgramObjectARB();
    // A 0 handle is refused by GL with an error and nothing else; the
    // program is linked all the same, as a broken program simply draws wrongly.
    if (vertexShader)
        ext::glAttachObjectARB(program, vertexShader);
    if (fragmentShader)
        ext::glAttachObjectARB(program, fragmentShader);
    ext::glLinkProgramARB(program);
    GLint status = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    // The link status alone does not tell: a program with one stage missing can still link, with
    // the fixed-function pipeline standing in for that stage.
    linked = status != 0 && shaderCompiled(vertexShader) && shaderCompiled(fragmentShader);
    // The log is kept for a pure link failure only; a stage that failed has printed its own
    // message by now.
    if (status == 0 && shaderCompiled(vertexShader) && shaderCompiled(fragmentShader)) {
        GLint length = 0;
        ext::glGetObjectParameterivARB(program, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
        if (length > 0) {
            // One byte more than GL asks for keeps a NUL at the end for the assignment to linkLog.
            std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, '\0');
            GLsizei written = 0;
            ext::glGetInfoLogARB(program, length, &written, log.data());
            linkLog = log.data();
        }
    }
}

int32_t ShaderProgram::uniformLocation(const char* name) const
{
    // Later code may pass the -1 on unchecked: GL ignores a glUniform call for location -1.
    return linked ? ext::glGetUniformLocationARB(program, name) : -1;
}

int32_t ShaderProgram::attributeLocation(const char* name) const
{
    return linked ? ext::glGetAttribLocationARB(program, name) : -1;
}

// Meant for a program whose linked is false: when both shaders turn out to have compiled, the link
// is taken as what failed. The vertex stage is tested first, so if both stages failed only that
// one is named.
ProgramFailure programFailure(const ShaderProgram& program, const std::string& shaderFolder, const char* what,
                              const char* consequence)
{
    const uint32_t shaders[2] = {program.vertexShader, program.fragmentShader};
    const std::string* files[2] = {&program.vertexFileName, &program.fragmentFileName};
    const char* stages[2] = {"vertex", "fragment"};
    for (int stage = 0; stage < 2; ++stage)
        if (!shaderCompiled(shaders[stage]))
            return ProgramFailure{shaderFolder + *files[stage],
                                  std::string(what) + " did not build: its " + stages[stage] + " shader " +
                                      (shaders[stage] == 0 ? "could not be read" : "did not compile") +
                                      " (see above); " + consequence};
    return ProgramFailure{shaderFolder + program.vertexFileName,
                          std::string(what) + " of this file and '" + program.fragmentFileName + "' did not link; " +
                              consequence + " The link log:\n" +
                              (program.linkLog.empty() ? std::string("(empty)") : program.linkLog)};
}

void ShaderProgram::use()
{
    ext::glUseProgramObjectARB(program);
}

ShadowShader::ShadowShader(const char* vertexFile, const char* fragmentFile)
    : ShaderProgram(vertexFile, fragmentFile)
{
    const Engine* engine = Engine::engine;
    // Engine::engine must be set before a shader is constructed. A renderWidth of 800 and a ratio
    // of 2 give a textureUnitX of 1 / 1600 = 0.000625.
    const double ratio = engine->fboShadowBuffersRatio;
    textureUnitX = static_cast<float>(1.0 / (static_cast<double>(engine->renderWidth) * ratio));
    textureUnitY = static_cast<float>(1.0 / (static_cast<double>(engine->renderHeight) * ratio));
    textureUnitLocation = uniformLocation("textureUnitUniform");
    shadowTexelSizeLocation = uniformLocation("shadowTexelSize");
    shadowFilterStepLocation = uniformLocation("shadowFilterStep");
    shadowMapSpanLocation = uniformLocation("shadowMapSpan");
    casterAreaLocations[0] = uniformLocation("shadowCasterArea");
    casterAreaLocations[1] = uniformLocation("backShadowCasterArea");
}

void ShadowShader::use()
{
    ext::glUseProgramObjectARB(program);
    // A change to these fields or to lookup reaches GL only at the next use().
    ext::glUniform2fARB(textureUnitLocation, textureUnitX, textureUnitY);
    ext::glUniform2fARB(shadowTexelSizeLocation, lookup.texelX, lookup.texelY);
    ext::glUniform2fARB(shadowFilterStepLocation, lookup.stepX, lookup.stepY);
    ext::glUniform1fARB(shadowMapSpanLocation, lookup.span);
    for (int slot = 0; slot < 2; ++slot)
        ext::glUniform4fARB(casterAreaLocations[slot], lookup.casterArea[slot][0], lookup.casterArea[slot][1],
                            lookup.casterArea[slot][2], lookup.casterArea[slot][3]);
}

CreatureShader::CreatureShader()
    : ShadowShader("creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl")
{
    // The base constructors have linked the program by now, as locations exist only after linking.
    // A uniform the linker dropped as unused gets -1.
    shadowMapLocation = uniformLocation("ShadowMap");
    backShadowMapLocation = uniformLocation("BackShadowMap");
    diffuseTextureLocation = uniformLocation("diffuseTexture");
    specularTextureLocation = uniformLocation("specularTexture");
    normalTextureLocation = uniformLocation("normalTexture");
    tangentLocation = attributeLocation("tangent");
    alphaThresholdLocation = uniformLocation("alphaThreshold");
    normalGreenSignLocation = uniformLocation("normalGreenSign");
    normalOffsetLocation = uniformLocation("shadowNormalOffset");
}

void CreatureShader::use()
{
    ShadowShader::use();
    // A sampler takes the number of a texture unit, not a texture handle. Draws therefore have to
    // bind the diffuse, specular and normal images to units 1, 2 and 3, the front shadow map to 0
    // and the back one to 7.
    ext::glUniform1iARB(diffuseTextureLocation, 1);
    ext::glUniform1iARB(specularTextureLocation, 2);
    ext::glUniform1iARB(normalTextureLocation, 3);
    ext::glUniform1iARB(shadowMapLocation, 0);
    ext::glUniform1iARB(backShadowMapLocation, 7);
    // A program keeps its uniforms between uses, so the last material's threshold and green sign
    // would carry over without this. Calls to setMaterial and setCaster for a draw must come after
    // use(), which overwrites them.
    setMaterial(nullptr);
    setCaster(true);
}

void CreatureShader::setCaster(bool caster) const
{
    if (program != 0)
        ext::glUniform1fARB(normalOffsetLocation, caster ? kCasterNormalOffset : 0.0f);
}

void CreatureShader::setMaterial(const Material* material) const
{
    if (program == 0)
        return;
    const float threshold = material ? material->alphaTest : 0.0f;
    // The sign carries the direction of the test: an alphaTest of 0.5 is sent as 0.5, or as -0.5
    // with alphaTestBelow. A threshold of 0 may go out as -0, which compares equal to 0.
    ext::glUniform1fARB(alphaThresholdLocation, material && material->alphaTestBelow ? -threshold : threshold);
    ext::glUniform1fARB(normalGreenSignLocation, material && material->normalGreenUp ? -1.0f : 1.0f);
}

// The record keeps its old handles, so it must not be passed here twice: GL may have given the
// same names to newer objects.
void deleteProgramObjects(const ShaderProgram& program)
{
    if (!ext::glDeleteObjectARB)
        return;
    // GL puts off deleting a shader that is still attached and a program that is still in use, so
    // nothing has to be detached first.
    for (uint32_t object : {program.program, program.vertexShader, program.fragmentShader})
        if (object != 0)
            ext::glDeleteObjectARB(object);
}
