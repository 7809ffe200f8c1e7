#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The command line. Without arguments every field keeps its default and the
// program runs as it always has: the two files of the working directory, in a
// window, until the user quits.
struct Options {
    std::string configPath = ".\\cfg\\config.txt";
    std::string scenePath = ".\\cfg\\scene.txt";
    // Named on the command line: such a file that cannot be opened ends the
    // run. Without them the files of the working directory are read, or,
    // where it has no configuration, the bundled ones (app/ModelViewer.h).
    bool configGiven = false;
    bool sceneGiven = false;
    bool check = false;
    bool strict = false;
    int frames = 0;  // 0: until the user quits
    std::string screenshotPath;
    bool stats = false;
    bool noWatch = false;  // no reload when a shader or model file changes

    // orvane MODEL.md5mesh [ANIM.md5anim ...]: the model on the default stage,
    // playing each animation (also --anim FILE) as a clip of its own.
    std::string modelFile;
    std::vector<std::string> animFiles;
    bool shafts = false;  // --shafts: light shafts on the default stage too

    // --record DIR: every frame written there as a numbered PNG; --fps: the
    // fixed step of the animation when the frames are counted (--frames).
    std::string recordFolder;
    int fps = 30;

    // The tool keys' states from the start: the orbit camera on creature N
    // (-1: the first-person camera, or the model's own framing), the debug
    // views, the window size (0: the configured one), the pose at a frame or
    // time of each creature's clip (negative: none), the turntable.
    int orbitCreature = -1;
    bool views[4] = {};
    int width = 0;
    int height = 0;
    int poseFrame = -1;
    double poseSeconds = -1.0;
    bool turntable = false;

    bool viewing() const { return !modelFile.empty(); }
    // With --frames, the animation steps by 1/fps a frame instead of the clock.
    bool fixedSteps() const { return frames > 0; }
};

enum class OptionsResult { run, help, version, invalid };

// getopt_long over argv. On invalid, error says what was wrong (without the
// program's name or a line feed).
OptionsResult parseOptions(int argc, char** argv, Options& options, std::string& error);

// A --config or --scene file, or the command line's model or animation,
// that cannot be opened, as the line to print ("--config 'x.txt' cannot be
// opened: No such file or directory"); empty when all open (or were not given).
std::string unopenableOptionFile(const Options& options);

void printUsage(std::FILE* out);
void printVersion(std::FILE* out);

// The options of this process, set once by main.
extern Options runOptions;
