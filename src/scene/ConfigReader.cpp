#include "scene/ConfigReader.h"

#include "core/Engine.h"
#include "platform/Messages.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// A line feed ends a word here too, so lines with bare line feeds read like CRLF ones.
ConfigReader::ConfigReader(const std::string& path) : reader(" \t", " \t\r\n")
{
    registerKeys(path);
    if (reader.readFile(path) == FileRead::notOpened)
        std::printf("Error: could not open config file '%s'!\n", path.c_str());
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

// The leading integer of a number, as atoi reads it, but saturated instead of
// wrapped, so that 4294968320 is not taken for 1024.
long long windowSideValue(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

ConfigReader& ConfigReader::instance()
{
    static ConfigReader* the = new ConfigReader();
    return *the;
}

void ConfigReader::registerKeys(const std::string& path)
{
    KeywordLineReader& r = reader;
    // A size of 0 is refused with its message, and so is one no window can
    // have; the setting keeps its value.
    auto size = [&r, path](int32_t Engine::*setting, const char* key, const char* rejected) {
        return [&r, path, setting, key, rejected]() {
            const std::string text = r.nextNumberText();
            const long long value = windowSideValue(text);
            if (value == 0)
                std::printf("%s", rejected);
            else if (value < 1 || value > kMaxWindowSide)
                reportError(path, "%s %s is out of range: give it a value from 1 to %d.\n", key, text.c_str(),
                            kMaxWindowSide);
            else
                Engine::engine->*setting = static_cast<int32_t>(value);
        };
    };
    auto folder = [&r](std::string Engine::*setting, const char* stored) {
        return [&r, setting, stored]() {
            Engine::engine->*setting = r.nextWord();
            std::printf(stored, (Engine::engine->*setting).c_str());
        };
    };

    r.registerKeyword("renderWidth",
                      size(&Engine::renderWidth, "renderWidth", "Error in config, could not read renderWidth.\n"));
    r.registerKeyword("renderHeight",
                      size(&Engine::renderHeight, "renderHeight", "Error in config, could not read renderHeight.\n"));
    r.registerKeyword("fboLightScatteringRatio", [&r]() {
        int value = truncatedRatio(r.nextFloat());
        if (value == 0)
            std::printf("Error in config, could not read FBO light scattering ratio.\n");
        else
            Engine::engine->fboLightScatteringRatio = value;
    });
    r.registerKeyword("fboShadowBuffersRatio", [&r]() {
        float value = r.nextFloat();
        if (value == 0.0f)
            std::printf("Error in config, could not read FBO shadow buffer ratio.\n");
        else
            Engine::engine->fboShadowBuffersRatio = value;
    });
    r.registerKeyword("lightScatteringActivated", [&r]() {
        Engine::engine->lightScatteringActivated = r.nextInt() != 0;
    });
    r.registerKeyword("renderFullScreen", [&r]() { Engine::engine->renderFullScreen = r.nextInt() != 0; });
    r.registerKeyword("textureMipmaps", [&r]() { Engine::engine->textureMipmaps = r.nextInt() != 0; });
    r.registerKeyword("shaderFolder", folder(&Engine::shaderFolder, "folder path = '%s'\n"));
    r.registerKeyword("modelFolder", folder(&Engine::modelFolder, "model path = '%s'\n"));
    r.registerKeyword("antiAliasing", [&r]() {
        antiAliasing = r.nextInt();
        std::printf("AA = %dx\n", antiAliasing);
    });
}
