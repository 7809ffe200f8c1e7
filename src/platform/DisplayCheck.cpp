/*
 * Settles SDL's video driver through the environment and, for X11, tries the display that DISPLAY
 * names. A successful connection stays in probe after checkDisplay returns, until
 * releaseDisplayProbe closes it.
 */
#include "platform/DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {

Display* probe = nullptr;

const char* const kHeadless = "; 'make run' runs Orvane on a virtual X server when there is no display";

}  // namespace

bool checkDisplay(std::string& why)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
        // The user's choice stands; only X11 needs the check.
        if (std::string(driver) != "x11")
            return true;
    } else {
        // An empty value is treated like an unset one, so the overwrite flag has to be 1.
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        why = std::string("Error: no display: DISPLAY is not set, so no window can be opened") + kHeadless + ".\n";
        return false;
    }
    probe = XOpenDisplay(display);
    if (!probe) {
        why = std::string("Error: no display: the X display '") + display + "' cannot be opened" + kHeadless + ".\n";
        return false;
    }
    return true;
}

void releaseDisplayProbe()
{
    if (probe)
        XCloseDisplay(probe);
    // Clearing it makes a repeated release do nothing.
    probe = nullptr;
}
