// Runs the scene reader on arbitrary bytes, then computes every surface's
// geometry, and deletes all it made so memory stays flat across runs.
#include "core/Engine.h"
#include "core/Light.h"
#include "model/Creature.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"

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
