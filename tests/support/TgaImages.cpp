/*
 * Builds small TGA files byte by byte in vectors. Each encoder starts with the 18 bytes of
 * tgaHeader and appends its pixel data; withImageId and cut then take a finished file by value and
 * return an altered copy. truncationCases combines them into a labelled table of whole and
 * shortened files, whose cut lengths follow from the encoders' layouts.
 */
#include "TgaImages.h"

#include <algorithm>

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    // Without the int casts the stream would print the uint8_t channels as characters.
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

std::ostream& operator<<(std::ostream& out, const TruncationCase& c) { return out << c.label; }

void put16(Bytes& out, int value)
{
    out.push_back(uint8_t(value & 0xff));
    out.push_back(uint8_t((value >> 8) & 0xff));
}

Bytes tgaHeader(uint8_t imageType, int mapLength, int mapDepth, int width, int height, int depth,
                uint8_t descriptor)
{
    Bytes out = {0, uint8_t(mapLength ? 1 : 0), imageType};
    put16(out, 0);
    put16(out, mapLength);
    out.push_back(uint8_t(mapDepth));
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out.push_back(uint8_t(depth));
    out.push_back(descriptor);
    return out;
}

Bytes tgaTrueColor(int width, int height, const std::vector<Rgba>& pixels, bool alpha)
{
    // The low descriptor bits carry the number of alpha bits: 0x28 with alpha, 0x20 without.
    Bytes out = tgaHeader(2, 0, 0, width, height, alpha ? 32 : 24, uint8_t(0x20 | (alpha ? 8 : 0)));
    for (const Rgba& p : pixels) {
        out.insert(out.end(), {p.b, p.g, p.r});
        if (alpha)
            out.push_back(p.a);
    }
    return out;
}

Bytes tgaColorMapped(int width, int height, const std::vector<Rgba>& palette, bool paletteAlpha,
                     const Bytes& indices)
{
    Bytes out = tgaHeader(1, int(palette.size()), paletteAlpha ? 32 : 24, width, height, 8, 0x20);
    for (const Rgba& p : palette) {
        out.insert(out.end(), {p.b, p.g, p.r});
        if (paletteAlpha)
            out.push_back(p.a);
    }
    out.insert(out.end(), indices.begin(), indices.end());
    return out;
}

std::vector<Rgba> gradient(int width, int height, bool alpha)
{
    // Values wrap modulo 256 once x passes 12 (red) or y passes 6 (green).
    std::vector<Rgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({uint8_t(10 + x * 20), uint8_t(5 + y * 40), uint8_t(200 - x * 3 - y),
                              uint8_t(alpha ? 100 + x * 10 + y : 255)});
    return pixels;
}

Bytes tgaRle(int width, int height, const std::vector<Rgba>& pixels, int run)
{
    Bytes out = tgaHeader(10, 0, 0, width, height, 24, 0x20);
    // A run packet has its top bit set and the length less one in the other seven, so run must be
    // 1 to 128; 3 gives 0x82.
    out.push_back(uint8_t(0x80 | (run - 1)));
    out.insert(out.end(), {pixels[0].b, pixels[0].g, pixels[0].r});
    for (size_t at = size_t(run); at < pixels.size();) {
        // At most 128 keeps count - 1 below 0x80, and the clear top bit marks the packet as raw.
        const size_t count = std::min<size_t>(128, pixels.size() - at);
        out.push_back(uint8_t(count - 1));
        for (size_t i = at; i < at + count; ++i)
            out.insert(out.end(), {pixels[i].b, pixels[i].g, pixels[i].r});
        at += count;
    }
    return out;
}

Bytes withImageId(Bytes tga, int idLength, int idBytesWritten)
{
    // Two separate counts let the header promise more ID bytes than are present.
    tga[0] = uint8_t(idLength);
    tga.insert(tga.begin() + 18, size_t(idBytesWritten), uint8_t('i'));
    return tga;
}

Bytes cut(Bytes bytes, size_t dropped)
{
    // dropped must not exceed the size, or the unsigned difference wraps to a huge length.
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

std::vector<Rgba> runThenGradient(int width, int height, int run)
{
    std::vector<Rgba> pixels = gradient(width, height, false);
    for (int i = 1; i < run; ++i)
        pixels[size_t(i)] = pixels[0];
    return pixels;
}

std::vector<TruncationCase> truncationCases()
{
    const Bytes plain = tgaTrueColor(4, 4, gradient(4, 4, false), false);
    // Both runs must agree: tgaRle writes only the first pixel for the run and does not compare
    // the others.
    const Bytes rle = tgaRle(4, 4, runThenGradient(4, 4, 3), 3);
    const Rgba red{200, 10, 20, 255}, green{15, 180, 25, 255};
    const Bytes mapped = tgaColorMapped(2, 2, {red, green}, false, {0, 1, 1, 0});
    // plain is 18 + 48 = 66 bytes, 12 to a row. rle is 18 + 4 for the run + 40 for the raw packet,
    // so dropping 3 * 13 + 1 removes exactly that packet with its count byte.
    return {
        {"complete uncompressed", plain, false},
        {"complete run-length", rle, false},
        {"complete with an image ID", withImageId(plain, 5, 5), false},
        {"complete with trailing bytes (a footer)", [&] { Bytes b = plain; b.insert(b.end(), 26, 0); return b; }(),
         false},
        {"uncompressed short by one byte", cut(plain, 1), true},
        {"uncompressed short by a row", cut(plain, 12), true},
        {"run-length stream cut inside its last packet", cut(rle, 2), true},
        {"run-length stream cut before its last packet", cut(rle, 3 * 13 + 1), true},
        {"image-ID length past the end", withImageId(cut(plain, 48), 200, 10), true},
        {"colour-mapped, indices cut short", cut(mapped, 2), true, true},
    };
}
