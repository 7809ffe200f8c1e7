// The keys for looking at a model, on the real binary and the sample scene:
// c frames a creature, the debug views change the frame and leave it as it
// was, ] and . change the playback, m lets the pointer go, and a resizable
// window follows a resize.
#include "E2eSupport.h"
#include "SampleContent.h"
#include "TestSupport.h"
#include "platform/PngFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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

// The sample scene with the shafts off.
class InspectE2e : public testing::Test, protected DemoSession {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
        copyShaders(dir);
        std::string error;
        generateSampleContent(dir.path() + "/models/sample", error);
        ASSERT_EQ(error, "");
        dir.write("cfg/scene.txt", readSource("cfg/scene.txt"));
        runBounded("xdotool mousemove " + std::to_string(kWidth / 2) + " " + std::to_string(kHeight / 2), 10);
    }

    void start(const std::string& extraConfig = "")
    {
        dir.write("cfg/config.txt", "renderWidth " + std::to_string(kWidth) + "\nrenderHeight " +
                                        std::to_string(kHeight) +
                                        "\nlightScatteringActivated 0\nmodelFolder .\\models\\sample\\\n" +
                                        extraConfig);
        startDemoAndWait(orvane, dir.path(), {"--no-watch"}, kWidth, kHeight, kWindowSeconds);
    }

    // One of the sample's creatures alone, far down the start view, flat red
    // on the clear colour: no light, no room (the room is drawn with the
    // creatures' program).
    void redCreature()
    {
        dir.write("shaders/creature_fragmentShader_shadow.glsl",
                  "void main() { gl_FragColor = vec4(0.9, 0.0, 0.0, 1.0); }\n");
        std::string scene = "material sample.mtr\n";
        int creature = 0;
        for (const std::string& line : splitLines(readSource("cfg/scene.txt"))) {
            if (line.rfind("creature", 0) == 0)
                ++creature;
            const bool entry = line.rfind("creature", 0) == 0 || line.rfind("Cposition", 0) == 0 ||
                               line.rfind("Crotation", 0) == 0;
            if (entry && creature == 3)
                scene += line.rfind("Cposition", 0) == 0 ? "Cposition -40 0 110\n" : line + "\n";
        }
        dir.write("cfg/scene.txt", scene);
    }

    // Space: the creatures hold still, so two pictures of one view are equal.
    void pause()
    {
        holdKey("space");
        sleepMs(300);
    }

    // F12, then the screenshot it saved.
    SavedPicture screenshot(int width = kWidth, int height = kHeight)
    {
        return DemoSession::screenshot(width, height, kHoldMs, kWaitSeconds);
    }
    void quit() { DemoSession::quit(kQuitSeconds); }
};

TEST_F(InspectE2e, CFramesTheCreatureThenGoesBackToTheFirstPersonCameraAsItWas)
{
    redCreature();
    start();
    pause();
    const SavedPicture walking = screenshot();
    ASSERT_GT(walking.red(), 0) << "the creature is in the start view";
    holdKey("c");
    const SavedPicture framed = screenshot();
    // Its box two thirds of the height: the creature a little less, and a far
    // larger part of the window than from the door.
    EXPECT_GT(framed.redHeight(), kHeight / 2) << walking.redHeight() << " rows at the start";
    EXPECT_LT(framed.redHeight(), kHeight * 9 / 10);
    EXPECT_GT(framed.redHeight(), walking.redHeight() * 3 / 2) << walking.redHeight() << " rows at the start";
    EXPECT_GT(framed.red(), walking.red() * 2) << walking.red() << " red pixels at the start";
    // The arrows orbit and zoom: up comes closer.
    holdKey("Up");
    const SavedPicture closer = screenshot();
    EXPECT_GT(closer.red(), framed.red()) << "zoomed in";
    holdKey("c");
    const SavedPicture back = screenshot();
    EXPECT_EQ(back.differing(walking), 0) << "the first-person camera exactly as it was";
    quit();
}

TEST_F(InspectE2e, EachDebugViewChangesTheFrameAndOffAgainRestoresIt)
{
    start();
    pause();
    const SavedPicture plain = screenshot();
    for (const char* key : {"1", "2", "3", "4"}) {
        holdKey(key);
        const SavedPicture shown = screenshot();
        EXPECT_GT(shown.differing(plain), 100) << "view " << key;
        holdKey(key);
        const SavedPicture off = screenshot();
        EXPECT_EQ(off.differing(plain), 0) << "view " << key << " off again";
    }
    quit();
}

TEST_F(InspectE2e, FasterPlaybackAndSingleFramesForwardAndBack)
{
    start();
    holdKey("bracketright");
    ASSERT_TRUE(orvane->waitForConsole("Animation speed 2x\n", kWaitSeconds)) << orvane->consoleOutput();
    // Each press waits for the last one's answer.
    holdKey("bracketleft");
    ASSERT_TRUE(orvane->waitForConsole("Animation speed 1x\n", kWaitSeconds)) << orvane->consoleOutput();
    holdKey("bracketleft");
    ASSERT_TRUE(orvane->waitForConsole("Animation speed 1/2x\n", kWaitSeconds)) << orvane->consoleOutput();

    // . pauses the creatures and moves them a whole frame at a time.
    holdKey("period");
    ASSERT_TRUE(orvane->waitForConsole("Animation frame ", kWaitSeconds)) << orvane->consoleOutput();
    const SavedPicture first = screenshot();
    holdKey("period");
    const SavedPicture second = screenshot();
    EXPECT_GT(second.differing(first), 0) << "the next frame's pose";
    holdKey("comma");
    const SavedPicture again = screenshot();
    EXPECT_EQ(again.differing(first), 0) << "one back: the first pose again";

    std::vector<int> frames;
    int count = 0;
    for (const std::string& line : splitLines(orvane->consoleOutput())) {
        int frame = -1;
        if (std::sscanf(line.c_str(), "Animation frame %d of %d", &frame, &count) == 2)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u) << orvane->consoleOutput();
    EXPECT_GT(count, 2);
    EXPECT_EQ(frames[1], (frames[0] + 1) % (count - 1));
    EXPECT_EQ(frames[2], frames[0]);
    quit();
}

TEST_F(InspectE2e, MLetsThePointerGoAndMotionNoLongerTurnsTheCamera)
{
    start();
    pause();
    const SavedPicture before = screenshot();
    holdKey("m");
    runBounded("xdotool mousemove 20 20", 10);
    sleepMs(500);
    const SavedPicture released = screenshot();
    EXPECT_EQ(released.differing(before), 0) << "the camera did not turn";
    quit();
}

TEST_F(InspectE2e, AResizableWindowFollowsAResize)
{
    start("renderResizable 1\n");
    const size_t mapLines = countOf(orvane->consoleOutput(), "ShadowMap Width =");
    ASSERT_GT(mapLines, 0u) << orvane->consoleOutput();
    ASSERT_EQ(runBounded("xdotool search --name '^Orvane$' windowsize 400 300", 10), 0);
    ASSERT_TRUE(orvane->waitForWindowSize(400, 300, kWaitSeconds));
    // The maps are twice the window (ratio 0.5), printed again.
    ASSERT_TRUE(orvane->waitForConsole("ShadowMap Width =800\nShadowMap Height =600\n", kWaitSeconds))
        << orvane->consoleOutput();
    sleepMs(500);
    EXPECT_EQ(countOf(orvane->consoleOutput(), "ShadowMap Width ="), 2 * mapLines) << "each map's lines once again";
    EXPECT_EQ(countOf(orvane->consoleOutput(), "ShadowMap Width =800\nShadowMap Height =600\n"), mapLines);
    const SavedPicture resized = screenshot(400, 300);
    // The whole window is drawn: its bottom right is not the clear colour alone.
    ASSERT_TRUE(resized.read);
    int lit = 0;
    for (int y = 200; y < 300; ++y)
        for (int x = 300; x < 400; ++x) {
            const size_t at = (static_cast<size_t>(y) * 400 + x) * 3;
            lit += static_cast<unsigned char>(resized.rgb[at]) > 40;
        }
    EXPECT_GT(lit, 1000) << "the frame fills the larger window";
    // Textures and buffers survived the new video mode: the room is not blank.
    int distinct = 0;
    {
        std::vector<bool> seen(1 << 15, false);
        for (size_t i = 0; i + 2 < resized.rgb.size(); i += 3) {
            const int key = ((static_cast<unsigned char>(resized.rgb[i]) >> 3) << 10) |
                            ((static_cast<unsigned char>(resized.rgb[i + 1]) >> 3) << 5) |
                            (static_cast<unsigned char>(resized.rgb[i + 2]) >> 3);
            distinct += !seen[key];
            seen[key] = true;
        }
    }
    EXPECT_GT(distinct, 100) << "the textured room, not flat colours";
    quit();
}

// With the pointer grabbed (as by default) resizes as fast as a window
// manager can send them, the pointer moving to the edges in between, never
// stop the program: it still answers keys, at the last size asked for.
TEST_F(InspectE2e, AStormOfResizesWithThePointerGrabbedNeverStopsTheProgram)
{
    start("renderResizable 1\n");
    std::string storm = "xdotool search --name '^Orvane$'";
    uint32_t seed = 31;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    int width = 0, height = 0;
    for (int i = 0; i < 300; ++i) {
        width = 80 + next(560);
        height = 60 + next(440);
        // Near an edge of the old size or the new one: where the pointer is re-centred.
        const int x = i % 2 ? 1 : width - 2, y = next(height);
        storm += " windowsize %1 " + std::to_string(width) + " " + std::to_string(height) + " mousemove --window %1 " +
                 std::to_string(x) + " " + std::to_string(y);
    }
    width = 400;
    height = 300;
    storm += " windowsize %1 400 300 mousemove --window %1 200 150";
    ASSERT_EQ(runBounded(storm, 60), 0);
    ASSERT_TRUE(orvane->waitForWindowSize(width, height, kWaitSeconds));
    // It follows the last size and still takes keys: q ends it.
    EXPECT_TRUE(orvane->waitForConsole("ShadowMap Width =800\nShadowMap Height =600\n", kWaitSeconds))
        << orvane->consoleOutput();
    EXPECT_TRUE(orvane->quitWithKey("q", kWaitSeconds)) << orvane->consoleOutput();
    EXPECT_EQ(orvane->exitCode(), 0) << orvane->errorOutput();
}

// A size no GL here can draw (past its viewport, and far past the shadow maps'
// largest texture) is refused with one line, and the window goes back to the
// size it keeps.
TEST_F(InspectE2e, AnImpossibleSizeIsRefusedAndTheWindowReturnsToItsSize)
{
    start("renderResizable 1\n");
    ASSERT_EQ(runBounded("xdotool search --name '^Orvane$' windowsize 32767 32767", 10), 0);
    ASSERT_TRUE(orvane->waitForConsole("Warning: the window cannot be resized to 32767x32767 (the GL's largest "
                                       "viewport is ",
                                       kWaitSeconds))
        << orvane->consoleOutput();
    EXPECT_TRUE(orvane->waitForConsole("): it keeps 320x240.\n", kWaitSeconds)) << orvane->consoleOutput();
    ASSERT_TRUE(orvane->waitForWindowSize(kWidth, kHeight, kWaitSeconds));
    const SavedPicture kept = screenshot();
    EXPECT_TRUE(kept.read);
    EXPECT_EQ(countOf(orvane->consoleOutput(), "cannot be resized"), 1u) << orvane->consoleOutput();
    // A size it can have still follows.
    ASSERT_EQ(runBounded("xdotool search --name '^Orvane$' windowsize 400 300", 10), 0);
    ASSERT_TRUE(orvane->waitForConsole("ShadowMap Width =800\nShadowMap Height =600\n", kWaitSeconds))
        << orvane->consoleOutput();
    quit();
}

TEST_F(InspectE2e, WithoutTheKeyTheWindowKeepsItsSize)
{
    start();
    runBounded("xdotool search --name '^Orvane$' windowsize 400 300", 10);
    sleepMs(1500);
    const SavedPicture picture = screenshot();
    EXPECT_EQ(countOf(orvane->consoleOutput(), "ShadowMap Width =800"), 0u);
    quit();
}

}  // namespace
