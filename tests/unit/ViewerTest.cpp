// The model viewer's pure pieces: its command line, the stage placed from a
// model's box, clip switching and posing, the data folder lookup.
#include "SyntheticCreature.h"
#include "CommandLine.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "platform/DataFolder.h"
#include "platform/Paths.h"
#include "tools/Options.h"
#include "tools/Recorder.h"
#include "tools/Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Parses one long command line that sets many options at once, then a short one that shows the
// defaults.
TEST(ViewerOptions, TheModelItsClipsAndTheToolStatesAreRead)
{
    Options o;
    std::string error;
    ASSERT_EQ(parseWords({"beast.md5mesh", "walk.md5anim", "--anim", "run.md5anim", "RUN2.MD5ANIM", "--orbit", "2",
                     "--view", "skeleton", "--view", "wireframe", "--size", "640x360", "--time", "1.5", "--record",
                     "out", "--fps", "60", "--turntable", "--shafts", "--frames", "3"},
                    o, error),
              OptionsResult::run)
        << error;
    EXPECT_EQ(o.modelFile, "beast.md5mesh");
    // The order they were given in, wherever they stand among the options.
    EXPECT_EQ(o.animFiles, (std::vector<std::string>{"run.md5anim", "walk.md5anim", "RUN2.MD5ANIM"}));
    EXPECT_EQ(o.orbitCreature, 2);
    // Repeated --view options add up: skeleton turns on entry 3 and wireframe entry 0, and an
    // entry that was not asked for stays off.
    EXPECT_TRUE(o.views[3]);
    EXPECT_TRUE(o.views[0]);
    EXPECT_FALSE(o.views[1]);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    EXPECT_DOUBLE_EQ(o.poseSeconds, 1.5);
    // -1 stands for no --frame given. It cannot be 0, because frame 0 is a valid choice, as the
    // second command line shows.
    EXPECT_EQ(o.poseFrame, -1);
    EXPECT_EQ(o.recordFolder, "out");
    EXPECT_EQ(o.fps, 60);
    EXPECT_TRUE(o.turntable);
    EXPECT_TRUE(o.shafts);
    EXPECT_TRUE(o.viewing());
    EXPECT_TRUE(o.fixedSteps());

    Options plain;
    ASSERT_EQ(parseWords({"--frame", "0"}, plain, error), OptionsResult::run) << error;
    EXPECT_EQ(plain.poseFrame, 0);
    // Choosing a frame does not by itself count as viewing, nor does it ask for fixed steps.
    EXPECT_FALSE(plain.viewing());
    EXPECT_EQ(plain.fps, 30);
    EXPECT_FALSE(plain.fixedSteps());
}

// Each row is a command line that must be refused, with the complete message, so a change of
// wording in the parser has to be repeated here.
TEST(ViewerOptions, WrongValuesAreRefusedWithWhatWasWrong)
{
    // The rows probe the edges of the ranges: --fps refuses 0 and 1001 around its 1 to 1000, and
    // nan has its own row because a plain test for less than 0 lets it through. The last two rows
    // pair options that are each accepted alone but contradict each other.
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"a.md5mesh", "b.md5mesh"}, "one model at a time: 'a.md5mesh' and 'b.md5mesh'"},
        {{"walk.md5anim"}, "an animation needs its model: orvane MODEL.md5mesh walk.md5anim"},
        {{"--anim", "walk.md5anim"}, "an animation needs its model: orvane MODEL.md5mesh walk.md5anim"},
        {{"beast.obj"}, "unexpected argument 'beast.obj'"},
        {{"--size", "640"}, "--size takes WIDTHxHEIGHT, each from 16 to 16383, not '640'"},
        {{"--size", "8x8"}, "--size takes WIDTHxHEIGHT, each from 16 to 16383, not '8x8'"},
        {{"--size", "640x-1"}, "--size takes WIDTHxHEIGHT, each from 16 to 16383, not '640x-1'"},
        {{"--view", "x-ray"}, "--view takes wireframe, normals, insets or skeleton, not 'x-ray'"},
        {{"--orbit", "-1"}, "--orbit takes the number of a creature, counting from 0, not '-1'"},
        {{"--record", ""}, "--record takes the folder to write the frames into, not an empty name"},
        {{"--fps", "0"}, "--fps takes a whole number of frames a second from 1 to 1000, not '0'"},
        {{"--fps", "1001"}, "--fps takes a whole number of frames a second from 1 to 1000, not '1001'"},
        {{"--time", "-2"}, "--time takes seconds from 0, such as 1.5, not '-2'"},
        {{"--time", "nan"}, "--time takes seconds from 0, such as 1.5, not 'nan'"},
        {{"--frame", "1.5"}, "--frame takes a whole frame number from 0, not '1.5'"},
        {{"--frame", "2", "--time", "1"}, "--frame and --time both choose the pose: give one of them"},
        {{"--check", "--record", "out"}, "--check opens no window, so it records nothing (--record)"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so that nothing set before one refusal can cause or hide the next.
        Options options;
        std::string error;
        EXPECT_EQ(parseWords(c.words, options, error), OptionsResult::invalid) << c.words[0];
        EXPECT_EQ(error, c.error);
    }
}

TEST(ViewerOptions, UsageNamesEveryNewOptionAndKey)
{
    const std::string usage = captureStdout([] { printUsage(stdout); });
    // Some words carry spaces on purpose: a bare o would be found inside almost any text, while
    // the key followed by its padding points to the line in the list of keys.
    for (const char* word : {"MODEL.md5mesh", "--anim FILE", "--shafts", "--record DIR", "--fps N", "--orbit N",
                             "--view NAME", "--size WxH", "--frame F", "--time T", "--turntable", "--no-watch",
                             "n / N", "Home / End", "F9", "o  ", "right or middle drag", "shift+arrows"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

// A mistyped model or animation on the command line is said before any window.
TEST(ViewerOptions, AModelOrAnimationThatCannotBeOpenedIsNamed)
{
    // The names below are relative and are looked up in this temporary folder. One header line per
    // file is enough, because the check is about opening the files and not about their content.
    TempWorkDir dir;
    dir.write("beast.md5mesh", "MD5Version 10\n");
    dir.write("walk.md5anim", "MD5Version 10\n");
    Options o;
    o.modelFile = "beast.md5mesh";
    o.animFiles = {"walk.md5anim"};
    // An empty string means that there is nothing to report.
    EXPECT_EQ(unopenableOptionFile(o), "");
    o.animFiles.push_back("wlak.md5anim");
    EXPECT_EQ(unopenableOptionFile(o), "the animation 'wlak.md5anim' cannot be opened: No such file or directory");
    // The misspelt animation is still in the list, so both files are now missing and the model is
    // the one reported.
    o.modelFile = "baest.md5mesh";
    EXPECT_EQ(unopenableOptionFile(o), "the model 'baest.md5mesh' cannot be opened: No such file or directory");
}

// --record is refused before the first frame where no frame could be written.
TEST(ViewerOptions, ARecordingFolderThatCannotBeMadeIsRefusedAtOnce)
{
    TempWorkDir dir;
    dir.write("taken.png", "x");
    // Writing the file also brings the folder shots into being, which the first rows need.
    dir.write("shots/old.png", "x");
    struct Case {
        const char* folder;
        const char* problem;
    };
    // The folder itself may be missing as long as its parent is a folder: new and shots/new pass,
    // missing/new does not. Names that cannot work are told apart by whether the folder, or its
    // parent, is a plain file or absent.
    const Case cases[] = {
        {"shots", ""},
        {"shots/", ""},
        {"new", ""},
        {"shots/new", ""},
        {"taken.png", "it exists and is not a folder"},
        {"missing/new", "'missing' does not exist"},
        {"taken.png/new", "'taken.png' is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(c.problem, recordFolderProblem(c.folder));
    }
}

// Straight-line distance, used below to compare the near and far planes with the places on the
// stage.
float distanceBetween(Float3 a, Float3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Where a point's shadow falls on the floor plane y = floorY, seen from the light.
Float3 shadowOnFloor(Float3 light, Float3 point, float floorY)
{
    // t is how far along the ray from the light through the point the floor is met, with 1 at the
    // point itself. With the light at height 4, the point at 1 and the floor at 0, t is 4/3. The
    // light has to be higher than the point: equal heights divide by zero, and a lower light above
    // the floor gives a negative t, behind the light.
    const float t = (light.y - floorY) / (light.y - point.y);
    return Float3{light.x + (point.x - light.x) * t, floorY, light.z + (point.z - light.z) * t};
}

// A box of a standing model (as tall as it is long), at size and offset.
Md5Bounds modelBox(float size, Float3 at)
{
    // The box stands on at, the middle of its base: size 80 at the origin spans -24 to 24 in x, 0
    // to 80 in y and -16 to 16 in z.
    return Md5Bounds{Float3{at.x - 0.3f * size, at.y, at.z - 0.2f * size},
                     Float3{at.x + 0.3f * size, at.y + size, at.z + 0.2f * size}};
}

TEST(Stage, EveryPlaceScalesWithTheModel)
{
    // The stage for size 1 is the yardstick: the others must equal it multiplied by their size, so
    // a fixed distance or a lower limit anywhere in placeStage would show up at 0.008.
    const StagePlacement one = placeStage(modelBox(1.0f, Float3{0, 0, 0}));
    for (float size : {0.008f, 80.0f, 8000.0f}) {
        const StagePlacement s = placeStage(modelBox(size, Float3{0, 0, 0}));
        // The tolerance grows with the size, 0.8 for 8000 and 8e-7 for 0.008. A fixed one would
        // either fail on rounding in the large model or accept anything for the small one.
        const float tolerance = 1e-4f * size;
        EXPECT_NEAR(s.radius, one.radius * size, tolerance) << size;
        EXPECT_NEAR(s.lightPosition.x, one.lightPosition.x * size, tolerance) << size;
        EXPECT_NEAR(s.lightPosition.y, one.lightPosition.y * size, tolerance) << size;
        EXPECT_NEAR(s.lightPosition.z, one.lightPosition.z * size, tolerance) << size;
        EXPECT_NEAR(s.cameraPosition.z, one.cameraPosition.z * size, tolerance) << size;
        EXPECT_NEAR(s.floorMax.x, one.floorMax.x * size, tolerance) << size;
        EXPECT_NEAR(s.lightNear, one.lightNear * size, tolerance) << size;
        EXPECT_NEAR(s.lightFar, one.lightFar * size, tolerance) << size;
        EXPECT_NEAR(s.cameraNear, one.cameraNear * size, tolerance) << size;
        EXPECT_NEAR(s.markerRadius, one.markerRadius * size, tolerance) << size;
    }
}

TEST(Stage, FloorLightAndCameraAroundTinyAndHugeModels)
{
    for (float size : {0.008f, 0.8f, 80.0f, 8000.0f}) {
        // Moved off the origin on all three axes, so that a stage that ignores where the model
        // stands fails. For size 80 the feet are at y = -80.
        const Md5Bounds box = modelBox(size, Float3{3 * size, -size, 2 * size});
        const StagePlacement s = placeStage(box);
        // The floor is under the feet and holds the model.
        EXPECT_FLOAT_EQ(s.floorMin.y, box.min.y);
        EXPECT_FLOAT_EQ(s.floorMax.y, box.min.y);
        EXPECT_LT(s.floorMin.x, box.min.x);
        EXPECT_GT(s.floorMax.z, box.max.z);
        // The light is above the model, looks at its feet, and the shadow of
        // every top corner falls on the floor.
        EXPECT_GT(s.lightPosition.y, box.max.y + size) << size;
        EXPECT_FLOAT_EQ(s.lightLookAt.y, box.min.y);
        // The top corners are enough: the bottom ones lie in the floor plane and are their own
        // shadows, and the shadow of a box has no point outside those of its corners.
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the counter picks the x side and bit 1 the z side, so corner 1 is max x
            // with min z.
            const Float3 top{(corner & 1) ? box.max.x : box.min.x, box.max.y, (corner & 2) ? box.max.z : box.min.z};
            const Float3 shadow = shadowOnFloor(s.lightPosition, top, box.min.y);
            EXPECT_GT(shadow.x, s.floorMin.x) << size;
            EXPECT_LT(shadow.x, s.floorMax.x) << size;
            EXPECT_GT(shadow.z, s.floorMin.z) << size;
            EXPECT_LT(shadow.z, s.floorMax.z) << size;
        }
        // The light is beside the camera, not behind the model from it: their
        // directions from the model differ by less than a right angle.
        const double cx = s.cameraPosition.x - s.target.x, cz = s.cameraPosition.z - s.target.z;
        const double lx = s.lightPosition.x - s.target.x, lz = s.lightPosition.z - s.target.z;
        const double cosine = (cx * lx + cz * lz) / (std::hypot(cx, cz) * std::hypot(lx, lz));
        EXPECT_GT(cosine, 0.0) << size;
        // A cosine of 0.95 is an angle of about 18 degrees. The light has to stand at least that
        // far to the side, or the model would hide its own shadow from the camera.
        EXPECT_LT(cosine, 0.95) << size;
        // Both views hold the whole stage between their near and far planes.
        const float cameraToModel = distanceBetween(s.cameraPosition, s.target) - s.radius;
        const float lightToModel = distanceBetween(s.lightPosition, s.target) - s.radius;
        EXPECT_GT(cameraToModel, s.cameraNear) << size;
        EXPECT_GT(lightToModel, s.lightNear) << size;
        // The straight distance to a corner is never less than its depth along the view, so a far
        // plane beyond it keeps that corner in range.
        EXPECT_GT(s.lightFar, distanceBetween(s.lightPosition, s.floorMin)) << size;
        EXPECT_GT(s.lightFar, distanceBetween(s.lightPosition, s.floorMax)) << size;
        EXPECT_GT(s.cameraFar, distanceBetween(s.cameraPosition, s.floorMin)) << size;
        // The light's marker stays well clear of the model.
        EXPECT_LT(s.markerRadius, lightToModel / 4) << size;
    }
}

TEST(Stage, ABoxWithoutSizeOrNumbersStillGetsAStage)
{
    const float nan = std::nanf("");
    // A box that is a single point, one with a nan in it, and one whose min lies above its max.
    // Each must still give a positive radius, finite places and ranges in the right order.
    for (const Md5Bounds& box : {Md5Bounds{{2, 2, 2}, {2, 2, 2}}, Md5Bounds{{nan, 0, 0}, {1, 1, 1}},
                                 Md5Bounds{{1, 1, 1}, {-1, -1, -1}}}) {
        const StagePlacement s = placeStage(box);
        EXPECT_GT(s.radius, 0.0f);
        EXPECT_TRUE(std::isfinite(s.lightPosition.x) && std::isfinite(s.cameraPosition.y));
        EXPECT_GT(s.lightFar, s.lightNear);
        EXPECT_LT(s.floorMin.x, s.floorMax.x);
    }
}

class Clips : public testing::Test {
protected:
    // In SetUp and not in a constructor, because the ASSERT macros return from the function they
    // are in, which a constructor does not allow. A fatal failure here also keeps the test body
    // from running.
    void SetUp() override
    {
        engine.assignDefaults();
        creature = readSampleCreature();
        ASSERT_GT(creature.meshCount, 0) << "the build makes models/sample";
        folder = std::string(ORVANE_SOURCE_DIR) + "/models/sample/";
        engine.modelFolder = folder;
        // The clip list and the file name are set before readAnimation, which loads the clip that
        // animationFile names. Clip 0 is the walk, so the tests start from there.
        creature.clipFiles = {"creature_walk.md5anim", "creature_idle.md5anim"};
        creature.animationFile = creature.clipFiles[0];
        // What the loader prints is held back and shown only if the clip did not load.
        const std::string said = captureStdout([&] { creature.readAnimation(); });
        ASSERT_TRUE(creature.animation && creature.animation->loaded) << said;
    }

    // The joints of a creature posed at frame of file by a fresh read.
    std::vector<Md5Joint> poseOf(const std::string& file, float frame)
    {
        Md5Animation animation;
        captureStdout([&] { animation.load(folder, file); });
        // Skeletons for all frames are built first, since the blend below takes its joints from
        // them.
        for (int f = 0; f < animation.frameCount; ++f)
            animation.buildFrameSkeleton(f);
        // Starts as a copy of the creature's joints, so the result has as many joints as the pose
        // it is compared with.
        std::vector<Md5Joint> joints = creature.joints;
        // Splits the position into a frame and the share of the next one: 3.5 is frame 3 with 0.5,
        // and 12 is frame 12 with 0. The cast cuts toward zero, so frame must not be negative.
        const int whole = static_cast<int>(frame);
        animation.interpolateSkeleton(whole, frame - static_cast<float>(whole), joints);
        return joints;
    }

    // Compares without tolerance, which works because both sides do the same arithmetic on the
    // same file. The sizes are asserted first, since the loop indexes both lists.
    void expectPose(const std::vector<Md5Joint>& expected, const char* what)
    {
        ASSERT_EQ(creature.joints.size(), expected.size());
        for (size_t j = 0; j < expected.size(); ++j) {
            EXPECT_EQ(creature.joints[j].position.x, expected[j].position.x) << what << " joint " << j;
            EXPECT_EQ(creature.joints[j].position.z, expected[j].position.z) << what << " joint " << j;
            EXPECT_EQ(creature.joints[j].orientation.w, expected[j].orientation.w) << what << " joint " << j;
        }
    }

    Engine engine;
    Creature creature;
    std::string folder;
};

TEST_F(Clips, NextAndPreviousPlayEachClipFromItsStartWithOneLineEach)
{
    // A position in the middle of a clip, so that a switch that forgets to go back to the start is
    // noticed.
    creature.animationTime = 7.25f;
    std::string said = captureStdout([&] { EXPECT_TRUE(creature.switchClip(1, folder)); });
    // The message counts clips from 1 while switchClip and creature.clip count from 0, so index 1
    // is reported as clip 2.
    EXPECT_EQ(said, "A creature: clip 2 of 2, 'creature_idle.md5anim', 73 frames at 24 fps.\n");
    EXPECT_EQ(creature.clip, 1);
    EXPECT_EQ(creature.animationFile, "creature_idle.md5anim");
    EXPECT_EQ(creature.animationTime, 0.0f);
    expectPose(poseOf("creature_idle.md5anim", 0.0f), "idle at 0");
    // The pose after a step is the clip's pose at that time.
    creature.advanceAnimation(500);
    expectPose(poseOf("creature_idle.md5anim", 12.0f), "idle at 0.5 s");

    // Past the last clip: the first again; back from the first: the last.
    said = captureStdout([&] { EXPECT_TRUE(creature.switchClip(creature.clip + 1, folder)); });
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // message and leaves the walk's frame count open.
    EXPECT_EQ(said.rfind("A creature: clip 1 of 2, 'creature_walk.md5anim', ", 0), 0u) << said;
    expectPose(poseOf("creature_walk.md5anim", 0.0f), "walk at 0");
    captureStdout([&] { creature.switchClip(creature.clip - 1, folder); });
    EXPECT_EQ(creature.clip, 1);
}

TEST_F(Clips, OneClipOrNoneSwitchesNothing)
{
    // With a single clip the next one would be itself. The call returns false, prints nothing and
    // does not restart the clip.
    creature.clipFiles.resize(1);
    const std::string said = captureStdout([&] { EXPECT_FALSE(creature.switchClip(1, folder)); });
    EXPECT_EQ(said, "");
    EXPECT_EQ(creature.clip, 0);
}

TEST_F(Clips, PosesAtAFrameAreHeldWithinTheFirstAndTheLast)
{
    const std::string file = creature.clipFiles[0];
    const int frames = creature.animationFrameCount();
    ASSERT_GT(frames, 2);
    creature.poseAtFrame(3.5);
    expectPose(poseOf(file, 3.5f), "3.5");
    // animationTime is counted in frames, not seconds: the position asked for is stored as it is.
    EXPECT_EQ(creature.animationTime, 3.5f);
    creature.poseAtFrame(creature.clipLengthFrames());
    // The last frame: the end of the blend from the one before.
    expectPose(poseOf(file, static_cast<float>(frames - 2) + 1.0f - 1e-7f), "last");
    // Positions outside the clip stop at its ends and do not wrap, unlike the clip index in
    // switchClip. Frames count from 0, so the last one is frames - 1.
    creature.poseAtFrame(1e9);
    EXPECT_EQ(creature.animationTime, static_cast<float>(frames - 1));
    creature.poseAtFrame(-4.0);
    expectPose(poseOf(file, 0.0f), "before the first");
}

TEST(DataFolder, ABuildTreeNamesItsSourceAndAnInstallHasShareOrvane)
{
    TempWorkDir dir;
    dir.write("src/shaders/a.glsl", "");
    // The marker holds the path of the source folder and a newline. The result must come back
    // without the newline and with a slash at the end.
    dir.write("build/orvane-data-root", dir.path() + "/src\n");
    EXPECT_EQ(findDataFolder(dir.path() + "/build/"), dir.path() + "/src/");
    dir.write("prefix/share/orvane/shaders/a.glsl", "");
    // Puts a file into prefix/bin so that the folder exists; the path expected below goes through
    // bin/.. and would not resolve without it.
    dir.write("prefix/bin/orvane", "");
    EXPECT_EQ(findDataFolder(dir.path() + "/prefix/bin/"), dir.path() + "/prefix/bin/../share/orvane/");
    // A marker naming a folder without shaders, or nothing at all: none.
    dir.write("stale/orvane-data-root", dir.path() + "/gone\n");
    // The marker is not believed unverified: its folder has to hold the shaders, otherwise the
    // answer is an empty string, the same as for a folder that does not exist.
    EXPECT_EQ(findDataFolder(dir.path() + "/stale/"), "");
    EXPECT_EQ(findDataFolder(dir.path() + "/nowhere/"), "");
}

TEST(DataFolder, FoldersOfABundledFileAreTakenBelowTheDataFolder)
{
    EXPECT_EQ(underFolder("/usr/share/orvane/", ".\\shaders\\"), "/usr/share/orvane/shaders/");
    EXPECT_EQ(underFolder("/usr/share/orvane/", ".\\models\\sample\\"), "/usr/share/orvane/models/sample/");
    EXPECT_EQ(underFolder("/d/", "models/"), "/d/models/");
    EXPECT_EQ(underFolder("/d/", "/abs/shaders/"), "/abs/shaders/");
    EXPECT_EQ(folderOf("/a/b/c.md5mesh"), "/a/b/");
    // A bare file name gives an empty folder, not ./, so putting the two together again yields the
    // same name.
    EXPECT_EQ(folderOf("c.md5mesh"), "");
    EXPECT_EQ(absolutePath("/x/y"), "/x/y");
    TempWorkDir dir;  // the working directory while it lives
    EXPECT_EQ(absolutePath("./m/beast.md5mesh"), dir.path() + "/m/beast.md5mesh");
    // An absolute name is not put below a folder setting.
    EXPECT_EQ(modelPath(".\\models\\", "/x/beast.md5mesh"), "/x/beast.md5mesh");
    // Here the folder and the name are simply joined, and the backslashes stay as they are.
    EXPECT_EQ(modelPath(".\\models\\", "beast.md5mesh"), ".\\models\\beast.md5mesh");
}

}  // namespace
