#include "tools/Options.h"

#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

Options runOptions;

namespace {

enum LongOnly { kConfig = 256, kScene, kCheck, kStrict, kFrames, kScreenshot, kStats, kNoWatch, kHelp, kVersion };

const option kLongOptions[] = {
    {"config", required_argument, nullptr, kConfig},
    {"scene", required_argument, nullptr, kScene},
    {"check", no_argument, nullptr, kCheck},
    {"strict", no_argument, nullptr, kStrict},
    {"frames", required_argument, nullptr, kFrames},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"stats", no_argument, nullptr, kStats},
    {"no-watch", no_argument, nullptr, kNoWatch},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A word of the command line as an error message shows it: control bytes
// (a backspace, an escape) written as \xNN, so the terminal shows what was typed.
std::string shown(const std::string& word)
{
    std::string text;
    for (unsigned char c : word) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// A whole number from 1 up, written in decimal and nothing else.
bool readFrameCount(const char* text, int& frames)
{
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX)
        return false;
    frames = static_cast<int>(value);
    return true;
}

}  // namespace

std::string unopenableOptionFile(const Options& options)
{
    const struct {
        bool given;
        const char* option;
        const std::string& path;
    } files[] = {{options.configGiven, "--config", options.configPath}, {options.sceneGiven, "--scene", options.scenePath}};
    for (const auto& file : files) {
        if (!file.given)
            continue;
        if (isFolder(file.path))
            return std::string(file.option) + " '" + file.path + "' cannot be opened: it is a folder";
        errno = 0;
        std::FILE* in = openFile(file.path, "rb");
        if (!in)
            return std::string(file.option) + " '" + file.path + "' cannot be opened: " + std::strerror(errno);
        std::fclose(in);
    }
    return std::string();
}

OptionsResult parseOptions(int argc, char** argv, Options& options, std::string& error)
{
    // 0 restarts getopt's scan (GNU), so the parse can run more than once a process.
    optind = 0;
    opterr = 0;
    bool help = false;
    bool version = false;
    int code;
    while ((code = getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1) {
        switch (code) {
        case kConfig:
            options.configPath = optarg;
            options.configGiven = true;
            break;
        case kScene:
            options.scenePath = optarg;
            options.sceneGiven = true;
            break;
        case kCheck:
            options.check = true;
            break;
        case kStrict:
            options.strict = true;
            break;
        case kFrames:
            if (!readFrameCount(optarg, options.frames)) {
                error = "--frames takes a whole number of frames from 1 to 2147483647, not '" + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        case kScreenshot:
            if (*optarg == '\0') {
                error = "--screenshot takes the name of the PNG file to write, not an empty one";
                return OptionsResult::invalid;
            }
            options.screenshotPath = optarg;
            break;
        case kStats:
            options.stats = true;
            break;
        case kNoWatch:
            options.noWatch = true;
            break;
        case kHelp:
            help = true;
            break;
        case kVersion:
            version = true;
            break;
        case ':':
            error = "option '" + shown(argv[optind - 1]) + "' needs a value";
            return OptionsResult::invalid;
        default:
            // optopt is 0 for an unknown long option and the letter for a short
            // one; for a value given to a long option that takes none
            // ("--help=1") it is that option's code, which is no letter.
            if (optopt >= kConfig) {
                const std::string written = argv[optind - 1];
                error = "option '" + shown(written.substr(0, written.find('='))) + "' takes no value";
            } else if (optopt != 0) {
                error = "unknown option '-" + shown(std::string(1, static_cast<char>(optopt))) + "'";
            } else {
                error = "unknown option '" + shown(argv[optind - 1]) + "'";
            }
            return OptionsResult::invalid;
        }
    }
    if (optind < argc) {
        error = "unexpected argument '" + shown(argv[optind]) + "'";
        return OptionsResult::invalid;
    }
    if (help)
        return OptionsResult::help;
    if (version)
        return OptionsResult::version;
    if (options.check && (options.frames != 0 || !options.screenshotPath.empty() || options.stats)) {
        error = "--check opens no window, so it takes no --frames, --screenshot or --stats";
        return OptionsResult::invalid;
    }
    return OptionsResult::run;
}

void printVersion(std::FILE* out)
{
    std::fprintf(out, "orvane %s\n", ORVANE_VERSION);
}

void printUsage(std::FILE* out)
{
    std::fputs(
        "Usage: orvane [OPTION]...\n"
        "Draws the scene of .\\cfg\\scene.txt with the settings of .\\cfg\\config.txt, both\n"
        "read from the working directory, in an OpenGL window until you quit.\n"
        "\n"
        "Options:\n"
        "  --config FILE      read the configuration from FILE instead of .\\cfg\\config.txt\n"
        "  --scene FILE       read the scene from FILE instead of .\\cfg\\scene.txt; folders\n"
        "                     named inside either file stay relative to the working directory\n"
        "  --check            read the configuration, the scene and every model, animation,\n"
        "                     material and image they name, without a window, and report on\n"
        "                     each; exit 0 when everything loads and matches, 1 otherwise\n"
        "  --strict           exit 1 after the run when a file, model, animation, material or\n"
        "                     image failed to load\n"
        "  --frames N         quit after N frames\n"
        "  --screenshot FILE  write the last frame to FILE as PNG\n"
        "  --stats            print, at exit, the frame count, the median, p90 and maximum\n"
        "                     frame time, and the median time of each pass\n"
        "  --no-watch         reload the shader files only on F5, not when one changes\n"
        "  --help             print this help and exit\n"
        "  --version          print the version and exit\n"
        "\n"
        "Keys:\n"
        "  mouse              look around\n"
        "  arrow keys         walk and strafe\n"
        "  Space              pause the creatures; again to let them move on\n"
        "  F1                 light shafts on or off\n"
        "  w / s              light shafts: exposure up / down while held\n"
        "  e / d              light shafts: decay up / down while held\n"
        "  r / f              light shafts: weight up / down while held\n"
        "  t / g              light shafts: density up / down while held\n"
        "  F2                 frame-time overlay on or off\n"
        "  h                  key help overlay on or off\n"
        "  F5                 reload the shader files\n"
        "  F12                save the window as orvane-0001.png, orvane-0002.png, ...\n"
        "  c                  orbit camera on the first creature, then the next; after the\n"
        "                     last, the first-person camera as it was\n"
        "  left drag, wheel   orbit camera: orbit, zoom (the arrows orbit and zoom too)\n"
        "  [ / ]              playback speed halved / doubled (1/16 to 16)\n"
        "  . / ,              one animation frame forward / back (pauses the creatures)\n"
        "  1                  wireframe view on or off\n"
        "  2                  normals and tangents view on or off\n"
        "  3                  shadow-map and occlusion-image insets on or off\n"
        "  4                  skeleton view on or off\n"
        "  m                  let the pointer go and show it; again to take it back\n"
        "  Escape, q          quit\n"
        "\n"
        "Without a display, run it on a virtual X server:\n"
        "  xvfb-run -a orvane --frames 120 --screenshot out.png --stats\n"
        "\n"
        "Exit status: 0 after a clean run; 1 when no window or GL context can be had,\n"
        "when --check finds a fault, or with --strict after a content fault; 2 for a\n"
        "wrong option, or a --config or --scene file that cannot be opened.\n",
        out);
}
