#pragma once

#include "scene/KeywordLineReader.h"

#include <string>

// Reads ".\cfg\config.txt" into the Engine's settings, once per process.
class ConfigReader {
public:
    static constexpr const char* kPath = ".\\cfg\\config.txt";

    // The one reader; created (and the file read) on the first request.
    static ConfigReader& instance();

    // Registers the nine keys and reads the file at path.
    explicit ConfigReader(const std::string& path = kPath);

    // The lexical state, for the scene reader's tests and tools.
    KeywordLineReader reader;

private:
    void registerKeys();
};
