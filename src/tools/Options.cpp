/*
 * Turns the command line into an Options value, or into one line saying what is wrong with it.
 * parseOptions first lets getopt_long handle the options, then sorts the remaining words into a
 * model and its clips, and last refuses combinations that contradict each other. Small readers
 * check each number's form and range before it is accepted. unopenableOptionFile is a separate
 * step on the filled Options, as parsing itself touches no file. Errors are returned as text and
 * not printed, with the user's words passed through shown in most of them.
 */
#include "tools/Options.h"

#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

#ifndef ORVANE_VERSION
// Used when the build does not define the version itself.
#define ORVANE_VERSION "unknown"
#endif

Options runOptions;

namespace {

// Codes start at 256, above every character value, so they cannot be confused with an option
// letter or with the ':' and '?' getopt returns. The error branch of parseOptions relies on this,
// and on kConfig staying the lowest.
enum LongOnly {
    kConfig = 256,
    kScene,
    kCheck,
    kStrict,
    kFrames,
    kScreenshot,
    kStats,
    kNoWatch,
    kHelp,
    kVersion,
    kAnim,
    kShafts,
    kRecord,
    kFps,
    kOrbit,
    kView,
    kSize,
    kFrame,
    kTime,
    kTurntable,
};

// With a null flag pointer getopt_long returns the code in the last column, which the switch in
// parseOptions handles. The row of zeros ends the table and must stay last. A new option needs a
// code, a row here, a case there and its line in printUsage.
const option kLongOptions[] = {
    {"config", required_argument, nullptr, kConfig},
    {"scene", required_argument, nullptr, kScene},
    {"check", no_argument, nullptr, kCheck},
    {"strict", no_argument, nullptr, kStrict},
    {"frames", required_argument, nullptr, kFrames},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"stats", no_argument, nullptr, kStats},
    {"no-watch", no_argument, nullptr, kNoWatch},
    {"anim", required_argument, nullptr, kAnim},
    {"shafts", no_argument, nullptr, kShafts},
    {"record", required_argument, nullptr, kRecord},
    {"fps", required_argument, nullptr, kFps},
    {"orbit", required_argument, nullptr, kOrbit},
    {"view", required_argument, nullptr, kView},
    {"size", required_argument, nullptr, kSize},
    {"frame", required_argument, nullptr, kFrame},
    {"time", required_argument, nullptr, kTime},
    {"turntable", no_argument, nullptr, kTurntable},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A word of the command line as an error message shows it: control bytes
// (a backspace, an escape) written as \xNN, so the terminal shows what was typed.
std::string shown(const std::string& word)
{
    std::string text;
    // Unsigned, because bytes from 0x80 up could be negative as plain char and would pass the test
    // for control bytes. As it is, UTF-8 letters are shown unchanged.
    for (unsigned char c : word) {
        if (c < 0x20 || c == 0x7f) {
            // An escape byte becomes \x1b, four characters and the closing zero, so eight bytes
            // are enough.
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
    // strtol would skip leading spaces and accept a sign. Asking for a digit first refuses " 5",
    // "+5", "-5" and the empty string.
    if (*text < '0' || *text > '9')
        return false;
    // strtol reports overflow only through errno and never clears it, so an earlier error would
    // otherwise look like one of its own.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // "12a" stops at the a and is refused, as is a number too large for long. The INT_MAX test
    // matters where long is wider than int, since the cast below would change the value.
    if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX)
        return false;
    frames = static_cast<int>(value);
    return true;
}

// A whole number from low to high, in decimal and nothing else.
bool readWholeIn(const char* text, long low, long high, int& out)
{
    // Same rules as readFrameCount, with the caller's limits. The limits must fit in an int
    // because the result is cast to one, and out is left alone on failure.
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// "640x480": each side from 16 to the widest window.
bool readSize(const char* text, int& width, int& height)
{
    // Splits at the first x: "640x480" gives "640" and "480". A second x, as in "640x480x2", stays
    // in the height and fails there, and "x480" fails on its empty width.
    const char* cross = std::strchr(text, 'x');
    if (!cross)
        return false;
    const std::string w(text, cross);
    // The width is read first, so it may already be stored when the height turns out wrong. The
    // caller gives up on the whole command line in that case.
    return readWholeIn(w.c_str(), 16, 16383, width) && readWholeIn(cross + 1, 16, 16383, height);
}

// Accepts what strtod reads once the text starts with a digit or a point: "1.5", ".5" and "1e3"
// pass. That first test keeps out signs, spaces, "inf" and "nan".
bool readSeconds(const char* text, double& seconds)
{
    if ((*text < '0' || *text > '9') && *text != '.')
        return false;
    char* end = nullptr;
    errno = 0;
    // Written even when the result is false, so the value counts only after a true return. A lone
    // "." converts nothing, leaves end on the point and is refused below.
    seconds = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(seconds) && seconds >= 0.0;
}

// Compares without regard to case in the word only, so the suffix must be given in lower case:
// "BEAST.MD5MESH" ends with ".md5mesh".
bool endsWith(const std::string& word, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (word.size() < n)
        return false;
    // The cast matters: tolower is undefined for negative values other than EOF, which bytes above
    // 0x7f can be as plain char.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(word[word.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// The position of a name is its index in Options::views, so "skeleton" switches on views[3]. Order
// and count must match that array and the loop under --view.
const char* const kViewNames[] = {"wireframe", "normals", "insets", "skeleton"};

}  // namespace

// Tries the files in a fixed order, configuration, scene, model, then clips, and returns at the
// first that fails, so one problem is told at a time.
std::string unopenableOptionFile(const Options& options)
{
    // The paths are references into options, which outlives this table.
    const struct {
        bool given;
        const char* option;
        const std::string& path;
    } files[] = {{options.configGiven, "--config", options.configPath}, {options.sceneGiven, "--scene", options.scenePath}};
    auto problem = [](const std::string& what, const std::string& path) {
        // Asked first because on Linux a folder can be opened for reading and fails only at the
        // first read.
        if (isFolder(path))
            return what + " '" + path + "' cannot be opened: it is a folder";
        // Cleared so that the reason given below does not come from some earlier call.
        errno = 0;
        std::FILE* in = openFile(path, "rb");
        if (!in)
            return what + " '" + path + "' cannot be opened: " + std::strerror(errno);
        std::fclose(in);
        return std::string();
    };
    for (const auto& file : files) {
        // Default paths are not tried here: a missing default file is no error of the command
        // line.
        if (!file.given)
            continue;
        const std::string why = problem(file.option, file.path);
        if (!why.empty())
            return why;
    }
    // The files of the one line: a mistyped name is said before any window opens.
    if (!options.modelFile.empty()) {
        const std::string why = problem("the model", options.modelFile);
        if (!why.empty())
            return why;
    }
    for (const std::string& anim : options.animFiles) {
        const std::string why = problem("the animation", anim);
        if (!why.empty())
            return why;
    }
    return std::string();
}

// Fields are filled as the options are met, so after invalid the Options may be partly set and
// should not be used. A repeated single-value option keeps its last value, while clips and views
// add up.
OptionsResult parseOptions(int argc, char** argv, Options& options, std::string& error)
{
    // 0 restarts getopt's scan (GNU), so the parse can run more than once a process.
    optind = 0;
    // Keeps getopt from printing messages of its own, as the caller gets the text in error.
    opterr = 0;
    // Only noted during the scan, so a wrong option anywhere on the line is still reported instead
    // of the help.
    bool help = false;
    bool version = false;
    int code;
    // The leading colon makes a missing value come back as ':' instead of '?'. No letters follow
    // it, so every short option is unknown. getopt_long also accepts unambiguous beginnings such
    // as --scr, and an exact name wins over a longer one, which keeps --frame apart from --frames.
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
        case kAnim:
            // These clips come before the ones given as plain words, wherever they stand on the
            // line, since the words are handled after the scan.
            options.animFiles.push_back(optarg);
            break;
        case kShafts:
            options.shafts = true;
            break;
        case kRecord:
            // "--record=" gives an empty value. An empty folder name means no recording everywhere
            // else, so accepting it would silently ignore the option.
            if (*optarg == '\0') {
                error = "--record takes the folder to write the frames into, not an empty name";
                return OptionsResult::invalid;
            }
            options.recordFolder = optarg;
            break;
        case kFps:
            if (!readWholeIn(optarg, 1, 1000, options.fps)) {
                error = std::string("--fps takes a whole number of frames a second from 1 to 1000, not '") + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        case kOrbit:
            // Whether the scene has such a creature cannot be known yet, so only the form is
            // checked. 0 is a real choice, and -1 stands for none.
            if (!readWholeIn(optarg, 0, INT_MAX, options.orbitCreature)) {
                error = std::string("--orbit takes the number of a creature, counting from 0, not '") + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        case kView: {
            bool known = false;
            // Each match switches one view on and leaves the others, so repeated options combine.
            for (int view = 0; view < 4; ++view)
                if (std::strcmp(optarg, kViewNames[view]) == 0)
                    known = options.views[view] = true;
            if (!known) {
                error = std::string("--view takes wireframe, normals, insets or skeleton, not '") + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        }
        case kSize:
            if (!readSize(optarg, options.width, options.height)) {
                error = std::string("--size takes WIDTHxHEIGHT, each from 16 to 16383, not '") + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        case kFrame:
            // Frame 0 is allowed, as it is the first pose. The upper end is not compared with any
            // clip here.
            if (!readWholeIn(optarg, 0, INT_MAX, options.poseFrame)) {
                error = std::string("--frame takes a whole frame number from 0, not '") + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        case kTime:
            if (!readSeconds(optarg, options.poseSeconds)) {
                error = std::string("--time takes seconds from 0, such as 1.5, not '") + shown(optarg) + "'";
                return OptionsResult::invalid;
            }
            break;
        case kTurntable:
            options.turntable = true;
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
            // An empty path is how the rest of the program tells that no screenshot was asked for,
            // so it cannot be a value.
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
            // getopt has already stepped past the option, so the word before optind is the one
            // lacking its value.
            error = "option '" + shown(argv[optind - 1]) + "' needs a value";
            return OptionsResult::invalid;
        default:
            // optopt is 0 for an unknown long option and the letter for a short
            // one; for a value given to a long option that takes none
            // ("--help=1") it is that option's code, which is no letter.
            if (optopt >= kConfig) {
                // Cut at the equals sign: "--help=1" is reported as '--help'. A word without one
                // is kept whole, because substr takes npos as everything.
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
    // GNU getopt has moved the words that are no options to the end.
    for (int word = optind; word < argc; ++word) {
        const std::string file = argv[word];
        // Only the first model lands here, since the second finds modelFile filled and falls to
        // the next branch.
        if (endsWith(file, ".md5mesh") && options.modelFile.empty()) {
            options.modelFile = file;
        } else if (endsWith(file, ".md5mesh")) {
            error = "one model at a time: '" + shown(options.modelFile) + "' and '" + shown(file) + "'";
            return OptionsResult::invalid;
        } else if (endsWith(file, ".md5anim")) {
            options.animFiles.push_back(file);
        } else {
            error = "unexpected argument '" + shown(file) + "'";
            return OptionsResult::invalid;
        }
    }
    // Ahead of the combination checks, so --help with --check and --stats prints the help. Given
    // both, help wins over version.
    if (help)
        return OptionsResult::help;
    if (version)
        return OptionsResult::version;
    // The defaults serve as the sign that an option was not given: 0 frames and an empty path
    // cannot be entered, as the readers above refuse them.
    if (options.check && (options.frames != 0 || !options.screenshotPath.empty() || options.stats)) {
        error = "--check opens no window, so it takes no --frames, --screenshot or --stats";
        return OptionsResult::invalid;
    }
    if (options.check && !options.recordFolder.empty()) {
        error = "--check opens no window, so it records nothing (--record)";
        return OptionsResult::invalid;
    }
    // Checked after all words are read, so the model may follow its animations on the line.
    if (!options.animFiles.empty() && options.modelFile.empty()) {
        error = "an animation needs its model: orvane MODEL.md5mesh " + options.animFiles.front();
        return OptionsResult::invalid;
    }
    // Both start negative and their readers accept nothing below 0, so 0 or more means given.
    // "--frame 0 --time 0" is therefore refused as well.
    if (options.poseFrame >= 0 && options.poseSeconds >= 0.0) {
        error = "--frame and --time both choose the pose: give one of them";
        return OptionsResult::invalid;
    }
    return OptionsResult::run;
}

void printVersion(std::FILE* out)
{
    std::fprintf(out, "orvane %s\n", ORVANE_VERSION);
}

// The stream is the caller's choice, so the same text can answer --help or follow an error.
void printUsage(std::FILE* out)
{
    // The adjacent literals form one string, written by fputs without formatting, so a percent
    // sign would need no doubling. Limits and defaults named here, such as 30 for --fps, are plain
    // text and must be changed along with the parser and Options.
    std::fputs(
        "Usage: orvane [OPTION]... [MODEL.md5mesh [ANIM.md5anim]...]\n"
        "Without a model, draws the scene of .\\cfg\\scene.txt with the settings of\n"
        ".\\cfg\\config.txt, both read from the working directory (or, where it has no\n"
        "config.txt, the bundled sample scene), in an OpenGL window until you quit.\n"
        "With a model, draws it on a stage of its own, framed by the orbit camera: a\n"
        "floor, one light, its material files and images looked for beside it; each\n"
        "ANIM is a clip to play (n / N switch).\n"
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
        "  --frames N         quit after N frames; the animation steps by a fixed 1/fps a\n"
        "                     frame (--fps), so the frames are the same on every machine\n"
        "  --screenshot FILE  write the last frame to FILE as PNG\n"
        "  --stats            print, at exit, the frame count, the median, p90 and maximum\n"
        "                     frame time, and the median time of each pass\n"
        "  --anim FILE        one more clip for the model (as ANIM); may be repeated\n"
        "  --shafts           light shafts on the model's stage too (off by default)\n"
        "  --record DIR       write every frame to DIR as frame-00001.png, ..., never\n"
        "                     overwriting; with --frames the animation steps by 1/fps\n"
        "  --fps N            the fixed step of --frames runs: 1/N s a frame (default 30)\n"
        "  --orbit N          start on the orbit camera framing creature N (from 0)\n"
        "  --view NAME        start with a debug view on: wireframe, normals, insets or\n"
        "                     skeleton; may be repeated\n"
        "  --size WxH         the window's size, instead of the configured one\n"
        "  --frame F          every creature posed at frame F of its clip, paused\n"
        "  --time T           every creature posed at T seconds into its clip, paused\n"
        "  --turntable        the orbit camera spins round the creature (as o does)\n"
        "  --no-watch         reload the shader, model, animation, material and image\n"
        "                     files only on F5, not when one changes\n"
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
        "  F5                 reload the shader files, and the model, its clips,\n"
        "                     materials and images\n"
        "  F12                save the window as orvane-0001.png, orvane-0002.png, ...\n"
        "  c                  orbit camera on the first creature, then the next; after the\n"
        "                     last, the first-person camera as it was\n"
        "  left drag, wheel   orbit camera: orbit, zoom (the arrows orbit and zoom too)\n"
        "  right or middle drag, shift+arrows\n"
        "                     orbit camera: pan\n"
        "  o                  orbit camera: turntable on or off\n"
        "  n / N (shift+n)    next / previous clip of every creature that has several\n"
        "  Home / End         first / last frame of the clip (pauses the creatures)\n"
        "  F9                 recording on or off (numbered PNGs, as --record)\n"
        "  [ / ]              playback speed halved / doubled (1/16 to 16)\n"
        "  . / ,              one animation frame forward / back (pauses the creatures)\n"
        "  1                  wireframe view on or off\n"
        "  2                  normals and tangents view on or off\n"
        "  3                  shadow-map and occlusion-image insets on or off\n"
        "  4                  skeleton view on or off\n"
        "  m                  let the pointer go and show it; again to take it back\n"
        "  Escape, q          quit\n"
        "\n"
        "A thumbnail of your model, headless:\n"
        "  xvfb-run -a orvane beast.md5mesh --view skeleton --frames 1 --screenshot s.png\n"
        "\n"
        "Without a display, run it on a virtual X server:\n"
        "  xvfb-run -a orvane --frames 120 --screenshot out.png --stats\n"
        "\n"
        "Exit status: 0 after a clean run; 1 when no window or GL context can be had,\n"
        "when --check finds a fault, or with --strict after a content fault; 2 for a\n"
        "wrong option, or a --config or --scene file that cannot be opened.\n",
        out);
}
