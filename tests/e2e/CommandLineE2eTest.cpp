// The command line on the real binary: help and wrong options without a
// display, the no-display line, --check on good and broken content, --strict,
// the headless render (--frames, --screenshot, --stats) and F12.
#include "E2eSupport.h"
#include "SampleContent.h"
#include "TestSupport.h"
#include "platform/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// These limits are upper bounds in seconds. runToEnd uses this one unless its caller gives a
// shorter limit, as the refused screenshot targets do with 30.
constexpr int kRunSeconds = 90;
// Each wait on the window gets this limit of its own. One runAndCapture has four of them, for the
// size, the console line and two stable pictures, so a failing run can take about 240 seconds
// before it is told to quit.
constexpr int kWindowSeconds = 60;
constexpr int kQuitSeconds = 30;

// stat follows links and takes folders and devices as well as files, so true means that something
// is there under the name. A dangling link or a folder that may not be searched gives false, just
// like a missing file.
bool fileExists(const std::string& path)
{
    // The word struct is needed here: the function stat has the same name and hides the type
    // without it.
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// An environment variable set or removed for one scope; the binary inherits it.
class EnvOverride {
public:
    // A null value removes the variable for the scope, an empty string sets it to empty. Overrides
    // of the same name must end in the reverse order of their making, as scopes do, or the wrong
    // value is put back.
    EnvOverride(const char* name, const char* value) : name_(name)
    {
        // getenv points into the environment itself, which the setenv or unsetenv below may
        // change, so the old value is copied into old_ before either is called.
        const char* old = std::getenv(name);
        // had_ keeps "not set" apart from "set to empty", which old_ alone cannot do: both would
        // leave it an empty string.
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restoring in the destructor also covers a test that stops early: a failed ASSERT returns
    // from the test's function, and the later tests in this process still need the real DISPLAY.
    ~EnvOverride()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// The status says something about the program only when finished is true, so the tests assert
// finished before they look at the status. The defaults describe a run that did not end.
struct Ended {
    bool finished = false;
    int status = -1;
    std::string out;
    std::string err;
};

// The binary run to its end in dir, bounded.
Ended runToEnd(const TempWorkDir& dir, const std::vector<std::string>& arguments, int seconds = kRunSeconds)
{
    OrvaneProcess orvane(dir.path(), arguments);
    Ended ended;
    // A process that did not start is not waited for; it counts as not finished, like one that
    // runs past the limit.
    ended.finished = orvane.started() && orvane.waitForExit(seconds);
    ended.status = orvane.exitCode();
    // The output is collected whether or not the run finished, so that a test that fails on the
    // time limit can still print what the program had said.
    ended.out = orvane.consoleOutput();
    ended.err = orvane.errorOutput();
    return ended;
}

// Makes one word of the text for the shell. Single quotes inside the text are not escaped and
// would end the quoting early, so commands passed here use double quotes where they need quotes of
// their own.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// What a terminal shows of a command: run on a pseudo-terminal by script(1).
std::string terminalTranscript(const TempWorkDir& dir, const std::string& command)
{
    std::string shown;
    // With -q script adds no start and end messages of its own, -c gives it the command, and its
    // log goes to /dev/null, so what is captured is what the terminal would show. Line ends arrive
    // as "\r\n", because the pseudo-terminal turns each "\n" into that pair.
    runBounded("script -qec " + quoted("cd " + dir.path() + " && " + command) + " /dev/null", 60, &shown);
    return shown;
}

// A std::string, so that commands can be built with +. The path goes into shell commands without
// quotes, so it must hold no blank or other character the shell treats specially.
const std::string kBinary = ORVANE_BINARY;

TEST(CommandLine, HelpWithoutADisplayPrintsEveryOptionAndKeyAndTouchesNoTerminal)
{
    TempWorkDir dir;
    EnvOverride noDisplay("DISPLAY", nullptr);
    Ended help = runToEnd(dir, {"--help"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the usage line, with nothing printed before it.
    EXPECT_EQ(help.out.rfind("Usage: orvane [OPTION]... [MODEL.md5mesh [ANIM.md5anim]...]\n", 0), 0u) << help.out;
    for (const char* word : {"--config FILE", "--scene FILE", "--check", "--strict", "--frames N", "--screenshot FILE",
                             "--stats", "--help", "--version", "F12", "F2", "F5", "Escape, q"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    // On a terminal: the text and line ends, no escape sequence, no screen switched.
    const std::string shown = terminalTranscript(dir, "env -u DISPLAY " + kBinary + " --help");
    // Terminal control sequences, the switch to another screen among them, start with the escape
    // character, so its absence rules them all out at once.
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_NE(shown.find("Usage: orvane"), std::string::npos) << shown;
}

TEST(CommandLine, VersionPrintsOneLine)
{
    TempWorkDir dir;
    EnvOverride noDisplay("DISPLAY", nullptr);
    Ended version = runToEnd(dir, {"--version"});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.status, 0);
    ASSERT_EQ(splitLines(version.out).size(), 1u) << version.out;
    EXPECT_EQ(version.out.rfind("orvane ", 0), 0u) << version.out;
    // Only the presence of a digit is asked for, not a certain number, so the test need not change
    // with each release.
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
}

TEST(CommandLine, WrongOptionsPrintTheUsageAndExit2BeforeAnythingElse)
{
    TempWorkDir dir;
    EnvOverride noDisplay("DISPLAY", nullptr);
    // One case for each kind of mistake: an unknown long option, an unknown short one, a missing
    // value, a value that is no number, and an argument that is neither an option nor a model. The
    // usage must follow each of them.
    const struct {
        std::vector<std::string> arguments;
        const char* first;
    } cases[] = {
        {{"--bogus"}, "orvane: unknown option '--bogus'"},
        {{"-v"}, "orvane: unknown option '-v'"},
        {{"--frames"}, "orvane: option '--frames' needs a value"},
        {{"--frames", "ten"}, "orvane: --frames takes a whole number of frames from 1 to 2147483647, not 'ten'"},
        {{"extra"}, "orvane: unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        Ended wrong = runToEnd(dir, c.arguments);
        ASSERT_TRUE(wrong.finished) << c.first;
        EXPECT_EQ(wrong.status, 2) << c.first;
        EXPECT_EQ(wrong.out, "") << c.first;
        std::vector<std::string> lines = splitLines(wrong.err);
        // Three lines are needed before lines[2] is read. The first names the mistake and the
        // third starts the usage; the one between them is left unchecked.
        ASSERT_GE(lines.size(), 3u) << wrong.err;
        EXPECT_EQ(lines[0], c.first);
        EXPECT_EQ(lines[2], "Usage: orvane [OPTION]... [MODEL.md5mesh [ANIM.md5anim]...]");
    }
}

// A screenshot target that is not a regular file is refused before anything
// runs (no window, no frame), so a FIFO cannot block the end of the run and
// a device or a folder is never opened.
TEST(CommandLine, ScreenshotTargetsThatAreNoFilesExit2BeforeTheFirstFrame)
{
    TempWorkDir dir;
    EnvOverride noDisplay("DISPLAY", nullptr);
    // Opening a FIFO for writing blocks until something reads from it, and nothing here does. A
    // program that opened it would hang, and the run would come back as not finished.
    ASSERT_EQ(mkfifo((dir.path() + "/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir.path() + "/pictures").c_str(), 0700), 0);
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"--screenshot", "pipe.png"},
         "orvane: --screenshot 'pipe.png': it is a FIFO, not a regular file: name a PNG file"},
        {{"--screenshot", "/dev/full"},
         "orvane: --screenshot '/dev/full': it is a device, not a regular file: name a PNG file"},
        {{"--frames", "2", "--screenshot", "pictures"},
         "orvane: --screenshot 'pictures': it is a folder, not a regular file: name a PNG file"},
        {{"--screenshot", "nowhere/last.png"}, "orvane: --screenshot 'nowhere/last.png': its folder 'nowhere' does not exist"},
    };
    // The check covers the whole error output: the expected line and its line end, no usage text
    // after it. That sets these refusals apart from the wrong options above, although both end
    // with status 2.
    for (const auto& c : cases) {
        Ended refused = runToEnd(dir, c.arguments, 30);
        ASSERT_TRUE(refused.finished) << c.line;
        EXPECT_EQ(refused.status, 2) << c.line;
        EXPECT_EQ(refused.out, "") << c.line;
        EXPECT_EQ(refused.err, std::string(c.line) + "\n");
    }
    // The empty name stands outside the table because only its first line is compared, while the
    // table's cases compare everything written to the error output.
    Ended empty = runToEnd(dir, {"--screenshot", ""}, 30);
    ASSERT_TRUE(empty.finished);
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(splitLines(empty.err).at(0),
              "orvane: --screenshot takes the name of the PNG file to write, not an empty one");
    // A refusal must also leave the target as it was. The FIFO could have been replaced by a
    // regular file of the same name, which the type bits would show; lstat looks at the name
    // itself, not at what a link there points to.
    struct stat status {};
    ASSERT_EQ(lstat((dir.path() + "/pipe.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// SDL 1.2 without an X display would fall back to a driver that takes over the
// terminal: the program says why in one line before SDL starts, and fails.
TEST(CommandLine, WithoutADisplayOneLineNamesTheCauseAndMakeRun)
{
    TempWorkDir dir;
    // Both files exist and can be read, so the missing display is the only thing that can end
    // these runs.
    dir.write("cfg/config.txt", "renderWidth 320\n");
    dir.write("cfg/scene.txt", "");
    // The second case asks SDL for its X driver by name and must get the same answer. The third
    // has DISPLAY set, so it gets past the first cause and fails only when the display is opened;
    // it relies on no server running with that number.
    const struct {
        const char* environment;
        const char* cause;
    } cases[] = {
        {"env -u DISPLAY", "Error: no display: DISPLAY is not set, so no window can be opened; "},
        {"env -u DISPLAY SDL_VIDEODRIVER=x11", "Error: no display: DISPLAY is not set, so no window can be opened; "},
        {"env DISPLAY=:65533", "Error: no display: the X display ':65533' cannot be opened; "},
    };
    for (const auto& c : cases) {
        const std::string command = std::string(c.environment) + " " + kBinary;
        std::string status;
        // The shell prints the program's status with echo and then succeeds itself. So runBounded
        // must return 0, and the text it captures is the status alone, since both outputs of the
        // program go to files.
        ASSERT_EQ(runBounded("sh -c " + quoted("cd " + dir.path() + " && " + command +
                                               " >out.txt 2>err.txt </dev/null; echo $?"),
                             60, &status),
                  0);
        EXPECT_EQ(std::atoi(status.c_str()), 1) << c.environment;
        EXPECT_EQ(readFile(dir.path() + "/out.txt"), "") << c.environment;
        const std::string expected =
            std::string(c.cause) + "'make run' runs Orvane on a virtual X server when there is no display.\n";
        EXPECT_EQ(readFile(dir.path() + "/err.txt"), expected) << c.environment;

        // A terminal sees that line and nothing else.
        std::string shown = terminalTranscript(dir, command);
        // The same text as in err.txt apart from its end: the last character, "\n", is cut off and
        // "\r\n" put in its place, as the pseudo-terminal sends it. Comparing the whole transcript
        // shows that nothing else reached the terminal.
        EXPECT_EQ(shown, expected.substr(0, expected.size() - 1) + "\r\n") << c.environment;
    }
}

// A file named on the command line is the one meant: one that cannot be
// opened ends the run with one line naming it and status 2, before anything
// else is printed and before any window, with or without --check.
TEST(CommandLine, AConfigOrSceneFileThatCannotBeOpenedExits2BeforeAnyWindow)
{
    TempWorkDir dir;
    dir.write("cfg/config.txt", "renderWidth 160\nrenderHeight 120\n");
    dir.write("cfg/scene.txt", "");
    // The file is written only so that "folder" exists: the case naming it must fail because it is
    // a folder, not because it is missing.
    dir.write("folder/keep.txt", "");
    // The cases mix the two options with others: the last one shows that a good --config does not
    // hide a bad --scene, and the one before it that --check does not turn the refusal into an
    // ordinary fault with status 1.
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--config", "missing.txt"}, "orvane: --config 'missing.txt' cannot be opened: No such file or directory\n"},
        {{"--scene", "my/room.txt", "--frames", "1"},
         "orvane: --scene 'my/room.txt' cannot be opened: No such file or directory\n"},
        {{"--config", "folder"}, "orvane: --config 'folder' cannot be opened: it is a folder\n"},
        {{"--check", "--scene", "none.txt"}, "orvane: --scene 'none.txt' cannot be opened: No such file or directory\n"},
        {{"--config", "cfg/config.txt", "--scene", "gone.txt"},
         "orvane: --scene 'gone.txt' cannot be opened: No such file or directory\n"},
    };
    // The arguments are joined with blanks and split again by the shell, so no argument in the
    // table may hold a blank or a quote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string command = kBinary;
        for (const std::string& argument : c.arguments)
            command += " " + argument;
        std::string status;
        ASSERT_EQ(runBounded("sh -c " + quoted("cd " + dir.path() + " && " + command +
                                               " >out.txt 2>err.txt </dev/null; echo $?"),
                             60, &status),
                  0);
        EXPECT_EQ(std::atoi(status.c_str()), 2);
        // DISPLAY is left as the tests have it here, so a window could have been opened; an empty
        // standard output shows that the run ended before its usual first lines.
        EXPECT_EQ(readFile(dir.path() + "/out.txt"), "") << "nothing read, no window opened";
        EXPECT_EQ(readFile(dir.path() + "/err.txt"), c.line);
    }
}

// A 2 x 2 uncompressed 24-bit TGA: 18 header bytes and 12 of pixels.
std::string smallTga()
{
    // The header starts as zeros, so only the fields that differ are set: byte 2 is the image
    // type, 2 for uncompressed true colour; bytes 12 and 14 are the low bytes of width and height;
    // byte 16 is the bits in a pixel.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    // 2 x 2 pixels of 3 bytes make 12, and with the header 30 bytes in all, the size that the
    // expected --check lines give for each image made here.
    return tga + std::string(12, '\x60');
}

// Two joints, "origin" and "body", as the walk fixture animates them; the
// bind pose spans 0..4, 0..2 and 0..15.
const char* kThingMesh =
    "MD5Version 10\ncommandline \"\"\n\nnumJoints 2\nnumMeshes 1\n\n"
    "joints {\n\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n\t\"body\"\t0 ( 0 0 10 ) ( 0 0 0 )\n}\n\n"
    "mesh {\n\tshader \"test/skin\"\n\n\tnumverts 3\n\tvert 0 ( 0 0 ) 0 1\n\tvert 1 ( 1 0 ) 1 1\n"
    "\tvert 2 ( 0 1 ) 2 1\n\n\tnumtris 1\n\ttri 0 0 2 1\n\n\tnumweights 3\n\tweight 0 0 1 ( 0 0 0 )\n"
    "\tweight 1 1 1 ( 4 0 0 )\n\tweight 2 1 1 ( 0 2 5 )\n}\n";

// test/skin names its height map without an extension, so that the search for skin_h.tga is tested
// too. test/broken names one image that does not exist and one that is only text; its faults count
// only when a surface uses it, so a scene that merely reads this file still passes.
const char* kMaterials =
    "test/skin\n{\n\tdiffusemap skin.tga\n\tbumpmap addnormals( skin_n.tga, heightmap( skin_h, 4 ) )\n}\n\n"
    "test/floor\n{\n\tdiffusemap floor.png\n}\n\n"
    "test/broken\n{\n\tdiffusemap gone.tga\n\tspecularmap notes.tga\n}\n";

// SetUp lays out content that passes the check; each test then writes its own scene and adds or
// spoils the files it is about. A new fixture object, and with it a new folder, is made for each
// test, so one test's broken files do not reach the next.
class CheckE2e : public testing::Test {
protected:
    void SetUp() override
    {
        // Kept out of cfg on purpose: the test with --config and --scene has no cfg files to fall
        // back on. Tests that run --check without those options must write cfg/config.txt and
        // cfg/scene.txt themselves.
        dir.write("my/settings.txt", "modelFolder .\\models\\\n");
        copyShaders(dir);
        dir.write("models/test.mtr", kMaterials);
        dir.write("models/thing.md5mesh", kThingMesh);
        dir.write("models/thing.md5anim", readFixture("md5/walk.md5anim"));
        dir.write("models/skin.tga", smallTga());
        dir.write("models/skin_n.tga", smallTga());
        dir.write("models/skin_h.tga", smallTga());
        // Read as a TGA, the second byte is the colour-map type. Here that is the blank after "a",
        // character 32, which is the number the refusal gives in the broken scene's expected
        // lines. Changing this text may change that message.
        dir.write("models/notes.tga", "a note, not an image\n");
        std::FILE* png = std::fopen((dir.path() + "/models/floor.png").c_str(), "wb");
        // A failed ASSERT in SetUp keeps the test's body from running, so the tests can rely on
        // every file being there.
        ASSERT_NE(png, nullptr);
        // 4 pixels across, 3 down and 3 bytes each: 36 bytes of one dark grey.
        const std::string pixels(4 * 3 * 3, '\x20');
        std::string why;
        ASSERT_TRUE(writePngRgb(png, 4, 3, reinterpret_cast<const unsigned char*>(pixels.data()), why)) << why;
        std::fclose(png);
        // A PNG is compressed, so its size is read from the file instead of being written into the
        // expected text, as the fixed 30 bytes of the TGA files are. This must come after fclose:
        // before it, part of the file may still be in the stream's buffer.
        pngSize = std::to_string(readFile(dir.path() + "/models/floor.png").size());
    }

    // Compares the whole standard output, line by line and in order, so an extra or a moved line
    // fails as well as a wrong one. The error output is not compared, only shown on failure.
    void expectLines(const Ended& ended, const std::vector<std::string>& expected)
    {
        std::vector<std::string> actual = splitLines(ended.out);
        EXPECT_EQ(actual, expected) << describeDifference(expected, actual) << ended.err;
    }

    TempWorkDir dir;
    std::string pngSize;
    // No display is needed: --check opens no window.
    EnvOverride noDisplay{"DISPLAY", nullptr};
};

TEST_F(CheckE2e, GoodSceneFromOtherFilesListsEverythingAndExits0)
{
    dir.write("my/room.txt",
              "material test.mtr\n"
              "creature -model thing.md5mesh -anim thing.md5anim\n"
              "floor -min -10 0 -10 -max 10 0 10 -normal 0 1 0 -material test/floor\n"
              "wall -min -10 0 -10 -max 10 10 -10 -normal 0 0 1\n");
    Ended check = runToEnd(dir, {"--config", "my/settings.txt", "--scene", "my/room.txt", "--check"});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.status, 0);
    // The bounds follow from kThingMesh. Joint "body" stands at 0 0 10 and is not turned, so its
    // weights 4 0 0 and 0 2 5 put vertices at 4 0 10 and 0 2 15, and the third vertex stays at the
    // origin. That gives a maximum of 4 2 15 and a height of 15.
    expectLines(check, {
        "model path = '.\\models\\'",
        "Warning: 'my/room.txt': line 4: wall (surface 1) has no -material: it is drawn with no texture of its own, "
        "with whatever the draw before it left bound; give it -material NAME.",
        "Checking 1 creature and 2 surfaces.",
        "Creature 0: model '.\\models\\thing.md5mesh'",
        "  2 joints, 1 mesh, 3 vertices, 1 triangle",
        "  bounds (model space, z up): min 0.00 0.00 0.00, max 4.00 2.00 15.00; height 15.00",
        "  mesh 0: 3 vertices, 1 triangle, material 'test/skin'",
        "  animation '.\\models\\thing.md5anim': 2 joints, 3 frames at 24 frames a second; matches the mesh",
        "  material 'test/skin': found",
        "    alphatest off, one-sided (front faces), normal map green down the image",
        "    diffusemap '.\\models\\skin.tga': found, 30 bytes, TGA 2 x 2",
        "    heightmap '.\\models\\skin_h': found as '.\\models\\skin_h.tga', 30 bytes, TGA 2 x 2",
        "    bumpmap '.\\models\\skin_n.tga': found, 30 bytes, TGA 2 x 2",
        "Surface 0 (floor):",
        "  material 'test/floor': found",
        "    alphatest off, one-sided (front faces), normal map green down the image",
        "    diffusemap '.\\models\\floor.png': found, " + pngSize + " bytes, PNG 4 x 3",
        "Surface 1 (wall): no material",
        "Shaders in '.\\shaders\\': all 6 files found and readable",
        "Check passed: everything loads and matches.",
    });
}

// A value that is not a finite number refuses the model; a frame without its
// "}" loads but is a fault: both fail the check, each named with its line.
TEST_F(CheckE2e, NotFiniteValuesAndMissingBracesAreFaults)
{
    dir.write("models/nan.md5mesh", replacedIn(kThingMesh, "( 0 0 10 )", "( 0 nan 10 )"));
    // The number before the brace is part of the searched text, so that the brace removed is the
    // one closing the frame that ends in 0.375, not that of another block.
    dir.write("models/open.md5anim", replacedIn(readFixture("md5/walk.md5anim"), "0.375\n}\n", "0.375\n"));
    dir.write("cfg/config.txt", "modelFolder .\\models\\\n");
    dir.write("cfg/scene.txt", "creature -model nan.md5mesh -anim open.md5anim\n");
    Ended check = runToEnd(dir, {"--check"});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.status, 1);
    // Two faults are counted, although the model has two error lines: they describe the same
    // refusal. The animation is still read and described, but as the model was refused there is no
    // mesh to match it with.
    expectLines(check, {
        "model path = '.\\models\\'",
        "Checking 1 creature and 0 surfaces.",
        "Creature 0: model '.\\models\\nan.md5mesh'",
        "Error: '.\\models\\nan.md5mesh': line 9: joint 1 holds nan, which is not a finite number; write a number "
        "there.",
        "Error: '.\\models\\nan.md5mesh': the model holds values that are not finite numbers (1 line, see above): it "
        "cannot be drawn, so it is not loaded.",
        "  the model could not be read (see the line above)",
        "Warning: '.\\models\\open.md5anim': line 29: frame 0 has no closing '}': this line comes where it should "
        "be; end the block with '}' (or check its count).",
        "  animation '.\\models\\open.md5anim': 2 joints, 3 frames at 24 frames a second; no mesh to match",
        "Shaders in '.\\shaders\\': all 6 files found and readable",
        "Check failed: 2 faults (see the lines above).",
    });
}

// What a new user gets: the bundled configuration and scene on the generated content.
TEST(CheckSampleE2e, TheBundledSceneLoadsAndMatches)
{
    EnvOverride noDisplay("DISPLAY", nullptr);
    TempWorkDir dir;
    std::string error;
    generateSampleContent(dir.path() + "/models/sample", error);
    ASSERT_EQ(error, "");
    dir.write("cfg/config.txt", readSource("cfg/config.txt"));
    dir.write("cfg/scene.txt", readSource("cfg/scene.txt"));
    copyShaders(dir);
    Ended check = runToEnd(dir, {"--check"});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.status, 0) << check.out;
    const std::vector<std::string> lines = splitLines(check.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Check passed: everything loads and matches.");
    // Passing alone would also be true of a scene that lists nothing, so the animated creatures
    // are counted too: three must match their meshes. The "; " in the searched text belongs to the
    // verdict, so "does NOT match the mesh" is not counted.
    int matching = 0;
    for (const std::string& line : lines)
        matching += line.find("; matches the mesh") != std::string::npos;
    EXPECT_EQ(matching, 3) << check.out;
}

// What a run would say or do, --check says too: the creature numbered as the
// run numbers it, every mesh its -nodraw hides (left out of its bounds), how
// each material draws, the hint for a name in the wrong letter case, and the
// shader files the configuration's folder must hold.
TEST_F(CheckE2e, SaysWhatTheRunSaysAndDoes)
{
    dir.write("models/four.md5mesh", readFixture("md5/twomeshes.md5mesh"));
    // The first name differs from the mesh's 'models/test/skin' in its capitals only, to bring out
    // the hint about letter case. The second matches exactly and sets every drawing option, so
    // that its line shows each of them away from its default.
    dir.write("models/drawn.mtr",
              "Models/Test/Skin\n{\n\tdiffusemap skin.tga\n}\n\n"
              "models/test/eyes\n{\n\talphatest 0.5\n\ttwosided\n\tnormalgreenup\n\tdiffusemap skin.tga\n}\n");
    dir.write("cfg/config.txt", "modelFolder .\\models\\\n");
    dir.write("cfg/scene.txt",
              "material drawn.mtr\n"
              "creature -model thing.md5mesh\n"
              "creature -model four.md5mesh -nodraw 0 1\n"
              "Cscale 3\n");
    // One shader file is removed and another emptied: two ways to be unusable, each with its own
    // word in the listing, and together the 2 of 6 in the summary line.
    std::remove((dir.path() + "/shaders/creature_fragmentShader_shadow.glsl").c_str());
    dir.write("shaders/env_vertexShader_shadow.glsl", "");
    Ended check = runToEnd(dir, {"--check"});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.status, 1);
    const std::vector<std::string> lines = splitLines(check.out);
    // Compares whole lines, leading blanks included, so a line that only contains the text does
    // not count. The order of the lines and the rest of the output are left open here.
    auto has = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    for (const std::string& line : {
             std::string("Creature 1: model '.\\models\\four.md5mesh'"),
             std::string("  mesh 0: 4 vertices, 2 triangles, material 'models/test/skin', hidden by -nodraw"),
             std::string("  mesh 1: 3 vertices, 1 triangle, material 'models/test/eyes', hidden by -nodraw"),
             std::string("  bounds: every mesh with vertices is hidden by -nodraw; height 0.00"),
             std::string("Warning: '.\\models\\four.md5mesh': creature 1, mesh 0 looks for the material "
                         "'models/test/skin', which no material file defines (2 materials read: 'Models/Test/Skin', "
                         "'models/test/eyes'); the mesh is drawn without its material. 'drawn.mtr' defines "
                         "'Models/Test/Skin', which differs in letter case only: names must match exactly."),
             std::string("  material 'models/test/eyes': found"),
             std::string("    alphatest 0.5 (alpha below it discarded), two-sided, normal map green up the image "
                         "(normalgreenup)"),
             std::string("  shader '.\\shaders\\creature_fragmentShader_shadow.glsl': missing"),
             std::string("  shader '.\\shaders\\env_vertexShader_shadow.glsl': empty"),
             std::string("Shaders in '.\\shaders\\': 2 of the 6 files missing or unreadable (listed above)"),
         })
        EXPECT_TRUE(has(line)) << line << "\n" << check.out << check.err;
    // The scene has two creatures, numbered 0 and 1. Counting from 1 would make the second one
    // "Creature 2".
    EXPECT_FALSE(has("Creature 2: model '.\\models\\four.md5mesh'")) << "numbered from 0, as the run";
}

// The height --check gives is the height the run's load line gives: the
// mesh a -nodraw hides left out (the body reaches past the eyes), Cscale
// applied.
TEST(CheckAgainstRunE2e, HeightLeavesHiddenMeshesOutAsTheRunDoes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    TempWorkDir dir;
    dir.write("models/four.md5mesh", readFixture("md5/twomeshes.md5mesh"));
    dir.write("cfg/config.txt", "modelFolder .\\models\\\nrenderWidth 160\nrenderHeight 120\n");
    copyShaders(dir);
    // The number after `before` up to `after` in the one line holding both.
    auto numberIn = [](const std::string& out, const std::string& before, const std::string& after) {
        // Gives -1 when no line fits, which no height can be, so a changed wording fails the
        // checks on the number instead of passing as 0.
        for (const std::string& line : splitLines(out)) {
            const size_t at = line.find(before);
            // The search for the closing text starts at the opening text, so the two must stand in
            // that order on one line. atof then reads from just behind the opening text and stops
            // at the first character that is not part of the number.
            if (at != std::string::npos && line.find(after, at) != std::string::npos)
                return std::atof(line.c_str() + at + before.size());
        }
        return -1.0;
    };
    auto checkedHeight = [&](const std::string& scene) {
        dir.write("cfg/scene.txt", scene);
        // The override ends with the lambda, so DISPLAY is back for the real run further down,
        // which has to open a window.
        EnvOverride noDisplay("DISPLAY", nullptr);
        Ended check = runToEnd(dir, {"--check"});
        // The lambda returns a value, and an ASSERT can only be used where the function returns
        // nothing. A run that does not finish is reported here, and the test goes on.
        EXPECT_TRUE(check.finished);
        return numberIn(check.out, "  Cscale 3: height ", " in the scene");
    };
    // The same model with and without its first mesh. If both heights were alike, the test would
    // pass even with -nodraw ignored, so a difference of more than 0.5 is asked for before the
    // comparison with the run.
    const double whole = checkedHeight("creature -model four.md5mesh\nCscale 3\n");
    const double checked = checkedHeight("creature -model four.md5mesh -nodraw 0\nCscale 3\n");
    ASSERT_GT(checked, 0.0);
    EXPECT_GT(std::abs(whole - checked), 0.5) << "the hidden mesh's extent must differ for the case to show";

    // Only the run from here on opens a window; the checks above need no display and so come
    // before the lock.
    DisplayLock displayLock;
    Ended run = runToEnd(dir, {"--frames", "1"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
    const double ran = numberIn(run.out, "Creature 0 '.\\models\\four.md5mesh': 2 meshes (1 hidden), 4 joints, 7 "
                                         "vertices, ",
                                " units high");
    // Both heights are read back from printed text and so are rounded; they are compared to within
    // 0.05, not for equality.
    EXPECT_NEAR(ran, checked, 0.05) << run.out;
}

TEST_F(CheckE2e, BrokenSceneNamesEachFaultAndExits1)
{
    // The walk with its second joint renamed, and a 4-joint mesh for the 2-joint walk.
    dir.write("models/renamed.md5anim", replacedIn(readFixture("md5/walk.md5anim"), "\"body\"", "\"torso\""));
    dir.write("models/four.md5mesh", readFixture("md5/twomeshes.md5mesh"));
    dir.write("cfg/config.txt", "modelFolder .\\models\\\n");
    dir.write("cfg/scene.txt",
              "material test.mtr\n"
              "material gone.mtr\n"
              "creature -model nothere.md5mesh\n"
              "creature -model thing.md5mesh -anim renamed.md5anim\n"
              "creature -model four.md5mesh -anim thing.md5anim\n"
              "floor -min -10 0 -10 -max 10 0 10 -normal 0 1 0 -material test/none\n"
              "wall -min -10 0 -10 -max 10 10 -10 -normal 0 0 1 -material test/broken\n");
    Ended check = runToEnd(dir, {"--check"});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.status, 1);
    // The 8 faults add up as the missing material file, 'test/none', the missing model, the
    // animation with 2 joints for 4, the two materials of four.md5mesh that are not found, the
    // missing image and the refused one. That leaves the renamed joint and the joint cut short as
    // warnings that are not counted.
    expectLines(check, {
        "model path = '.\\models\\'",
        "Could not load Material file:'gone.mtr'",
        "Error could not load material 'test/none'.",
        "Checking 3 creatures and 2 surfaces.",
        "Creature 0: model '.\\models\\nothere.md5mesh'",
        "Error: could not open file '.\\models\\nothere.md5mesh'!",
        "  the model could not be read (see the line above)",
        "  animation: none",
        "Creature 1: model '.\\models\\thing.md5mesh'",
        "  2 joints, 1 mesh, 3 vertices, 1 triangle",
        "  bounds (model space, z up): min 0.00 0.00 0.00, max 4.00 2.00 15.00; height 15.00",
        "  mesh 0: 3 vertices, 1 triangle, material 'test/skin'",
        // Renamed joints with the same parents play, with a warning that is no fault.
        "  animation '.\\models\\renamed.md5anim': 2 joints, 3 frames at 24 frames a second; plays on the mesh by "
        "joint index (joint names differ)",
        "Warning: '.\\models\\renamed.md5anim': creature 1 ('thing.md5mesh') plays it by joint index, although joint "
        "names differ: joint 1 is \"torso\" in 'renamed.md5anim' and \"body\" in 'thing.md5mesh'. The joints have "
        "the same parents, so the pose holds; rename the joints if another joint was meant.",
        "  material 'test/skin': found",
        "    alphatest off, one-sided (front faces), normal map green down the image",
        "    diffusemap '.\\models\\skin.tga': found, 30 bytes, TGA 2 x 2",
        "    heightmap '.\\models\\skin_h': found as '.\\models\\skin_h.tga', 30 bytes, TGA 2 x 2",
        "    bumpmap '.\\models\\skin_n.tga': found, 30 bytes, TGA 2 x 2",
        "Creature 2: model '.\\models\\four.md5mesh'",
        // The fixture's "upper arm" ends at its blank: the reader's own warning.
        "Warning: '.\\models\\four.md5mesh': line 11: joint 2 is cut short: it gives 1 of its 8 values, the rest "
        "are read as 0; write the whole line.",
        "  4 joints, 2 meshes, 7 vertices, 3 triangles",
        "  bounds (model space, z up): min -0.36 -0.48 0.00, max 2.00 1.75 4.96; height 4.96",
        "  mesh 0: 4 vertices, 2 triangles, material 'models/test/skin'",
        "  mesh 1: 3 vertices, 1 triangle, material 'models/test/eyes'",
        "  animation '.\\models\\thing.md5anim': 2 joints, 3 frames at 24 frames a second; does NOT match the "
        "mesh: 'thing.md5anim' has 2 joints, 'four.md5mesh' has 4",
        "Shader 'models/test/skin'was NOT found in the library:",
        "Warning: '.\\models\\four.md5mesh': creature 2, mesh 0 looks for the material 'models/test/skin', which no "
        "material file defines (3 materials read: 'test/broken', 'test/floor', 'test/skin'); the mesh is drawn "
        "without its material. Name a material exactly as the shader line does (letter case and folders "
        "included), in a material file the scene lists.",
        "  material 'models/test/skin': NOT found in the material files read",
        "Shader 'models/test/eyes'was NOT found in the library:",
        "Warning: '.\\models\\four.md5mesh': creature 2, mesh 1 looks for the material 'models/test/eyes', which no "
        "material file defines (3 materials read: 'test/broken', 'test/floor', 'test/skin'); the mesh is drawn "
        "without its material. Name a material exactly as the shader line does (letter case and folders "
        "included), in a material file the scene lists.",
        "  material 'models/test/eyes': NOT found in the material files read",
        "Surface 0 (floor):",
        "  material 'test/none': NOT found in the material files read",
        "Surface 1 (wall):",
        "  material 'test/broken': found",
        "    alphatest off, one-sided (front faces), normal map green down the image",
        "    diffusemap '.\\models\\gone.tga': missing",
        "Error: '.\\models\\notes.tga': it is not a TGA image that can be read: colour-map type 32 is not 0 or 1; "
        "write the file again.",
        "    specularmap '.\\models\\notes.tga': refused (see the line above)",
        "Shaders in '.\\shaders\\': all 6 files found and readable",
        "Check failed: 8 faults (see the lines above).",
    });
}

// Position and size in screen pixels. windowPlacement puts -1 in a field it did not find.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the window titled Orvane is on the screen, once it has the size asked for.
bool windowPlacement(int width, int height, Placement& placement)
{
    // Up to 100 tries with 100 ms between them: at least 10 seconds before it gives up. The window
    // may not exist yet, or may not have its final size, when the first try is made.
    for (int i = 0; i < 100; ++i) {
        std::string info;
        runBounded("xwininfo -name Orvane", 10, &info);
        // Gives the number after a label, or -1 if the label is missing, so that a window not yet
        // there does not match any size asked for. Letter case matters: "Width:" must not find the
        // "Border width:" line.
        auto field = [&info](const char* name) {
            size_t at = info.find(name);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::string(name).size());
        };
        placement = Placement{field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
                              field("Height:")};
        // The position counts only together with the right size. On false the caller's placement
        // holds the last reading, which is not a place to capture from.
        if (placement.width == width && placement.height == height)
            return true;
        sleepMs(100);
    }
    return false;
}

// The screen's pixels under the window, 8-bit RGB rows top first.
std::string capture(const Placement& at)
{
    std::string pixels;
    // The crop is cut from the root window in screen coordinates, so whatever covers the window is
    // captured as well. Raw RGB has no header: 320 x 240 pixels give 230400 bytes, which can be
    // compared directly with the pixels of a PNG read back.
    runBounded("import -window root -depth 8 -crop " + std::to_string(at.width) + "x" + std::to_string(at.height) +
                   "+" + std::to_string(at.x) + "+" + std::to_string(at.y) + " +repage rgb:-",
               30, &pixels);
    return pixels;
}

// The size and pixels mean something only when read is true, so the tests check it first.
struct Png {
    bool read = false;
    int width = 0, height = 0;
    std::string rgb;
};

Png readPng(const std::string& path)
{
    Png png;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return png;
    std::string why;
    // The reason for a failure is dropped; the tests see only that the file could not be read.
    png.read = readPngRgb(in, png.width, png.height, png.rgb, why);
    std::fclose(in);
    return png;
}

// Pixels that differ between two images of the same size, and a count of
// distinct colours, so that two blank images do not pass for a match.
int differingPixels(const std::string& a, const std::string& b)
{
    int differing = 0;
    // Steps through whole pixels and ends with the shorter image, so pixels that only one image
    // has are not counted and an empty image differs from nothing. The tests that compare with the
    // screen therefore check that the sizes are equal first.
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differing += a.compare(i, 3, b, i, 3) != 0;
    return differing;
}

size_t distinctColours(const std::string& rgb)
{
    // One flag for each of the 16777216 possible 24-bit colours; vector<bool> packs them into 2
    // MiB, so this can be made anew on each call.
    std::vector<bool> seen(1 << 24);
    size_t count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // The casts matter: where char is signed, a byte such as 0xFF would become -1 and give an
        // index far outside the table. With them the bytes 0x10, 0x20 and 0x30 give the index
        // 0x102030.
        const unsigned colour = static_cast<unsigned char>(rgb[i]) << 16 | static_cast<unsigned char>(rgb[i + 1]) << 8 |
                                static_cast<unsigned char>(rgb[i + 2]);
        // Adds 1 only the first time a colour turns up, so the flag must be read here before the
        // next line sets it.
        count += !seen[colour];
        seen[colour] = true;
    }
    return count;
}

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// How long F12 is held down. Each hold must still give a single picture, which the F12 test checks
// by the files it finds.
constexpr int kHoldMs = 400;

// The sample room without its creatures: every frame the same picture, so a
// frame written by the program and one taken from the screen can be compared.
class RenderE2e : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
        // Returns an error text, empty when the room was written; the text is shown if the
        // comparison fails.
        ASSERT_EQ(writeStillSampleRoom(dir, kWidth, kHeight), "");
    }

    // The normal run: the window, its pixels after a moment, act, then the end.
    std::string runAndCapture(const std::function<void()>& act = [] {})
    {
        // The steps build on one another: the size must be right before the place is read, and the
        // place is needed for every capture. The checks are EXPECTs, since this function returns a
        // value, so after a failure the rest still runs and the process is still told to quit.
        OrvaneProcess orvane(dir.path());
        EXPECT_TRUE(orvane.started());
        Placement at;
        EXPECT_TRUE(orvane.waitForWindowSize(kWidth, kHeight, kWindowSeconds))
            << orvane.consoleOutput() << orvane.errorOutput();
        EXPECT_TRUE(windowPlacement(kWidth, kHeight, at));
        EXPECT_TRUE(orvane.waitForConsole(" surfaces.\n", kWindowSeconds)) << orvane.consoleOutput();
        // This first picture is only a sign that the room is being drawn. act must not send keys
        // before that, or they could reach a window that does not handle them yet.
        EXPECT_FALSE(stablePicture(at).empty()) << "the room never showed";
        act();
        // Taken again after act, so that the picture returned shows the window as act left it.
        std::string pixels = stablePicture(at);
        EXPECT_TRUE(orvane.quitWithSignal(kQuitSeconds));
        EXPECT_EQ(orvane.exitCode(), 0) << orvane.errorOutput();
        // The process object goes when this returns, so its output is kept in the fixture for
        // linesStartingWith and for failure messages.
        console = orvane.consoleOutput();
        return pixels;
    }

    // The window once it shows the room and two captures a moment apart agree:
    // past the first, long frames, however slow the machine. Empty if never.
    std::string stablePicture(const Placement& at)
    {
        std::string previous;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWindowSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string pixels = capture(at);
            // On the first pass previous is empty, so at least two captures are needed, 300 ms or
            // more apart. Two equal captures could also both be blank; more than 200 colours tells
            // the room from an empty window. The cheap comparison comes first, so colours are
            // counted only for equal captures.
            if (pixels == previous && distinctColours(pixels) > 200)
                return pixels;
            previous = pixels;
            sleepMs(300);
        }
        return std::string();
    }

    std::vector<std::string> linesStartingWith(const std::string& prefix) const
    {
        // The leading :: is needed: inside the class the plain name finds this member, which takes
        // one argument, and hides the function of the same name outside.
        return ::linesStartingWith(console, prefix);
    }

    // Declared first, so it is made before the folder and given back after it: the display stays
    // locked for the whole life of the fixture.
    DisplayLock displayLock;
    TempWorkDir dir;
    std::string console;
};

// The start view is the configured camera wherever the X server left the
// pointer: at the window's centre, off it inside the window, or outside it
// (xvfb-run's screen centre, right of and below a small window).
TEST_F(RenderE2e, TheViewIsTheSameWhereverThePointerStarts)
{
    struct Start {
        const char* name;
        int x, y;
    };
    // xdotool takes screen coordinates, so these names hold for a window at the top left of the
    // screen: 160 120 is its centre, 230 70 lies inside it, and 640 512 is beyond its 320 x 240
    // pixels.
    const Start starts[] = {{"the window's centre", kWidth / 2, kHeight / 2},
                            {"off the centre", kWidth / 2 + 70, kHeight / 2 - 50},
                            {"outside the window", 640, 512}};
    Png first;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        runBounded("xdotool mousemove " + std::to_string(start.x) + " " + std::to_string(start.y), 10);
        const std::string file = std::string("start-") + std::to_string(start.x) + ".png";
        Ended run = runToEnd(dir, {"--frames", "20", "--screenshot", file});
        ASSERT_TRUE(run.finished) << run.out << run.err;
        ASSERT_EQ(run.status, 0) << run.err;
        Png picture = readPng(dir.path() + "/" + file);
        ASSERT_TRUE(picture.read);
        // The first run's picture is the measure for the others. It must show the room, or three
        // equal blank frames would pass.
        if (!first.read) {
            first = picture;
            ASSERT_GT(distinctColours(first.rgb), 200u) << "the room shows";
            continue;
        }
        EXPECT_EQ(differingPixels(first.rgb, picture.rgb), 0);
    }
}

TEST_F(RenderE2e, FramesAndScreenshotWriteTheLastFrameAsTheScreenShowsIt)
{
    Ended run = runToEnd(dir, {"--frames", "5", "--screenshot", "last.png", "--stats"});
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_GE(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines.back(), "Ending engine.");

    // The usual transcript, then the screenshot and the statistics before the end.
    size_t saved = std::find(lines.begin(), lines.end(), "Screenshot saved: last.png") - lines.begin();
    // find gives the end when the line is missing, which makes saved equal to the number of lines;
    // the check must come before saved is used as an index.
    ASSERT_LT(saved, lines.size()) << run.out;
    EXPECT_EQ(lines[saved - 1], "Loading 6 surfaces.");
    ASSERT_LT(saved + 2, lines.size()) << run.out;
    EXPECT_EQ(lines[saved + 1], "Frames: 5");
    double median = -1, p90 = -1, max = -1;
    ASSERT_EQ(std::sscanf(lines[saved + 2].c_str(), "Frame time: median %lf ms, p90 %lf ms, max %lf ms", &median,
                          &p90, &max),
              3)
        << lines[saved + 2];
    // A median above 0 shows that times were really measured; the order of the three values holds
    // for any set of frames, so the test does not depend on the machine's speed.
    EXPECT_GT(median, 0.0);
    EXPECT_LE(median, p90);
    EXPECT_LE(p90, max);
    // Then each pass of the frame's table that ran, in its order (no occlusion
    // pass: the shafts are off), each no longer than the frames' maximum.
    const char* passes[] = {"culling", "unshadowed", "shadow maps", "main", "composite", "final state"};
    // The whole tail is counted: saved lines before the screenshot line, 3 for that line and the
    // two on frames, one for each of the 6 passes, and the last line. One pass more or less, or
    // any other line, fails here, before the loop below uses the indexes.
    ASSERT_EQ(lines.size(), saved + 3 + std::size(passes) + 1) << run.out;
    for (size_t p = 0; p < std::size(passes); ++p) {
        const std::string prefix = std::string("Pass ") + passes[p] + ": median ";
        const std::string& line = lines[saved + 3 + p];
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        double passMedian = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "%lf ms", &passMedian), 1) << line;
        EXPECT_GE(passMedian, 0.0) << line;
        // A pass is part of a frame, so no pass can have a median above the longest frame time.
        EXPECT_LE(passMedian, max) << line;
    }

    const Png png = readPng(dir.path() + "/last.png");
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, kWidth);
    EXPECT_EQ(png.height, kHeight);
    EXPECT_GT(distinctColours(png.rgb), 200u) << "the room, not a blank frame";

    // This is a second run of the program, not the one that wrote the PNG. The two can be compared
    // pixel by pixel only because the room stands still and every frame is the same.
    const std::string screen = runAndCapture();
    ASSERT_EQ(screen.size(), png.rgb.size());
    EXPECT_EQ(differingPixels(screen, png.rgb), 0) << "the PNG holds the frame the window shows";
}

TEST_F(RenderE2e, F12SavesNumberedScreenshotsAndNeverOverwritesAFile)
{
    // Takes the first number before the program starts, so the two pictures must become 0002 and
    // 0003, and this text must still be there at the end.
    dir.write("orvane-0001.png", "someone else's file");
    std::string screen = runAndCapture([] {
        // The pause between the two holds lets the key be seen as released, so that the second one
        // counts as a new press.
        holdKey("F12", kHoldMs);
        sleepMs(300);
        holdKey("F12", kHoldMs);
        sleepMs(300);
    });
    EXPECT_EQ(linesStartingWith("Screenshot saved: "),
              (std::vector<std::string>{"Screenshot saved: orvane-0002.png", "Screenshot saved: orvane-0003.png"}))
        << console;
    EXPECT_EQ(readFile(dir.path() + "/orvane-0001.png"), "someone else's file");
    // Two presses, two files: a fourth number would mean that a key held down took more than one
    // picture.
    EXPECT_FALSE(fileExists(dir.path() + "/orvane-0004.png"));
    for (const char* name : {"/orvane-0002.png", "/orvane-0003.png"}) {
        const Png png = readPng(dir.path() + name);
        ASSERT_TRUE(png.read) << name;
        EXPECT_EQ(png.width, kWidth);
        EXPECT_EQ(png.height, kHeight);
        ASSERT_EQ(png.rgb.size(), screen.size());
        EXPECT_EQ(differingPixels(png.rgb, screen), 0) << name;
    }
}

// A write that fails part way (a full disk; here the file-size limit) removes
// only its temporary file: the file of that name stays as it was, one line
// says why, and the run ends with status 1.
TEST_F(RenderE2e, AScreenshotThatCannotBeWrittenWholeLeavesTheFileThereAndExits1)
{
    dir.write("last.png", "the picture from yesterday");
    std::string out;
    // An ignored signal stays ignored through exec, so a write past the limit fails with "File too
    // large" instead of ending the process. bash counts ulimit -f in units of 1024 bytes, so 4
    // means 4096 bytes, less than the picture needs. exec puts the program in the shell's place,
    // so the status returned is its own.
    const int status = runBounded("bash -c " + quoted("cd " + dir.path() + " && trap \"\" XFSZ && ulimit -f 4 && exec " +
                                                      kBinary + " --frames 3 --screenshot last.png 2>&1"),
                                  kRunSeconds, &out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("\nError: 'last.png': could not write the screenshot: File too large; the file there is left "
                       "as it was\nEnding engine.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(readFile(dir.path() + "/last.png"), "the picture from yesterday");
    std::string listing;
    runBounded("ls -A " + dir.path(), 10, &listing);
    // The dot at the end matters: last.png itself is expected in the listing, while a temporary
    // file left behind as last.png. with something after it is not.
    EXPECT_EQ(listing.find("last.png."), std::string::npos) << listing;
}

// Content faults keep the status 0 unless --strict asks for 1.
TEST(StrictE2e, AContentFaultFailsTheRunOnlyWhenStrict)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DisplayLock displayLock;
    TempWorkDir dir;
    dir.write("cfg/config.txt", "renderWidth 160\nrenderHeight 120\nmodelFolder .\\models\\\n");
    dir.write("models/test.mtr", "test/skin\n{\n\tdiffusemap skin.tga\n}\n");
    const std::string kStrictLine =
        "Exit status 1 (--strict): a file, model, animation, material or image failed to load.";
    // The second and third cases use the same scene with and without --strict, so only the option
    // can make the difference in status. The first shows that --strict alone does not fail a run
    // with no faults.
    const struct {
        const char* name;
        std::string scene;
        bool strict;
        int status;
    } cases[] = {
        {"clean, strict", "", true, 0},
        {"material file missing", "material gone.mtr\n", false, 0},
        {"material file missing, strict", "material gone.mtr\n", true, 1},
        {"image missing, strict", "material test.mtr\nfloor -min 0 0 0 -max 1 0 1 -normal 0 1 0 -material test/skin\n",
         true, 1},
        {"model missing, strict", "creature -model gone.md5mesh\n", true, 1},
    };
    for (const auto& c : cases) {
        dir.write("cfg/scene.txt", c.scene);
        std::vector<std::string> arguments = {"--frames", "2"};
        if (c.strict)
            arguments.push_back("--strict");
        Ended run = runToEnd(dir, arguments);
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_GE(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines.back(), "Ending engine.") << c.name;
        // Checks both ways at once: the line stands just before "Ending engine." when the status
        // is 1, and is not there when it is 0.
        EXPECT_EQ(lines[lines.size() - 2] == kStrictLine, c.status == 1) << c.name << "\n" << run.out;
    }
}

// The other files are read instead of .\cfg\*.txt, which do not exist here;
// the folders they name stay relative to the working directory.
TEST(OtherFilesE2e, ConfigAndSceneOptionsAreReadInANormalRun)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DisplayLock displayLock;
    TempWorkDir dir;
    dir.write("setup/small.txt", "renderWidth 200\nrenderHeight 150\nshaderFolder .\\shaders\\\n");
    // The blank in the name shows that the option takes it as one argument; runToEnd passes a list
    // of arguments, with no shell line to split it.
    dir.write("setup/empty room.txt", "");
    Ended run = runToEnd(dir, {"--config", "setup/small.txt", "--scene", "setup/empty room.txt", "--frames", "2",
                               "--screenshot", "frame.png"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
    // Starts from the usual lines of a run and changes only what the other files change: the
    // configuration's line and the scene's name in one warning. The 15 replaced characters are the
    // length of .\cfg\scene.txt.
    Transcript transcript;
    transcript.config = {"folder path = '.\\shaders\\'"};
    // The scene's warning names the scene file read.
    transcript.initialise[3].replace(transcript.initialise[3].find(".\\cfg\\scene.txt"), 15, "setup/empty room.txt");
    std::vector<std::string> expected = transcript.lines();
    // The screenshot line belongs just before the last line, "Ending engine.", so it is inserted
    // one place before the end.
    expected.insert(expected.end() - 1, "Screenshot saved: frame.png");
    std::vector<std::string> actual = splitLines(run.out);
    EXPECT_EQ(actual, expected) << describeDifference(expected, actual);
    const Png png = readPng(dir.path() + "/frame.png");
    ASSERT_TRUE(png.read);
    // 200 x 150 is given only in setup/small.txt, so the size of the picture also proves that this
    // file was the one read.
    EXPECT_EQ(png.width, 200);
    EXPECT_EQ(png.height, 150);
}

// A driver without windows of that many samples: the window opens without them.
TEST(AntiAliasingE2e, SamplesTheDriverLacksOpenTheWindowWithoutAndSaySo)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    DisplayLock displayLock;
    TempWorkDir dir;
    dir.write("cfg/config.txt", "antiAliasing 64\nrenderWidth 160\nrenderHeight 120\n");
    dir.write("cfg/scene.txt", "");
    Ended run = runToEnd(dir, {"--frames", "2"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
    Transcript transcript;
    transcript.config = {"AA = 64x"};
    std::vector<std::string> expected = transcript.lines();
    // The line must be in the transcript: the insert below goes one place after it, and there is
    // no such place after the end. The position cannot be used again once the insert has been
    // made.
    auto sdl = std::find(expected.begin(), expected.end(), "Initiating SDL......OK.");
    expected.insert(sdl + 1, "Warning: '.\\cfg\\config.txt': antiAliasing 64: the driver has no window with 64 "
                             "samples, so it opens without multisampling.");
    std::vector<std::string> actual = splitLines(run.out);
    EXPECT_EQ(actual, expected) << describeDifference(expected, actual);
}

#ifdef ORVANE_RELEASE_BINARY
// Memory running out outside the model read: one line names the step, and
// the process ends with status 1 instead of an abort in some library. A
// million empty materials need some 400 MB; the process may have 256 MB.
TEST(OutOfMemoryE2e, RunningOutWhileReadingTheSceneNamesTheStep)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    TempWorkDir dir;
    dir.write("cfg/config.txt", "modelFolder .\\models\\\n");
    dir.write("cfg/scene.txt", "material many.mtr\n");
    // The names run from m0 to m999999, all different, so no material can take the place of an
    // earlier one and each has to be kept.
    std::string materials;
    for (int i = 0; i < 1000000; ++i)
        materials += "m" + std::to_string(i) + "\n{\n}\n";
    dir.write("models/many.mtr", materials);

    // 256ull << 20 is 268435456 bytes, the 256 MB limit given to the process; the empty list means
    // no options, so it reads the two files in cfg.
    OrvaneProcess orvane(dir.path(), ORVANE_RELEASE_BINARY, 256ull << 20, {});
    ASSERT_TRUE(orvane.started());
    ASSERT_TRUE(orvane.waitForExit(kRunSeconds));
    EXPECT_EQ(orvane.exitCode(), 1) << orvane.errorOutput();
    // The "model path" line shows that the configuration was read before memory ran out. The error
    // must be the last line: nothing of the window or the engine may follow it.
    EXPECT_EQ(splitLines(orvane.consoleOutput()),
              (std::vector<std::string>{"Starting engine... ", "model path = '.\\models\\'",
                                        "Error: out of memory while reading the configuration and the scene; Orvane "
                                        "ends."}))
        << orvane.errorOutput();
}
#endif

}  // namespace
