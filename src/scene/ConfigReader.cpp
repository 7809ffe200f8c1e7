#include "scene/ConfigReader.h"

#include "core/Engine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// A line feed ends a word here too, so lines with bare line feeds read like CRLF ones.
ConfigReader::ConfigReader(const std::string& path) : reader(" \t", " \t\r\n")
{
    registerKeys();
    if (!reader.readFile(path)) {
        std::printf("Error: could not open config file '%s'!\n", path.c_str());
        return;
    }
}

namespace {

// Truncation toward zero, saturated: a ratio too large for an int would be
// undefined to convert, and a huge divisor is as useless as the largest one.
int truncatedRatio(float ratio)
{
    if (!(ratio == ratio))
        return 0;
    if (ratio >= 2147483647.0f)
        return INT_MAX;
    if (ratio <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(ratio);
}

}  // namespace

ConfigReader& ConfigReader::instance()
{
    static ConfigReader* the = new ConfigReader();
    return *the;
}

void ConfigReader::registerKeys()
{
    KeywordLineReader& r = reader;
    auto number = [&r]() {
        r.skipBlanks();
        r.readNumber();
        return r.token;
    };

    r.registerKeyword("renderWidth", [number]() {
        int value = std::atoi(number().c_str());
        if (value == 0)
            std::printf("Error in config, could not read renderWidth.\n");
        else
            Engine::engine->renderWidth = value;
    });
    r.registerKeyword("renderHeight", [number]() {
        int value = std::atoi(number().c_str());
        if (value == 0)
            std::printf("Error in config, could not read renderHeight.\n");
        else
            Engine::engine->renderHeight = value;
    });
    r.registerKeyword("fboLightScatteringRatio", [number]() {
        float ratio = static_cast<float>(std::atof(number().c_str()));
        int value = truncatedRatio(ratio);
        if (value == 0)
            std::printf("Error in config, could not read FBO light scattering ratio.\n");
        else
            Engine::engine->fboLightScatteringRatio = value;
    });
    r.registerKeyword("fboShadowBuffersRatio", [number]() {
        float value = static_cast<float>(std::atof(number().c_str()));
        if (value == 0.0f)
            std::printf("Error in config, could not read FBO shadow buffer ratio.\n");
        else
            Engine::engine->fboShadowBuffersRatio = value;
    });
    r.registerKeyword("lightScatteringActivated", [number]() {
        Engine::engine->lightScatteringActivated = std::atoi(number().c_str()) != 0;
    });
    r.registerKeyword("renderFullScreen", [number]() {
        Engine::engine->renderFullScreen = std::atoi(number().c_str()) != 0;
    });
    r.registerKeyword("shaderFolder", [&r]() {
        r.skipBlanks();
        r.readWord();
        Engine::engine->shaderFolder = r.token;
        std::printf("folder path = '%s'\n", Engine::engine->shaderFolder.c_str());
    });
    r.registerKeyword("modelFolder", [&r]() {
        r.skipBlanks();
        r.readWord();
        Engine::engine->modelFolder = r.token;
        std::printf("model path = '%s'\n", Engine::engine->modelFolder.c_str());
    });
    r.registerKeyword("antiAliasing", [number]() {
        antiAliasing = std::atoi(number().c_str());
        std::printf("AA = %dx\n", antiAliasing);
    });
}
