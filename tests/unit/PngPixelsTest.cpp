#include "PngImages.h"
#include "TestSupport.h"
#include "material/ImageHeader.h"
#include "material/TextureRegistry.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PngCase {
    const char* label;
    PngPicture picture;
    std::vector<Rgba> expected;  // alpha 255 where the image has none
    bool alpha;                  // decoded with an alpha channel (4 bytes a pixel)
};

// Each depth's samples expand to 8 bits by repeating their bits (v * 255 / max);
// 16-bit samples keep their high byte.
uint8_t grey8(uint16_t value, int depth)
{
    return depth == 16 ? uint8_t(value >> 8) : uint8_t(value * 255 / ((1 << depth) - 1));
}

Rgba grey(uint8_t g, uint8_t a = 255)
{
    return Rgba{g, g, g, a};
}

std::vector<PngCase> pngCases()
{
    std::vector<PngCase> cases;
    // Grey at every depth, four by two pixels, then keyed on the value of pixel 1.
    for (int depth : {1, 2, 4, 8, 16}) {
        const uint16_t top = uint16_t(depth == 16 ? 0xffff : (1 << depth) - 1);
        std::vector<uint16_t> samples = {0, top, uint16_t(top / 3), top, uint16_t(top / 2), 0, top, uint16_t(top / 3)};
        if (depth == 16)
            samples[4] = 0xff00;  // the key's high byte with another low byte: not the key
        std::vector<Rgba> plain, keyed;
        for (uint16_t s : samples) {
            plain.push_back(grey(grey8(s, depth)));
            keyed.push_back(grey(grey8(s, depth), s == top ? 0 : 255));
        }
        PngPicture picture{4, 2, 0, depth, samples, {}, {}, false};
        cases.push_back({"grey", picture, plain, false});
        picture.transparency = {top};
        picture.withTransparency = true;
        cases.push_back({"grey with a tRNS key", picture, keyed, true});
    }
    for (int depth : {8, 16}) {
        const int shift = depth == 16 ? 8 : 0;
        auto s = [shift](int v) { return uint16_t((v << shift) | (shift ? 0x5a : 0)); };
        const std::vector<uint16_t> rgb = {s(200), s(10), s(20), s(15), s(180), s(25), s(30), s(40), s(220),
                                           s(15),  s(180), s(25)};
        const std::vector<Rgba> colours = {{200, 10, 20, 255}, {15, 180, 25, 255}, {30, 40, 220, 255},
                                           {15, 180, 25, 255}};
        PngPicture picture{2, 2, 2, depth, rgb, {}, {}, false};
        cases.push_back({"RGB", picture, colours, false});
        picture.transparency = {s(15), s(180), s(25)};
        picture.withTransparency = true;
        std::vector<Rgba> keyed = colours;
        keyed[1].a = keyed[3].a = 0;
        cases.push_back({"RGB with a tRNS key", picture, keyed, true});

        const std::vector<uint16_t> greyAlpha = {s(0), s(255), s(100), s(0), s(200), s(128), s(255), s(50)};
        cases.push_back({"grey and alpha", PngPicture{2, 2, 4, depth, greyAlpha, {}, {}, false},
                         {grey(0, 255), grey(100, 0), grey(200, 128), grey(255, 50)}, true});
        const std::vector<uint16_t> rgba = {s(200), s(10), s(20), s(255), s(15),  s(180), s(25), s(0),
                                            s(30),  s(40), s(220), s(128), s(1), s(2),   s(3),  s(77)};
        cases.push_back({"RGBA", PngPicture{2, 2, 6, depth, rgba, {}, {}, false},
                         {{200, 10, 20, 255}, {15, 180, 25, 0}, {30, 40, 220, 128}, {1, 2, 3, 77}}, true});
    }
    // Palettes at every depth: entries 0 to 2 (1-bit images use 0 and 1).
    const std::vector<Rgba> palette = {{200, 10, 20, 255}, {15, 180, 25, 255}, {30, 40, 220, 255}};
    for (int depth : {1, 2, 4, 8}) {
        const uint16_t last = depth == 1 ? 1 : 2;
        const std::vector<uint16_t> indices = {0, 1, last, 1, last, last, 0, 0};
        std::vector<Rgba> plain, oneClear, translucent;
        for (uint16_t i : indices) {
            plain.push_back(palette[i]);
            Rgba clear = palette[i];
            clear.a = i == 1 ? 0 : 255;
            oneClear.push_back(clear);
            // A tRNS shorter than the palette: the entries after it stay opaque.
            Rgba half = palette[i];
            half.a = i == 0 ? 128 : i == 1 ? 0 : 255;
            translucent.push_back(half);
        }
        PngPicture picture{4, 2, 3, depth, indices, palette, {}, false};
        cases.push_back({"palette", picture, plain, false});
        picture.transparency = {255, 0};
        picture.withTransparency = true;
        cases.push_back({"palette with one clear entry", picture, oneClear, true});
        picture.transparency = {128, 0};
        cases.push_back({"palette with a translucent entry", picture, translucent, true});
    }
    return cases;
}

std::vector<Rgba> pixelsOf(const SDL_Surface* image)
{
    std::vector<Rgba> pixels;
    const auto* rows = static_cast<const uint8_t*>(image->pixels);
    const int bytes = image->format->BytesPerPixel;
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            const uint8_t* p = rows + y * image->pitch + x * bytes;
            pixels.push_back(Rgba{p[0], p[1], p[2], bytes == 4 ? p[3] : uint8_t(255)});
        }
    }
    return pixels;
}

}  // namespace

// The loader's decode of each PNG colour type and depth, with and without a
// transparency key, against the pixels computed by hand: rows as GL takes
// them (red first), alpha only where the image has it.
TEST(PngPixels, EveryColourTypeAndDepthWithAndWithoutTransparency)
{
    for (const PngCase& test : pngCases()) {
        const std::string name = std::string(test.label) + ", " + std::to_string(test.picture.bitDepth) + " bits";
        SCOPED_TRACE(name);
        const Bytes file = pngOf(test.picture);
        const std::string bytes(file.begin(), file.end());
        SDL_Surface* image = nullptr;
        const std::string printed = captureStdout([&] { image = decodeImage(bytes, "test.png", ImageLimits()); });
        ASSERT_NE(image, nullptr) << printed;
        EXPECT_EQ(printed, "");
        EXPECT_EQ(image->w, test.picture.width);
        EXPECT_EQ(image->h, test.picture.height);
        EXPECT_EQ(image->format->BytesPerPixel, test.alpha ? 4 : 3);
        EXPECT_EQ(pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask),
                  pixelFormatFor(test.alpha ? 4 : 3, 0x000000ff));
        EXPECT_EQ(pixelsOf(image), test.expected);
        SDL_FreeSurface(image);
    }
}

// Every prefix of a keyed grey PNG is refused or decoded, never waited on.
TEST(PngPixels, EveryPrefixIsRefusedWithoutAHang)
{
    PngPicture picture{4, 2, 0, 8, {0, 255, 85, 255, 127, 0, 255, 85}, {}, {255}, true};
    const Bytes file = pngOf(picture);
    for (size_t length = 0; length < file.size(); ++length) {
        const std::string bytes(file.begin(), file.begin() + ptrdiff_t(length));
        SDL_Surface* image = nullptr;
        captureStdout([&] { image = decodeImage(bytes, "cut.png", ImageLimits()); });
        EXPECT_EQ(image, nullptr) << length;
        if (image)
            SDL_FreeSurface(image);
    }
}
