/*
 * Feeds MD5 animation text to Md5Animation and compares the printed messages and the filled-in
 * fields with exact expectations. Cases mostly change one piece of the walk fixture through
 * replaced or cutBefore and pass the result to readText, which returns what the reader printed;
 * the frame-value cases build a small one-joint text instead. A text that loads may print
 * warnings, while a refused one must print its cause and leave the object as isEmptyAnimation
 * describes. Expected messages carry line numbers of the changed text, so an edit to the fixture
 * or to oneJointAnimation moves them.
 */
#include "Float3Expect.h"
#include "TestSupport.h"
#include "model/Md5Animation.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text is handed over in memory, so no file has to exist under this name. It only has to come
// back in the messages, backslashes included.
const char* const kPath = "models\\test\\walk.md5anim";
const std::string kError = "Error: 'models\\test\\walk.md5anim': ";
// Warnings go with an animation that loads and errors with one that is refused, so the prefix of
// an expected output also tells which result a case has.
const std::string kWarning = "Warning: 'models\\test\\walk.md5anim': ";

// A frame of oneJointAnimation (its "frame" line on line 21) that gives fewer
// of its four values.
std::string frameCut(int given)
{
    return kWarning + "line 21: frame 0 is cut short: it gives " + std::to_string(given) +
           " of its 4 values, the rest are read as 0; write the whole line.\n";
}

// Each call returns a string of its own, so a case can change the text without touching what
// another case reads.
std::string fixture()
{
    return readFixture("md5/walk.md5anim");
}

// The piece to replace has to be spelled as the fixture has it, tabs and line ends included. A
// replacement with more or fewer line ends moves the line numbers that later messages give.
std::string replaced(const std::string& from, const std::string& to)
{
    return replacedIn(fixture(), from, to);
}

// The leading :: is needed: inside this namespace the plain name finds only this two-parameter
// function, which hides the shared one, and the call with four arguments would not compile. The
// last argument is the fixture's line end, a bare "\n" here.
std::string cutBefore(const std::string& marker, int blankLines = 0)
{
    return ::cutBefore(fixture(), marker, blankLines, "\n");
}

// One joint animating four components (position x, y, z, orientation x), then the given frame blocks.
std::string oneJointAnimation(int frames, const std::string& frameBlocks)
{
    // Flags 15 is 1 + 2 + 4 + 8, four set bits and so four values per frame, which is why
    // numAnimatedComponents says 4; they start at component 0. Change one of these numbers and the
    // others must follow, or the joint would reach past its frame.
    std::string text = "MD5Version 10\ncommandline \"x\"\nnumFrames " + std::to_string(frames) +
                       "\nnumJoints 1\nframeRate 24\nnumAnimatedComponents 4\n\nhierarchy {\n\t\"root\"\t-1 15 0\n}\n"
                       "\nbounds {\n";
    // The bounds block needs one entry per frame, so the frame count also decides on which line
    // the frame blocks begin. The number of blocks in frameBlocks is not compared with frames
    // here; the caller keeps them equal.
    for (int f = 0; f < frames; ++f)
        text += "\t( 0 0 0 ) ( 1 1 1 )\n";
    return text + "}\n\nbaseframe {\n\t( 0 0 0 ) ( 0 0 0 )\n}\n\n" + frameBlocks;
}

// The object is filled while stdout is captured, so the caller gets the messages as the result and
// looks at the fields afterwards. Fields compared before this call would be those of a fresh
// object.
std::string readText(Md5Animation& animation, const std::string& text)
{
    return captureStdout([&] { animation.readText(text, kPath); });
}

// Zero or a negative count gives an empty string.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Both the counts and the vectors are looked at, because a reader that resets one and forgets the
// other would leave a count that points past an empty vector. The version, the frame rate and the
// command line are not part of the test, so they may keep what was read before the refusal.
bool isEmptyAnimation(const Md5Animation& a)
{
    return !a.loaded && a.readOk == 0 && a.jointCount == 0 && a.frameCount == 0 && a.hierarchyCount == 0 &&
           a.boundsCount == 0 && a.baseFrameCount == 0 && a.animatedComponentCount == 0 && a.frameSkeletons.empty() &&
           a.baseFrame.empty() && a.frameComponents.empty() && a.hierarchy.empty() && a.bounds.empty();
}

} // namespace

TEST(Md5AnimationReader, ReadsTheWalkAnimation)
{
    Md5Animation a;
    // An empty output is part of the expectation: neither the blank bounds line nor the comment in
    // the hierarchy may cause a warning.
    EXPECT_EQ(readText(a, fixture()), "");
    // This stops the test when nothing was loaded, since the checks further down index into the
    // vectors.
    ASSERT_TRUE(a.loaded);
    EXPECT_EQ(a.readOk, 1);
    EXPECT_EQ(a.formatVersion, 10);
    // The value ends at the first blank and keeps its opening quote, so only the first word of the
    // quoted text is stored.
    EXPECT_STREQ(a.commandLine, "\"anim");
    EXPECT_EQ(a.frameCount, 3);
    EXPECT_EQ(a.jointCount, 2);
    EXPECT_EQ(a.frameRate, 24);
    EXPECT_EQ(a.animatedComponentCount, 4);
    EXPECT_EQ(a.hierarchyCount, 2);
    EXPECT_EQ(a.baseFrameCount, 2);
    EXPECT_EQ(a.boundsCount, 3);

    // The first line ends in a comment, the second does not.
    ASSERT_EQ(a.hierarchy.size(), 2u);
    // Joint names keep both of their quotes, so code that compares names has to count them in.
    EXPECT_STREQ(a.hierarchy[0].name, "\"origin\"");
    EXPECT_EQ(a.hierarchy[0].parent, -1);
    EXPECT_EQ(a.hierarchy[0].flags, 0);
    EXPECT_EQ(a.hierarchy[0].firstComponent, 0);
    EXPECT_STREQ(a.hierarchy[1].name, "\"body\"");
    EXPECT_EQ(a.hierarchy[1].parent, 0);
    // Flags 57 is 32 + 16 + 8 + 1, four set bits. From firstComponent 0 the joint takes components
    // 0 to 3, exactly the four values each frame has.
    EXPECT_EQ(a.hierarchy[1].flags, 57);
    EXPECT_EQ(a.hierarchy[1].firstComponent, 0);

    // The blank second line of the block is an entry of zeros.
    ASSERT_EQ(a.bounds.size(), 3u);
    expectFloat3(a.bounds[0].min, Float3{-1, -1, 0});
    expectFloat3(a.bounds[0].max, Float3{1, 1, 2});
    // The entry still counts for frame 1; skipping the blank line would move the third entry into
    // its place and leave the block one short.
    expectFloat3(a.bounds[1].min, Float3{0, 0, 0});
    expectFloat3(a.bounds[1].max, Float3{0, 0, 0});
    expectFloat3(a.bounds[2].min, Float3{-3, -3, -1});
    expectFloat3(a.bounds[2].max, Float3{3, 3, 4.5f});

    ASSERT_EQ(a.baseFrame.size(), 2u);
    expectFloat3(a.baseFrame[0].position, Float3{0, 0, 0});
    // The file gives only x, y and z of an orientation; w is worked out as the negative root of
    // what is left to length 1. For 0, 0, 0 that is -sqrt(1) = -1, and for three times 0.5 it is
    // -sqrt(1 - 0.75) = -0.5, the value checked for the second joint.
    EXPECT_FLOAT_EQ(a.baseFrame[0].orientation.w, -1.0f);
    expectFloat3(a.baseFrame[1].position, Float3{0, 1, 2});
    EXPECT_FLOAT_EQ(a.baseFrame[1].orientation.x, 0.5f);
    EXPECT_FLOAT_EQ(a.baseFrame[1].orientation.y, 0.5f);
    EXPECT_FLOAT_EQ(a.baseFrame[1].orientation.z, 0.5f);
    EXPECT_FLOAT_EQ(a.baseFrame[1].orientation.w, -0.5f);

    // The comparison is exact, which works because these fractions are sums of powers of two and
    // have no rounding in a float.
    EXPECT_EQ(a.frameComponents, (std::vector<std::vector<float>>{
                                     {0.25f, 0.5f, 0.125f, 0.375f}, {1, 2, 3, 4}, {5, 6, 7, 8}}));
    ASSERT_EQ(a.frameSkeletons.size(), 3u);
    // There is a skeleton for each frame, and each holds all joints, including "origin", which has
    // no animated component.
    for (const std::vector<Md5Joint>& skeleton : a.frameSkeletons)
        EXPECT_EQ(skeleton.size(), 2u);
}

TEST(Md5AnimationReader, LoadsFromTheModelFolder)
{
    TempWorkDir dir;
    dir.write("models/walk.md5anim", fixture());
    // The folder ends with its separator, since the expected message below shows folder and name
    // joined with nothing added between them.
    const std::string modelFolder = ".\\models\\";

    Md5Animation found;
    EXPECT_EQ(captureStdout([&] { found.load(modelFolder, "walk.md5anim"); }), "");
    EXPECT_TRUE(found.loaded);
    EXPECT_EQ(found.frameCount, 3);

    // A second object keeps the result of the first load out of this check: loaded has to be false
    // because this load failed.
    Md5Animation missing;
    EXPECT_EQ(captureStdout([&] { missing.load(modelFolder, "run.md5anim"); }),
              "Error: could not open file '.\\models\\run.md5anim'!\n");
    EXPECT_FALSE(missing.loaded);
}

// The line layout inside a frame block carries no meaning: values are taken in order until the
// frame has its four, a brace or white space ends a number, and what follows up to the closing
// brace is dropped. A frame with too few is filled up with zeros and named in a warning.
TEST(Md5AnimationReader, FrameValuesAreAStreamOfNumbers)
{
    struct Case {
        const char* name;
        int frames;
        std::string blocks;
        std::vector<std::vector<float>> components;
        // Cases that read without a message leave this out and so expect empty output.
        std::string output = "";
    };
    // The 1500 blanks and the 1200 extra " 9" (2400 characters) make lines longer than the reader
    // takes at once, so a number, a brace or the next frame line must still be found after the
    // break. Frames are stored in file order: "frame 7" followed by "frame 3" fills entries 0 and
    // 1. The written numbers are not used to place them.
    const std::vector<Case> cases = {
        {"all on one line", 1, "frame 0 {\n\t1 2 3 4\n}\n", {{1, 2, 3, 4}}},
        {"one per line", 1, "frame 0 {\n1\n2\n3\n4\n}\n", {{1, 2, 3, 4}}},
        {"any white space", 1, "frame 0 {\r\n\t1\t2\r\n\r\n   3\r\n4\r\n}\r\n", {{1, 2, 3, 4}}},
        {"signs and exponents", 1, "frame 0 {\n-1.5 2e-1 +3 .5\n}\n", {{-1.5f, 0.2f, 3, 0.5f}}},
        {"fewer values, the next frame still found", 2, "frame 0 {\n\t1 2\n}\nframe 1 {\n\t5 6 7 8\n}\n",
         {{1, 2, 0, 0}, {5, 6, 7, 8}}, frameCut(2)},
        {"no values", 2, "frame 0 {\n}\nframe 1 {\n5 6 7 8\n}\n", {{0, 0, 0, 0}, {5, 6, 7, 8}}, frameCut(0)},
        {"fewer values, brace on their line", 2, "frame 0 {\n1 2 }\nframe 1 {\n5 6 7 8\n}\n",
         {{1, 2, 0, 0}, {5, 6, 7, 8}}, frameCut(2)},
        {"more values are ignored", 2, "frame 0 {\n\t1 2 3 4 9 9\n\t9\n}\nframe 1 {\n5 6 7 8\n}\n",
         {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"brace right after the last value", 2, "frame 0 {\n1 2 3 4}\nframe 1 {\n5 6 7 8}\n",
         {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"the frame line's own words are not values", 1, "frame 0 { 9 9 9 9\n1 2 3 4\n}\n", {{1, 2, 3, 4}}},
        {"fewer values after blanks longer than a line piece", 2,
         "frame 0 {\n" + std::string(1500, ' ') + "1 2 }\nframe 1 {\n5 6 7 8\n}\n", {{1, 2, 0, 0}, {5, 6, 7, 8}},
         frameCut(2)},
        {"extra values on a line longer than a piece", 2,
         "frame 0 {\n1 2 3 4" + repeated(" 9", 1200) + "\n}\nframe 1 {\n5 6 7 8\n}\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"a frame line is known by its first five characters", 1, "frame{\n1 2 3 4\n}\n", {{1, 2, 3, 4}}},
        {"an indented frame line is passed over", 1, " frame 0 {\n9 9 9 9\n}\nframe 0 {\n1 2 3 4\n}\n",
         {{1, 2, 3, 4}}},
        {"file order, not the written number", 2, "frame 7 {\n1 2 3 4\n}\n// between\nframe 3 {\n5 6 7 8\n}\n",
         {{1, 2, 3, 4}, {5, 6, 7, 8}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Md5Animation a;
        // The whole output is compared, so an extra warning fails a case as much as a missing one.
        EXPECT_EQ(readText(a, oneJointAnimation(test.frames, test.blocks)), test.output);
        EXPECT_TRUE(a.loaded);
        // Numbers are compared exactly, so 2e-1 has to become the same float as the literal 0.2f.
        EXPECT_EQ(a.frameComponents, test.components);
    }
}

TEST(Md5AnimationReader, BlockLinesBeginWithTheirPrefixInTheFirstColumn)
{
    // A line with less of the prefix, or the prefix further in, is passed over: the
    // blocks still start on their own lines and read as in the fixture.
    const std::string text = replacedIn(
        replacedIn(replaced("hierarchy {", "hierarc\n\thierarchy {\nhierarchy {"), "bounds {",
                   "bounds\n\tbounds {\nbounds {"),
        "baseframe {", "basefra\n\tbaseframe {\nbaseframe {");
    // Each decoy stands directly before the real block line. If the indented one opened the block,
    // the real "hierarchy {" line would be taken as joint 0 and the names, bounds and positions
    // below would all be one entry off.
    Md5Animation a;
    EXPECT_EQ(readText(a, text), "");
    ASSERT_TRUE(a.loaded);
    EXPECT_STREQ(a.hierarchy[0].name, "\"origin\"");
    EXPECT_EQ(a.hierarchy[1].flags, 57);
    expectFloat3(a.bounds[0].min, Float3{-1, -1, 0});
    expectFloat3(a.bounds[2].max, Float3{3, 3, 4.5f});
    expectFloat3(a.baseFrame[1].position, Float3{0, 1, 2});
    EXPECT_EQ(a.frameComponents[0], (std::vector<float>{0.25f, 0.5f, 0.125f, 0.375f}));
}

TEST(Md5AnimationReader, JointsWithFlagsZeroNeedNoComponents)
{
    // First component 99 is far past the four values of a frame, yet flags 0 take no value from
    // it, so there is nothing to refuse. The same number on a joint with flags would be an error,
    // and here it is kept as written.
    Md5Animation a;
    EXPECT_EQ(readText(a, replaced("\"origin\"\t-1 0 0", "\"origin\"\t-1 0 99")), "");
    EXPECT_TRUE(a.loaded);
    EXPECT_EQ(a.hierarchy[0].firstComponent, 99);
}

TEST(Md5AnimationReader, BrokenFilesAreNotLoaded)
{
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    // 1100 times 1000 is 1100000 poses, above the limit of 1048576, while 6 components in 1100
    // frames are only 6600 values. The 8000 line ends give the text enough length that neither
    // count is refused earlier as more than the file can hold.
    std::string manyPoses = "MD5Version 10\ncommandline x\nnumFrames 1100\nnumJoints 1000\nframeRate 24\n"
                            "numAnimatedComponents 6\n" + std::string(8000, '\n');
    // The limits are hit just past the edge: 5592406 components in 3 frames are 16777218 values,
    // two above 16777216. With 2000000000 the product is 6000000000, more than a 32-bit int holds,
    // so it must not be computed in one. For a joint, the first component plus the number of set
    // flags may not pass the frame: flags 57 from component 1 need 1 + 4 = 5 of 4.
    const std::vector<Case> cases = {
        {"empty file", "",
         kError + "the file has no MD5 header (no MD5Version, numFrames or numJoints line): it is not an MD5 "
                  "animation file.\n"},
        // A line that is absent is named, wherever the file ends.
        {"cut before commandline", cutBefore("commandline"), kError + "the file has no numFrames line; write it among the header lines, before the hierarchy block.\n"},
        {"cut before numFrames", cutBefore("numFrames"), kError + "the file has no numFrames line; write it among the header lines, before the hierarchy block.\n"},
        {"cut before numJoints", cutBefore("numJoints", 30), kError + "the file has no numJoints line; write it among the header lines, before the hierarchy block.\n"},
        {"cut before frameRate", cutBefore("frameRate", 30), kError + "the file has no frameRate line; write it among the header lines, before the hierarchy block.\n"},
        {"cut before numAnimatedComponents", cutBefore("numAnimatedComponents"), kError + "the file has no numAnimatedComponents line; write it among the header lines, before the hierarchy block.\n"},
        {"no frameRate line", replaced("frameRate 24", ""), kError + "the file has no frameRate line; write it among the header lines, before the hierarchy block.\n"},
        {"cut before hierarchy", cutBefore("hierarchy {", 30), kError + "the file ends before its hierarchy block.\n"},
        {"cut inside hierarchy", cutBefore("\t\"body\""), kError + "the file ends before the end of its hierarchy block.\n"},
        {"cut before bounds", cutBefore("bounds {"), kError + "the file ends before its bounds block.\n"},
        {"cut inside bounds", cutBefore("\t( -3 -3"), kError + "the file ends before the end of its bounds block.\n"},
        {"cut before baseframe", cutBefore("baseframe {"), kError + "the file ends before its baseframe block.\n"},
        {"cut inside baseframe", cutBefore("\t( 0 1 2 )"),
         kError + "the file ends before the end of its baseframe block.\n"},
        {"cut before frame 0", cutBefore("frame 0 {"), kError + "the file ends before frame 0.\n"},
        {"cut before frame 2", cutBefore("frame 2 {"), kError + "the file ends before frame 2.\n"},
        // A file that goes on without the block names the block.
        {"no hierarchy block", replaced("hierarchy {", "joints {"),
         kError + "the file has no hierarchy block (no line after the header lines begins with \"hierarchy {\"); "
                  "write it after the header lines, before the bounds block.\n"},
        {"no bounds block", replaced("bounds {", "boxes {"),
         kError + "the file has no bounds block (no line after the hierarchy block begins with \"bounds {\"); write "
                  "it after the hierarchy block, before the baseframe block.\n"},
        {"no baseframe block", replaced("baseframe {", "base {"),
         kError + "the file has no baseframe block (no line after the bounds block begins with \"baseframe {\"); "
                  "write it after the bounds block, before the frames.\n"},
        {"no frame 2 block", replaced("frame 2 {", "Frame 2 {"),
         kError + "the file has no frame 2 block (no line after frame 1 begins with \"frame\"); numFrames is 3: "
                  "write the missing frames or lower numFrames.\n"},
        {"last frame without its brace", fixture().substr(0, fixture().rfind('}')),
         kError + "the file ends before the end of frame 2.\n"},

        // The fixed lines of the format, then the file and the real cause.
        {"version 9", replaced("MD5Version 10", "MD5Version 9"),
         "Error: This version (9) is not supported.\n" + kError +
             "MD5Version 9 is not read, only version 10 is; export the file as MD5 version 10.\n"},
        {"zero frames", replaced("numFrames 3", "numFrames 0"),
         "Error: Could not find the number of joints in the model.\n" + kError +
             "numFrames is 0 (the frames are missing, not the joints): an animation needs at least one frame; write "
             "the number of its frame blocks.\n"},
        {"zero joints", replaced("numJoints 2", "numJoints 0"),
         "Error: Could not find the number of joints in the model.\n" + kError +
             "numJoints is 0: an animation needs at least one joint; write the number of lines of its hierarchy "
             "block.\n"},
        {"zero frame rate", replaced("frameRate 24", "frameRate 0"),
         "Error: Could not find the frameRate in the model.\n" + kError +
             "frameRate is 0: the animation would never advance; write its frames per second, such as 24.\n"},
        {"zero components", replaced("numAnimatedComponents 4", "numAnimatedComponents 0"),
         "Error: Could not find the numAnimatedComponents in the model.\n" + kError +
             "numAnimatedComponents is 0: no joint is animated; give at least one joint animated flags and write the "
             "number of values of each frame.\n"},

        {"negative frames", replaced("numFrames 3", "numFrames -3"), kError + "numFrames -3 is negative.\n"},
        {"negative joints", replaced("numJoints 2", "numJoints -2"), kError + "numJoints -2 is negative.\n"},
        {"negative frame rate", replaced("frameRate 24", "frameRate -24"), kError + "frameRate -24 is negative.\n"},
        {"negative components", replaced("numAnimatedComponents 4", "numAnimatedComponents -4"),
         kError + "numAnimatedComponents -4 is negative.\n"},
        {"huge frames", replaced("numFrames 3", "numFrames 2000000000"),
         kError + "numFrames 2000000000 is more than the rest of the file can hold.\n"},
        {"huge joints", replaced("numJoints 2", "numJoints 2000000000"),
         kError + "numJoints 2000000000 is more than the rest of the file can hold.\n"},
        {"huge components", replaced("numAnimatedComponents 4", "numAnimatedComponents 2000000000"),
         kError + "numAnimatedComponents 2000000000 in 3 frames is more values than an animation may hold (16777216).\n"},
        {"components of all frames past the limit", replaced("numAnimatedComponents 4", "numAnimatedComponents 5592406"),
         kError + "numAnimatedComponents 5592406 in 3 frames is more values than an animation may hold (16777216).\n"},
        {"frames times joints past the limit", manyPoses,
         kError + "numFrames 1100 times numJoints 1000 is more joint poses than an animation may hold (1048576).\n"},

        {"root names itself", replaced("\"origin\"\t-1", "\"origin\"\t0"),
         kError + "hierarchy joint 0 names parent 0, which does not come before it.\n"},
        {"parent past the joints", replaced("\"body\"\t0", "\"body\"\t7"),
         kError + "hierarchy joint 1 names parent 7, which does not come before it.\n"},
        {"components past the frame", replaced("\"body\"\t0 57 0", "\"body\"\t0 57 1"),
         kError + "hierarchy joint 1 has flags 57 and firstComponent 1, but a frame has 4 components.\n"},
        {"negative first component", replaced("\"body\"\t0 57 0", "\"body\"\t0 1 -1"),
         kError + "hierarchy joint 1 has flags 1 and firstComponent -1, but a frame has 4 components.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Md5Animation a;
        // Exact equality also shows that reading stops at the first cause: a broken file prints
        // that one cause and no follow-up messages from later blocks.
        EXPECT_EQ(readText(a, test.text), test.output);
        // Many of these texts break after counts or whole blocks have been read, so this checks
        // that the reader takes back what it had already stored.
        EXPECT_TRUE(isEmptyAnimation(a));
    }
}

TEST(Md5AnimationReader, EveryPrefixOfTheAnimationReadsWithoutHarm)
{
    const std::string whole = fixture();
    // Every length from 0 up to one character less than the whole is tried, so the text ends once
    // inside each word, number and brace. The uncut text follows after the loop.
    for (size_t length = 0; length < whole.size(); ++length) {
        Md5Animation a;
        std::string output = readText(a, whole.substr(0, length));
        if (a.loaded) {
            // The last frame's closing brace is the last thing the reader waits for.
            EXPECT_GT(length, whole.rfind('}')) << length;
            EXPECT_EQ(output, "") << length;
        } else {
            EXPECT_TRUE(isEmptyAnimation(a)) << length;
            // One line naming the file, or a fixed line and then its cause; never a cut-line warning.
            const std::vector<std::string> lines = splitLines(output);
            // The size is tested first, so the indexing never goes past the end when less was
            // printed. rfind with position 0 matches only at the start, and the missing quote
            // character tells a fixed line from one that names the file.
            const bool fixedThenCause = lines.size() == 2 && lines[0].find('\'') == std::string::npos &&
                                        lines[0].rfind("Error: ", 0) == 0 && lines[1].rfind(kError, 0) == 0;
            EXPECT_TRUE((lines.size() == 1 && lines[0].rfind(kError, 0) == 0) || fixedThenCause)
                << length << ": " << output;
        }
    }
    Md5Animation a;
    EXPECT_EQ(readText(a, whole), "");
    EXPECT_TRUE(a.loaded);
}

TEST(Md5AnimationReader, FramesMayHoldFarFewerValuesThanTheyPromise)
{
    // Far more components than the whole file has characters: the missing values stay 0.
    struct Case {
        const char* name;
        int components;
    };
    // Three frames of 5592405 values make 16777215, one below the limit of 16777216, so this is
    // the largest count that a three-frame animation may have.
    for (const Case& test : {Case{"more than the text", 200}, Case{"right at the limit", 5592405}}) {
        SCOPED_TRACE(test.name);
        Md5Animation a;
        // Each of the three frames says so.
        const std::string output =
            readText(a, replaced("numAnimatedComponents 4", "numAnimatedComponents " + std::to_string(test.components)));
        const std::vector<std::string> lines = splitLines(output);
        // This must stop the test, as the lines are indexed right below.
        ASSERT_EQ(lines.size(), 3u) << output;
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(lines[f].rfind(kWarning + "line ", 0), 0u) << lines[f];
        EXPECT_NE(lines[2].find("frame 2 is cut short: it gives 4 of its " + std::to_string(test.components) +
                                " values"),
                  std::string::npos)
            << lines[2];
        ASSERT_TRUE(a.loaded);
        EXPECT_EQ(a.animatedComponentCount, test.components);
        ASSERT_EQ(a.frameComponents.size(), 3u);
        for (const std::vector<float>& frame : a.frameComponents) {
            ASSERT_EQ(frame.size(), size_t(test.components));
            // Stepping by 997 looks at a sample of the filled-up values, about 5600 of 5592405.
            // With 200 components only index 4 is reached, and the last value is checked
            // separately for both sizes.
            for (size_t k = 4; k < frame.size(); k += 997)
                EXPECT_EQ(frame[k], 0.0f) << k;
            EXPECT_EQ(frame.back(), 0.0f);
        }
        // The values the file does give keep their places at the front, ahead of the zeros.
        EXPECT_EQ(a.frameComponents[0][0], 0.25f);
        EXPECT_EQ(a.frameComponents[0][3], 0.375f);
    }
}

// Lines of the fixed blocks cut inside a value: the entry keeps its zeros, and
// the file that loads says which line. A blank line stays a silent zero entry.
TEST(Md5AnimationReader, LinesCutInsideAValueAreNamed)
{
    // Given and promised values leave out the parentheses: a bounds line has 6, so one that stops
    // after its second "(" gives 3. A hierarchy line has 4, the name included.
    auto cut = [](int line, const std::string& entry, int given, int of) {
        return kWarning + "line " + std::to_string(line) + ": " + entry + " is cut short: it gives " +
               std::to_string(given) + " of its " + std::to_string(of) + " values, the rest are read as 0; write the "
               "whole line.\n";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    // A short frame is reported at its "frame" line, here 37, and not at the line where the values
    // run out, because they may be spread over many lines.
    const std::vector<Case> cases = {
        {"a hierarchy line without its first component", replaced("\"body\"\t0 57 0", "\"body\"\t0 57"),
         cut(12, "hierarchy joint 1", 3, 4)},
        {"a bounds line cut after its (", replaced("\t( -3 -3 -1 ) ( 3 3 4.5 )", "\t( -3 -3 -1 ) ("),
         cut(18, "the bounds of frame 2", 3, 6)},
        {"a baseframe line cut inside its orientation", replaced("( 0 1 2 ) ( 0.5 0.5 0.5 )", "( 0 1 2 ) ( 0.5"),
         cut(23, "baseframe joint 1", 4, 6)},
        {"a frame with one value fewer", replaced("\t5 6 7\n\t8\n", "\t5 6 7\n"), cut(37, "frame 2", 3, 4)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Md5Animation a;
        EXPECT_EQ(readText(a, test.text), test.output);
        EXPECT_TRUE(a.loaded);
    }
}

// A pose built from nan or inf draws garbage: such values are named with
// their lines, and the animation is not loaded (the creature keeps its bind pose).
TEST(Md5AnimationReader, ValuesThatAreNotFiniteNumbersRefuseTheAnimation)
{
    // The value shown is the one that was parsed, not the text in the file: 6e39 is beyond the
    // largest float, about 3.4e38, and is reported as inf.
    auto bad = [](int line, const std::string& entry, const char* value) {
        return kError + "line " + std::to_string(line) + ": " + entry + " holds " + value +
               ", which is not a finite number; write a number there.\n";
    };
    // The refusal comes after the line that holds the value. The count is fixed at one line, so
    // each case here may spoil only a single line.
    const std::string refused = kError + "the animation holds values that are not finite numbers (1 line, see "
                                         "above): it cannot be drawn, so it is not loaded.\n";
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"bounds nan", replaced("( -1 -1 0 ) ( 1 1 2 )", "( -1 -1 0 ) ( 1 nan 2 )"),
         bad(16, "the bounds of frame 0", "nan") + refused},
        {"a base-frame position inf", replaced("( 0 1 2 ) ( 0.5 0.5 0.5 )", "( 0 1 inf ) ( 0.5 0.5 0.5 )"),
         bad(23, "baseframe joint 1", "inf") + refused},
        {"a base-frame orientation -inf", replaced("( 0 1 2 ) ( 0.5 0.5 0.5 )", "( 0 1 2 ) ( 0.5 -inf 0.5 )"),
         bad(23, "baseframe joint 1", "-inf") + refused},
        {"a frame value nan, named at its frame's line", replaced("\t\t3\n", "\t\tnan\n"),
         bad(30, "frame 1", "nan") + refused},
        {"a frame value beyond a float", replaced("5 6 7", "5 6e39 7"), bad(37, "frame 2", "inf") + refused},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Md5Animation a;
        EXPECT_EQ(readText(a, test.text), test.output);
        EXPECT_TRUE(isEmptyAnimation(a));
    }
}

// Each block's "}" is looked for after its last entry; a frame whose "}" is
// missing no longer swallows the next frame.
TEST(Md5AnimationReader, BlocksWithoutTheirClosingBraceAreNamed)
{
    auto unclosed = [](int line, const std::string& block) {
        return kWarning + "line " + std::to_string(line) + ": " + block +
               " has no closing '}': this line comes where it should be; end the block with '}' (or check its "
               "count).\n";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"the hierarchy", replaced("\t\"body\"\t0 57 0\n}\n", "\t\"body\"\t0 57 0\n"),
         unclosed(14, "the hierarchy block")},
        {"the bounds", replaced("( 3 3 4.5 )\n}\n", "( 3 3 4.5 )\n\n"), unclosed(21, "the bounds block")},
        {"the base frame", replaced("( 0.5 0.5 0.5 )\n}\n", "( 0.5 0.5 0.5 )\n"), unclosed(25, "the baseframe block")},
        {"frame 0", replaced("0.375\n}\n", "0.375\n"), unclosed(29, "frame 0")},
        {"frame 1", replaced("\t4\n}\n", "\t4\n\n"), unclosed(37, "frame 1")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Md5Animation a;
        // The count is a running total shared by all reads in the process, so it is taken before
        // this one and only the difference is compared.
        const int faults = contentFaultCount();
        EXPECT_EQ(readText(a, test.text), test.output);
        EXPECT_TRUE(a.loaded);
        EXPECT_EQ(contentFaultCount(), faults + 1);
        ASSERT_EQ(a.frameComponents.size(), 3u);
        // Frames 1 and 2 must be complete even when the brace before them is gone: the line that
        // stood in its place is still used as the next frame's own line.
        EXPECT_EQ(a.frameComponents[1], (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(a.frameComponents[2], (std::vector<float>{5, 6, 7, 8}));
    }
}
