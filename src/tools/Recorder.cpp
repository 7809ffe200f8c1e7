/*
 * Saves rendered frames as numbered PNG files while recording is on, at most one for each call of
 * frameRendered. start makes the folder and resets the counters, frameRendered looks for the next
 * free number and leaves the writing to saveNewScreenshot, and stop prints the totals. A failed
 * write, or running out of numbers, sets failed and ends the recording through the same stop. The
 * one Recorder behind recorder() carries this state from frame to frame.
 */
#include "tools/Recorder.h"

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "tools/Options.h"
#include "tools/Screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

Recorder& recorder()
{
    static Recorder the;
    return the;
}

std::string recordFolderProblem(const std::string& given)
{
    std::string folder = nativePath(given);
    // Trailing slashes go first so that the search for the last slash finds the parent:
    // "shots/run/" becomes "shots/run" with parent "shots", "/run" has parent "/", and "run" has
    // ".". A lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = ".";
    if (isFolder(folder))
        return access(folder.c_str(), W_OK | X_OK) == 0 ? "" : "the folder cannot be written to";
    if (pathExists(folder))
        return "it exists and is not a folder";
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    if (!isFolder(parent))
        return "'" + parent + (pathExists(parent) ? "' is not a folder" : "' does not exist");
    if (access(parent.c_str(), W_OK | X_OK) != 0)
        return "the folder '" + parent + "' cannot be written to";
    return "";
}

std::string recordedFrameName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", number);
    return name;
}

void Recorder::start(const std::string& into)
{
    folder = nativePath(into);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!isFolder(folder) && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        reportError(folder, "could not make the recording's folder: %s; nothing is recorded.", std::strerror(errno));
        failed = true;
        return;
    }
    recording = true;
    written = 0;
    firstNumber = 0;
    nextNumber = 1;
    std::printf("Recording to '%s'.\n", folder.c_str());
}

void Recorder::toggle()
{
    if (recording)
        stop();
    else
        start(runOptions.recordFolder.empty() ? "orvane-frames" : runOptions.recordFolder);
}

void Recorder::frameRendered()
{
    if (!recording)
        return;
    // nextNumber is a member, so a number found taken is not tried again in this recording. With 1
    // and 2 already on disk, the first frame becomes frame-00003.png and the next search begins at
    // 4.
    for (; nextNumber < 100000; ++nextNumber) {
        const ScreenshotWrite result = saveNewScreenshot(folder + recordedFrameName(nextNumber));
        if (result == ScreenshotWrite::nameTaken)
            continue;
        if (result == ScreenshotWrite::failed) {
            failed = true;
            stop();
            return;
        }
        // Zero stands for no frame written yet, which works because numbers begin at 1.
        if (firstNumber == 0)
            firstNumber = nextNumber;
        ++written;
        ++nextNumber;
        return;
    }
    reportError(folder + recordedFrameName(99999), "could not record the frame: every number is taken.");
    failed = true;
    stop();
}

void Recorder::stop()
{
    if (!recording)
        return;
    recording = false;
    if (written == 0)
        std::printf("Recorded no frames to '%s'.\n", folder.c_str());
    else
        std::printf("Recorded %d frame%s to '%s' (%s to %s).\n", written, written == 1 ? "" : "s", folder.c_str(),
                    recordedFrameName(firstNumber).c_str(), recordedFrameName(nextNumber - 1).c_str());
}
