// The pieces of the in-frame tools that need no window: the half-second
// average, the overlays' lines, the file watch and --no-watch.
#include "CommandLine.h"
#include "SyntheticCreature.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/FrameRecord.h"
#include "model/Creature.h"
#include "platform/FileWatch.h"
#include "tools/Options.h"
#include "tools/FrameTools.h"
#include "tools/InspectKeys.h"
#include "tools/Overlay.h"
#include "tools/ToolPasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A sample is a time in milliseconds and a list of values; each place in the list is averaged on
// its own over the samples still in the window.
TEST(WindowAverage, AveragesTheSamplesOfTheLastWindowOnly)
{
    WindowAverage average(500.0);
    EXPECT_TRUE(average.empty());
    EXPECT_EQ(average.mean(0), 0.0);
    // Slow frames first, then fast ones: after half a second only the fast count.
    average.add(100.0, {100.0, 60.0});
    average.add(200.0, {100.0, 40.0});
    EXPECT_DOUBLE_EQ(average.mean(0), 100.0);
    EXPECT_DOUBLE_EQ(average.mean(1), 50.0);
    // At 800 the window reaches back to 300 and leaves that moment out, so 320 to 800 in steps of
    // 20 makes 25 samples. The slow ones at 100 and 200 are gone, and no trace of them may stay in
    // the mean.
    for (double at = 220.0; at <= 800.0; at += 20.0)
        average.add(at, {20.0, 5.0});
    EXPECT_EQ(average.size(), 25u) << "from 320 to 800 ms: the window is half open";
    EXPECT_EQ(average.means(), (std::vector<double>{20.0, 5.0}));
    // A place no sample has reads as 0 rather than past the end.
    EXPECT_EQ(average.mean(2), 0.0);
}

TEST(WindowAverage, ASampleOlderThanTheWindowGoesButTheNewestStays)
{
    WindowAverage average(500.0);
    average.add(0.0, {10.0});
    // A frame of 2000 ms is longer than the window itself; were the newest sample not kept, such a
    // slow frame would leave nothing to show.
    average.add(2000.0, {2000.0, 1.0});
    EXPECT_EQ(average.size(), 1u);
    EXPECT_DOUBLE_EQ(average.mean(0), 2000.0);
    // A value some samples lack counts as 0 in those.
    average.add(2100.0, {100.0});
    // The samples at 2000 and 2100 are both in the window, and the second has no second value: (1
    // + 0) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(average.mean(1), 0.5);
    average.clear();
    EXPECT_TRUE(average.empty());
}

TEST(Overlay, OnlyOneFrameInTheIntervalIsTimedAndOnlyWhileTheStatsShow)
{
    Overlay shown;
    // The stats start hidden, and frames drawn meanwhile must not be timed. Three whole intervals
    // pass here, so the next loop starts at an interval's beginning.
    for (int frame = 0; frame < 3 * Overlay::kTimedFrameInterval; ++frame) {
        EXPECT_FALSE(shown.timesPasses());
        shown.frameDrawn();
    }
    shown.toggleStats();
    int timed = 0;
    for (int frame = 0; frame < 3 * Overlay::kTimedFrameInterval; ++frame) {
        // The order within a frame is fixed: ask whether it is timed, hand over the pass times,
        // then frameDrawn() moves on to the next frame.
        if (shown.timesPasses()) {
            ++timed;
            shown.passTimed(1, "main", 4.0);
        }
        // Asked a second time in the same frame, after the time was handed over: the answer must
        // hold until frameDrawn().
        EXPECT_EQ(shown.timesPasses(), frame % Overlay::kTimedFrameInterval == 0) << frame;
        shown.frameDrawn();
    }
    EXPECT_EQ(timed, 3);
    EXPECT_EQ(shown.passes.size(), 3u) << "a sample from each timed frame only";
    // Only place 1 was given a time, so place 0 is filled in with 0 and an empty name.
    EXPECT_EQ(shown.passes.means(), (std::vector<double>{0.0, 4.0}));
    EXPECT_EQ(shown.passNames, (std::vector<std::string>{"", "main"}));
    // A frame's duration is the gap from the frame before, so the first frame after the toggle
    // yields none.
    EXPECT_EQ(shown.frames.size(), static_cast<size_t>(3 * Overlay::kTimedFrameInterval - 1))
        << "every frame after the first";
    // Hiding the stats drops the samples, so showing them again does not average in old frames.
    shown.toggleStats();
    EXPECT_TRUE(shown.frames.empty());
    EXPECT_FALSE(shown.timesPasses());
}

// One walk's samples serve both: --stats keeps every pass that ran, F2 every
// pass but its own overlay, by place in the table (0 for one that did not run).
TEST(PassTimes, OneRecordServesTheStatsAndTheOverlay)
{
    FrameRecord frame;
    // Each entry is a name, whether the pass ran, and its milliseconds; occlusion did not run, and
    // overlay is the pass F2 leaves out.
    frame.passes = {{"culling", true, 0.5}, {"occlusion", false, 0.0}, {"main", true, 3.0}, {"overlay", true, 0.25}};
    // runOptions is global, so the value is put back at the end for the tests that follow.
    const Options saved = runOptions;
    for (bool stats : {false, true})
        for (bool forOverlay : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stats " << stats << ", F2 " << forOverlay);
            // Set before the tools are made and asked, since whether they time passes depends on
            // it.
            runOptions.stats = stats;
            FrameTools tools;
            Overlay shown;
            shown.toggleStats();
            EXPECT_EQ(stats, tools.timesPasses());
            handPassTimes(frame, tools, shown, forOverlay);
            shown.frameDrawn();
            if (stats) {
                // --stats leaves out the pass that did not run, so main moves up to index 1.
                ASSERT_EQ(3u, tools.stats.passes.size());
                EXPECT_EQ("culling", tools.stats.passes[0].name);
                EXPECT_EQ("main", tools.stats.passes[1].name);
                EXPECT_EQ((std::vector<double>{3.0}), tools.stats.passes[1].ms);
                EXPECT_EQ("overlay", tools.stats.passes[2].name);
            } else {
                EXPECT_TRUE(tools.stats.passes.empty());
            }
            if (forOverlay) {
                // Here occlusion keeps its place with 0 ms, so the places match the table from
                // frame to frame; only the overlay's own pass is missing.
                EXPECT_EQ((std::vector<std::string>{"culling", "occlusion", "main"}), shown.passNames);
                EXPECT_EQ((std::vector<double>{0.5, 0.0, 3.0}), shown.passes.means());
            } else {
                EXPECT_TRUE(shown.passes.empty());
            }
        }
    runOptions = saved;
}

TEST(OverlayLines, StatsShowTimesPassesCountsAndTheShafts)
{
    OverlayFigures figures;
    figures.frameMs = 16.6666;
    figures.fps = 60.0;
    figures.passNames = {"occlusion", "main"};
    figures.passMs = {1.25, 12.5};
    figures.creatures = 3;
    figures.triangles = 37056;
    figures.shaftsOn = true;
    // Times are rounded to two decimals, 16.6666 to 16.67, and the pass names are padded so that
    // the numbers line up.
    EXPECT_EQ(statsOverlayLines(figures), (std::vector<std::string>{
                                              "16.67 ms  60.0 fps",
                                              "  occlusion      1.25 ms",
                                              "  main          12.50 ms",
                                              "3 creatures, 37056 triangles",
                                              "light shafts on",
                                              "speed 1x",
                                          }));
    // Index 4 is the line after the frame time, two passes and the creature count. Each level is
    // named by its share of the full triangles.
    figures.trianglesByLevel = {12000, 3300, 805};
    EXPECT_EQ("in view: 12000 full, 3300 at 1/2, 805 at 1/4", statsOverlayLines(figures)[4]);
    // With every triangle at full detail the line is left out, and the next one takes its index.
    figures.trianglesByLevel = {12000, 0, 0};
    EXPECT_EQ("light shafts on", statsOverlayLines(figures)[4]);
    // The silhouette passes' lines, each once one of its creatures is coarser.
    figures.shadowTrianglesByLevel = {4000, 0, 2100};
    figures.occlusionTrianglesByLevel = {8000, 0, 0};
    // trianglesByLevel is still all full and has no line, so the shadow line takes index 4;
    // occlusion is all full too and adds none.
    EXPECT_EQ("shadow maps: 4000 full, 0 at 1/2, 2100 at 1/4", statsOverlayLines(figures)[4]);
    EXPECT_EQ("light shafts on", statsOverlayLines(figures)[5]);
    figures.occlusionTrianglesByLevel = {0, 3300, 805};
    // Both silhouette lines show now, shadow maps first, which puts occlusion at 5.
    EXPECT_EQ("occlusion: 0 full, 3300 at 1/2, 805 at 1/4", statsOverlayLines(figures)[5]);
    figures.shadowTrianglesByLevel.clear();
    figures.occlusionTrianglesByLevel.clear();
    figures.trianglesByLevel.clear();
    figures.shaftsOn = false;
    figures.speed = 0.125;
    figures.paused = true;
    // The creature's number comes from its own field, not its place in the list: the second entry
    // prints as creature 2. An empty animation name ends the line after the frame count.
    figures.creatureFrames = {{0, 7, 40, "", 0.0, 0.0}, {2, 0, 12, "walk.md5anim", 0.25, 0.5}};
    const std::vector<std::string> lines = statsOverlayLines(figures);
    // The lines are counted from the end from here on, so the number of pass lines above does not
    // matter.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "light shafts off");
    EXPECT_EQ(lines[lines.size() - 3], "speed 1/8x, paused");
    EXPECT_EQ(lines[lines.size() - 2], "creature 0: frame 7 of 40");
    EXPECT_EQ(lines.back(), "creature 2: frame 0 of 12, walk.md5anim 0.25 s of 0.50 s");
}

// The box numbers creatures from 0, as the load lines and --orbit do.
TEST(OverlayLines, CreaturesAreNumberedAsTheLoadLinesNumberThem)
{
    Engine engine;
    engine.assignDefaults();
    Creature first = buildGridCreature(2);
    Creature second = buildGridCreature(2);
    engine.creatures = {&first, &second};
    Overlay shown;
    const OverlayFigures figures = currentFigures(engine, shown, InspectState{}, FrameRecord{});
    ASSERT_EQ(2u, figures.creatureFrames.size());
    EXPECT_EQ(0, figures.creatureFrames[0].creature);
    EXPECT_EQ(1, figures.creatureFrames[1].creature);
    // The creatures are locals made after the engine and are destroyed before it, so the list is
    // emptied lest the engine's end meet dangling pointers.
    engine.creatures.clear();
    // The static pointer outlives this test's engine; cleared, it cannot lead a later test to a
    // dead object.
    Engine::engine = nullptr;
}

TEST(OverlayLines, HelpNamesEveryKeyAndTheFourValues)
{
    ScatteringValues values;
    values.available = true;
    values.exposure = 0.0013f;
    values.decay = 1.0065f;
    values.density = 0.476197f;
    values.weight = 20.013634f;
    const std::vector<std::string> lines = helpOverlayLines(values);
    // Starts with a line break so that the first line, like the others, can be found as a break
    // followed by its key. That search accepts a key only at the start of a line.
    std::string all = "\n";
    for (const std::string& line : lines)
        all += line + "\n";
    for (const char* key : {"mouse", "arrows", "Space", "F1", "w / s", "e / d", "r / f", "t / g", "F2", "h ", "F5",
                            "F12", "c ", "[ / ]", ". / ,", "1 ", "2 ", "3 ", "4 ", "m ", "left drag", "wheel", "right drag",
                            "o ", "n / N", "Home / End", "F9", "Escape, q"})
        EXPECT_NE(all.find(std::string("\n") + key), std::string::npos) << key << " missing from\n" << all;
    ASSERT_GE(lines.size(), 2u);
    // The four values take two lines of two, each with six decimals, so 0.0013 shows as 0.001300.
    EXPECT_EQ(lines[lines.size() - 2], "exposure 0.001300  decay 1.006500");
    EXPECT_EQ(lines.back(), "density  0.476197  weight 20.013634");

    // A default ScatteringValues is not available, and one line giving the reason then stands
    // where the values would.
    EXPECT_EQ(helpOverlayLines(ScatteringValues{}).back(), "no light shafts: no light or no shaders");
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file has its final size and
    // time before setModified() sets the time. Binary mode writes the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
}

// Sets a file's modification time, so a change is seen whatever the clock's grain.
void setModified(const std::string& path, long seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failed assertion here returns from this helper only; the calling test is marked as failed
    // but goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(FileWatch, ReportsChangedFilesAtMostOnceAnInterval)
{
    TempWorkDir dir;
    writeFile("a.glsl", "a");
    writeFile("b.glsl", "b");
    setModified("a.glsl", 1000);
    setModified("b.glsl", 1000);
    FileWatch watch(1000);
    // add() returns the file's index, and poll() names changed files by it.
    EXPECT_EQ(watch.add("a.glsl"), 0u);
    EXPECT_EQ(watch.add(".\\b.glsl"), 1u) << "backslashes are folder separators";

    EXPECT_TRUE(watch.poll(5000).empty()) << "nothing changed since add";
    setModified("b.glsl", 2000);
    // 5999 is 999 ms after the look at 5000, so the files are not examined. The change is not
    // lost: the look at 6000 finds it.
    EXPECT_TRUE(watch.poll(5999).empty()) << "not yet a second since the last look";
    EXPECT_EQ(watch.poll(6000), (std::vector<size_t>{1}));
    EXPECT_TRUE(watch.poll(7000).empty()) << "a change is reported once";

    // Same second, other size: a rewrite within the clock's grain still counts.
    writeFile("a.glsl", "a longer text");
    // The time goes back to the 1000 it had before, so only the size, 1 byte then and 13 now,
    // gives the change away.
    setModified("a.glsl", 1000);
    setModified("b.glsl", 3000);
    EXPECT_EQ(watch.poll(8000), (std::vector<size_t>{0, 1}));
}

TEST(FileWatch, AFileThatAppearsOrDisappearsCounts)
{
    TempWorkDir dir;
    FileWatch watch(1000);
    // A missing file may be watched; its absence is the state that later looks are compared with.
    watch.add("late.glsl");
    EXPECT_TRUE(watch.poll(0).empty()) << "missing then, missing now";
    writeFile("late.glsl", "x");
    EXPECT_EQ(watch.poll(1000), (std::vector<size_t>{0}));
    ASSERT_EQ(std::remove("late.glsl"), 0);
    EXPECT_EQ(watch.poll(2000), (std::vector<size_t>{0}));
    EXPECT_TRUE(watch.poll(3000).empty());
}

TEST(FileWatch, RebaseTakesTheFilesAsTheyAreNow)
{
    TempWorkDir dir;
    writeFile("a.glsl", "a");
    setModified("a.glsl", 1000);
    FileWatch watch(1000);
    watch.add("a.glsl");
    setModified("a.glsl", 2000);
    // Takes the current time of each file as the new baseline, so the change to 2000 just before
    // is never reported.
    watch.rebase();
    EXPECT_TRUE(watch.poll(0).empty());
    // The tick wraps after 49 days: the interval is still a second.
    setModified("a.glsl", 3000);
    // Only 999 ms after the look at 0, so the new time is not looked at yet.
    EXPECT_TRUE(watch.poll(999).empty());
    FileWatch wrapping(1000);
    wrapping.add("a.glsl");
    EXPECT_TRUE(wrapping.poll(0xFFFFFF00u).empty());
    setModified("a.glsl", 4000);
    // The gap is taken by unsigned subtraction, which stays right across the wrap: 0x10 -
    // 0xFFFFFF00 is 0x110 = 272. At 0x400 it is 0x500 = 1280, past the second, and the change is
    // reported.
    EXPECT_TRUE(wrapping.poll(0x00000010u).empty()) << "only 272 ms after the last look";
    EXPECT_EQ(wrapping.poll(0x00000400u), (std::vector<size_t>{0}));
}

TEST(Options, NoWatchIsReadAndOffByDefault)
{
    std::string error;
    for (bool given : {false, true}) {
        std::vector<std::string> words;
        if (given)
            words.push_back("--no-watch");
        Options options;
        ASSERT_EQ(parseWords(words, options, error), OptionsResult::run) << error;
        EXPECT_EQ(options.noWatch, given);
    }
    const std::string usage = captureStdout([] { printUsage(stdout); });
    // The line break, two spaces and trailing space ask for the option at the start of its own
    // usage line, not just a mention in another's text.
    EXPECT_NE(usage.find("\n  --no-watch "), std::string::npos) << usage;
}

}  // namespace
