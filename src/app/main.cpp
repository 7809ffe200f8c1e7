/*
 * Runs the program from the command line to the exit status. The options are parsed into the
 * shared runOptions, and a bad command line, input file or output target ends the run before a
 * window opens. With --check the run takes a path of its own that ends without SDL or GL.
 * Otherwise the configuration and scene are read, SDL and then GL are set up, and control stays in
 * Engine::run until the loop ends. The status is 2 for a refused option, 1 for a missing display
 * or a failure found later, and 0 otherwise.
 */
#include "app/ModelViewer.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "platform/CurrentStep.h"
#include "platform/DisplayCheck.h"
#include "platform/HeapReuse.h"
#include "platform/Messages.h"
#include "platform/ProcessEntry.h"
#include "scene/ConfigReader.h"
#include "scene/SceneReader.h"
#include "tools/ContentAudit.h"
#include "tools/FrameTools.h"
#include "tools/ModelCheck.h"
#include "tools/Recorder.h"
#include "tools/Options.h"
#include "tools/Screenshot.h"
#include "tools/ToolState.h"

#include <cstdio>
#include <string>

namespace {

// --strict: a content fault anywhere makes the run a failure.
int strictStatus(const Engine& engine)
{
    // Two separate counts: a fault in either one is enough to fail the run.
    if (contentFaultCount() == 0 && countLoadFaults(engine) == 0)
        return 0;
    std::printf("Exit status 1 (--strict): a file, model, animation, material or image failed to load.\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything is printed: the console is read through pipes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string error;
    switch (parseOptions(argc, argv, runOptions, error)) {
    case OptionsResult::help:
        printUsage(stdout);
        return 0;
    case OptionsResult::version:
        printVersion(stdout);
        return 0;
    case OptionsResult::invalid:
        std::fprintf(stderr, "orvane: %s\n\n", error.c_str());
        printUsage(stderr);
        return 2;
    // Only this result leaves the switch; the other three return from main.
    case OptionsResult::run:
        break;
    }
    // Before any window: a file the user named must be the one read.
    const std::string unopenable = unopenableOptionFile(runOptions);
    if (!unopenable.empty()) {
        std::fprintf(stderr, "orvane: %s\n", unopenable.c_str());
        return 2;
    }
    // Refused before the first frame, not found out after the last one.
    if (!runOptions.screenshotPath.empty()) {
        const std::string problem = screenshotTargetProblem(runOptions.screenshotPath);
        if (!problem.empty()) {
            std::fprintf(stderr, "orvane: --screenshot '%s': %s\n", runOptions.screenshotPath.c_str(), problem.c_str());
            return 2;
        }
    }
    if (!runOptions.recordFolder.empty()) {
        const std::string problem = recordFolderProblem(runOptions.recordFolder);
        if (!problem.empty()) {
            std::fprintf(stderr, "orvane: --record '%s': %s\n", runOptions.recordFolder.c_str(), problem.c_str());
            return 2;
        }
    }
    installTerminateHandler();
    chooseStartFiles(runOptions);

    if (runOptions.check) {
        setCurrentStep("reading the configuration and the scene");
        Engine* engine = new Engine();
        engine->applyDefaults();
        setCurrentStep("checking the models, animations, materials and images");
        return runModelCheck(*engine);
    }

    // Before SDL: without a display SDL 1.2 would take over the terminal.
    std::string noDisplay;
    if (!checkDisplay(noDisplay)) {
        std::fputs(noDisplay.c_str(), stderr);
        return 1;
    }

    platformProcessEntry();
    keepFreedHeapForReuse();
    std::printf("Starting engine... \n");
    Engine* engine = new Engine();
    setCurrentStep("reading the configuration and the scene");
    // Reading the scene before any GL context exists works because a Light's constructor makes no
    // GL call; its GL objects are created at engine initialisation.
    engine->applyDefaults();
    initSDL();
    setCurrentStep("setting up GL");
    initGL();
    engine->run();

    // From here status only goes from 0 to 1, so an early failure still lets the statistics and
    // the --strict line be printed.
    int status = 0;
    // Stopped before failed is read, so that a failure noted while stopping still counts.
    recorder().stop();
    if (recorder().failed)
        status = 1;
    const FrameTools& tools = appTools().frame;
    if (runOptions.stats)
        std::fputs(tools.stats.report().c_str(), stdout);
    if (tools.screenshotFailed)
        status = 1;
    if (runOptions.strict && strictStatus(*engine) != 0)
        status = 1;
    std::printf("Ending engine.\n");
    return status;
}
