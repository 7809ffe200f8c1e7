#pragma once

// Small TGA files made in memory, for the texture loader's tests with and
// without a GL context.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Rgba& c);

// A 16-bit value, low byte first.
void put16(Bytes& out, int value);

// The 18-byte TGA header: image type, colour map (first index 0), size, pixel
// depth and descriptor (0x20: rows top first, plus the alpha bits).
Bytes tgaHeader(uint8_t imageType, int mapLength, int mapDepth, int width, int height, int depth,
                uint8_t descriptor);
// Uncompressed true-colour TGA, rows top first (origin bit set), pixels
// stored blue, green, red (, alpha) as the format has them.
Bytes tgaTrueColor(int width, int height, const std::vector<Rgba>& pixels, bool alpha);
// Colour-mapped TGA with 8-bit indices, top row first.
Bytes tgaColorMapped(int width, int height, const std::vector<Rgba>& palette, bool paletteAlpha,
                     const Bytes& indices);
// Run-length TGA (type 10), rows top first: a run of `run` copies of the first
// pixel, then the rest as raw packets of at most 128 pixels.
Bytes tgaRle(int width, int height, const std::vector<Rgba>& pixels, int run);
// An image ID of idLength bytes after the header, as the format allows.
Bytes withImageId(Bytes tga, int idLength, int idBytesWritten);
// The bytes without their last `dropped`.
Bytes cut(Bytes bytes, size_t dropped);

// A different colour for every pixel, so a swapped channel or a shifted row shows.
std::vector<Rgba> gradient(int width, int height, bool alpha);
// The gradient with its first `run` pixels all alike, for a run-length packet.
std::vector<Rgba> runThenGradient(int width, int height, int run);

// Whole and cut-short TGA files; a colour-mapped one also makes the loader
// say that the image is not true colour.
struct TruncationCase {
    const char* label;
    Bytes bytes;
    bool truncated;
    bool colourMapped = false;
};

std::ostream& operator<<(std::ostream& out, const TruncationCase& c);

std::vector<TruncationCase> truncationCases();
