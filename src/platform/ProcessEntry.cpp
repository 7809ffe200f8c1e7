/*
 * Sets up output buffering and SDL clean-up; must precede any printing.
 */
#include "platform/ProcessEntry.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

void platformProcessEntry()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
}
