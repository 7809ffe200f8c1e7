#pragma once

// What SDL 1.2's entry code does on other platforms before main: SDL without
// subsystems, SDL_Quit at exit. Also makes standard output line buffered so
// console messages arrive in order through a pipe.
void platformProcessEntry();
