#pragma once

#include "TestSupport.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

void sleepMs(int ms);
// A file read whole; empty when it cannot be read.
std::string readFile(const std::string& path);
// The source tree's copy of a file.
std::string readSource(const std::string& relative);

// The lines of text that begin with prefix, in order.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

// The key is polled once a frame: it is held down for a while, never tapped,
// and left up as long again, so that a next press of the same key is a press
// (a release and a press within one frame would be none).
void holdKey(const std::string& key, int ms);

// The source tree's shader files copied into the directory's shaders folder.
void copyShaders(const TempWorkDir& dir);
// The sample room without its creatures, so every frame is the same picture:
// the shaders, the generated sample models, a configuration of width by height
// without light scattering, and the pointer where the window's centre will be,
// so the camera takes no turn. Returns what the generator reported ("" when fine).
std::string writeStillSampleRoom(const TempWorkDir& dir, int width, int height);

// Runs a shell command bounded by `timeout`; its standard output goes to output.
// Returns the exit status (124 when the bound was hit, -1 when it could not start).
int runBounded(const std::string& command, int seconds, std::string* output = nullptr);

// Holds the X display for one test while alive.
// - An exclusive lock per display: SDL grabs the pointer and the keyboard, and a
//   second binary on the same display would wait for the first one's grab, so
//   the binaries of parallel tests take turns.
// - A standing client connection: an X server started without -noreset resets
//   when its last client leaves, and SDL closes its probe connection and opens
//   the real one at once, which then fails during the reset.
class DisplayLock {
public:
    DisplayLock();
    ~DisplayLock();
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    int fd_ = -1;
    pid_t keeper_ = -1;
};

struct WindowGeometry {
    int width = 0;
    int height = 0;
};

// The orvane binary started in a working directory, its standard output and
// error written to files there and its standard input empty.
class OrvaneProcess {
public:
    explicit OrvaneProcess(const std::string& workDir);
    // Another build of the binary, its address space capped at limitBytes (0: no cap).
    OrvaneProcess(const std::string& workDir, const std::string& binary, unsigned long long limitBytes);
    // The binary with command-line arguments.
    OrvaneProcess(const std::string& workDir, const std::vector<std::string>& arguments);
    OrvaneProcess(const std::string& workDir, const std::string& binary, unsigned long long limitBytes,
                  const std::vector<std::string>& arguments);
    ~OrvaneProcess();  // kills the process if it is still running
    OrvaneProcess(const OrvaneProcess&) = delete;
    OrvaneProcess& operator=(const OrvaneProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Polls xwininfo for the window titled "Orvane" until it is mapped or the time is up.
    bool waitForWindow(int timeoutSeconds, WindowGeometry* geometry);
    // The same until the window also has the size asked for: SDL maps it at
    // 32 by 32 first and sizes it a moment later.
    bool waitForWindowSize(int width, int height, int timeoutSeconds);
    // Polls the console until it holds text; false when the process ends first
    // or the time is up.
    bool waitForConsole(const std::string& text, int timeoutSeconds);

    // The program polls key state once a frame, so a press and a release in one
    // event pump would go unseen: hold the key a moment, and repeat until the
    // process ends or the time is up.
    bool quitWithKey(const std::string& key, int timeoutSeconds);

    // Asks for the end with SIGTERM, which SDL turns into a quit event: no key
    // is left held for whichever window takes the focus next. Then waits.
    bool quitWithSignal(int timeoutSeconds);

    // Waits for the end without sending anything; false when the time is up.
    bool waitForExit(int timeoutSeconds);

    bool exited() const { return exited_; }
    // The exit code of a normal end; -1 for a signal or while running.
    int exitCode() const { return exitCode_; }

    std::string consoleOutput() const;
    std::string errorOutput() const;

private:
    bool reap(bool block);
    // wanted null: any size.
    bool waitForMappedWindow(int timeoutSeconds, WindowGeometry* geometry, const WindowGeometry* wanted);

    std::string workDir_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
};

// Starts the demo in folder with arguments and waits until its loop runs:
// the window at width x height, start-up's last line, then a second past the
// first, long frames (keys sent earlier may never be seen).
void startDemoAndWait(std::unique_ptr<OrvaneProcess>& orvane, const std::string& folder,
                      const std::vector<std::string>& arguments, int width, int height, int timeoutSeconds);
// Ends the demo with a signal and expects it to exit cleanly.
void quitDemo(OrvaneProcess& orvane, int timeoutSeconds);

// A picture the demo saved with F12, as RGB rows top first.
struct SavedPicture {
    bool read = false;
    int width = 0, height = 0;
    std::string rgb;

    // Pixels that differ from the other picture's (all of them when the sizes differ).
    int differing(const SavedPicture& other) const;
    // The same within columns x0 to x1 and rows y0 to y1 (ends excluded).
    int differingIn(const SavedPicture& other, int x0, int y0, int x1, int y1) const;
    // Pixels of a pure red (as a flat red shader draws), and their rows from the first to the last.
    int red() const;
    int redHeight() const;
    // Pixels whose red is well above their green and blue.
    int reddish() const;
};

// A PNG file as RGB rows top first; read is false when it cannot be read.
SavedPicture readPicture(const std::string& path);

// Holds F12 for holdMs, waits for the demo to say it saved orvane-NNNN.png
// (NNNN: ++count) in folder, and reads it; a picture that is missing, cannot
// be read or is not width x height fails the test.
SavedPicture takeF12Screenshot(OrvaneProcess& orvane, const std::string& folder, int& count, int width,
                               int height, int holdMs, int waitSeconds);

// What a test of the running demo keeps, in the order it needs them: the
// display to itself, a working folder, the demo, the F12 pictures taken.
struct DemoSession {
    SavedPicture screenshot(int width, int height, int holdMs, int waitSeconds)
    {
        return takeF12Screenshot(*orvane, dir.path(), screenshots, width, height, holdMs, waitSeconds);
    }
    void quit(int timeoutSeconds) { quitDemo(*orvane, timeoutSeconds); }

    DisplayLock displayLock;
    TempWorkDir dir;
    std::unique_ptr<OrvaneProcess> orvane;
    int screenshots = 0;
};

// The console transcript of a start-up and quit with no creatures and no
// surfaces, in order; each group is what one stage prints.
struct Transcript {
    std::vector<std::string> config;  // what the configuration reader printed
    std::vector<std::string> scene;   // what the scene reader printed
    std::vector<std::string> initialise = {
        "Video card supports GL_ARB_vertex_buffer_object.",
        "Video card supports GL_ARB_shading_language.",
        "Video card supports GL_EXT_framebuffer_object.",
        // The fixture scenes have no light, and the working directory no shaders.
        "Warning: '.\\cfg\\scene.txt': the scene has no light: drawing with a neutral ambient light, without shadows and without a light marker; add a "
        "\"light\" line to light it.",
        "Could not load Shader file:'.\\shaders\\creature_vertexShader_shadow.glsl'",
        "Could not load Shader file:'.\\shaders\\creature_fragmentShader_shadow.glsl'",
        "Warning: '.\\shaders\\creature_vertexShader_shadow.glsl': the creature program did not build: its vertex "
        "shader could not be read (see above); "
        "the scene is drawn lit and textured without shadows. Fix or restore the creature shader files.",
        "Could not load Shader file:'.\\shaders\\env_vertexShader_shadow.glsl'",
        "Could not load Shader file:'.\\shaders\\env_fragmentShader_shadow.glsl'",
        "lookAtVector: x=-24.00, y=-4.00,z=37.00 ",
        "Loading 0 creatures.",
        "Loading 0 surfaces.",
    };

    std::vector<std::string> lines() const;
};

// Line-by-line difference for a failure message.
std::string describeDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual);
