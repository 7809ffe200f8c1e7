// Runs the configuration reader's keys on arbitrary bytes, as the reader does
// after opening ".\cfg\config.txt".
#include "engine/Engine.h"
#include "scene/ConfigReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
Engine* engine = nullptr;
ConfigReader* config = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine = new Engine();
    engine->assignDefaults();
    // The readers' messages would drown the fuzzer's own report (on stderr).
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    config = new ConfigReader("/nonexistent-orvane-fuzz/config.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine->assignDefaults();
    antiAliasing = 1;
    config->reader.readText(std::string(reinterpret_cast<const char*>(data), size));
    // The divisors the frame uses are never left at zero.
    if (engine->renderWidth == 0 || engine->renderHeight == 0 || engine->fboLightScatteringRatio == 0 ||
        engine->fboShadowBuffersRatio == 0.0f)
        __builtin_trap();
    return 0;
}
