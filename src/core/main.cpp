/*
 * Starts the engine in a fixed order, ignoring the command line: defaults, SDL, GL, then the loop.
 */
#include "core/Engine.h"
#include "platform/ProcessEntry.h"

#include <cstdio>

int main(int, char**)
{
    platformProcessEntry();
    std::printf("Starting engine... \n");
    Engine* engine = new Engine();
    engine->applyDefaults();
    initSDL();
    initGL();
    engine->run();
    std::printf("Ending engine.\n");
    return 0;
}
