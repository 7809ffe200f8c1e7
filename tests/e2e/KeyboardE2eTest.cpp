// The keyboard handlers on the real binary: keys held on the test's own X
// server, the console read back, the window taken as pixels.
#include "E2eSupport.h"
#include "SampleContent.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWindowSeconds = 60;
constexpr int kQuitSeconds = 30;
// Held for many frames: the test's X server repeats no key, so a hold is one
// press however long it lasts.
constexpr int kHoldMs = 1000;
// Between two holds, so that the release is seen by a frame of its own.
constexpr int kGapMs = 500;

// The whole screen of the test's display as raw bytes.
std::string screenPixels()
{
    std::string pixels;
    runBounded("import -window root -depth 8 rgb:-", 30, &pixels);
    return pixels;
}

const char* kOneLight =
    "light 0\n"
    "lightPosition 0 120 0\n"
    "lightLookAt 0 0 0\n";

class KeyboardE2e : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
        copyShaders(dir);
    }

    void writeConfig(bool scattering, const std::string& extra = "")
    {
        windowWidth = 320;
        windowHeight = 240;
        dir.write("cfg/config.txt", "renderWidth 320\nrenderHeight 240\nlightScatteringActivated " +
                                        std::string(scattering ? "1" : "0") + "\n" + extra);
    }

    // A window as large as the screen of the test's display.
    void writeScreenSizedConfig(const std::string& extra)
    {
        std::string root;
        runBounded("xwininfo -root", 10, &root);
        auto field = [&root](const char* name) {
            size_t at = root.find(name);
            return at == std::string::npos ? 0 : std::atoi(root.c_str() + at + std::string(name).size());
        };
        screenWidth = windowWidth = field("Width:");
        screenHeight = windowHeight = field("Height:");
        dir.write("cfg/config.txt", "renderWidth " + std::to_string(screenWidth) + "\nrenderHeight " +
                                        std::to_string(screenHeight) + "\nlightScatteringActivated 0\n" + extra);
    }

    // Runs the binary, lets act drive it once its frame loop runs, quits.
    // Keys sent during start-up (the models' load) would go unseen, so act
    // waits for the window at its size and for the last line of start-up;
    // with moving, also for the picture to change.
    void run(const std::function<void()>& act, bool moving = false)
    {
        // The pointer at the screen's centre: with a window of the screen's size
        // that is the window's centre, where the camera takes no turn.
        runBounded("xdotool mousemove " + std::to_string(screenWidth / 2) + " " + std::to_string(screenHeight / 2), 10);
        OrvaneProcess orvane(dir.path());
        ASSERT_TRUE(orvane.started());
        bool shown = orvane.waitForWindowSize(windowWidth, windowHeight, kWindowSeconds);
        ASSERT_TRUE(shown) << "no window of " << windowWidth << " by " << windowHeight << "\n"
                           << orvane.consoleOutput() << orvane.errorOutput();
        // Start-up ends with the surfaces; the loop begins right after them.
        ASSERT_TRUE(orvane.waitForConsole(" surfaces.\n", kWindowSeconds)) << orvane.consoleOutput()
                                                                           << orvane.errorOutput();
        if (moving) {
            ASSERT_TRUE(pictureChanges(kWindowSeconds)) << "the creatures never moved\n" << orvane.consoleOutput();
        }
        sleepMs(500);  // past the first, long frame
        act();
        EXPECT_TRUE(orvane.quitWithSignal(kQuitSeconds));
        EXPECT_EQ(0, orvane.exitCode()) << orvane.consoleOutput() << orvane.errorOutput();
        console = orvane.consoleOutput();
    }

    std::vector<std::string> linesStartingWith(const std::string& prefix) const
    {
        return ::linesStartingWith(console, prefix);
    }

    // Two screens taken a moment apart differ, within the time.
    static bool pictureChanges(int timeoutSeconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        std::string before = screenPixels();
        while (std::chrono::steady_clock::now() < deadline) {
            sleepMs(300);
            std::string after = screenPixels();
            if (!after.empty() && after != before)
                return true;
            before = std::move(after);
        }
        return false;
    }

    DisplayLock displayLock;
    TempWorkDir dir;
    std::string console;
    int screenWidth = 1280;
    int screenHeight = 1024;
    int windowWidth = 1024;  // as the configuration asks
    int windowHeight = 768;
};

TEST_F(KeyboardE2e, HoldingEPrintsADecayThatRisesLineByLine)
{
    writeConfig(true);
    dir.write("cfg/scene.txt", kOneLight);
    run([] { holdKey("e", 1500); });
    const std::string prefix = "Engine::engine->uniformDecay=";
    std::vector<std::string> lines = linesStartingWith(prefix);
    ASSERT_GE(lines.size(), 3u) << console;
    double previous = 1.0065;
    int rises = 0;
    for (const std::string& line : lines) {
        double value = std::atof(line.c_str() + prefix.size());
        // A frame shorter than the clock's millisecond steps by nothing.
        EXPECT_GE(value, previous) << line;
        rises += value > previous;
        // Each frame's step is its frame time at 0.1 per second: far below the second's 0.1.
        EXPECT_LT(value - previous, 0.05) << line;
        previous = value;
    }
    // A small window draws fast: frames under a millisecond repeat a value,
    // but the held key must keep raising it.
    EXPECT_GE(rises, 3) << console;
    EXPECT_LT(previous, 1.0065 + 0.1 * 3.0) << "no more than the time held allows";
}

TEST_F(KeyboardE2e, HeldF1ActsOncePerPressAndSaysWhyWithoutALight)
{
    writeConfig(false);
    dir.write("cfg/scene.txt", "");
    run([] {
        holdKey("F1", kHoldMs);
        sleepMs(kGapMs);
        holdKey("F1", kHoldMs);
    });
    EXPECT_EQ((std::vector<std::string>{"Light scattering cannot be switched on: the scene has no light.",
                                        "Light scattering cannot be switched on: the scene has no light."}),
              linesStartingWith("Light scattering")) << console;
}

TEST_F(KeyboardE2e, SpacePausesTheCreaturesAndSpaceAgainLetsThemMove)
{
    writeScreenSizedConfig("modelFolder .\\models\\sample\\\n");
    dir.write("cfg/scene.txt", readSource("cfg/scene.txt"));
    std::string error;
    generateSampleContent(dir.path() + "/models/sample", error);
    ASSERT_EQ("", error);

    std::string pausedA, pausedB, movingA, movingB;
    run(
        [&] {
            holdKey("space", kHoldMs);
            sleepMs(kGapMs);
            pausedA = screenPixels();
            sleepMs(800);
            pausedB = screenPixels();
            holdKey("space", kHoldMs);
            sleepMs(kGapMs);
            movingA = screenPixels();
            sleepMs(800);
            movingB = screenPixels();
        },
        true);
    ASSERT_FALSE(pausedA.empty());
    EXPECT_TRUE(pausedA == pausedB) << "paused, the skinned poses stay as they are";
    EXPECT_FALSE(movingA == movingB) << "unpaused, the creatures move again";
}

}  // namespace
