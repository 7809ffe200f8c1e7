#pragma once

#include <cstdio>
#include <string>

// The system writes paths with backslashes (".\cfg\config.txt"); on Linux the
// same relative places are meant, so a backslash is read as the folder separator.
std::string nativePath(const std::string& path);

// fopen of a path written in the system's form.
std::FILE* openFile(const std::string& path, const char* mode);

// Reads a whole file (binary) into text; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& text);
