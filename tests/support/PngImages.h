#pragma once

// PNG files of every colour type and bit depth, encoded here by hand (stored
// deflate blocks, filter none), so the decoder under test is not also the
// encoder of its fixtures.
#include "TgaImages.h"

#include <cstdint>
#include <vector>

struct PngPicture {
    int width = 0;
    int height = 0;
    int colorType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    // The samples of each pixel in order, rows top first, each at most 2^bitDepth - 1.
    std::vector<uint16_t> samples;
    std::vector<Rgba> palette;  // PLTE, for colour type 3
    // tRNS: for grey one value, for RGB three, for a palette one alpha per entry (may be shorter).
    std::vector<uint16_t> transparency;
    bool withTransparency = false;
};

Bytes pngOf(const PngPicture& picture);
