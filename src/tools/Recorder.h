#pragma once

#include <string>

// --record DIR and F9: every frame written to a folder as frame-00001.png,
// frame-00002.png, ..., skipping numbers already taken, so a recording never
// overwrites a file. Stopping (F9 again, or the end of the run) prints how
// many frames went where.
class Recorder {
public:
    // Starts recording into folder (made when missing).
    void start(const std::string& folder);
    // F9: on into the --record folder or "orvane-frames", or off.
    void toggle();
    // After render, before the swap: the frame written while recording.
    void frameRendered();
    void stop();

    bool recording = false;
    bool failed = false;
    std::string folder;
    int written = 0;
    int firstNumber = 0;
    int nextNumber = 1;
};

Recorder& recorder();

// Why frames cannot be recorded into folder ("" when they can): a path that
// is not a folder, or a missing folder whose parent cannot take it. Asked
// before the first frame, so --record fails at once, not after the run.
std::string recordFolderProblem(const std::string& folder);

// "frame-00001.png" for 1.
std::string recordedFrameName(int number);
