// Loading a crowd: N creatures of the sample scene's first model and
// animation, loaded as the engine's initialisation loads them, on the real
// window. Prints on standard error the load's wall time, the peak resident
// memory (VmHWM) and the resident memory the load added, per creature.
// Runs from the source folder, where cfg/, shaders/ and models/ are; the
// creatures' load lines go to standard output (send them to /dev/null).
#include "app/Startup.h"
#include "engine/Engine.h"
#include "model/Creature.h"
#include "platform/ProcessEntry.h"

#include <SDL.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../ProcStatus.h"

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    platformProcessEntry();
    Engine* engine = new Engine();
    engine->applyDefaults();
    initSDL();
    initGL();
    engine->initialiseGl();
    engine->initialiseLights();
    engine->initialiseShaders();
    if (engine->creatures.empty() || count < 1) {
        std::fprintf(stderr, "load_crowd: the scene has no creature to copy, or the count is below 1.\n");
        return 1;
    }
    const Creature* sample = engine->creatures.front();
    std::vector<Creature*> crowd;
    for (int i = 0; i < count; ++i) {
        Creature* creature = new Creature();
        creature->modelFile = sample->modelFile;
        creature->animationFile = sample->animationFile;
        crowd.push_back(creature);
    }
    engine->creatures = crowd;

    const long residentBefore = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    loadCreatures(engine->modelFolder, crowd);
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fflush(stdout);
    const long residentAfter = statusKb("VmRSS:");
    std::fprintf(stderr, "%d creatures of '%s' with '%s': load %.1f ms (%.3f ms each), peak RSS %ld kB, resident "
                 "%ld kB before the load and %ld kB after (%.1f kB each)\n",
                 count, sample->modelFile.c_str(), sample->animationFile.c_str(), ms, ms / count, statusKb("VmHWM:"),
                 residentBefore, residentAfter, static_cast<double>(residentAfter - residentBefore) / count);
    return 0;
}
