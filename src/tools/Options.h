#pragma once

#include <cstdio>
#include <string>

// The command line. Without arguments every field keeps its default and the
// program runs as it always has: the two files of the working directory, in a
// window, until the user quits.
struct Options {
    std::string configPath = ".\\cfg\\config.txt";
    std::string scenePath = ".\\cfg\\scene.txt";
    // Named on the command line: such a file that cannot be opened ends the
    // run (the default files fall back to built-in defaults).
    bool configGiven = false;
    bool sceneGiven = false;
    bool check = false;
    bool strict = false;
    int frames = 0;  // 0: until the user quits
    std::string screenshotPath;
    bool stats = false;
    bool noWatch = false;  // no reload when a shader file changes
};

enum class OptionsResult { run, help, version, invalid };

// getopt_long over argv. On invalid, error says what was wrong (without the
// program's name or a line feed).
OptionsResult parseOptions(int argc, char** argv, Options& options, std::string& error);

// A --config or --scene file that cannot be opened, as the line to print
// ("--config 'x.txt' cannot be opened: No such file or directory"); empty
// when both open (or were not given).
std::string unopenableOptionFile(const Options& options);

void printUsage(std::FILE* out);
void printVersion(std::FILE* out);

// The options of this process, set once by main.
extern Options runOptions;
