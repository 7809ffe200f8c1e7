#pragma once

#include <cstdio>
#include <string>

// Writes 8-bit RGB pixels, rows top first and packed (width * 3 bytes each),
// as a PNG through libpng. False with why set when it cannot; out is left
// open for the caller to close.
bool writePngRgb(std::FILE* out, int width, int height, const unsigned char* rows, std::string& why);

// Reads a PNG (the tests' and tools' side of a screenshot) into 8-bit RGB rows, top first, whatever its colour type and
// depth. False with why set when it cannot.
bool readPngRgb(std::FILE* in, int& width, int& height, std::string& rows, std::string& why);
