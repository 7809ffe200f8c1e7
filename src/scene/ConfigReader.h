#pragma once

#include "scene/KeywordLineReader.h"

#include <string>

// Reads ".\cfg\config.txt" into the Engine's settings, once per process.
class ConfigReader {
public:
    static constexpr const char* kPath = ".\\cfg\\config.txt";
    // The widest and tallest window: SDL 1.2 refuses a scanline of more than
    // 65535 bytes, and a pixel is 4 bytes.
    static constexpr int kMaxWindowSide = 16383;
    // GL's anisotropic filtering goes no higher in practice.
    static constexpr int kMaxAnisotropy = 16;

    // The one reader; created (and the file at instancePath read) on the first request.
    static ConfigReader& instance();
    // kPath unless the command line named another file.
    static inline std::string instancePath = kPath;

    // Registers the nine keys and reads the file at path.
    explicit ConfigReader(const std::string& path = kPath);

    // The lexical state, for the scene reader's tests and tools.
    KeywordLineReader reader;

private:
    // The lines that refuse a value name reader.fileName and the line.
    void registerKeys();
};
