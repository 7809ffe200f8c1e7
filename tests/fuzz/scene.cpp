// Runs the scene reader on arbitrary bytes, then computes every surface's
// geometry, and deletes all it made so memory stays flat across runs.
#include "engine/Engine.h"
#include "frame/Light.h"
#include "model/Creature.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
Engine* engine = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine = new Engine();
    engine->assignDefaults();
    // "material" lines then open nothing and the material library stays empty.
    engine->modelFolder = "/nonexistent-orvane-fuzz-models/";
    // The readers' messages would drown the fuzzer's own report (on stderr).
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneReader reader;
    reader.readText(std::string(reinterpret_cast<const char*>(data), size));

    // What the readers let through is what the frame may trust.
    for (const Light* light : engine->lights)
        if (light->type != 0 && light->type != 1)
            __builtin_trap();
    for (const Creature* creature : engine->creatures) {
        if (!(creature->uniformScale > 0.0f) || !std::isfinite(creature->uniformScale))
            __builtin_trap();
        for (size_t i = 0; i < creature->hiddenMeshes.size(); ++i) {
            if (creature->hiddenMeshes[i] < 0)
                __builtin_trap();
            for (size_t j = 0; j < i; ++j)
                if (creature->hiddenMeshes[j] == creature->hiddenMeshes[i])
                    __builtin_trap();
        }
    }
    for (Surface* surface : engine->surfaces) {
        surface->computeGeometry();
        delete surface;
    }
    for (Light* light : engine->lights)
        delete light;
    for (Creature* creature : engine->creatures)
        delete creature;
    engine->surfaces.clear();
    engine->lights.clear();
    engine->creatures.clear();
    return 0;
}
