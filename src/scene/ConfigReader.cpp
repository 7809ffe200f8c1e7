/*
 * Reads the config file and stores its values in the settings of the global Engine. The
 * constructor registers a callback for each keyword and then lets the line reader walk the file; a
 * callback takes the words after its keyword, checks them and stores the result. A number that is
 * refused leaves its setting as it was, so the defaults have to be in place beforehand.
 * Engine::engine must point to the engine before a file is read, since the callbacks write through
 * it.
 */
#include "scene/ConfigReader.h"

#include "engine/Engine.h"
#include "platform/Messages.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// A line feed ends a word here too, so lines with bare line feeds read like CRLF ones.
ConfigReader::ConfigReader(const std::string& path) : reader(" \t", " \t\r\n")
{
    registerKeys();
    // A refused file has already printed its error line, as FileRead lays down, so only one that
    // could not be opened is reported here.
    if (reader.readFile(path) == FileRead::notOpened) {
        std::printf("Error: could not open config file '%s'!\n", path.c_str());
        noteContentFault();
    }
}

namespace {

// Truncation toward zero, saturated: a ratio too large for an int would be
// undefined to convert, and a huge divisor is as useless as the largest one.
int truncatedRatio(float ratio)
{
    // Only a NaN differs from itself. It becomes 0, which the caller rejects like any other ratio
    // without a whole part.
    if (!(ratio == ratio))
        return 0;
    // The constant rounds to 2147483648 as a float. The next float below it is 2147483520, which
    // still fits an int.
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
    // Text without leading digits gives 0, which the size callback rejects, and a number beyond
    // long long stays at the limit, so it still fails the range check.
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool endsInSeparator(const std::string& folder)
{
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

std::string realText(float value)
{
    char text[32];
    // %g keeps 0.5 as 0.5, where std::to_string would give 0.500000.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

ConfigReader& ConfigReader::instance()
{
    // Built on the first call, so instancePath has to be set before that; a later change has no
    // effect. The object is never deleted, so references to it stay valid until the process ends.
    static ConfigReader* the = new ConfigReader(instancePath);
    return *the;
}

void ConfigReader::registerKeys()
{
    KeywordLineReader& r = reader;
    // A size of 0 is refused with its message, and so is one no window can
    // have or one that is not a whole number; the setting keeps its value.
    auto size = [&r](int32_t Engine::*setting, const char* key, const char* rejected) {
        // The parameters are copied because the outer call has ended by the time the callback
        // runs. r refers to the member reader, so this object must not move while its callbacks
        // are in use.
        return [&r, setting, key, rejected]() {
            const NumberWord word = r.nextWholeNumber();
            const long long value = windowSideValue(word.scanned);
            // Handles a missing value and words that are not numbers. A well-formed 0 and numbers
            // too large to hold go on to the range check below.
            if (word.missing || (!word.wellFormed && !word.outOfRange && (value == 0 || word.keepsPrevious()))) {
                if (value == 0)
                    std::printf("%s", rejected);
                if (word.missing)
                    r.error("%s has no value: give it a value from 1 to %d.", key, kMaxWindowSide);
                else
                    r.warnNotANumber(word, true, key, std::to_string(Engine::engine->*setting));
            } else if (value < 1 || value > kMaxWindowSide) {
                if (value == 0)
                    std::printf("%s", rejected);
                // A 0 prints the fixed message and then this one, while -5 prints only this one.
                r.error("%s %s is out of range: give it a value from 1 to %d.", key, word.text.c_str(), kMaxWindowSide);
            } else {
                // 800x600 is 800, the digits it begins with.
                if (!word.wellFormed)
                    r.warnTaken(word, true, key, std::to_string(value));
                // The range check has passed, so the narrowing to 32 bits loses nothing.
                Engine::engine->*setting = static_cast<int32_t>(value);
            }
        };
    };
    auto flag = [&r](bool Engine::*setting) {
        return [&r, setting]() {
            int32_t value = Engine::engine->*setting ? 1 : 0;
            // Any nonzero number turns the flag on, 2 and -1 as well as 1. When readInt returns
            // false the flag keeps its value.
            if (r.readInt(value))
                Engine::engine->*setting = value != 0;
        };
    };
    // File names are put straight after the folder, so one without its
    // separator runs into them.
    auto folder = [&r](std::string Engine::*setting, const char* key, const char* stored, const char* example) {
        return [&r, setting, key, stored, example]() {
            // The word is stored before it is checked, and the warning below does not take it
            // back.
            Engine::engine->*setting = r.nextWord();
            const std::string& value = Engine::engine->*setting;
            // stored serves as the format itself, so it has to be a literal with exactly one %s.
            std::printf(stored, value.c_str());
            if (!value.empty() && !endsInSeparator(value))
                r.warn("%s '%s' does not end in a folder separator: file names are appended to it as written "
                       "('%s' is opened as '%s%s'); end it with '\\' or '/'.",
                       key, value.c_str(), example, value.c_str(), example);
        };
    };

    r.registerKeyword("renderWidth",
                      size(&Engine::renderWidth, "renderWidth", "Error in config, could not read renderWidth.\n"));
    r.registerKeyword("renderHeight",
                      size(&Engine::renderHeight, "renderHeight", "Error in config, could not read renderHeight.\n"));
    r.registerKeyword("fboLightScatteringRatio", [&r]() {
        const char* rejected = "Error in config, could not read FBO light scattering ratio.\n";
        const NumberWord word = r.nextReal();
        // Only the whole part counts: 2.9 is stored as 2, and 0.5 becomes 0 and is rejected.
        const int value = truncatedRatio(word.floatValue);
        if (!word.missing && !word.wellFormed && (value == 0 || word.keepsPrevious())) {
            if (value == 0)
                std::printf("%s", rejected);
            r.warnNotANumber(word, false, "fboLightScatteringRatio",
                             std::to_string(Engine::engine->fboLightScatteringRatio));
        } else if (value == 0) {
            std::printf("%s", rejected);
            r.error("fboLightScatteringRatio %s is out of range: give it a value whose whole part is from 1 to %d.",
                    word.missing ? "(no value)" : word.text.c_str(), INT_MAX);
        } else if (word.floatValue >= 2147483648.0f) {
            // The float is tested because value cannot show this case: truncatedRatio has already
            // turned 3e9 into INT_MAX.
            r.error("fboLightScatteringRatio %s is out of range: give it a value whose whole part is from 1 to %d.",
                    word.text.c_str(), INT_MAX);
        } else {
            if (!word.missing && !word.wellFormed)
                r.warnTaken(word, false, "fboLightScatteringRatio", realText(word.floatValue));
            Engine::engine->fboLightScatteringRatio = value;
        }
    });
    r.registerKeyword("fboShadowBuffersRatio", [&r]() {
        const char* rejected = "Error in config, could not read FBO shadow buffer ratio.\n";
        const NumberWord word = r.nextReal();
        if (!word.missing && !word.wellFormed && (word.floatValue == 0.0f || word.keepsPrevious())) {
            if (word.floatValue == 0.0f)
                std::printf("%s", rejected);
            r.warnNotANumber(word, false, "fboShadowBuffersRatio", realText(Engine::engine->fboShadowBuffersRatio));
        } else if (word.floatValue == 0.0f) {
            std::printf("%s", rejected);
            r.error("fboShadowBuffersRatio %s is out of range: give it a value greater than 0 (0.5 gives shadow "
                    "maps twice the window size).",
                    word.missing ? "(no value)" : word.text.c_str());
        } else {
            if (!word.missing && !word.wellFormed)
                r.warnTaken(word, false, "fboShadowBuffersRatio", realText(word.floatValue));
            // Stored without truncation, so 0.5 is a valid ratio here although the light
            // scattering ratio refuses it.
            Engine::engine->fboShadowBuffersRatio = word.floatValue;
        }
    });
    r.registerKeyword("lightScatteringActivated", flag(&Engine::lightScatteringActivated));
    r.registerKeyword("renderFullScreen", flag(&Engine::renderFullScreen));
    r.registerKeyword("renderResizable", flag(&Engine::renderResizable));
    r.registerKeyword("textureMipmaps", flag(&Engine::textureMipmaps));
    r.registerKeyword("levelOfDetail", flag(&Engine::levelOfDetail));
    r.registerKeyword("levelOfDetailBias", [&r]() {
        // A local copy takes the number, so one that is out of range never reaches the setting.
        float value = Engine::engine->levelOfDetailBias;
        if (!r.readFloat(value, "levelOfDetailBias"))
            return;
        // Written as a negated comparison so that a NaN is refused too; value <= 0.0f would let it
        // through.
        if (!(value > 0.0f) || value > 100.0f)
            r.error("levelOfDetailBias %g is out of range: give it a value greater than 0 and at most 100 (2 keeps "
                    "the full meshes twice as far).",
                    static_cast<double>(value));
        else
            Engine::engine->levelOfDetailBias = value;
    });
    r.registerKeyword("textureAnisotropy", [&r]() {
        int32_t value = Engine::engine->textureAnisotropy;
        if (!r.readInt(value))
            return;
        // The limit here is the program's own kMaxAnisotropy; the callback does not ask the driver
        // what it supports.
        if (value < 1 || value > kMaxAnisotropy)
            r.error("textureAnisotropy %d is out of range: give it a value from 1 (none) to %d.", value, kMaxAnisotropy);
        else
            Engine::engine->textureAnisotropy = value;
    });
    r.registerKeyword("shaderFolder", folder(&Engine::shaderFolder, "shaderFolder", "folder path = '%s'\n",
                                                   "creature_vertexShader_shadow.glsl"));
    r.registerKeyword("modelFolder", folder(&Engine::modelFolder, "modelFolder", "model path = '%s'\n", "creature.md5mesh"));
    r.registerKeyword("antiAliasing", [&r]() {
        // antiAliasing is not one of Engine's settings and, as the callback captures no this, it
        // belongs to no single reader. The line below is printed only after a number was read.
        if (!r.readInt(antiAliasing))
            return;
        std::printf("AA = %dx\n", antiAliasing);
    });
}
