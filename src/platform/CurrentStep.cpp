/*
 * Three file-level values hold the words for the current step, its frame and its pass, and the
 * terminate handler builds its one error line from them. Both setters overwrite all three, so a
 * failure is not reported with the frame or pass of an earlier step. The handler takes effect only
 * after installTerminateHandler has run.
 */
#include "platform/CurrentStep.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

const char* step = "starting";
long stepFrame = 0;
const char* stepPass = nullptr;

[[noreturn]] void onTerminate()
{
    bool outOfMemory = false;
    if (std::exception_ptr pending = std::current_exception()) {
        // An exception_ptr cannot be asked its type, so it is thrown again and sorted by the catch
        // clauses.
        try {
            std::rethrow_exception(pending);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
        }
    }
    // Written without allocating: there may be no memory left for a string.
    std::fflush(stdout);
    const char* what = outOfMemory ? "out of memory" : "an unexpected failure";
    if (stepPass)
        std::printf("Error: %s while %s the %s pass (frame %ld); Orvane ends.\n", what, step, stepPass, stepFrame);
    else if (stepFrame > 0)
        std::printf("Error: %s while %s (frame %ld); Orvane ends.\n", what, step, stepFrame);
    else
        std::printf("Error: %s while %s; Orvane ends.\n", what, step);
    std::fflush(stdout);
    // SDL_Quit at exit gives the screen back its mode.
    std::exit(1);
}

}  // namespace

void setCurrentStep(const char* what)
{
    step = what;
    stepFrame = 0;
    stepPass = nullptr;
}

void setCurrentStep(const char* what, long frame, const char* pass)
{
    step = what;
    stepFrame = frame;
    stepPass = pass;
}

const char* currentStep()
{
    return step;
}

void installTerminateHandler()
{
    std::set_terminate(onTerminate);
}
