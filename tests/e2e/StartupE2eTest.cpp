// The real binary started in a temporary working directory on the test's X
// server: its console transcript, its window and its exit.
#include "E2eSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bounds for a slow, shared machine; a hang fails the test instead of the run.
constexpr int kWindowSeconds = 60;
constexpr int kQuitSeconds = 30;

class StartupE2e : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
    }

    // Starts the binary, waits for its window, quits it with key and checks a
    // normal end; the window's geometry is returned.
    WindowGeometry runAndQuit(const std::string& key)
    {
        OrvaneProcess orvane(dir.path());
        EXPECT_TRUE(orvane.started());
        WindowGeometry geometry;
        bool shown = orvane.waitForWindow(kWindowSeconds, &geometry);
        EXPECT_TRUE(shown) << "no window titled Orvane\n" << orvane.consoleOutput() << orvane.errorOutput();
        bool ended = shown && orvane.quitWithKey(key, kQuitSeconds);
        EXPECT_TRUE(ended) << "did not end on " << key;
        if (ended) {
            EXPECT_EQ(orvane.exitCode(), 0) << orvane.errorOutput();
        }
        console = orvane.consoleOutput();
        errors = orvane.errorOutput();
        return geometry;
    }

    void expectTranscript(const Transcript& transcript)
    {
        std::vector<std::string> expected = transcript.lines();
        std::vector<std::string> actual = splitLines(console);
        EXPECT_EQ(actual, expected) << describeDifference(expected, actual) << "standard error:\n" << errors;
        EXPECT_TRUE(!console.empty() && console.back() == '\n') << "the last message lacks its line feed";
    }

    DisplayLock displayLock;
    TempWorkDir dir;
    std::string console;
    std::string errors;
};

TEST_F(StartupE2e, ConfiguredWindowAndTranscriptThenQuitWithQ)
{
    dir.write("cfg/config.txt",
              "// a small window\r\n"
              "renderWidth 640\r\n"
              "renderHeight 480 // 4:3\r\n"
              "shaderFolder .\\shaders\\\r\n"
              "antiAliasing 1\r\n");
    dir.write("cfg/scene.txt", "");
    WindowGeometry window = runAndQuit("q");
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);

    Transcript transcript;
    transcript.config = {"folder path = '.\\shaders\\'", "AA = 1x"};
    expectTranscript(transcript);
}

// A folder without cfg/: the bundled configuration and sample scene beside
// the binary are read instead, their folders taken below the data folder.
TEST_F(StartupE2e, WithoutConfigurationTheBundledOnesAreRead)
{
    WindowGeometry window = runAndQuit("q");
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);
    const std::vector<std::string> lines = splitLines(console);
    ASSERT_GE(lines.size(), 4u) << console;
    EXPECT_EQ(lines[0], "Starting engine... ");
    EXPECT_EQ(lines[1], "folder path = '.\\shaders\\'");
    EXPECT_EQ(console.find("could not open"), std::string::npos) << console;
    EXPECT_EQ(console.find("Could not load"), std::string::npos) << console;
    EXPECT_NE(console.find("Loading 3 creatures."), std::string::npos) << console;
    EXPECT_NE(console.find("Creature 0 '" + std::string(ORVANE_SOURCE_DIR) + "/models/sample/creature.md5mesh'"),
              std::string::npos)
        << console;
}

TEST_F(StartupE2e, RejectedSizeKeepsDefaultAndEscapeQuits)
{
    // 100000 is wider than SDL can make; 2^32 + 480 would wrap to 480.
    dir.write("cfg/config.txt", "renderWidth +800\r\nrenderWidth 100000\r\nrenderHeight 600\nrenderHeight 4294967776\n");
    dir.write("cfg/scene.txt", "");
    WindowGeometry window = runAndQuit("Escape");
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 600);

    Transcript transcript;
    transcript.config = {
        "Error in config, could not read renderWidth.",
        "Warning: '.\\cfg\\config.txt': line 1: renderWidth '+800' is not a whole number: write digits, with '-' "
        "before a negative one; it stays 1024.",
        "Error: '.\\cfg\\config.txt': line 2: renderWidth 100000 is out of range: give it a value from 1 to 16383.",
        "Error: '.\\cfg\\config.txt': line 4: renderHeight 4294967776 is out of range: give it a value from 1 to "
        "16383."};
    expectTranscript(transcript);
}

}  // namespace

namespace {

// Any value but 1 asks SDL for a multisampled context; the window must still open.
TEST_F(StartupE2e, AntiAliasingRequestStillOpensTheWindow)
{
    dir.write("cfg/config.txt", "antiAliasing 4\r\nrenderWidth 320\r\nrenderHeight 200\r\n");
    dir.write("cfg/scene.txt", "");
    WindowGeometry window = runAndQuit("q");
    EXPECT_EQ(window.width, 320);
    EXPECT_EQ(window.height, 200);

    Transcript transcript;
    transcript.config = {"AA = 4x"};
    expectTranscript(transcript);
}

}  // namespace

namespace {

bool treeHasWindow(const std::string& tree, int width, int height, int x, int y)
{
    std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y) + " ";
    return tree.find(geometry) != std::string::npos;
}

// Full screen keeps the configured mode: SDL covers the screen with a window of
// its own and centres the 640 x 480 drawing area in it.
TEST_F(StartupE2e, FullScreenCentresTheConfiguredModeOnTheScreen)
{
    dir.write("cfg/config.txt", "renderFullScreen 1\r\nrenderWidth 640\r\nrenderHeight 480\r\n");
    dir.write("cfg/scene.txt", "");
    std::string root;
    ASSERT_EQ(runBounded("xwininfo -root", 10, &root), 0);
    auto field = [&root](const char* name) {
        size_t at = root.find(name);
        return at == std::string::npos ? 0 : std::atoi(root.c_str() + at + std::string(name).size());
    };
    int screenWidth = field("Width:");
    int screenHeight = field("Height:");
    ASSERT_GE(screenWidth, 640);
    ASSERT_GE(screenHeight, 480);

    OrvaneProcess orvane(dir.path());
    ASSERT_TRUE(orvane.started());
    ASSERT_TRUE(orvane.waitForWindow(kWindowSeconds, nullptr)) << orvane.errorOutput();
    std::string tree;
    EXPECT_EQ(runBounded("xwininfo -root -tree", 10, &tree), 0);
    EXPECT_TRUE(treeHasWindow(tree, screenWidth, screenHeight, 0, 0)) << tree;
    EXPECT_TRUE(treeHasWindow(tree, 640, 480, (screenWidth - 640) / 2, (screenHeight - 480) / 2)) << tree;
    ASSERT_TRUE(orvane.quitWithKey("q", kQuitSeconds));
    EXPECT_EQ(orvane.exitCode(), 0);
    EXPECT_EQ(splitLines(orvane.consoleOutput()), Transcript().lines());
}

}  // namespace

namespace {

// Standard output and standard error on one console: a message without a line
// feed must reach it before the SDL failure that follows it.
TEST(StartupFailure, VideoFailureFollowsTheSdlMessageOnTheConsole)
{
    TempWorkDir dir;
    dir.write("cfg/config.txt", "renderWidth 640\r\n");
    dir.write("cfg/scene.txt", "");
    // SDL's driver without a screen: it starts, and the OpenGL window fails.
    std::string command = "sh -c 'cd \"" + dir.path() + "\" && env SDL_VIDEODRIVER=dummy \"" +
                          std::string(ORVANE_BINARY) + "\" > console.txt 2>&1; echo $?'";
    std::string status;
    ASSERT_EQ(runBounded(command, 30, &status), 0);
    EXPECT_NE(std::atoi(status.c_str()), 0) << "an SDL failure ends the program with a failure";

    std::ifstream in(dir.path() + "/console.txt", std::ios::binary);
    std::string console((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines = splitLines(console);
    ASSERT_EQ(lines.size(), 2u) << console;
    EXPECT_EQ(lines[0], "Starting engine... ");
    EXPECT_EQ(lines[1].rfind("Initiating SDL......Video mode set failed: ", 0), 0u) << console;
    EXPECT_EQ(console.back(), '\n');
}

}  // namespace

namespace {

// Mesa hands out an entry point for any name, so only the extension string can
// say that a group is missing: a driver without the vertex shader extension
// has no GLSL entry points, while the other two groups stay.
TEST_F(StartupE2e, DriverWithoutVertexShadersSaysGlslIsNotSupported)
{
    dir.write("cfg/config.txt", "renderWidth 320\r\nrenderHeight 200\r\n");
    dir.write("cfg/scene.txt", "");
    ASSERT_EQ(setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_vertex_shader", 1), 0);
    runAndQuit("q");
    unsetenv("MESA_EXTENSION_OVERRIDE");

    Transcript transcript;
    transcript.initialise[1] = "Video card does NOT support GL_ARB_shading_language.";
    // Without GLSL no program is built, so no shader file is looked for and
    // no program is said to have failed.
    transcript.initialise.erase(transcript.initialise.begin() + 4, transcript.initialise.begin() + 9);
    expectTranscript(transcript);
}

}  // namespace

namespace {

// Files with no end must not hold up start-up: a FIFO with no writer as the
// configuration (a blocking open would wait for ever) and a device as the scene.
TEST_F(StartupE2e, FifoConfigurationAndDeviceSceneAreRefusedAndStartUpGoesOn)
{
    dir.write("cfg/placeholder", "");
    ASSERT_EQ(mkfifo((dir.path() + "/cfg/config.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir.path() + "/cfg/scene.txt").c_str()), 0);
    WindowGeometry window = runAndQuit("q");
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);

    Transcript transcript;
    transcript.config = {"Error: '.\\cfg\\config.txt': it is not a regular file, so it is not read: name a regular file instead."};
    transcript.scene = {"Error: '.\\cfg\\scene.txt': it is not a regular file, so it is not read: name a regular file instead."};
    expectTranscript(transcript);
}

}  // namespace

#ifdef ORVANE_RELEASE_BINARY
namespace {

// A model whose joints need more memory than the process may have: that
// creature is left empty with one line, the next one loads, the demo runs on.
// The header promises 2^27 joints, which the file's 2^27 line ends can hold,
// so the reader allocates them: 12 GB against a cap of 8 GB.
TEST_F(StartupE2e, ModelTooLargeForMemoryLeavesThatCreatureEmpty)
{
    const int kJoints = 1 << 27;
    dir.write("cfg/config.txt", "modelFolder .\\models\\\r\nrenderWidth 320\r\nrenderHeight 200\r\n");
    dir.write("cfg/scene.txt", "creature -model huge.md5mesh\r\ncreature -model twomeshes.md5mesh\r\n");
    dir.write("models/twomeshes.md5mesh", readFixture("md5/twomeshes.md5mesh"));
    dir.write("models/huge.md5mesh", "MD5Version 10\ncommandline \"\"\nnumJoints " + std::to_string(kJoints) +
                                         "\nnumMeshes 1\njoints {\n" + std::string(size_t(kJoints) + 16, '\n'));

    OrvaneProcess orvane(dir.path(), ORVANE_RELEASE_BINARY, 8ull << 30);
    ASSERT_TRUE(orvane.started());
    ASSERT_TRUE(orvane.waitForWindow(kWindowSeconds, nullptr)) << orvane.consoleOutput() << orvane.errorOutput();
    ASSERT_TRUE(orvane.quitWithKey("q", kQuitSeconds));
    EXPECT_EQ(orvane.exitCode(), 0) << orvane.errorOutput();
    console = orvane.consoleOutput();
    errors = orvane.errorOutput();

    Transcript transcript;
    transcript.config = {"model path = '.\\models\\'"};
    // The usual lines up to the creatures, then theirs.
    transcript.initialise.resize(transcript.initialise.size() - 2);
    transcript.initialise.insert(transcript.initialise.end(), {
        "Loading 2 creatures.",
        "Error: '.\\models\\huge.md5mesh': there is not enough memory to load it: the creature is left empty.",
        "Warning: '.\\models\\twomeshes.md5mesh': line 11: joint 2 is cut short: it gives 1 of its 8 values, the rest "
        "are read as 0; write the whole line.",
        "Shader 'models/test/skin'was NOT found in the library:",
        "Warning: '.\\models\\twomeshes.md5mesh': creature 1, mesh 0 looks for the material 'models/test/skin', which "
        "no material file defines (the scene's material files define none); the mesh is drawn without its material. "
        "Name a material exactly as the shader line does (letter case and folders included), in a material file the "
        "scene lists.",
        "Shader 'models/test/eyes'was NOT found in the library:",
        "Warning: '.\\models\\twomeshes.md5mesh': creature 1, mesh 1 looks for the material 'models/test/eyes', which "
        "no material file defines (the scene's material files define none); the mesh is drawn without its material. "
        "Name a material exactly as the shader line does (letter case and folders included), in a material file the "
        "scene lists.",
        "Creature 1 '.\\models\\twomeshes.md5mesh': 2 meshes, 4 joints, 7 vertices, 5.0 units high; no animation.",
        "Loading 0 surfaces.",
    });
    expectTranscript(transcript);
}

}  // namespace
#endif
