#include "platform/CurrentStep.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

const char* step = "starting";
long stepFrame = 0;

[[noreturn]] void onTerminate()
{
    bool outOfMemory = false;
    if (std::exception_ptr pending = std::current_exception()) {
        try {
            std::rethrow_exception(pending);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
        }
    }
    // Written without allocating: there may be no memory left for a string.
    std::fflush(stdout);
    if (stepFrame > 0)
        std::printf("Error: %s while %s (frame %ld); Orvane ends.\n",
                    outOfMemory ? "out of memory" : "an unexpected failure", step, stepFrame);
    else
        std::printf("Error: %s while %s; Orvane ends.\n", outOfMemory ? "out of memory" : "an unexpected failure",
                    step);
    std::fflush(stdout);
    // SDL_Quit at exit gives the screen back its mode.
    std::exit(1);
}

}  // namespace

void setCurrentStep(const char* what)
{
    step = what;
    stepFrame = 0;
}

void setCurrentStep(const char* what, long frame)
{
    step = what;
    stepFrame = frame;
}

const char* currentStep()
{
    return step;
}

void installTerminateHandler()
{
    std::set_terminate(onTerminate);
}
