// orvane MODEL.md5mesh [ANIM ...]: the real binary run from a folder outside
// the clone, on a model of its own, framed on a stage of its own.
#include "E2eSupport.h"
#include "ScaledCreature.h"
#include "TestSupport.h"
#include "TgaImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int kRunSeconds = 120;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Ended {
    bool finished = false;
    int status = -1;
    std::string out;
    std::string err;
};

Ended runToEnd(const std::string& folder, const std::vector<std::string>& arguments,
               const std::string& binary = ORVANE_BINARY)
{
    OrvaneProcess orvane(folder, binary, 0, arguments);
    Ended ended;
    ended.finished = orvane.started() && orvane.waitForExit(kRunSeconds);
    ended.status = orvane.exitCode();
    ended.out = orvane.consoleOutput();
    ended.err = orvane.errorOutput();
    return ended;
}

std::string asText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A flat image of one colour.
std::string flatTga(Rgba colour)
{
    return asText(tgaTrueColor(4, 4, std::vector<Rgba>(16, colour), false));
}

// The model's own material file beside it, its images in a folder below
// the model's: a green creature on a plain grey floor, so the model and its
// shadow can be told apart in a picture.
void writeOwnMaterials(const TempWorkDir& dir)
{
    dir.write("looks.mtr",
              "creature/skin\n{\n\tdiffusemap images/green.tga\n}\n"
              "creature/head\n{\n\tdiffusemap images/green.tga\n}\n"
              "room/floor\n{\n\tdiffusemap images/grey.tga\n}\n");
    dir.write("images/green.tga", flatTga(Rgba{40, 220, 40, 255}));
    dir.write("images/grey.tga", flatTga(Rgba{200, 200, 200, 255}));
}

bool isGreen(const SavedPicture& p, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    const int r = static_cast<unsigned char>(p.rgb[i]), g = static_cast<unsigned char>(p.rgb[i + 1]),
              b = static_cast<unsigned char>(p.rgb[i + 2]);
    return g > 30 && g > r + r / 2 && g > b + b / 2;
}

// Grey within a few steps: the floor, lit or in shadow.
int greyLevel(const SavedPicture& p, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    const int r = static_cast<unsigned char>(p.rgb[i]), g = static_cast<unsigned char>(p.rgb[i + 1]),
              b = static_cast<unsigned char>(p.rgb[i + 2]);
    if (std::abs(r - g) > 12 || std::abs(g - b) > 12 || g < 8)
        return -1;
    return g;
}

struct Silhouette {
    int top = -1, bottom = -1, pixels = 0;
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

Silhouette greenSilhouette(const SavedPicture& p)
{
    Silhouette s;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (isGreen(p, x, y)) {
                if (s.top < 0)
                    s.top = y;
                s.bottom = y;
                ++s.pixels;
            }
    return s;
}

class ViewerE2e : public testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
    }
    DisplayLock displayLock;
};

// The one line, on the same model at three sizes: framed, lit, textured from
// its own material file, with its shadow on the floor, and exit 0.
TEST_P(ViewerE2e, TheModelIsFramedLitTexturedAndShadowedAtAnySize)
{
    TempWorkDir dir;
    writeScaledCreature(dir, GetParam(), "beast.md5mesh", "beast_walk.md5anim");
    writeOwnMaterials(dir);
    Ended run = runToEnd(dir.path(), {dir.path() + "/beast.md5mesh", dir.path() + "/beast_walk.md5anim", "--size",
                                      "320x240", "--frames", "20", "--screenshot", "s.png"});
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Could not load"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
    const SavedPicture picture = readPicture(dir.path() + "/s.png");
    ASSERT_TRUE(picture.read);
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    const Silhouette model = greenSilhouette(picture);
    EXPECT_GE(model.height(), kHeight / 2) << "scale " << GetParam();
    EXPECT_LE(model.height(), kHeight * 3 / 4) << "scale " << GetParam();
    // Centred across too: neither edge of the window cuts it.
    int left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (isGreen(picture, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(left, 0);
    EXPECT_LT(right, kWidth - 1);

    // The floor: lit grey with a patch of shadow, much darker, in the rows
    // near the model's feet.
    std::vector<int> levels;
    int dark = 0;
    for (int y = std::max(0, model.bottom - kHeight / 5); y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!isGreen(picture, x, y) && greyLevel(picture, x, y) >= 0)
                levels.push_back(greyLevel(picture, x, y));
    ASSERT_GT(levels.size(), static_cast<size_t>(kWidth * 10)) << "too little floor in view";
    std::sort(levels.begin(), levels.end());
    const int lit = levels[levels.size() * 3 / 4];
    for (int level : levels)
        dark += level * 2 < lit;
    EXPECT_GT(lit, 90) << "the floor is not lit";
    EXPECT_GT(dark, 150) << "no shadow on the floor; lit level " << lit;
    if (HasFailure())
        runBounded("cp " + dir.path() + "/s.png " + failedTestFolder() + "/scale.png", 10);
}

INSTANTIATE_TEST_SUITE_P(Scales, ViewerE2e, testing::Values(0.01, 1.0, 100.0));

class OneLineE2e : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
        writeScaledCreature(model, 1.0, "beast.md5mesh", "beast_walk.md5anim", true);
        writeOwnMaterials(model);
    }

    // The model and its walk, in a window of 160 x 120, then words.
    Ended view(const std::string& folder, std::vector<std::string> words)
    {
        std::vector<std::string> arguments = {model.path() + "/beast.md5mesh", model.path() + "/beast_walk.md5anim",
                                              "--size", "160x120"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        Ended run = runToEnd(folder, arguments);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return run;
    }

    SavedPicture shot(const std::vector<std::string>& words)
    {
        TempWorkDir where;
        std::vector<std::string> all = words;
        all.insert(all.end(), {"--screenshot", "s.png"});
        view(where.path(), all);
        SavedPicture picture = readPicture(where.path() + "/s.png");
        EXPECT_TRUE(picture.read);
        return picture;
    }

    DisplayLock displayLock;
    TempWorkDir model;
};

// Every frame in its own numbered file, never one overwritten; the fixed
// step of --frames makes two recordings the same frame for frame.
TEST_F(OneLineE2e, RecordingWritesEveryFrameOnceAndFixedStepsRepeatExactly)
{
    TempWorkDir first, second;
    const Ended one = view(first.path(), {"--frames", "5", "--fps", "10", "--record", "rec"});
    EXPECT_NE(one.out.find("Recorded 5 frames to 'rec/' (frame-00001.png to frame-00005.png).\n"), std::string::npos)
        << one.out;
    view(second.path(), {"--frames", "5", "--fps", "10", "--record", second.path() + "/rec"});
    std::vector<SavedPicture> frames;
    for (int n = 1; n <= 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/rec/frame-%05d.png", n);
        const SavedPicture a = readPicture(first.path() + name), b = readPicture(second.path() + name);
        ASSERT_TRUE(a.read && b.read) << name;
        EXPECT_EQ(a.width, 160);
        EXPECT_EQ(a.differing(b), 0) << name << ": the same step, another picture";
        frames.push_back(a);
    }
    EXPECT_FALSE(readPicture(first.path() + "/rec/frame-00006.png").read);
    // The walk moves from frame to frame.
    EXPECT_GT(frames[0].differing(frames[4]), 20);

    // Again into the same folder: on from 6, the first five untouched.
    const Ended again = view(first.path(), {"--frames", "2", "--fps", "10", "--record", "rec", "--frame", "0"});
    EXPECT_NE(again.out.find("Recorded 2 frames to 'rec/' (frame-00006.png to frame-00007.png)."), std::string::npos)
        << again.out;
    EXPECT_EQ(readPicture(first.path() + "/rec/frame-00005.png").differing(frames[4]), 0);
    EXPECT_TRUE(readPicture(first.path() + "/rec/frame-00007.png").read);
}

// The tool keys' states from the command line, each changing the picture as
// its key would, and --frame and --time naming the same pose alike.
TEST_F(OneLineE2e, ThumbnailOptionsSetTheViewSizeAndPose)
{
    const SavedPicture plain = shot({"--frames", "2", "--frame", "12"});
    ASSERT_EQ(plain.width, 160);
    ASSERT_EQ(plain.height, 120);
    // Frame 12 at 24 frames a second is half a second in.
    EXPECT_EQ(shot({"--frames", "2", "--time", "0.5"}).differing(plain), 0);
    EXPECT_GT(shot({"--frames", "2", "--frame", "0"}).differing(plain), 20);
    // The pose holds: paused, further frames draw the same.
    EXPECT_EQ(shot({"--frames", "6", "--frame", "12"}).differing(plain), 0);
    const SavedPicture skeleton = shot({"--frames", "2", "--frame", "12", "--view", "skeleton"});
    const SavedPicture wireframe = shot({"--frames", "2", "--frame", "12", "--view", "wireframe"});
    EXPECT_GT(skeleton.differing(plain), 20);
    EXPECT_GT(wireframe.differing(plain), 20);
    EXPECT_GT(wireframe.differing(skeleton), 20);
    const SavedPicture big = shot({"--frames", "1", "--size", "200x150"});
    EXPECT_EQ(big.width, 200);
    EXPECT_EQ(big.height, 150);
    // The model framed already: --orbit 0 is the picture without it.
    EXPECT_EQ(shot({"--frames", "2", "--frame", "12", "--orbit", "0"}).differing(plain), 0);
}

// --orbit N on a scene of several creatures: the orbit camera framing each.
TEST_F(OneLineE2e, OrbitFramesTheCreatureNamed)
{
    TempWorkDir where;
    where.write("scene.txt", "material " + model.path() + "/looks.mtr\n"
                             "creature -model " + model.path() + "/beast.md5mesh\nCposition 0 0 0\n"
                             "creature -model " + model.path() + "/beast.md5mesh\nCposition 400 0 0\n");
    const auto picture = [&](const char* orbit) {
        const Ended run = runToEnd(where.path(), {"--scene", "scene.txt", "--size", "160x120", "--frames", "2",
                                                  "--orbit", orbit, "--screenshot", std::string(orbit) + ".png"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return readPicture(where.path() + "/" + orbit + ".png");
    };
    const SavedPicture zero = picture("0"), one = picture("1");
    ASSERT_TRUE(zero.read && one.read);
    // Each frames its creature, seen from where the first-person camera stands.
    EXPECT_GT(greenSilhouette(zero).height(), 60);
    EXPECT_GT(greenSilhouette(one).height(), 60);
    EXPECT_GT(zero.differing(one), 20);
    const Ended none = runToEnd(where.path(), {"--scene", "scene.txt", "--frames", "1", "--orbit", "5"});
    EXPECT_NE(none.out.find("Warning: --orbit 5: the scene has 2 creatures, counted from 0; the camera stays as it is."),
              std::string::npos)
        << none.out;
}

// The re-export loop: a changed mesh is drawn at once, a broken one leaves
// the last good one drawn; the camera stays. (Without an animation: the
// joints are then the mesh's own, so a smaller mesh is a smaller model.)
TEST(ReloadE2e, AChangedMeshIsDrawnAndABrokenOneKeepsTheLastGood)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DemoSession session;
    const TempWorkDir& dir = session.dir;
    writeScaledCreature(dir, 1.0, "beast.md5mesh", "beast_walk.md5anim");
    writeOwnMaterials(dir);
    const std::string mesh = dir.path() + "/beast.md5mesh";
    startDemoAndWait(session.orvane, dir.path(), {mesh, "--size", "200x150"}, 200, 150, kRunSeconds);
    const SavedPicture before = session.screenshot(200, 150, 300, 30);
    const int heightBefore = greenSilhouette(before).height();
    ASSERT_GT(heightBefore, 40);

    // Two thirds the size: the camera stays, so the model looks smaller.
    TempWorkDir smaller;
    writeScaledCreature(smaller, 2.0 / 3.0, "beast.md5mesh", "unused.md5anim");
    dir.write("beast.md5mesh", readFile(smaller.path() + "/beast.md5mesh"));
    ASSERT_TRUE(session.orvane->waitForConsole("Reloaded '" + mesh + "'.\n", 30)) << session.orvane->consoleOutput();
    const SavedPicture changed = session.screenshot(200, 150, 300, 30);
    const int heightChanged = greenSilhouette(changed).height();
    EXPECT_NEAR(heightChanged, heightBefore * 2 / 3, heightBefore / 10);

    dir.write("beast.md5mesh", "MD5Version 10\njoints {\n\t\"half");
    ASSERT_TRUE(session.orvane->waitForConsole(
        "Warning: '" + mesh + "': the changed model did not load (see above): the creature keeps the last one that did.",
        30))
        << session.orvane->consoleOutput();
    const SavedPicture kept = session.screenshot(200, 150, 300, 30);
    EXPECT_EQ(kept.differing(changed), 0) << "the last good model is not what is drawn";
    session.quit(30);
}

// A changed clip is played from the time the creature was at; a broken one
// leaves the last good one playing.
TEST(ReloadE2e, AChangedClipIsPlayedAndABrokenOneKeepsTheLastGood)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DemoSession session;
    const TempWorkDir& dir = session.dir;
    writeScaledCreature(dir, 1.0, "beast.md5mesh", "clip.md5anim", true);
    writeOwnMaterials(dir);
    const std::string clip = dir.path() + "/clip.md5anim";
    startDemoAndWait(session.orvane, dir.path(), {dir.path() + "/beast.md5mesh", clip, "--size", "200x150", "--frame",
                                                  "12"},
                     200, 150, kRunSeconds);
    const SavedPicture walking = session.screenshot(200, 150, 300, 30);

    dir.write("clip.md5anim", readFile(dir.path() + "/idle.md5anim"));
    ASSERT_TRUE(session.orvane->waitForConsole("Reloaded '" + clip + "'.\n", 30)) << session.orvane->consoleOutput();
    const SavedPicture idling = session.screenshot(200, 150, 300, 30);
    EXPECT_GT(idling.differing(walking), 20) << "the reloaded clip does not pose the creature";

    dir.write("clip.md5anim", "MD5Version 10\nnumFrames 3\n");
    ASSERT_TRUE(session.orvane->waitForConsole(
        "Warning: '" + clip + "': the changed animation did not load (see above): the creatures keep the last one "
        "that did.",
        30))
        << session.orvane->consoleOutput();
    EXPECT_EQ(session.screenshot(200, 150, 300, 30).differing(idling), 0) << "the last good clip is not what plays";
    session.quit(30);
}

// The viewer's keys, each printing what it did: n and shift+n switch clips,
// End and Home the clip's last and first frame, o the turntable, F9 a
// recording of its own.
TEST(ViewerKeysE2e, ClipsEndsTurntableAndRecordingFromTheKeyboard)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DemoSession session;
    const TempWorkDir& dir = session.dir;
    writeScaledCreature(dir, 1.0, "beast.md5mesh", "beast_walk.md5anim", true);
    startDemoAndWait(session.orvane, dir.path(),
                     {"beast.md5mesh", "beast_walk.md5anim", "idle.md5anim", "--size", "160x120"}, 160, 120,
                     kRunSeconds);
    OrvaneProcess& orvane = *session.orvane;
    const std::string idle = dir.path() + "/idle.md5anim", walk = dir.path() + "/beast_walk.md5anim";
    holdKey("n", 300);
    EXPECT_TRUE(orvane.waitForConsole("Creature 0: clip 2 of 2, '" + idle + "', 73 frames at 24 fps.\n", 20))
        << orvane.consoleOutput();
    holdKey("shift+n", 300);
    EXPECT_TRUE(orvane.waitForConsole("Creature 0: clip 1 of 2, '" + walk + "', 49 frames at 24 fps.\n", 20))
        << orvane.consoleOutput();
    holdKey("End", 300);
    EXPECT_TRUE(orvane.waitForConsole("Animation frame 48 of 49\n", 20)) << orvane.consoleOutput();
    holdKey("Home", 300);
    EXPECT_TRUE(orvane.waitForConsole("Animation frame 0 of 49\n", 20)) << orvane.consoleOutput();
    holdKey("o", 300);
    EXPECT_TRUE(orvane.waitForConsole("Turntable on\n", 20)) << orvane.consoleOutput();
    holdKey("F9", 300);
    EXPECT_TRUE(orvane.waitForConsole("Recording to 'orvane-frames/'.\n", 20)) << orvane.consoleOutput();
    sleepMs(500);
    holdKey("F9", 300);
    EXPECT_TRUE(orvane.waitForConsole("Recorded ", 20)) << orvane.consoleOutput();
    EXPECT_TRUE(readPicture(dir.path() + "/orvane-frames/frame-00001.png").read);
    session.quit(30);
    // One line per switch, and nothing else about the clips.
    const std::string console = orvane.consoleOutput();
    EXPECT_EQ(linesStartingWith(console, "Creature 0: clip").size(), 2u) << console;
}

// --check with a model: its material files and images found where the run
// finds them, beside it; an image named there that is nowhere is a fault.
TEST(ViewerCheckE2e, TheModelsOwnFilesAreCheckedWhereTheRunFindsThem)
{
    TempWorkDir model;
    writeScaledCreature(model, 1.0, "beast.md5mesh", "beast_walk.md5anim");
    writeOwnMaterials(model);
    const std::vector<std::string> arguments = {"--check", model.path() + "/beast.md5mesh",
                                                model.path() + "/beast_walk.md5anim"};
    Ended check = runToEnd(model.path(), arguments);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("diffusemap '" + model.path() + "/images/green.tga': found"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("Check passed: everything loads and matches."), std::string::npos) << check.out;

    model.write("more.mtr", "creature/head\n{\n\tdiffusemap images/missing.tga\n}\n");
    check = runToEnd(model.path(), arguments);
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find("images/missing.tga"), std::string::npos) << check.out;
}

// Run from an empty folder, the build tree's binary finds its configuration,
// scene, shaders and sample content beside it; installed, under its prefix.
TEST(DataLookupE2e, FromAnyFolderTheBuildTreeAndAnInstallFindTheirData)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DisplayLock displayLock;
    TempWorkDir empty;
    const auto expectSample = [](const Ended& run, const std::string& dataFolder) {
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("could not open"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Could not load"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Loading 3 creatures."), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Creature 0 '" + dataFolder + "models/sample/creature.md5mesh'"), std::string::npos)
            << run.out;
    };
    std::string source = ORVANE_SOURCE_DIR;
    expectSample(runToEnd(empty.path(), {"--frames", "2", "--size", "160x120"}), source + "/");

    // cmake --install of the build the test runs, into a prefix of its own.
    TempWorkDir prefix;
    const std::string build = std::string(ORVANE_BINARY).substr(0, std::string(ORVANE_BINARY).rfind('/'));
    std::string said;
    ASSERT_EQ(runBounded("cmake --install " + build + " --prefix " + prefix.path() + " 2>&1", 120, &said), 0) << said;
    for (const char* file : {"/bin/orvane", "/share/orvane/cfg/config.txt", "/share/orvane/cfg/scene.txt",
                             "/share/orvane/shaders/creature_fragmentShader_shadow.glsl",
                             "/share/orvane/models/sample/creature.md5mesh", "/share/orvane/models/sample/sample.mtr"})
        EXPECT_EQ(access((prefix.path() + file).c_str(), R_OK), 0) << file;
    const std::string installed = prefix.path() + "/bin/orvane";
    expectSample(runToEnd(empty.path(), {"--frames", "2", "--size", "160x120"}, installed),
                 prefix.path() + "/bin/../share/orvane/");

    // The one line, installed: a model of one's own, framed and textured.
    TempWorkDir model;
    writeScaledCreature(model, 1.0, "beast.md5mesh", "beast_walk.md5anim");
    writeOwnMaterials(model);
    const Ended viewed = runToEnd(empty.path(), {model.path() + "/beast.md5mesh", model.path() + "/beast_walk.md5anim",
                                                 "--size", "320x240", "--frames", "10", "--screenshot", "s.png"},
                                  installed);
    EXPECT_EQ(viewed.status, 0) << viewed.out << viewed.err;
    EXPECT_EQ(viewed.out.find("Could not load"), std::string::npos) << viewed.out;
    const SavedPicture picture = readPicture(empty.path() + "/s.png");
    ASSERT_TRUE(picture.read);
    EXPECT_GE(greenSilhouette(picture).height(), kHeight / 2);
    EXPECT_LE(greenSilhouette(picture).height(), kHeight * 3 / 4);
}

}  // namespace
