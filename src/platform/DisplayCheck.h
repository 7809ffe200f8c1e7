#pragma once

#include <string>

// Before SDL's video starts: SDL 1.2 without an X display falls back to a
// terminal driver that takes over the console, so SDL is kept to X11 unless
// the user chose a driver (SDL_VIDEODRIVER), and for X11 the display is opened
// once here. False when there is none; why then holds one line that names the
// cause and the way to run headless.
bool checkDisplay(std::string& why);

// The connection checkDisplay opened stays open until the window exists, so an
// X server that resets when its last client leaves does not reset between this
// check, SDL's own probe and SDL's window. Closed here (once the window is there).
void releaseDisplayProbe();
