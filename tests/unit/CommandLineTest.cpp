// The command line, the --stats summary and the pieces of --check that work
// on bytes: image headers and the skeleton comparison.
#include "CommandLine.h"
#include "TestSupport.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/Md5Types.h"
#include "tools/FrameStats.h"
#include "tools/ModelCheck.h"
#include "tools/Options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Options, NoArgumentsKeepEveryDefault)
{
    Options options;
    std::string error;
    ASSERT_EQ(parseWords({}, options, error), OptionsResult::run);
    EXPECT_EQ(options.configPath, ".\\cfg\\config.txt");
    EXPECT_EQ(options.scenePath, ".\\cfg\\scene.txt");
    EXPECT_FALSE(options.check);
    EXPECT_FALSE(options.strict);
    EXPECT_EQ(options.frames, 0);
    EXPECT_EQ(options.screenshotPath, "");
    EXPECT_FALSE(options.stats);
}

TEST(Options, EveryOptionIsRead)
{
    Options options;
    std::string error;
    // Uses both spellings of a value, as the next word and after '=', and puts the flag --strict
    // right before another option, so a flag that swallowed the word after it would be noticed.
    ASSERT_EQ(parseWords({"--config", "a/c.txt", "--scene=b/s.txt", "--strict", "--frames", "120", "--screenshot",
                     "out.png", "--stats"},
                    options, error),
              OptionsResult::run)
        << error;
    EXPECT_EQ(options.configPath, "a/c.txt");
    EXPECT_EQ(options.scenePath, "b/s.txt");
    EXPECT_TRUE(options.strict);
    EXPECT_EQ(options.frames, 120);
    EXPECT_EQ(options.screenshotPath, "out.png");
    EXPECT_TRUE(options.stats);

    // Needs Options of its own: --check is refused together with --frames, --screenshot or
    // --stats, which the parse above has set. --strict is the one that may go with it.
    Options check;
    ASSERT_EQ(parseWords({"--check", "--strict"}, check, error), OptionsResult::run) << error;
    EXPECT_TRUE(check.check);
}

TEST(Options, HelpAndVersionWinOverTheRest)
{
    Options options;
    std::string error;
    // --help is given after a complete option and --version before one, so the result does not
    // hang on which word comes first.
    EXPECT_EQ(parseWords({"--frames", "3", "--help"}, options, error), OptionsResult::help);
    EXPECT_EQ(parseWords({"--version", "--stats"}, options, error), OptionsResult::version);
    // A parse may run again in the same process: getopt starts over.
    EXPECT_EQ(parseWords({"--help"}, options, error), OptionsResult::help);
}

TEST(Options, WrongWordsAreRefusedWithWhatWasWrong)
{
    // The number must fill the whole word. A bare strtol would skip the blank in ' 7' and stop at
    // the x in '12x', taking both. 2147483648 is one more than the largest 32-bit int. In the row
    // with the escape byte, the hex escape ends at the g, which is no hex digit, so the byte is
    // 0x1b and 'gus' stays as text.
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--frames"}, "option '--frames' needs a value"},
        {{"--frames", "abc"}, "--frames takes a whole number of frames from 1 to 2147483647, not 'abc'"},
        {{"--frames", "0"}, "--frames takes a whole number of frames from 1 to 2147483647, not '0'"},
        {{"--frames", "-5"}, "--frames takes a whole number of frames from 1 to 2147483647, not '-5'"},
        {{"--frames", "12x"}, "--frames takes a whole number of frames from 1 to 2147483647, not '12x'"},
        {{"--frames", "2147483648"}, "--frames takes a whole number of frames from 1 to 2147483647, not '2147483648'"},
        {{"--frames", " 7"}, "--frames takes a whole number of frames from 1 to 2147483647, not ' 7'"},
        {{"scene.txt"}, "unexpected argument 'scene.txt'"},
        // A value given to an option that takes none names the option, not a byte of its code.
        {{"--help=1"}, "option '--help' takes no value"},
        {{"--stats=yes"}, "option '--stats' takes no value"},
        {{"--screenshot", ""}, "--screenshot takes the name of the PNG file to write, not an empty one"},
        {{"--screenshot="}, "--screenshot takes the name of the PNG file to write, not an empty one"},
        // Control bytes typed on the command line are shown, not sent to the terminal.
        {{"-\b"}, "unknown option '-\\x08'"},
        {{"--bo\x1bgus"}, "unknown option '--bo\\x1bgus'"},
        {{"--check", "--frames", "5"}, "--check opens no window, so it takes no --frames, --screenshot or --stats"},
        {{"--check", "--stats"}, "--check opens no window, so it takes no --frames, --screenshot or --stats"},
    };
    for (const auto& c : cases) {
        Options options;
        // Made anew for each row, so that a message left by one row cannot satisfy the next.
        std::string error;
        EXPECT_EQ(parseWords(c.words, options, error), OptionsResult::invalid) << c.words[0];
        EXPECT_EQ(error, c.error);
    }
}

TEST(Options, UsageNamesEveryOptionAndEveryKey)
{
    const std::string usage = captureStdout([] { printUsage(stdout); });
    // Looks for each word anywhere in the text, which leaves the layout free to change. A bare 'h'
    // would already be found in '--help', hence the blank after it.
    for (const char* word : {"--config FILE", "--scene FILE", "--check", "--strict", "--frames N",
                             "--screenshot FILE", "--stats", "--help", "--version", "mouse", "arrow keys", "Space",
                             "F1", "w / s", "e / d", "r / f", "t / g", "F2", "h ", "F5", "F12", "Escape, q"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

TEST(FrameStats, MedianP90AndMaximum)
{
    // The times need not be sorted. An even count takes the mean of the two middle values: {4, 2}
    // gives 3. The p90 is an actual value, at nine tenths of the count rounded up: 3 values give
    // 2.7, so the 3rd; 11 give 9.9, so the 10th. No times at all give zeros instead of a failure.
    const struct {
        std::vector<double> ms;
        double median, p90, max;
    } cases[] = {
        {{}, 0, 0, 0},
        {{5}, 5, 5, 5},
        {{4, 2}, 3, 4, 4},
        {{3, 1, 2}, 2, 3, 3},
        // Ten values: the 9th smallest is the p90; eleven: the 10th.
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 5.5, 9, 10},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100}, 6, 10, 100},
    };
    for (const auto& c : cases) {
        const TimeSummary summary = summariseTimes(c.ms);
        // The count is enough to name the failing row, as each row has a different one.
        EXPECT_DOUBLE_EQ(summary.median, c.median) << c.ms.size();
        EXPECT_DOUBLE_EQ(summary.p90, c.p90) << c.ms.size();
        EXPECT_DOUBLE_EQ(summary.max, c.max) << c.ms.size();
    }
}

TEST(FrameStats, ReportListsFramesThenPassesInTheirOrder)
{
    FrameStats stats;
    // Passes are gathered by name over the frames: the shadow maps take 10, 5 and 15 ms, median
    // 10, and main takes 5, 2.5 and 7.5, median 5. The report must keep the order in which passes
    // were first added; sorted by name, main would come first.
    for (double ms : {20.0, 10.0, 30.0}) {
        stats.addFrame(ms);
        stats.addPass("shadow maps", ms / 2);
        stats.addPass("main", ms / 4);
    }
    EXPECT_EQ(stats.report(), "Frames: 3\n"
                              "Frame time: median 20.00 ms, p90 30.00 ms, max 30.00 ms\n"
                              "Pass shadow maps: median 10.00 ms\n"
                              "Pass main: median 5.00 ms\n");
}


}  // namespace
