#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Snapshot of the GL implementation: identity strings, extensions, limits.
class GLInfo {
public:
    // Fills the record from the current context; false at a null string.
    bool query();
    bool hasVboExtension() const;

    std::string vendor;
    std::string renderer;
    std::string version;
    std::vector<std::string> extensions;  // ascending
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t alphaBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t maxTextureSize = 0;
    int32_t maxLights = 0;
    int32_t maxAttribStackDepth = 0;
    int32_t maxModelviewStackDepth = 0;
    int32_t maxProjectionStackDepth = 0;
    int32_t maxClipPlanes = 0;
    int32_t maxTextureStackDepth = 0;
};

// The extension text split at blanks (no empty entries), sorted byte-wise.
std::vector<std::string> splitExtensions(const char* text);
