// Shader programs built on the test's context: the messages of a missing or
// broken file, the shipped files, and the values that use sends.
#include "FrameScene.h"
#include "GlProbes.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/ShaderProgram.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Both sources are legacy GLSL with no version line and no varyings between them, so either stage
// also links with the fixed-function half when the other file is absent.
const char* kVertex = "void main() { gl_Position = ftransform(); }\n";
const char* kFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// The shader folder set for one test, restored after it.
class ShaderFolder {
public:
    // The old folder is copied in the initialiser list, before the body overwrites it.
    // Engine::engine must already exist.
    explicit ShaderFolder(const std::string& folder) : saved_(Engine::engine->shaderFolder)
    {
        Engine::engine->shaderFolder = folder;
    }
    // Running in the destructor, the restore also happens when a failed ASSERT returns from the
    // test early.
    ~ShaderFolder() { Engine::engine->shaderFolder = saved_; }

private:
    std::string saved_;
};

// Reads the log of a shader or a program, since both are ARB objects and share the same query. An
// object without a log gives an empty string.
std::string infoLog(GLhandleARB object)
{
    GLint length = 0;
    ext::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // The reported length counts the terminating null. At least one byte is kept, so that &log[0]
    // points at room GL may write to even when the length is 0.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    GLsizei written = 0;
    ext::glGetInfoLogARB(object, static_cast<GLsizei>(log.size()), &written, &log[0]);
    // The written count leaves out the null, so this cuts the terminator off. It starts at 0, so a
    // call that writes nothing yields an empty string.
    log.resize(static_cast<size_t>(written));
    return log;
}

GLint linkStatus(GLhandleARB program)
{
    GLint linked = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    return linked;
}

// One row of the build table: the files to write, the lines the constructor must print and whether
// the program links. "LOG" only works as the last entry, because the test looks for it at the back
// of the list.
struct BuildCase {
    const char* name;
    const char* vertexSource;    // null: no such file
    const char* fragmentSource;  // null: no such file
    std::vector<std::string> lines;  // printed, in order; "LOG" stands for the driver's log lines
    bool linked;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

const BuildCase kBuildCases[] = {
    {"BothPresent", kVertex, kFragment, {}, true},
    // The fixed-function stage stands in for a missing one.
    {"VertexMissing", nullptr, kFragment, {"Could not load Shader file:'FOLDER/v.glsl'"}, true},
    {"BothMissing", nullptr, nullptr,
     {"Could not load Shader file:'FOLDER/v.glsl'", "Could not load Shader file:'FOLDER/f.glsl'"}, true},
    {"FragmentFailsToCompile", kVertex, "void main() { gl_FragColor = vec4(1.0) }\n",
     {"Vertex shader 'f.glsl' failed compilation.", "LOG"}, false},
    // Windows line ends are line ends; the last line needs none.
    {"CrLfAndNoFinalLineFeed", "void main()\r\n{\r\n gl_Position = ftransform();\r\n}",
     "void main() { gl_FragColor = vec4(1.0); }", {}, true},
};

class ShaderBuild : public testing::TestWithParam<BuildCase> {};

// Writes the files of the case, builds the program with stdout captured, then checks in turn the
// printed lines, the handles, the link status and what use leaves current.
TEST_P(ShaderBuild, PrintsWhatFailedAndStillMakesAProgram)
{
    const BuildCase& c = GetParam();
    TempWorkDir dir;
    if (c.vertexSource)
        dir.write("v.glsl", c.vertexSource);
    if (c.fragmentSource)
        dir.write("f.glsl", c.fragmentSource);
    // The folder is a plain prefix: its trailing separator is part of it.
    ShaderFolder folder(dir.path() + "/");
    ShaderProgram* program = nullptr;
    // The pointer is assigned through the reference capture, because captureStdout hands back only
    // the printed text.
    const std::string output = captureStdout([&] { program = new ShaderProgram("v.glsl", "f.glsl"); });

    std::vector<std::string> expected;
    for (const std::string& line : c.lines) {
        if (line == "LOG")
            continue;
        std::string text = line;
        const size_t at = text.find("FOLDER");
        // 6 is the length of "FOLDER". The slash after it stays in the text, so with a directory
        // /tmp/x the line reads 'Could not load Shader file:'/tmp/x/v.glsl''.
        if (at != std::string::npos)
            text.replace(at, 6, dir.path());
        expected.push_back(text);
    }
    std::vector<std::string> printed = splitLines(output);
    const bool withLog = !c.lines.empty() && c.lines.back() == "LOG";
    // Driver wording varies, so only its presence and the word "error" are checked. For
    // FragmentFailsToCompile one line is expected and at least two must be printed; the resize
    // then drops the surplus before the exact comparison.
    if (withLog) {
        // The driver's own words follow, whatever they are; never nothing.
        ASSERT_GT(printed.size(), expected.size()) << output;
        EXPECT_NE(std::string::npos, output.find("error")) << output;
        printed.resize(expected.size());
    }
    EXPECT_EQ(expected, printed) << output;
    // The remaining checks all query this handle, so the test stops here if there is none.
    ASSERT_NE(0u, program->program);
    // A handle is zero only for a missing file: the fragment shader that fails to compile still
    // keeps its object.
    EXPECT_EQ(c.vertexSource != nullptr, program->vertexShader != 0);
    EXPECT_EQ(c.fragmentSource != nullptr, program->fragmentShader != 0);
    EXPECT_EQ(c.linked ? GL_TRUE : GL_FALSE, linkStatus(program->program)) << infoLog(program->program);
    // use makes a linked program current; GL refuses one that did not link.
    program->use();
    EXPECT_EQ(c.linked ? static_cast<GLhandleARB>(program->program) : 0u, currentProgram());
    ext::glUseProgramObjectARB(0);
    // glGetError returns and clears one flag per call, hence the loop. Using the unlinked program
    // raises an error that would otherwise surface in a later test's glGetError check.
    while (glGetError() != GL_NO_ERROR) {
    }
    delete program;
}

// The case name becomes part of the test name, so each must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ShaderBuild, testing::ValuesIn(kBuildCases),
                         [](const testing::TestParamInfo<BuildCase>& instance) { return instance.param.name; });

// Ends in a slash because the shader folder is put in front of the file name as it is.
std::string shippedFolder() { return std::string(ORVANE_SOURCE_DIR) + "/shaders/"; }

// The shipped files compile and link without a word from the driver.
// What the warning of a program that did not build names: the vertex file,
// else the fragment file, else the link, with the link's own log after it.
TEST(ProgramFailureLine, NamesTheFileThatFailedOrTheLinkWithItsLog)
{
    const char* good = "void main() { gl_Position = ftransform(); }\n";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }\n";
    // Compiles alone; the vertex shader above writes no such varying.
    const char* unlinkable = "varying vec3 neverWritten;\nvoid main() { gl_FragColor = vec4(neverWritten, 1.0); }\n";
    const char* broken = "void main() { gl_FragColor = vec4(1.0) }\n";
    // The field file is the name the failure must point at, and text is the start of its message,
    // not the whole of it.
    struct Case {
        const char* name;
        const char* vertex;    // null: no file
        const char* fragment;  // null: no file
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"no vertex file", nullptr, fragment, "v.glsl", "the test program did not build: its vertex shader could not be read (see above); so."},
        {"a fragment that does not compile", good, broken, "f.glsl",
         "the test program did not build: its fragment shader did not compile (see above); so."},
        {"no link", good, unlinkable, "v.glsl", "the test program of this file and 'f.glsl' did not link; so. The link log:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        if (c.vertex)
            dir.write("v.glsl", c.vertex);
        if (c.fragment)
            dir.write("f.glsl", c.fragment);
        ShaderFolder folder(dir.path() + "/");
        ShaderProgram* program = nullptr;
        // The printed lines are thrown away here; capturing merely keeps them out of the test's
        // own output.
        captureStdout([&] { program = new ShaderProgram("v.glsl", "f.glsl"); });
        EXPECT_FALSE(program->linked);
        // The last two arguments are the subject and the consequence woven into the message: "the
        // test program" opens it, and "so." follows the reason.
        const ProgramFailure failure = programFailure(*program, dir.path() + "/", "the test program", "so.");
        EXPECT_EQ(failure.file, dir.path() + "/" + c.file);
        // Only as many characters as the expected text has are compared, since in the link case
        // the driver's log comes after them.
        EXPECT_EQ(failure.text.substr(0, std::string(c.text).size()), c.text) << failure.text;
        if (std::string(c.name) == "no link") {
            // This check gives the next one its meaning: find with an empty log would succeed at
            // position 0.
            EXPECT_FALSE(program->linkLog.empty()) << "the driver's log is kept";
            EXPECT_NE(failure.text.find(program->linkLog), std::string::npos);
        }
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError()) << "no uniform asked of it";
        delete program;
    }
}

TEST(ShippedShaders, CompileAndLinkWithAnEmptyLog)
{
    ShaderFolder folder(shippedFolder());
    const char* pairs[][2] = {{"creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl"},
                              {"env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl"}};
    for (const auto& pair : pairs) {
        ShaderProgram* program = nullptr;
        const std::string output = captureStdout([&] { program = new ShaderProgram(pair[0], pair[1]); });
        EXPECT_EQ("", output);
        EXPECT_EQ(GL_TRUE, linkStatus(program->program)) << pair[0];
        // An empty log is stricter than a successful build: a mere warning from the driver fails
        // the test too.
        EXPECT_EQ("", infoLog(program->vertexShader)) << pair[0];
        EXPECT_EQ("", infoLog(program->fragmentShader)) << pair[1];
        EXPECT_EQ("", infoLog(program->program)) << pair[0];
        delete program;
    }
}

TEST(CreatureShaderBuild, FindsEveryNameAndUseSendsTheUnitsAndTheKernelStep)
{
    ShaderFolder folder(shippedFolder());
    Engine& e = *Engine::engine;
    // The engine is shared between tests, so its sizes are saved here and put back right after the
    // constructor, before any expectation runs.
    const int32_t width = e.renderWidth, height = e.renderHeight;
    const float ratio = e.fboShadowBuffersRatio;
    e.renderWidth = 1024;
    e.renderHeight = 768;
    e.fboShadowBuffersRatio = 0.5f;
    CreatureShader* shader = nullptr;
    const std::string output = captureStdout([&] { shader = new CreatureShader(); });
    e.renderWidth = width;
    e.renderHeight = height;
    e.fboShadowBuffersRatio = ratio;
    EXPECT_EQ("", output);
    // The step is one texel of the shadow buffer: 1024 * 0.5 = 512 wide and 768 * 0.5 = 384 high,
    // giving 1/512 and 1/384.
    EXPECT_FLOAT_EQ(1.0f / 512.0f, shader->textureUnitX);
    EXPECT_FLOAT_EQ(1.0f / 384.0f, shader->textureUnitY);

    const GLhandleARB program = shader->program;
    EXPECT_EQ(ext::glGetUniformLocationARB(program, "textureUnitUniform"), shader->textureUnitLocation);
    // Each sampler is paired with the texture unit that use must send. The order has to match the
    // locations array below, as both are read with the same index.
    const std::pair<const char*, int32_t> samplers[] = {
        {"diffuseTexture", 1}, {"specularTexture", 2}, {"normalTexture", 3}, {"ShadowMap", 0}, {"BackShadowMap", 7}};
    const int32_t locations[] = {shader->diffuseTextureLocation, shader->specularTextureLocation,
                                 shader->normalTextureLocation, shader->shadowMapLocation,
                                 shader->backShadowMapLocation};
    for (int i = 0; i < 5; ++i) {
        // GL answers -1 for a name that is not an active uniform. Without this check, two equal -1
        // values would pass the comparison that follows.
        EXPECT_GE(locations[i], 0) << samplers[i].first;
        EXPECT_EQ(ext::glGetUniformLocationARB(program, samplers[i].first), locations[i]) << samplers[i].first;
    }
    EXPECT_GE(shader->textureUnitLocation, 0);
    EXPECT_GE(shader->tangentLocation, 0);
    EXPECT_EQ(ext::glGetAttribLocationARB(program, "tangent"), shader->tangentLocation);

    // The engine's sizes are already restored, so the step read back below must come from what the
    // constructor stored.
    shader->use();
    EXPECT_EQ(static_cast<GLhandleARB>(program), currentProgram());
    for (int i = 0; i < 5; ++i) {
        // Reads the value back from the program object itself, which shows that use really sent
        // it.
        EXPECT_EQ(samplers[i].second, uniformInt(program, locations[i])) << samplers[i].first;
    }
    GLfloat step[2] = {};
    uniformFloats(program, shader->textureUnitLocation, step);
    EXPECT_FLOAT_EQ(1.0f / 512.0f, step[0]);
    EXPECT_FLOAT_EQ(1.0f / 384.0f, step[1]);
    ext::glUseProgramObjectARB(0);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    delete shader;
}

// Nothing binds the environment program: without its files, the frame is
// the same picture.
TEST(EnvShaderBuild, MissingFilesPrintTwoLinesAndChangeNoPixel)
{
    // Index 0 holds the picture made with the shipped environment files, index 1 the one made
    // without them.
    std::vector<uint8_t> frames[2];
    for (int missing = 0; missing < 2; ++missing) {
        FrameScene scene;
        TempWorkDir empty;
        const std::string folder = missing ? empty.path() + "/" : shippedFolder();
        Engine::engine->shaderFolder = folder;
        EnvShader* env = nullptr;
        const std::string output = captureStdout([&] {
            env = new EnvShader("env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl");
        });
        if (missing) {
            EXPECT_EQ((std::vector<std::string>{
                          "Could not load Shader file:'" + folder + "env_vertexShader_shadow.glsl'",
                          "Could not load Shader file:'" + folder + "env_fragmentShader_shadow.glsl'"}),
                      splitLines(output));
        } else {
            EXPECT_EQ("", output);
        }
        // Clears any error flags left by building the program, before the scene is set up and
        // drawn.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Both runs return to the shipped folder before initialise, so the environment program is
        // the only difference between them.
        Engine::engine->shaderFolder = shippedFolder();
        scene.addLight({40, 80, 20}, {0, 0, 0});
        scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0},
                         scene.material(solidTexture(200, 180, 160), 0, 0));
        scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f, scene.material(solidTexture(90, 160, 90), 0, 0));
        scene.initialise();
        scene.render();
        // The pixels are copied out because the scene is destroyed at the end of each pass.
        frames[missing] = scene.pixels;
        // Deleted only after rendering, so the program exists while the frame is drawn.
        delete env;
    }
    // The match must be exact in size and in every byte. Comparing to a bool keeps a failure from
    // printing the contents of the pixel buffers.
    EXPECT_TRUE(frames[0] == frames[1]);
}

}  // namespace
