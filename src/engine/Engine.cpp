/*
 * Defines the shared engine pointer and process-wide values, and stores the extension verdicts in
 * the engine's flags.
 */
#include "engine/Engine.h"

Engine* Engine::engine = nullptr;

int32_t antiAliasing = 1;
int32_t frameTime = 0;
int32_t lastTicks = 0;
int32_t paused = 0;

void Engine::storeGlslVerdict(bool complete)
{
    if (complete)
        glslSupported = true;
}

void Engine::storeFboVerdict(bool complete)
{
    fboSupported = complete;
}
