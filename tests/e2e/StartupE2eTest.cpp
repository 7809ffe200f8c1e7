// The real binary started in a temporary working directory on the test's X
// server: its console transcript, its window and its exit.
#include "E2eSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bounds for a slow, shared machine; a hang fails the test instead of the run.
constexpr int kWindowSeconds = 60;
constexpr int kQuitSeconds = 30;

// What the scene reader prints when ".\cfg\scene.txt" is missing.
const std::vector<std::string> kNoSceneFile = {"Error: could not open config file '.\\cfg\\scene.txt'!"};

const std::string kNoConfigFile = "Error: could not open config file '.\\cfg\\config.txt'!";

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

TEST_F(StartupE2e, WithoutConfigurationDefaultWindowAndOneOpenMessage)
{
    WindowGeometry window = runAndQuit("q");
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);

    Transcript transcript;
    transcript.config = {kNoConfigFile};
    transcript.scene = kNoSceneFile;
    expectTranscript(transcript);
}

TEST_F(StartupE2e, RejectedSizeKeepsDefaultAndEscapeQuits)
{
    dir.write("cfg/config.txt", "renderWidth +800\r\nrenderHeight 600\n");
    dir.write("cfg/scene.txt", "");
    WindowGeometry window = runAndQuit("Escape");
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 600);

    Transcript transcript;
    transcript.config = {"Error in config, could not read renderWidth."};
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
