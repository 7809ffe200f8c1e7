// Rebuilding the programs from their files (F5 and the file watch): a program
// that does not build keeps the one in use, with its log printed once; one
// that builds takes its place and keeps the tuned values.
#include "GlProbes.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "gl/ShaderProgram.h"
#include "tools/ShaderReload.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>

namespace {

// Neither source declares a uniform or attribute of its own, so the same pair links in each of the
// three slots, and a lookup of a uniform's location finds nothing.
const char* kVertex = "void main() { gl_Position = ftransform(); }\n";
const char* kFragment = "void main() { gl_FragColor = vec4(1.0); }\n";
// The semicolon after vec4(1.0) is left out, so this source is rejected when it is compiled,
// before any link is tried.
const char* kBrokenFragment = "void main() { gl_FragColor = vec4(1.0) }\n";
// Compiles, but a program needs a main.
const char* kVertexWithoutMain = "void helper() { gl_Position = ftransform(); }\n";

// The result starts at 0, so a query that writes nothing reads as not linked.
GLint linkStatus(uint32_t program)
{
    GLint linked = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    return linked;
}

// Six good files in a temporary shader folder, the engine pointed at it, and
// the three programs built from them.
class ShaderReload : public testing::Test {
protected:
    // The order matters: the engine's folder is switched and the files are written before the
    // three constructors run, since the programs are built from those files. What the builds print
    // is swallowed here so that it can't end up in a test's own capture.
    void SetUp() override
    {
        saved = Engine::engine->shaderFolder;
        // The slash is part of the folder string because file names are appended to it directly,
        // here and in the expected messages.
        folder = dir.path() + "/";
        Engine::engine->shaderFolder = folder;
        for (int slot = 0; slot < kShaderProgramSlots; ++slot) {
            write(slot, 0, kVertex);
            write(slot, 1, kFragment);
        }
        captureStdout([this] {
            creature = new CreatureShader();
            env = new EnvShader(shaderFileOf(kEnvProgram, 0), shaderFileOf(kEnvProgram, 1));
            shafts = new LightScatteringShader(nullptr);
        });
        programs = ShaderPrograms{creature, env, shafts};
    }
    // The error flag is read first, so an error raised by the test body isn't mixed up with one
    // from the clean-up. The current program is released before the deletes, because GL puts off
    // deleting a program object that is still in use.
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a rebuild leaves no GL error behind";
        ext::glUseProgramObjectARB(0);
        Engine::engine->shaderFolder = saved;
        delete creature;
        delete env;
        delete shafts;
    }

    // Writing the same slot and stage again replaces the file, which is how the tests break it and
    // mend it.
    void write(int slot, int stage, const char* source) { dir.write(shaderFileOf(slot, stage), source); }

    // Returns how many programs were replaced and overwrites output with what this call printed.
    // The flags go in slot order: creature, env, shafts. The count starts at -1, so it can't pass
    // for a result if the lambda doesn't set it.
    int reload(bool creatureSlot, bool envSlot, bool shaftsSlot, std::string& output)
    {
        const bool slots[3] = {creatureSlot, envSlot, shaftsSlot};
        int replaced = -1;
        output = captureStdout([&] { replaced = reloadShaderPrograms(programs, folder, slots); });
        return replaced;
    }

    TempWorkDir dir;
    std::string saved;
    std::string folder;
    CreatureShader* creature = nullptr;
    EnvShader* env = nullptr;
    LightScatteringShader* shafts = nullptr;
    // Holds the same three pointers as the members above, so a rebuild made through it shows in
    // creature->program and the others.
    ShaderPrograms programs;
};

TEST_F(ShaderReload, AFileThatFailsToCompileKeepsTheLastGoodProgramAndSaysSoOnce)
{
    const uint32_t good = creature->program;
    ASSERT_EQ(linkStatus(good), GL_TRUE);
    write(kCreatureProgram, 1, kBrokenFragment);
    std::string output;
    EXPECT_EQ(reload(true, false, false, output), 0);
    EXPECT_EQ(creature->program, good);
    EXPECT_EQ(linkStatus(creature->program), GL_TRUE);
    EXPECT_EQ(countOf(output, "Vertex shader 'creature_fragmentShader_shadow.glsl' failed compilation.\n"), 1u)
        << output;
    EXPECT_EQ(countOf(output, "Error: '" + folder + "creature_fragmentShader_shadow.glsl': the shader did not compile; "
                                                   "the last good program is kept: fix the file and press F5 (or "
                                                   "save it again).\n"),
              1u)
        << output;
    EXPECT_EQ(countOf(output, "vertexShader"), 0u) << "the vertex file compiled: not named\n" << output;
    // The program in use still works.
    creature->use();
    EXPECT_EQ(currentProgram(), static_cast<GLhandleARB>(good));

    // Mended, it replaces the program.
    write(kCreatureProgram, 1, kFragment);
    // The whole output is compared further down, so a successful rebuild must print its one line
    // and nothing of the earlier failure.
    EXPECT_EQ(reload(true, false, false, output), 1);
    EXPECT_NE(creature->program, good);
    EXPECT_EQ(linkStatus(creature->program), GL_TRUE);
    EXPECT_EQ(output, "Shader program reloaded: 'creature_vertexShader_shadow.glsl' and "
                      "'creature_fragmentShader_shadow.glsl'.\n");
}

// A vertex file without main passes the compiler and fails at the link, which involves both files;
// the message therefore has to name the pair and not a single culprit.
TEST_F(ShaderReload, AProgramThatDoesNotLinkPrintsTheLinkLogAndKeepsTheLastGoodOne)
{
    const uint32_t good = env->program;
    write(kEnvProgram, 0, kVertexWithoutMain);
    std::string output;
    EXPECT_EQ(reload(false, true, false, output), 0);
    EXPECT_EQ(env->program, good);
    const std::string errorLine = "Error: '" + folder +
                                  "env_vertexShader_shadow.glsl': the program of this file and "
                                  "'env_fragmentShader_shadow.glsl' did not link; the last good program is kept: fix "
                                  "the files and press F5 (or save them again).\n";
    // The wording of a link log is up to the driver, so just its presence is tested: the error
    // line must be found, but not at position 0.
    const size_t at = output.find(errorLine);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GT(at, 0u) << "the driver's link log comes first";
    EXPECT_EQ(countOf(output, errorLine), 1u);
    EXPECT_EQ(countOf(output, "failed compilation"), 0u) << output;
}

TEST_F(ShaderReload, AMissingFileKeepsTheProgramAndOnlyChosenSlotsAreRebuilt)
{
    const uint32_t goodCreature = creature->program;
    const uint32_t goodEnv = env->program;
    // Asserted, because with the file still in place the rebuild would succeed and the checks
    // below would test something else.
    ASSERT_EQ(std::remove((folder + shaderFileOf(kCreatureProgram, 0)).c_str()), 0);
    std::string output;
    EXPECT_EQ(reload(true, false, false, output), 0);
    EXPECT_EQ(creature->program, goodCreature);
    EXPECT_NE(output.find("Could not load Shader file:'" + folder + "creature_vertexShader_shadow.glsl'\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("creature_vertexShader_shadow.glsl': the shader could not be read;"), std::string::npos)
        << output;
    EXPECT_EQ(env->program, goodEnv) << "its slot was not asked for";
    // The env files were good all along, so this second call shows that the flag alone held the
    // program back before.
    EXPECT_EQ(reload(false, true, false, output), 1);
    EXPECT_NE(env->program, goodEnv);
}

TEST_F(ShaderReload, TheShaftsKeepTheirTunedValuesAndFindTheirNewUniforms)
{
    // Four different values, so a mix-up between them would show. Each is exact in binary, which
    // allows the comparisons with EXPECT_EQ below.
    shafts->uniformExposure = 0.5f;
    shafts->uniformDecay = 0.75f;
    shafts->uniformDensity = 0.25f;
    shafts->uniformWeight = 3.0f;
    ASSERT_EQ(shafts->exposureLocation, -1) << "the first files declare none";
    // The uniform feeds gl_FragColor because a linker may drop an unused one, and its location
    // would then stay -1.
    write(kLightScatteringProgram, 1,
          "uniform float exposure;\nvoid main() { gl_FragColor = vec4(exposure); }\n");
    std::string output;
    EXPECT_EQ(reload(false, false, true, output), 1) << output;
    EXPECT_TRUE(shafts->linked);
    EXPECT_GE(shafts->exposureLocation, 0) << "locations are looked up in the new program";
    EXPECT_EQ(shafts->uniformExposure, 0.5f);
    EXPECT_EQ(shafts->uniformDecay, 0.75f);
    EXPECT_EQ(shafts->uniformDensity, 0.25f);
    EXPECT_EQ(shafts->uniformWeight, 3.0f);
}

// Time is passed in as milliseconds, so the test steps through 0, 500, 1000 and on to 10000
// without waiting. Each step relies on the file state that the one before it left.
TEST_F(ShaderReload, TheWatchRebuildsOnlyTheProgramWhoseFileChanged)
{
    ShaderReloader reloader;
    reloader.watchFolder(folder, true);
    const uint32_t goodCreature = creature->program;
    const uint32_t goodShafts = shafts->program;
    std::string output = captureStdout([&] { EXPECT_EQ(reloader.reloadChanged(programs, 0), 0); });
    EXPECT_EQ(output, "") << "nothing changed: nothing printed";

    write(kLightScatteringProgram, 0, "void main() { gl_Position = ftransform() * 2.0; }\n");
    const std::string changed = folder + shaderFileOf(kLightScatteringProgram, 0);
    // Access time, then modification time, in seconds since the epoch. A fixed time far from the
    // present makes the file's time differ from the one seen before, even if both writes fall
    // within one tick of the file system's clock.
    const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), later, 0), 0);
    output = captureStdout([&] { EXPECT_EQ(reloader.reloadChanged(programs, 500), 0); });
    EXPECT_EQ(output, "") << "looked at no more than once a second";
    output = captureStdout([&] { EXPECT_EQ(reloader.reloadChanged(programs, 1000), 1); });
    EXPECT_EQ(output, "Shader program reloaded: 'lightScattering_vertexShader.glsl' and "
                      "'lightScattering_fragmentShader.glsl'.\n");
    EXPECT_NE(shafts->program, goodShafts);
    EXPECT_EQ(creature->program, goodCreature);

    // Broken on disk: the log once, not once a second.
    write(kCreatureProgram, 1, kBrokenFragment);
    const std::string broken = folder + shaderFileOf(kCreatureProgram, 1);
    ASSERT_EQ(utimensat(AT_FDCWD, broken.c_str(), later, 0), 0);
    // Five looks, at 2000, 3000, 4000, 5000 and 6000 ms. One log among them means that a file that
    // failed isn't tried again while it stays as it is.
    output = captureStdout([&] {
        for (uint32_t ms = 2000; ms <= 6000; ms += 1000)
            reloader.reloadChanged(programs, ms);
    });
    EXPECT_EQ(countOf(output, "failed compilation"), 1u) << output;
    EXPECT_EQ(creature->program, goodCreature);

    // Not watching: a change waits for F5.
    ShaderReloader off;
    off.watchFolder(folder, false);
    write(kCreatureProgram, 1, kFragment);
    output = captureStdout([&] { EXPECT_EQ(off.reloadChanged(programs, 10000), 0); });
    EXPECT_EQ(output, "");
    // The creature file has just been mended, so all three pairs build and the count is 3.
    output = captureStdout([&] { EXPECT_EQ(off.reloadAll(programs), 3); });
    EXPECT_NE(creature->program, goodCreature);
}

}  // namespace
