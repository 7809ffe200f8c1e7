#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Writes 8-bit RGB pixels, rows top first and packed (width * 3 bytes each),
// as a PNG through libpng. False with why set when it cannot; out is left
// open for the caller to close.
bool writePngRgb(std::FILE* out, int width, int height, const unsigned char* rows, std::string& why);

// Reads a PNG (the tests' and tools' side of a screenshot) into 8-bit RGB rows, top first, whatever its colour type and
// depth. False with why set when it cannot.
bool readPngRgb(std::FILE* in, int& width, int& height, std::string& rows, std::string& why);

// A PNG file in memory decoded to 8-bit rows, packed, top first: RGBA when the
// image holds alpha or a transparency key (tRNS), RGB otherwise, whatever its
// colour type and depth (grey and palettes expanded, 16 bits cut to their high
// byte, interlacing undone). A read past the end of the bytes is an error, so
// a file cut short cannot make the decoder wait. False with why set when it
// cannot decode.
struct PngPixels {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 or 4
    std::vector<unsigned char> rows;
};
bool decodePng(const unsigned char* data, size_t size, PngPixels& image, std::string& why);
