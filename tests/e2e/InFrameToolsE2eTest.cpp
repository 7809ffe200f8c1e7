// The in-frame tool keys on the real binary: F2 and h drawn into the window
// (and into F12's screenshots only while shown), F5 and the shader watch
// rebuilding a program from an edited file in the working directory.
#include "E2eSupport.h"
#include "SampleContent.h"
#include "TestSupport.h"
#include "platform/PngFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWindowSeconds = 60;
constexpr int kQuitSeconds = 30;
constexpr int kWaitSeconds = 30;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Held for several frames: the loop polls the keys once a frame.
constexpr int kHoldMs = 400;

void holdKey(const std::string& key) { ::holdKey(key, kHoldMs); }

const char* const kBrokenFragment = "void main() { gl_FragColor = vec4(1.0) }\n";
const char* const kRedFragment = "void main() { gl_FragColor = vec4(0.9, 0.0, 0.0, 1.0); }\n";
const std::string kCreatureFragment = "shaders/creature_fragmentShader_shadow.glsl";

// The sample room without its creatures, so every frame is the same picture.
class InFrameToolsE2e : public testing::Test, protected DemoSession {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
        ASSERT_EQ(writeStillSampleRoom(dir, kWidth, kHeight), "");
    }

    void start(const std::vector<std::string>& arguments = {})
    {
        startDemoAndWait(orvane, dir.path(), arguments, kWidth, kHeight, kWindowSeconds);
    }

    // The creature program's rebuild, and a moment for a frame drawn by it.
    void waitForCreatureReload()
    {
        ASSERT_TRUE(orvane->waitForConsole("Shader program reloaded: 'creature_vertexShader_shadow.glsl' and "
                                           "'creature_fragmentShader_shadow.glsl'.",
                                           kWaitSeconds))
            << orvane->consoleOutput();
        sleepMs(500);
    }

    // F12, then the screenshot it saved.
    SavedPicture screenshot() { return DemoSession::screenshot(kWidth, kHeight, kHoldMs, kWaitSeconds); }
    void quit() { DemoSession::quit(kQuitSeconds); }
};

TEST_F(InFrameToolsE2e, F2AndHDrawAtTheTopLeftAndF12TakesThemOnlyWhileShown)
{
    start();
    const SavedPicture plain = screenshot();
    holdKey("F2");
    sleepMs(800);  // half a second of figures
    const SavedPicture stats = screenshot();
    holdKey("h");
    sleepMs(300);
    const SavedPicture both = screenshot();
    holdKey("F2");
    holdKey("h");
    sleepMs(300);
    const SavedPicture hidden = screenshot();
    quit();
    ASSERT_TRUE(plain.read && stats.read && both.read && hidden.read);

    // Rows top first: the overlay's box at the top left (a line per pass of
    // the frame, the speed and the creatures, some 200 rows), the rest untouched.
    EXPECT_GT(stats.differingIn(plain, 0, 0, 150, 100), 3000);
    EXPECT_EQ(stats.differingIn(plain, 0, 215, kWidth, kHeight), 0);
    EXPECT_EQ(stats.differingIn(plain, 260, 0, kWidth, kHeight), 0);
    // The key help goes below the figures, down the left side.
    EXPECT_GT(both.differingIn(stats, 0, 215, 200, kHeight), 1000);
    EXPECT_EQ(hidden.differingIn(plain, 0, 0, kWidth, kHeight), 0) << "both hidden: the frame as before";

    // The keys print nothing: the console is the usual one plus the screenshots.
    const std::string console = orvane->consoleOutput();
    EXPECT_EQ(countOf(console, "Screenshot saved: "), 4u);
    EXPECT_EQ(console.substr(console.find(" surfaces.\n") + 11, 34), "Screenshot saved: orvane-0001.png\n")
        << console;
}

TEST_F(InFrameToolsE2e, F5WithABrokenShaderKeepsDrawingAndPrintsTheLogOnceThenReloadsTheMendedFile)
{
    start({"--no-watch"});
    const SavedPicture before = screenshot();

    dir.write(kCreatureFragment, kBrokenFragment);
    sleepMs(2500);  // longer than the watch's second: --no-watch leaves it alone
    EXPECT_EQ(countOf(orvane->consoleOutput(), "failed compilation"), 0u) << orvane->consoleOutput();

    holdKey("F5");
    ASSERT_TRUE(orvane->waitForConsole("the last good program is kept", kWaitSeconds)) << orvane->consoleOutput();
    sleepMs(1500);
    const SavedPicture kept = screenshot();
    ASSERT_TRUE(before.read && kept.read);
    EXPECT_EQ(kept.differingIn(before, 0, 0, kWidth, kHeight), 0) << "the last good program still draws the room";
    const std::string afterBroken = orvane->consoleOutput();
    EXPECT_EQ(countOf(afterBroken, "Vertex shader 'creature_fragmentShader_shadow.glsl' failed compilation.\n"), 1u)
        << afterBroken;
    EXPECT_EQ(countOf(afterBroken, "Error: '.\\shaders\\creature_fragmentShader_shadow.glsl': the shader did not "
                                 "compile; the last good program is kept"),
              1u)
        << afterBroken;
    // The other two programs built from their unchanged files.
    EXPECT_EQ(countOf(afterBroken, "Shader program reloaded: "), 2u) << afterBroken;

    dir.write(kCreatureFragment, kRedFragment);
    holdKey("F5");
    ASSERT_NO_FATAL_FAILURE(waitForCreatureReload());
    const SavedPicture red = screenshot();
    quit();
    ASSERT_TRUE(red.read);
    EXPECT_GT(red.reddish(), kWidth * kHeight / 2) << "the room drawn by the new program";
    EXPECT_LT(before.reddish(), kWidth * kHeight / 10);
    EXPECT_EQ(countOf(orvane->consoleOutput(), "failed compilation"), 1u);
}

// Written beside and renamed into place, as editors save: the watch polls
// while the test writes, and must not see a file half written.
void saveWhole(const TempWorkDir& dir, const std::string& relative, const std::string& text)
{
    dir.write(relative + ".saving", text);
    ASSERT_EQ(std::rename((dir.path() + "/" + relative + ".saving").c_str(), (dir.path() + "/" + relative).c_str()), 0);
}

TEST_F(InFrameToolsE2e, ASavedShaderFileIsReloadedWithoutAKey)
{
    start();
    const std::string startUp = orvane->consoleOutput();
    sleepMs(1500);
    EXPECT_EQ(orvane->consoleOutput(), startUp) << "unchanged files: the watch prints nothing";

    ASSERT_NO_FATAL_FAILURE(saveWhole(dir, kCreatureFragment, kRedFragment));
    ASSERT_NO_FATAL_FAILURE(waitForCreatureReload());
    const SavedPicture red = screenshot();
    ASSERT_TRUE(red.read);
    EXPECT_GT(red.reddish(), kWidth * kHeight / 2);

    ASSERT_NO_FATAL_FAILURE(saveWhole(dir, kCreatureFragment, kBrokenFragment));
    ASSERT_TRUE(orvane->waitForConsole("failed compilation", kWaitSeconds)) << orvane->consoleOutput();
    sleepMs(2500);  // more looks at the unchanged broken file
    const SavedPicture kept = screenshot();
    quit();
    ASSERT_TRUE(kept.read);
    EXPECT_EQ(kept.differingIn(red, 0, 0, kWidth, kHeight), 0);
    const std::string console = orvane->consoleOutput();
    EXPECT_EQ(countOf(console, "failed compilation"), 1u) << console;
    EXPECT_EQ(countOf(console, "Shader program reloaded: "), 1u) << "only the changed program" << console;
}

}  // namespace
