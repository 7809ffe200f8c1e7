/*
 * Drives the built orvane binary on a real X display for end-to-end tests and checks what it
 * prints, shows and saves. A test holds a DisplayLock while an OrvaneProcess runs; the child
 * writes its output to files in the working folder, and the wait methods poll those files,
 * xwininfo and the process state until a deadline. Process state changes in reap, which collects
 * the child once and keeps its exit code for later calls. Key presses go through xdotool by way of
 * runBounded, so a stuck tool cannot hang a test. For pictures, a console line tells when to read
 * the saved PNG, whose pixels SavedPicture then counts.
 */
#include "E2eSupport.h"

#include "SampleContent.h"
#include "TestSupport.h"
#include "platform/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string readFile(const std::string& path)
{
    // A missing file and an empty one both give "", so the console can be polled before the child
    // has created its file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readSource(const std::string& relative) { return readFile(std::string(ORVANE_SOURCE_DIR) + "/" + relative); }

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    // rfind from position 0 can match only at the line's start, so this is a prefix test that does
    // not scan the rest.
    for (const std::string& line : splitLines(text))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

void holdKey(const std::string& key, int ms)
{
    runBounded("xdotool keydown " + key, 10);
    sleepMs(ms);
    runBounded("xdotool keyup " + key, 10);
    sleepMs(ms);
}

void copyShaders(const TempWorkDir& dir)
{
    for (const char* name : {"creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl",
                             "env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl",
                             "lightScattering_vertexShader.glsl", "lightScattering_fragmentShader.glsl"})
        dir.write(std::string("shaders/") + name, readSource(std::string("shaders/") + name));
}

std::string writeStillSampleRoom(const TempWorkDir& dir, int width, int height)
{
    copyShaders(dir);
    std::string error;
    // A failure here does not stop the set-up: the remaining files are still written, and the
    // caller learns of it only from the returned text.
    generateSampleContent(dir.path() + "/models/sample", error);
    dir.write("cfg/config.txt", "renderWidth " + std::to_string(width) + "\nrenderHeight " + std::to_string(height) +
                                    "\nlightScatteringActivated 0\nmodelFolder .\\models\\sample\\\n");
    std::string scene;
    // Creatures move, so their lines and the position and rotation lines that belong to them are
    // left out; the rest of the scene is kept in order.
    for (const std::string& line : splitLines(readSource("cfg/scene.txt")))
        if (line.rfind("creature", 0) != 0 && line.rfind("Cposition", 0) != 0 && line.rfind("Crotation", 0) != 0)
            scene += line + "\n";
    dir.write("cfg/scene.txt", scene);
    runBounded("xdotool mousemove " + std::to_string(width / 2) + " " + std::to_string(height / 2), 10);
    return error;
}

namespace {

using Clock = std::chrono::steady_clock;

// Tells whether a process has a socket open, by reading the link targets in its /proc fd folder
// ("socket:[12345]" counts). A folder that cannot be opened yields no entries, hence false, as
// does a process that has already ended.
bool holdsSocket(pid_t pid)
{
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind("socket:", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

// The command is pasted into a shell line, so pass a single simple command: timeout covers just
// the first one of a list or pipeline. At the bound it gets SIGTERM, and SIGKILL two seconds later
// if it is still there. The standard error is dropped.
int runBounded(const std::string& command, int seconds, std::string* output)
{
    std::string bounded = "timeout -k 2 " + std::to_string(seconds) + " " + command + " 2>/dev/null";
    std::FILE* pipe = popen(bounded.c_str(), "r");
    if (!pipe)
        return -1;
    char chunk[4096];
    size_t got;
    std::string text;
    // Reads to the end even when output is null: a command that fills the pipe would otherwise
    // block. pclose comes after, since it waits for the command to end.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, got);
    int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

DisplayLock::DisplayLock()
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "none";
    // Makes the display name fit a single file name: ":0.0" becomes "_0_0", giving
    // /tmp/orvane-e2e-display_0_0.lock. Tests must see the same DISPLAY text to share a lock.
    for (char& c : display)
        if (c == ':' || c == '/' || c == '.')
            c = '_';
    std::string path = "/tmp/orvane-e2e-display" + display + ".lock";
    // flock belongs to the open file, which forked children share; close-on-exec keeps the keeper
    // and the demo from carrying it on into their programs.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Blocks without a time limit until the current holder lets go. It comes before the keeper
    // starts, so only the lock's owner connects.
    if (fd_ >= 0)
        flock(fd_, LOCK_EX);

    keeper_ = fork();
    if (keeper_ == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Sleeping inside xdotool keeps its display connection open, for 600 seconds at most; a
        // test that holds the lock longer has no keeper after that.
        execlp("xdotool", "xdotool", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait, bounded, until the keeper holds its connection (a socket among its files).
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // A keeper that exits at once, such as when xdotool is not installed, never shows a socket:
    // the loop then runs its full ten seconds and the test goes on.
    while (keeper_ > 0 && Clock::now() < deadline && !holdsSocket(keeper_))
        sleepMs(20);
}

DisplayLock::~DisplayLock()
{
    // The keeper goes first, while the lock is still held, so the next holder never meets this
    // one's connection. waitpid clears the zombie. In DemoSession the lock is declared first and
    // so destroyed last, after the demo has been killed.
    if (keeper_ > 0) {
        kill(keeper_, SIGKILL);
        waitpid(keeper_, nullptr, 0);
    }
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

OrvaneProcess::OrvaneProcess(const std::string& workDir) : OrvaneProcess(workDir, ORVANE_BINARY, 0) {}

OrvaneProcess::OrvaneProcess(const std::string& workDir, const std::string& binary, unsigned long long limitBytes)
    : OrvaneProcess(workDir, binary, limitBytes, {})
{
}

OrvaneProcess::OrvaneProcess(const std::string& workDir, const std::vector<std::string>& arguments)
    : OrvaneProcess(workDir, ORVANE_BINARY, 0, arguments)
{
}

OrvaneProcess::OrvaneProcess(const std::string& workDir, const std::string& binary, unsigned long long limitBytes,
                             const std::vector<std::string>& arguments)
    : workDir_(workDir)
{
    // Built before the fork, so the child has only system calls left to make. The pointers refer
    // to the caller's strings, which live until the constructor returns; execv does not modify
    // them.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::string out = workDir + "/console.txt";
    std::string err = workDir + "/errors.txt";
    pid_ = fork();
    if (pid_ == 0) {
        // Opened before chdir, because a relative workDir would otherwise be applied twice. The
        // binary's path is resolved after chdir, so a relative one is looked up inside workDir.
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (limitBytes != 0) {
            // Soft and hard limit are set alike, so the program cannot simply raise its own cap;
            // the limit survives execv.
            struct rlimit limit = {limitBytes, limitBytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
        }
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process. The parent still sees started() as true and finds out through
        // exit code 127.
        _exit(127);
    }
}

OrvaneProcess::~OrvaneProcess()
{
    // Once the child is collected its pid may belong to another process, so exited_ must be
    // checked before the kill. The blocking reap leaves no zombie.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
}

// Collects the child's end if there is one and returns whether it has ended. The status can be
// fetched only once, so it is stored, and later calls answer from exited_. An exit with 3 gives
// exitCode_ 3; death by a signal leaves -1.
bool OrvaneProcess::reap(bool block)
{
    if (exited_)
        return true;
    // With a pid of -1 waitpid would collect any child, the display's keeper included.
    if (pid_ <= 0)
        return false;
    int status = 0;
    pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (got != pid_)
        return false;
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool OrvaneProcess::waitForWindow(int timeoutSeconds, WindowGeometry* geometry)
{
    return waitForMappedWindow(timeoutSeconds, geometry, nullptr);
}

bool OrvaneProcess::waitForWindowSize(int width, int height, int timeoutSeconds)
{
    const WindowGeometry wanted{width, height};
    return waitForMappedWindow(timeoutSeconds, nullptr, &wanted);
}

// Shared by both window waits. geometry is filled at each sighting of a mapped window, even one
// that is not yet the wanted size. The deadline is checked between polls, so a slow xwininfo can
// overrun it.
bool OrvaneProcess::waitForMappedWindow(int timeoutSeconds, WindowGeometry* geometry, const WindowGeometry* wanted)
{
    auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Clock::now() < deadline) {
        if (reap(false))
            return false;  // ended before its window showed
        std::string info;
        if (runBounded("xwininfo -name Orvane", 10, &info) == 0 &&
            info.find("Map State: IsViewable") != std::string::npos) {
            // Reads the number after a label: "Width: 640" gives 640, as atoi skips the blanks and
            // stops at the line's end. A missing label gives 0. Case matters, since "Border
            // width:" must not match.
            auto field = [&info](const char* name) {
                size_t at = info.find(name);
                return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + std::string(name).size());
            };
            const WindowGeometry seen{field("Width:"), field("Height:")};
            if (geometry)
                *geometry = seen;
            if (!wanted || (seen.width == wanted->width && seen.height == wanted->height))
                return true;
        }
        sleepMs(100);
    }
    return false;
}

// Searches everything printed since the start, not just new output, so wait for a text that has
// not appeared before.
bool OrvaneProcess::waitForConsole(const std::string& text, int timeoutSeconds)
{
    auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Clock::now() < deadline) {
        if (consoleOutput().find(text) != std::string::npos)
            return true;
        if (reap(false))
            return consoleOutput().find(text) != std::string::npos;
        sleepMs(100);
    }
    return false;
}

bool OrvaneProcess::quitWithKey(const std::string& key, int timeoutSeconds)
{
    auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    // Held longer each time, up to two seconds, in case frames are slow.
    for (int holdMs = 150; Clock::now() < deadline; holdMs = std::min(holdMs * 2, 2000)) {
        if (reap(false))
            return true;
        runBounded("xdotool keydown " + key, 10);
        sleepMs(holdMs);
        runBounded("xdotool keyup " + key, 10);
        // Leaves the key up for as much as 250 ms before the next press, less if the process ends.
        for (int i = 0; i < 5 && !reap(false); ++i)
            sleepMs(50);
    }
    return reap(false);
}

bool OrvaneProcess::quitWithSignal(int timeoutSeconds)
{
    // Reaping first means the signal goes only to a child not yet collected, whose pid cannot have
    // been reused.
    if (!reap(false) && pid_ > 0)
        kill(pid_, SIGTERM);
    return waitForExit(timeoutSeconds);
}

bool OrvaneProcess::waitForExit(int timeoutSeconds)
{
    auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Clock::now() < deadline) {
        if (reap(false))
            return true;
        sleepMs(50);
    }
    // Catches an end that fell within the last sleep.
    return reap(false);
}

std::string OrvaneProcess::consoleOutput() const { return readFile(workDir_ + "/console.txt"); }
std::string OrvaneProcess::errorOutput() const { return readFile(workDir_ + "/errors.txt"); }

std::vector<std::string> Transcript::lines() const
{
    // Lines are compared exactly, so the trailing blank here matters, as does the order of the
    // groups.
    std::vector<std::string> all = {"Starting engine... "};
    all.insert(all.end(), config.begin(), config.end());
    all.insert(all.end(), scene.begin(), scene.end());
    all.push_back("Initiating SDL......OK.");
    all.push_back("Initiating openGL...OK.");
    all.insert(all.end(), initialise.begin(), initialise.end());
    all.push_back("Ending engine.");
    return all;
}

std::string describeDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    std::ostringstream text;
    size_t count = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < count; ++i) {
        const char* want = i < expected.size() ? expected[i].c_str() : "<none>";
        const char* got = i < actual.size() ? actual[i].c_str() : "<none>";
        bool same = i < expected.size() && i < actual.size() && expected[i] == actual[i];
        text << (same ? "   " : "!! ") << i << ": expected '" << want << "'";
        if (!same)
            text << "\n      actual   '" << got << "'";
        text << "\n";
    }
    return text.str();
}

int SavedPicture::differing(const SavedPicture& other) const
{
    // Equal byte counts keep the offsets below valid in both strings.
    if (rgb.size() != other.rgb.size())
        return width * height;
    return differingIn(other, 0, 0, width, height);
}

int SavedPicture::differingIn(const SavedPicture& other, int x0, int y0, int x1, int y1) const
{
    int found = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Three bytes a pixel, row by row: at width 640, column 10 of row 2 starts at (2 * 640
            // + 10) * 3 = 3870. The offset uses this picture's width for both, so the other must
            // be as wide, and the rectangle must lie inside both.
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            found += rgb.compare(at, 3, other.rgb, at, 3) != 0;
        }
    return found;
}

namespace {

// Tests the pixel whose first byte is at i; i + 2 must be inside rgb. The casts matter where char
// is signed: a red of 200 would read as -56 and fail.
bool pureRed(const std::string& rgb, size_t i)
{
    return static_cast<unsigned char>(rgb[i]) > 150 && static_cast<unsigned char>(rgb[i + 1]) < 40 &&
           static_cast<unsigned char>(rgb[i + 2]) < 40;
}

}  // namespace

int SavedPicture::red() const
{
    int found = 0;
    // Written as i + 2 < size, since size() - 2 would wrap around on an empty picture.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        found += pureRed(rgb, i);
    return found;
}

// Spans from the first to the last row with a red pixel, gaps included: red in rows 10 and 14
// alone gives 5, and no red gives 0.
int SavedPicture::redHeight() const
{
    int top = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pureRed(rgb, (static_cast<size_t>(y) * width + x) * 3)) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One red pixel settles the row; this leaves only the column loop.
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

int SavedPicture::reddish() const
{
    int found = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = static_cast<unsigned char>(rgb[i]);
        const int g = static_cast<unsigned char>(rgb[i + 1]);
        const int b = static_cast<unsigned char>(rgb[i + 2]);
        // With red 120, green and blue of 39 count (117 is less) but 40 does not (120 is not
        // less). A pixel that passes pureRed passes here too.
        found += r > 100 && r > 3 * g && r > 3 * b;
    }
    return found;
}

SavedPicture readPicture(const std::string& path)
{
    SavedPicture picture;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return picture;
    std::string why;
    // The decoder's reason in why is dropped; callers see only read.
    picture.read = readPngRgb(in, picture.width, picture.height, picture.rgb, why);
    std::fclose(in);
    return picture;
}

SavedPicture takeF12Screenshot(OrvaneProcess& orvane, const std::string& folder, int& count, int width,
                               int height, int holdMs, int waitSeconds)
{
    // Raised before the name is made, so a count of 0 waits for orvane-0001.png. It has to keep
    // step with the demo's own numbering, and it goes up even if the picture fails. The number
    // also keeps an earlier "saved" line from satisfying the wait.
    ++count;
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%04d.png", count);
    holdKey("F12", holdMs);
    // These checks do not stop the test, so the caller may get back an empty picture.
    EXPECT_TRUE(orvane.waitForConsole(std::string("Screenshot saved: ") + name, waitSeconds))
        << orvane.consoleOutput();
    SavedPicture picture = readPicture(folder + "/" + name);
    EXPECT_TRUE(picture.read) << name;
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    return picture;
}

void startDemoAndWait(std::unique_ptr<OrvaneProcess>& orvane, const std::string& folder,
                      const std::vector<std::string>& arguments, int width, int height, int timeoutSeconds)
{
    // The new process starts before reset destroys an old one, so quit an earlier demo first. A
    // failed ASSERT below leaves only this function; the caller goes on unless it checks for a
    // fatal failure.
    orvane.reset(new OrvaneProcess(folder, arguments));
    ASSERT_TRUE(orvane->started());
    ASSERT_TRUE(orvane->waitForWindowSize(width, height, timeoutSeconds))
        << orvane->consoleOutput() << orvane->errorOutput();
    // The newline makes sure the whole line has been written. Each of the two waits has the full
    // timeoutSeconds to itself.
    ASSERT_TRUE(orvane->waitForConsole(" surfaces.\n", timeoutSeconds)) << orvane->consoleOutput();
    sleepMs(1000);
}

void quitDemo(OrvaneProcess& orvane, int timeoutSeconds)
{
    EXPECT_TRUE(orvane.quitWithSignal(timeoutSeconds));
    // A demo still running after the wait has exit code -1, so this fails as well and adds its
    // error output.
    EXPECT_EQ(orvane.exitCode(), 0) << orvane.errorOutput();
}
