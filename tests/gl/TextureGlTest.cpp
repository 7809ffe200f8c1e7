/*
 * Builds small image files in memory (TGA, PNG, JPEG and damaged or foreign formats), writes them
 * to a temporary folder and loads them through the real texture registry into a live GL context.
 * The tests then compare the captured standard output word for word and ask GL for the size,
 * filters, component bits and pixels of the bound texture. The encoders at the top feed the case
 * tables, and the tables feed the parameterised and looping tests. The registry is one object for
 * the whole process, so its path entries and mipmap setting outlive a test, and the pixel and size
 * helpers act on whichever texture is bound at that moment.
 */
#include "TestSupport.h"
#include "PngImages.h"
#include "TgaImages.h"
#include "gl/GLInfo.h"
#include "material/Material.h"
#include "material/TextureRegistry.h"
#include "tools/ModelCheck.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>

#include <jpeglib.h>

namespace {

// Copies by range, so zero bytes inside an image survive; building the string from a plain char
// pointer would stop at the first one.
std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Most significant byte first, the order PNG uses for its lengths, sizes and checksums: 0x00000102
// is appended as 00 00 01 02. TGA fields and deflate block lengths go through put16 instead.
void put32be(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Grey-scale TGA (one byte per pixel), top row first.
Bytes tgaGrey(int width, int height, const Bytes& values)
{
    // Type 3 is uncompressed grey at 8 bits per pixel. The caller must pass width * height values,
    // since nothing here pads or checks them.
    Bytes out = tgaHeader(3, 0, 0, width, height, 8, 0x20);
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// 16-bit (5-5-5) TGA, top row first.
Bytes tga16(int width, int height, const std::vector<uint16_t>& values)
{
    // Type 2 is uncompressed true colour; at 16 bits per pixel red sits in bits 10 to 14, green in
    // 5 to 9 and blue in 0 to 4, so 0x7c00 is full red.
    Bytes out = tgaHeader(2, 0, 0, width, height, 16, 0x20);
    for (uint16_t value : values)
        put16(out, value);
    return out;
}

// The CRC-32 that PNG prescribes, worked out bit by bit from the low end without a table. The
// register starts as all ones and is inverted at the end; leaving out either step gives checksums
// that a PNG reader rejects.
uint32_t crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is folded in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends one complete chunk: length, four-letter type, data, checksum. The length counts the data
// alone while the checksum covers type and data, which is why the two are joined in one buffer
// first. An empty chunk such as IEND still takes 12 bytes.
void pngChunk(Bytes& out, const char* type, const Bytes& data)
{
    put32be(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32be(out, crc32(typed.data(), typed.size()));
}

// RGB or RGBA PNG with a stored (uncompressed) deflate stream: SDL_image
// delivers it with red in the low byte.
Bytes png(int width, int height, const std::vector<Rgba>& pixels, bool alpha)
{
    // PNG puts a filter byte before each row, so a 4x4 RGB picture becomes 4 * (1 + 12) = 52 raw
    // bytes.
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[size_t(y * width + x)];
            raw.insert(raw.end(), {p.r, p.g, p.b});
            if (alpha)
                raw.push_back(p.a);
        }
    }
    // 78 01 is the zlib header, and the third byte opens a deflate block that is both the last one
    // and stored. With a single block and a 16-bit length, a picture may have at most 65535 raw
    // bytes, filter bytes included.
    Bytes zlib = {0x78, 0x01, 0x01};
    put16(zlib, int(raw.size()));
    // A stored block repeats its length as a one's complement, and a decoder rejects the block if
    // the two disagree: 52 is 0x0034, followed by 0xffcb.
    put16(zlib, int(~raw.size() & 0xffff));
    zlib.insert(zlib.end(), raw.begin(), raw.end());
    // Adler-32 over the uncompressed bytes, which closes the zlib stream. It is separate from the
    // chunk's CRC: a starts at 1, b sums the running values of a, and both are kept modulo 65521,
    // the largest prime below 65536.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32be(zlib, (b << 16) | a);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32be(header, uint32_t(width));
    put32be(header, uint32_t(height));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace
    // methods, all 0. Together with the two sizes this makes the 13 bytes an IHDR must have.
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", zlib);
    pngChunk(out, "IEND", {});
    return out;
}

// A baseline JPEG, encoded by libjpeg in memory: of one colour, or of
// pseudo-random colours so that the image data outweighs the tables.
Bytes jpeg(int width, int height, Rgba colour, bool noise = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a fatal libjpeg error, so no error path is needed
    // below. It has to be installed before jpeg_create_compress, which may already report through
    // it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself. The final pointer and size are stored only
    // by jpeg_finish_compress, so neither may be used before that call.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that field must be set first, and the quality call
    // then adjusts the tables this call creates.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    uint32_t seed = 12345;
    while (info.next_scanline < info.image_height) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            // A linear congruential step with a fixed start value, so the noise is the same on
            // each run and the cut positions used by the tests stay put. The low byte is left
            // unused because the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            if (noise)
                row.insert(row.end(), {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)});
            else
                row.insert(row.end(), {colour.r, colour.g, colour.b});
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copy first, free afterwards: jpeg_destroy_compress releases the compressor's own memory but
    // not the output buffer, which belongs to the caller and came from malloc.
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Asks about level 0 of the texture that is bound now. The start value of -1 is one that GL would
// not return for a size or bit count, so a query that fails cannot pass for a real 0.
GLint levelParameter(GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

// Fetches level 0 as RGBA, whatever components the texture stores; one without alpha reads back as
// 255. The texture stays bound afterwards. Four-byte pixels also mean that the default pack
// alignment of 4 adds no padding between rows.
std::vector<Rgba> readBack(uint32_t texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint width = levelParameter(GL_TEXTURE_WIDTH);
    const GLint height = levelParameter(GL_TEXTURE_HEIGHT);
    // The 0xde filling shows up in the comparison if glGetTexImage writes nothing. A failed size
    // query gives an empty vector, which the caller's size check then catches.
    std::vector<Rgba> pixels(size_t(width > 0 && height > 0 ? width * height : 0), Rgba{0xde, 0xde, 0xde, 0xde});
    if (!pixels.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The loader's line for an image the library could not read.
bool isLoaderLine(const std::string& line, const std::string& path)
{
    // The shape is an opening quote, the library's message, then "' ." at the end. Those marks
    // take 4 characters, so more than 4 means the message is not empty. Only the path inside it is
    // checked, because the wording belongs to the library.
    return line.size() > 4 && line.front() == '\'' && line.compare(line.size() - 3, 3, "' .") == 0 &&
           line.find(path) != std::string::npos;
}

// One well-formed image and what must be seen after loading it. The expected pixels run row by row
// from the top, width * height of them, with alpha 255 where the texture has no alpha component.
struct UploadCase {
    const char* label;
    const char* file;
    Bytes bytes;
    int width;
    int height;
    std::vector<Rgba> expected;  // as read back in RGBA
    int alphaBits;               // 0 for a 3-component texture
    std::vector<std::string> warnings;  // %s stands for the path
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const UploadCase& c) { return out << c.label; }

const char* const widthWarning = "warning: %s's width is not a power of 2";
const char* const heightWarning = "warning: %s's height is not a power of 2";
// Holds no %s, unlike its neighbours. It still passes through the same snprintf call, where the
// surplus path argument is ignored.
const char* const notTrueColor = "warning: the image is not truecolor..  this will probably break";
const char* const mappedConverted =
    "Warning: '%s': the image is 8-bit colour-mapped (or grey), converted to RGB on loading: it draws right.";

// Covers the pixel layouts the loader must tell apart and those it converts. Sizes that are not
// powers of two occur on purpose beside the layout under test, for example 5, 3 and 100 wide or 3
// tall, and each brings its warning in that row.
std::vector<UploadCase> uploadCases()
{
    // These colours differ in all three components, so a swap of red and blue cannot go unnoticed
    // in the palette rows.
    const Rgba red{200, 10, 20, 255}, green{15, 180, 25, 255}, blue{30, 40, 220, 255};
    // Transparent but not black. The colour-mapped TGA case expects this entry back as 0, 0, 0, 0,
    // so its colour is dropped, whereas the palette PNG case expects its clear green to keep its
    // colour.
    const Rgba clear{90, 100, 110, 0};
    // Some expected values come from a conversion. A 5-bit component is shifted up by 3, so 31
    // gives 248 and not 255. A 16-bit grey keeps its high byte, so 0x1234 gives 0x12. A grey key
    // of 80 clears the pixels of exactly that value. In the 2-bit palette PNG the transparency
    // list {255, 0} covers two entries, and the third stays opaque.
    std::vector<UploadCase> cases = {
        {"24-bit TGA, red high: BGR", "bgr.tga", tgaTrueColor(4, 4, gradient(4, 4, false), false), 4, 4,
         gradient(4, 4, false), 0, {}},
        {"24-bit TGA 5 wide: padded rows", "narrow.tga", tgaTrueColor(5, 2, gradient(5, 2, false), false), 5, 2,
         gradient(5, 2, false), 0, {widthWarning}},
        {"32-bit TGA, red high: BGRA", "bgra.tga", tgaTrueColor(4, 2, gradient(4, 2, true), true), 4, 2,
         gradient(4, 2, true), 8, {}},
        {"24-bit PNG, red low: RGB", "rgb.png", png(3, 4, gradient(3, 4, false), false), 3, 4,
         gradient(3, 4, false), 0, {widthWarning}},
        {"32-bit PNG, red low: RGBA", "rgba.png", png(2, 3, gradient(2, 3, true), true), 2, 3, gradient(2, 3, true),
         8, {heightWarning}},
        {"100 by 64: width warning only", "wide.tga", tgaTrueColor(100, 64, gradient(100, 64, false), false), 100,
         64, gradient(100, 64, false), 0, {widthWarning}},
        {"palette: converted to RGB", "palette.tga",
         tgaColorMapped(4, 2, {red, green, blue}, false, {0, 1, 2, 1, 2, 2, 0, 0}), 4, 2,
         {red, green, blue, green, blue, blue, red, red}, 0, {notTrueColor, mappedConverted}},
        {"grey: converted to RGB", "grey.tga", tgaGrey(2, 2, {0, 80, 160, 255}), 2, 2,
         {{0, 0, 0, 255}, {80, 80, 80, 255}, {160, 160, 160, 255}, {255, 255, 255, 255}}, 0,
         {notTrueColor, mappedConverted}},
        {"16-bit: converted to RGB", "high.tga", tga16(2, 2, {0x7c00, 0x03e0, 0x001f, 0x7fff}), 2, 2,
         {{248, 0, 0, 255}, {0, 248, 0, 255}, {0, 0, 248, 255}, {248, 248, 248, 255}}, 0,
         {notTrueColor, "Warning: '%s': the image is 16-bit, converted to RGB on loading: it draws right."}},
        {"grey PNG with a tRNS key: RGBA of its greys, the key clear", "keyed-grey.png",
         pngOf(PngPicture{2, 2, 0, 8, {0, 80, 160, 255}, {}, {80}, true}), 2, 2,
         {{0, 0, 0, 255}, {80, 80, 80, 0}, {160, 160, 160, 255}, {255, 255, 255, 255}}, 8, {}},
        {"16-bit grey PNG: RGB of the high bytes", "deep-grey.png",
         pngOf(PngPicture{2, 1, 0, 16, {0x1234, 0xfedc}, {}, {}, false}), 2, 1,
         {{0x12, 0x12, 0x12, 255}, {0xfe, 0xfe, 0xfe, 255}}, 0, {}},
        {"2-bit palette PNG with one clear entry: RGBA", "keyed-palette.png",
         pngOf(PngPicture{2, 2, 3, 2, {0, 1, 2, 1}, {red, green, blue}, {255, 0}, true}), 2, 2,
         {red, {green.r, green.g, green.b, 0}, blue, {green.r, green.g, green.b, 0}}, 8, {}},
        {"palette with a transparent entry: converted to RGBA", "keyed.tga",
         tgaColorMapped(2, 2, {clear, green}, true, {0, 1, 1, 0}), 2, 2,
         {{0, 0, 0, 0}, green, green, {0, 0, 0, 0}}, 8,
         {notTrueColor,
          "Warning: '%s': the image is 8-bit colour-mapped (or grey), converted to RGBA on loading: it draws right."}},
    };
    return cases;
}

// GoogleTest builds a new fixture for each parameter, so each case starts with its own
// TempWorkDir, which lives until that case ends.
class TextureUpload : public testing::TestWithParam<UploadCase> {
protected:
    TempWorkDir dir_;
};

// The queries after the load never bind the texture themselves: they rely on the loader leaving it
// bound, which is checked first. Only readBack binds it by name.
TEST_P(TextureUpload, SizePixelsAndWarnings)
{
    const UploadCase& c = GetParam();
    const std::string path = dir_.path() + "/" + c.file;
    writeFile(path, asString(c.bytes));

    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    ASSERT_NE(texture, 0u) << printed;

    // Rebuilds the whole output, warnings in table order with a newline after each, and compares
    // for equality. A missing, additional or reordered line therefore fails the case, and an empty
    // list demands silence.
    std::string expectedPrinted;
    for (const std::string& warning : c.warnings) {
        char line[512];
        // The warning itself is the format string, so a text added to the table may contain no
        // conversion other than a single %s, and a literal percent sign must be doubled.
        std::snprintf(line, sizeof line, warning.c_str(), path.c_str());
        expectedPrinted += std::string(line) + "\n";
    }
    EXPECT_EQ(printed, expectedPrinted);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture);
    GLint minFilter = 0, magFilter = 0, alignment = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    // 4 is GL's default unpack alignment. It is global state rather than part of the texture, so a
    // loader that changed it for tightly packed rows and did not put it back would skew later
    // uploads.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), c.height);
    // Tells a 3-component texture from a 4-component one. The pixels alone cannot, because opaque
    // alpha and absent alpha both read back as 255.
    EXPECT_EQ(levelParameter(GL_TEXTURE_ALPHA_SIZE), c.alphaBits);
    EXPECT_EQ(levelParameter(GL_TEXTURE_RED_SIZE), 8);

    const std::vector<Rgba> pixels = readBack(texture);
    ASSERT_EQ(pixels.size(), c.expected.size());
    // ASSERT stops at the first wrong pixel and names it as column, row: index 7 in an image 5
    // wide is reported as 2,1.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], c.expected[i]) << "pixel " << i % c.width << "," << i / c.width;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The case list is built while GoogleTest registers its tests, before a test body runs, so
// uploadCases must not call GL.
INSTANTIATE_TEST_SUITE_P(Images, TextureUpload, testing::ValuesIn(uploadCases()));

// The file is deleted between the two loads, so the second call can only succeed from the entry
// the registry keeps under this path. The empty output shows that the disk was not tried and found
// wanting.
TEST(TextureRegistryGl, SamePathIsDecodedOnce)
{
    TempWorkDir dir;
    const std::string path = dir.path() + "/once.tga";
    writeFile(path, asString(tgaTrueColor(2, 2, gradient(2, 2, false), false)));
    TextureRegistry* registry = TextureRegistry::instance();
    const uint32_t first = registry->loadTexture(path.c_str());
    ASSERT_NE(first, 0u);
    std::remove(path.c_str());

    uint32_t second = 0;
    const std::string printed = captureStdout([&] { second = registry->loadTexture(path.c_str()); });
    EXPECT_EQ(second, first);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(registry->textures.at(path), first);
}

// Both strings lead to one file, yet each gets a texture of its own: entries are keyed by the
// path's spelling, not by the file behind it. Code that wants sharing has to spell a path the same
// way each time.
TEST(TextureRegistryGl, SameImageThroughAnotherPathIsLoadedAgain)
{
    TempWorkDir dir;
    const std::string path = dir.path() + "/twice.tga";
    writeFile(path, asString(tgaTrueColor(2, 2, gradient(2, 2, false), false)));
    const std::string otherPath = dir.path() + "/./twice.tga";
    TextureRegistry* registry = TextureRegistry::instance();
    const uint32_t first = registry->loadTexture(path.c_str());
    const uint32_t second = registry->loadTexture(otherPath.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
}

// A failed load leaves an entry of 0, and that entry must not count as a hit: the second attempt
// reports again, and once the file exists the same path loads and the 0 is replaced.
TEST(TextureRegistryGl, MissingFileIsRetriedAndReportedEachTime)
{
    TempWorkDir dir;
    const std::string path = dir.path() + "/late.tga";
    TextureRegistry* registry = TextureRegistry::instance();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Starts at a value that is not 0, so the check below proves that the loader returned 0
        // rather than that nothing was assigned.
        uint32_t texture = 1;
        const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
        EXPECT_EQ(texture, 0u);
        // The loader prints SDL's current error text, which is still in place here because no SDL
        // call came between. The exact wording is thus compared without being spelled out in the
        // test.
        EXPECT_EQ(printed, "'" + std::string(SDL_GetError()) + "' .\n");
        const std::vector<std::string> lines = splitLines(printed);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(isLoaderLine(lines[0], path)) << lines[0];
        ASSERT_EQ(registry->textures.count(path), 1u);
        EXPECT_EQ(registry->textures.at(path), 0u);
    }

    writeFile(path, asString(tgaTrueColor(2, 2, gradient(2, 2, false), false)));
    const uint32_t loaded = registry->loadTexture(path.c_str());
    EXPECT_NE(loaded, 0u);
    EXPECT_EQ(registry->textures.at(path), loaded);
}

// The file is written under a path with forward slashes and asked for with backslashes. On a
// system where a backslash is an ordinary file name character, this works only if the loader
// converts them before opening.
TEST(TextureRegistryGl, BackslashPathsOpenTheSameFile)
{
    TempWorkDir dir;
    writeFile(dir.path() + "/models/tex/slash.tga", asString(tgaTrueColor(2, 2, gradient(2, 2, false), false)));
    const std::string path = dir.path() + "\\models\\tex\\slash.tga";
    EXPECT_NE(TextureRegistry::instance()->loadTexture(path.c_str()), 0u);
}

class TruncatedImage : public testing::TestWithParam<TruncationCase> {
protected:
    TempWorkDir dir_;
};

// Truncation and colour mapping are independent flags of a case, so the expected text is put
// together from two optional parts. The order is fixed: the truncation line first, then the two
// lines about the palette conversion. With neither flag set, nothing may be printed.
TEST_P(TruncatedImage, WarnsWithTheFileNameAndStillLoads)
{
    const TruncationCase& c = GetParam();
    const std::string path = dir_.path() + "/cut.tga";
    writeFile(path, asString(c.bytes));
    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    EXPECT_NE(texture, 0u) << printed;
    EXPECT_EQ(printed, (c.truncated ? "Warning: '" + path +
                                          "': the image is truncated: its missing part is drawn black; write the "
                                          "file again whole.\n"
                                    : "") +
                           (c.colourMapped ? std::string(notTrueColor) + "\nWarning: '" + path +
                                                 "': the image is 8-bit colour-mapped (or grey), converted to RGB "
                                                 "on loading: it draws right.\n"
                                           : ""));
}

INSTANTIATE_TEST_SUITE_P(Images, TruncatedImage, testing::ValuesIn(truncationCases()));

// Uses images one pixel wide, so that height alone breaks the limit and the files stay tiny. With
// a limit of 16384 the refused heights are 65535 and 16385, and the last part then loads 1x16384.
TEST(TextureRegistryGl, ImageBeyondTheTextureSizeLimitIsRefused)
{
    TempWorkDir dir;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    // A TGA stores its height in 16 bits, so limit + 1 must be at most 65535 for a header to
    // express it.
    ASSERT_LT(limit, 65535) << "this GL takes any TGA; the case cannot be made";
    TextureRegistry* registry = TextureRegistry::instance();

    struct Case {
        int width, height;
    };
    // Only the header is written: the refusal comes before any pixel is read.
    for (const Case& c : {Case{1, 65535}, Case{1, limit + 1}}) {
        const std::string path = dir.path() + "/" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".tga";
        writeFile(path, asString(tgaHeader(2, 0, 0, c.width, c.height, 24, 0x20)));
        // Clears the binding, so that finding 0 bound after the call shows that no texture was
        // created and left bound on the way to the refusal.
        glBindTexture(GL_TEXTURE_2D, 0);
        uint32_t texture = 1;
        const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
        EXPECT_EQ(texture, 0u);
        EXPECT_EQ(printed, "Error: '" + path + "': it is too tall: " + std::to_string(c.height) +
                               " pixels, the limit is " + std::to_string(limit) +
                               " (the GL's largest texture): scale it down.\n");
        EXPECT_EQ(registry->textures.at(path), 0u);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "no texture is made for the refused image";
    }

    // The limit itself still fits.
    const std::string path = dir.path() + "/limit.tga";
    // Unlike the refused cases this one carries all its pixels, 3 bytes for each row, because it
    // is really decoded.
    writeFile(path, asString(tgaTrueColor(1, limit, std::vector<Rgba>(size_t(limit), {1, 2, 3, 255}), false)));
    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(printed, "") << "the limit is a power of two";
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), limit);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Both paths would hang a loader that simply reads: /dev/zero never ends, and opening a FIFO for
// reading blocks until a writer appears. The file type therefore has to be checked before the file
// is opened.
TEST(TextureRegistryGl, DeviceNamedAsImageIsRefusedWithoutATexture)
{
    TempWorkDir dir;
    ASSERT_EQ(mkfifo((dir.path() + "/pipe.tga").c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), dir.path() + "/pipe.tga"}) {
        uint32_t texture = 1;
        const std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
        EXPECT_EQ(texture, 0u);
        EXPECT_EQ(printed, "Error: '" + path + "': it is not a regular file, so it is not read: name a regular file "
                           "instead.\n");
    }
}

// Base for the tests that go through Material::loadTextures. A test sets the file names it needs,
// calls loadTextures with the folder, and looks at the texture fields and the captured lines.
class MaterialTexturesGl : public testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters: the registry keys expected below are folder and name simply
        // joined together.
        folder_ = dir_.path() + "/models/";
    }

    void writeImage(const std::string& name) const
    {
        writeFile(folder_ + name, asString(tgaTrueColor(2, 2, gradient(2, 2, false), false)));
    }

    TempWorkDir dir_;
    std::string folder_;
};

// All six slots name the same image, so one texture must serve them all. It is registered under
// the name with .tga added, which is the name that opened, not the one the material holds.
TEST_F(MaterialTexturesGl, NameWithoutExtensionIsFoundAsTgaInEverySlot)
{
    writeImage("plain.tga");
    Material material;
    material.name = "textures/room/wall";
    material.mapFilename = "plain";
    material.diffuseMapFilename = "plain";
    material.specularMapFilename = "plain";
    material.normalMapFilename = "plain";
    material.heightMapFilename = "plain";
    material.bumpFilename = "plain";

    const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    const std::string bare = folder_ + "plain";
    // The search is quiet when it finds the image.
    EXPECT_TRUE(lines.empty()) << lines.front();
    const uint32_t texture = TextureRegistry::instance()->textures.at(bare + ".tga");
    ASSERT_NE(texture, 0u);
    for (uint32_t slot : {material.mapTexture, material.diffuseMapTexture, material.specularMapTexture,
                          material.normalMapTexture, material.heightMapTexture, material.bumpMapTexture})
        EXPECT_EQ(slot, texture);
}

// "Warning: '<path>': no image file of this name was found; tried ...".
std::string notFoundLine(const std::string& path, const std::vector<std::string>& tried)
{
    std::string names;
    // Joins the names as prose: the first bare, the last after "and", the others after a comma.
    // Two names give 'a' and 'a.tga'; four give 'a', 'a.tga', 'a.png' and 'a.jpg'. The result has
    // no newline, matching what splitLines returns.
    for (size_t i = 0; i < tried.size(); ++i)
        names += (i == 0 ? "'" : i + 1 == tried.size() ? " and '" : ", '") + tried[i] + "'";
    return "Warning: '" + path + "': no image file of this name was found; tried " + names + ".";
}

// A name without an extension is looked for as .tga, then .png, then .jpg,
// quietly while one is found; when none is, the loader's line for the bare
// name, then one line naming every name tried.
TEST_F(MaterialTexturesGl, NameWithoutExtensionIsFoundAsTgaThenPngThenJpg)
{
    writeFile(folder_ + "pic.png", asString(png(2, 2, gradient(2, 2, false), false)));
    writeFile(folder_ + "photo.jpg", asString(jpeg(8, 8, Rgba{200, 100, 50, 255})));
    // "both" exists with all three extensions, so finding the .tga shows the order of the search
    // and not just that it succeeds.
    writeImage("both.tga");
    writeFile(folder_ + "both.png", asString(png(2, 2, gradient(2, 2, false), false)));
    writeFile(folder_ + "both.jpg", asString(jpeg(8, 8, Rgba{200, 100, 50, 255})));
    // For a name that already has an extension: the normal slot asks for "flat.tga", which does
    // not exist, and must find the file with a second .tga added.
    writeImage("flat.tga.tga");

    struct Case {
        std::string name;
        bool normalSlot;
        std::string found;  // empty: none
    };
    // Several names come up twice, once for each kind of slot. The second "pic" may be served from
    // the registry and must stay quiet, while the second "nothing" must print its three lines
    // anew, since failures are tried again.
    const Case cases[] = {
        {"pic", false, "pic.png"},       {"photo", false, "photo.jpg"}, {"both", false, "both.tga"},
        {"pic", true, "pic.png"},        {"nothing", false, ""},        {"nothing", true, ""},
        {"flat.tga", true, "flat.tga.tga"},
    };
    TextureRegistry* registry = TextureRegistry::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.normalSlot ? " (normal map)" : ""));
        Material material;
        material.name = "search";
        (c.normalSlot ? material.normalMapFilename : material.diffuseMapFilename) = c.name;
        const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
        const uint32_t texture = c.normalSlot ? material.normalMapTexture : material.diffuseMapTexture;
        if (c.found.empty()) {
            const std::string bare = folder_ + c.name;
            // One line from the loader for the bare name, one listing the names tried, one from
            // the material naming the slot and the shader. The tries with added extensions print
            // no lines of their own.
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_TRUE(isLoaderLine(lines[0], bare)) << lines[0];
            EXPECT_EQ(lines[1], notFoundLine(bare, {bare, bare + ".tga", bare + ".png", bare + ".jpg"}));
            EXPECT_EQ(texture, 0u);
            EXPECT_EQ(lines.back(), std::string(c.normalSlot ? "Error loading normal texture, shader name 'search'"
                                                             : "Error loading diffuse texture, shader name 'search'"));
            EXPECT_EQ(registry->textures.count(folder_ + c.name + ".png"), 0u) << "an absent candidate is not entered";
        } else {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty vector.
            EXPECT_TRUE(lines.empty()) << lines.front();
            EXPECT_NE(texture, 0u);
            EXPECT_EQ(registry->textures.at(folder_ + c.found), texture);
        }
    }
}

// Gives each slot a different file, so a slot wired to the wrong file name or field shows up,
// which the shared image of the earlier test could not reveal.
TEST_F(MaterialTexturesGl, EverySlotLoadsFromFolderPlusName)
{
    const char* names[] = {"m.tga", "d.tga", "s.tga", "n.tga", "h.tga", "b.tga"};
    for (const char* name : names)
        writeImage(std::string("sub/") + name);
    Material material;
    material.name = "all";
    material.mapFilename = "sub/m.tga";
    material.diffuseMapFilename = "sub/d.tga";
    material.specularMapFilename = "sub/s.tga";
    material.normalMapFilename = "sub/n.tga";
    material.heightMapFilename = "sub/h.tga";
    material.bumpFilename = "sub/b.tga";
    EXPECT_EQ(captureStdout([&] { material.loadTextures(folder_); }), "");

    // Must stay in the same order as names above, because the loop pairs the two arrays by index,
    // and that order is also the expected loading order.
    const uint32_t textures[] = {material.mapTexture,       material.diffuseMapTexture,
                                 material.specularMapTexture, material.normalMapTexture,
                                 material.heightMapTexture,   material.bumpMapTexture};
    TextureRegistry* registry = TextureRegistry::instance();
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_NE(textures[slot], 0u) << names[slot];
        EXPECT_EQ(registry->textures.at(folder_ + "sub/" + names[slot]), textures[slot]) << names[slot];
        if (slot > 0) {
            // Loading order is read from the texture names, on the footing that each newly created
            // texture gets a larger name than the one before.
            EXPECT_GT(textures[slot], textures[slot - 1]) << "slots load in order";
        }
    }
}

// On the second call the diffuse image is already gone from disk, so keeping its texture proves
// reuse, while the missing specular image is tried and reported again. Its name has an extension,
// so there is no search and no line listing names, just two lines instead of three.
TEST_F(MaterialTexturesGl, SecondCallReusesTexturesAndRetriesFailures)
{
    writeImage("d.tga");
    Material material;
    material.name = "again";
    material.diffuseMapFilename = "d.tga";
    material.specularMapFilename = "missing_s.tga";
    captureStdout([&] { material.loadTextures(folder_); });
    const uint32_t diffuse = material.diffuseMapTexture;
    ASSERT_NE(diffuse, 0u);
    std::remove((folder_ + "d.tga").c_str());

    const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    EXPECT_EQ(material.diffuseMapTexture, diffuse);
    EXPECT_EQ(material.specularMapTexture, 0u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(isLoaderLine(lines[0], folder_ + "missing_s.tga")) << lines[0];
    EXPECT_EQ(lines[1], "Error loading specular texture, shader name 'again'");
}

TEST_F(MaterialTexturesGl, EmptyNamesPrintNothingAndKeepZero)
{
    Material material;
    material.name = "empty";
    EXPECT_EQ(captureStdout([&] { material.loadTextures(folder_); }), "");
    // Adds the six names instead of checking them one by one: they are unsigned, so short of
    // wrap-around the sum is 0 only if each is 0.
    EXPECT_EQ(material.mapTexture + material.diffuseMapTexture + material.specularMapTexture +
                  material.normalMapTexture + material.heightMapTexture + material.bumpMapTexture,
              0u);
}

// The order of the output must follow the loader's slots, not the order in which the fields were
// set: height comes first although bump was assigned first.
TEST_F(MaterialTexturesGl, BumpLineSlotsLoadHeightThenBump)
{
    Material material;
    material.name = "bumpy";
    material.bumpFilename = "gone_local.tga";
    material.heightMapFilename = "gone_h";
    const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    const std::string height = folder_ + "gone_h";
    // Three lines for the height map, whose name has no extension and is searched for, and two for
    // the bump map, whose name has one.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(isLoaderLine(lines[0], height)) << lines[0];
    EXPECT_EQ(lines[1], notFoundLine(height, {height, height + ".tga", height + ".png", height + ".jpg"}));
    EXPECT_EQ(lines[2], "Error loading heightMap texture, shader name 'bumpy'");
    EXPECT_TRUE(isLoaderLine(lines[3], folder_ + "gone_local.tga")) << lines[3];
    EXPECT_EQ(lines[4], "Error loading bumpMap texture, shader name 'bumpy'");

    writeImage("gone_h.tga");
    writeImage("gone_local.tga");
    const std::vector<std::string> again = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    EXPECT_TRUE(again.empty()) << again.front();
    EXPECT_NE(material.heightMapTexture, 0u);
    // Both images are new textures in this second call, so the larger name of the bump map
    // confirms that it was loaded after the height map.
    EXPECT_GT(material.bumpMapTexture, material.heightMapTexture);
    EXPECT_EQ(material.mapTexture + material.diffuseMapTexture + material.specularMapTexture +
                  material.normalMapTexture,
              0u);
}

// For a name with an extension the normal slot makes just one further try, with .tga appended,
// here "nothing.png.tga". The .png and .jpg candidates belong to names without an extension, so
// two names are listed and not four.
TEST_F(MaterialTexturesGl, NormalSlotMessageAfterBothAttemptsFail)
{
    Material material;
    material.name = "flat";
    material.normalMapFilename = "nothing.png";
    const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    const std::string bare = folder_ + "nothing.png";
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(isLoaderLine(lines[0], bare)) << lines[0];
    EXPECT_EQ(lines[1], notFoundLine(bare, {bare, bare + ".tga"}));
    EXPECT_EQ(lines[2], "Error loading normal texture, shader name 'flat'");
    EXPECT_EQ(material.normalMapTexture, 0u);
}

// Files that reached decoders that crash, hang or read past their buffer, and
// files with no pixels to draw: each is refused (or warned about) with its line,
// before any decoder of the image library sees it.
struct HostileCase {
    const char* label;
    const char* file;
    Bytes bytes;           // unused for a folder
    // Compared as a whole, newlines included, after the path is filled in. The cases added for the
    // --check test leave it empty, since that test does not compare this text.
    std::string printed;   // %s stands for the path
    // True when a texture is still made, possibly with a warning; false means the load must return
    // 0.
    bool loads = false;
    // With folder or fifo set, the path is created as that kind of entry and the bytes are
    // ignored.
    bool folder = false;
    bool fifo = false;
};

// The values line announces 16x16 pixels, 300 colours and 2 characters per pixel, but the text
// breaks off inside the very first colour.
Bytes truncatedXpm()
{
    const std::string text = "/* XPM */\nstatic char * x_xpm[] = {\n\"16 16 300 2\",\n\"  \tc #";
    return Bytes(text.begin(), text.end());
}

Bytes xcf42()
{
    // The length is given explicitly because the zero byte is part of the signature; without it
    // the string would end after 13 characters and the file would be 41 bytes long.
    std::string text("gimp xcf file\0", 14);
    Bytes out(text.begin(), text.end());
    for (uint32_t value : {16u, 16u, 0u, 0x1000u, 0x20u, 0u, 0u})
        put32be(out, value);
    return out;  // 14 + 28 = 42 bytes: the header, then offsets to nowhere
}

// A 1x1 GIF89a with its logical-screen packed byte changed (a global colour
// table of 2^8 entries that the file does not hold).
Bytes changedGif()
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff,
                 ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};
    // Byte 10 follows the 6-byte signature and two 2-byte sizes. Its top bit announces a colour
    // table and its low three bits n give 2^(n+1) entries: 0x80 means 2 entries, which the file
    // has, and 0x87 means 256, or 768 bytes it does not have.
    out[10] = 0x87;
    return out;
}

// A 128-byte PCX header whose Xmin lies past Xmax, then a few bytes.
Bytes badPcx()
{
    Bytes out = {0x0a, 5, 1, 8};
    // The width of a PCX is Xmax - Xmin + 1, here 3 - 65520 + 1 = -65516, a negative number that
    // becomes huge if it is taken as unsigned.
    put16(out, 0xfff0);  // Xmin
    put16(out, 0);       // Ymin
    put16(out, 3);       // Xmax
    put16(out, 3);       // Ymax
    out.resize(128, 0);
    out[65] = 1;    // planes
    out[66] = 4;    // bytes per line
    out.insert(out.end(), 16, 0xc1);
    return out;
}

// A PNG signature and IHDR of the given size, then an IDAT that holds almost nothing.
Bytes pngDeclaring(uint32_t width, uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32be(header, width);
    put32be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    // A zlib header and an empty stored block (length 0 and its complement). The chunk checksums
    // are correct, so the declared size is the only thing a check made before decoding can object
    // to.
    pngChunk(out, "IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xff, 0xff});
    pngChunk(out, "IEND", {});
    return out;
}

// The limit is a parameter because GL can be asked only once a test is running, and the expected
// text quotes it. Each printed text must contain %s exactly once for the path.
std::vector<HostileCase> hostileCases(int limit)
{
    // Two limits apply to the width and the smaller is reported: with a GL limit of 16384 the
    // message says 16383, with 8192 it says 8192.
    const std::string widthLimit = limit > 16383 ? "16383 (the image library's largest image)"
                                                 : std::to_string(limit) + " (the GL's largest texture)";
    // Noise makes the scan data far larger than the headers and tables, so a cut at a third of the
    // file falls into the pixels, and the picture can still be decoded in part.
    const Bytes photo = jpeg(128, 64, Rgba{}, true);
    const std::string otherFormat = "Error: '%s': it is an image in %s format: only TGA, PNG and JPEG are read; "
                                    "convert it to one of these.\n";
    auto other = [&](const char* format) {
        std::string line = otherFormat;
        // The first %s begins at index 8, right after "Error: '", so searching from 10 finds the
        // second, the one for the format. The first is left for the test to replace with the path.
        line.replace(line.find("%s", 10), 2, format);
        return line;
    };
    // The content and not the extension decides the verdict, as the BMP named win.png shows.
    // 16383x16383 passes the width limit but exceeds the pixel count, while 16384x1 does the
    // opposite. The text named .tga is judged as a TGA header, whose second byte is the colour-map
    // type: 'e' is 101. "hello" is too short even for the 18-byte header.
    return {
        {"truncated XPM", "x.xpm", truncatedXpm(), other("XPM")},
        {"truncated XPM named .png", "x.png", truncatedXpm(), other("XPM")},
        {"42-byte XCF", "layers.tga", xcf42(), other("XCF")},
        {"GIF with a changed header byte", "anim.png", changedGif(), other("GIF")},
        {"PCX with a bad Xmin", "old.tga", badPcx(), other("PCX")},
        {"BMP", "win.png", Bytes{'B', 'M', 0x3a, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}, other("BMP")},
        {"small PNG declaring 16383x16383", "huge.png", pngDeclaring(16383, 16383),
         "Error: '%s': it is too large: 16383x16383 is 268402689 pixels, the limit is 67108864 (8192x8192): scale "
         "it down.\n"},
        {"small PNG declaring 16384 wide", "wide.png", pngDeclaring(16384, 1),
         "Error: '%s': it is too wide: 16384 pixels, the limit is " + widthLimit + ": scale it down.\n"},
        {"0x0 TGA", "empty.tga", tgaHeader(2, 0, 0, 0, 0, 24, 0x20),
         "Warning: '%s': the image is 0x0 pixels: there is nothing to draw, so it is left out; write it again with "
         "its pixels.\n"},
        {"JPEG cut at a third", "cut.jpg", Bytes(photo.begin(), photo.begin() + ptrdiff_t(photo.size() / 3)),
         "Warning: '%s': the image is truncated: its missing part is drawn grey; write the file again whole.\n",
         true},
        {"JPEG cut inside its tables", "tables.jpg", Bytes(photo.begin(), photo.begin() + 300),
         "'JPEG loading error' .\nError: '%s': its JPEG data could not be decoded, the file is cut short; write the "
         "file again whole.\n"},
        {"JPEG cut inside its header", "head.jpg", Bytes(photo.begin(), photo.begin() + 12),
         "Error: '%s': it is not a JPEG image that can be read: the file ends before its frame header (SOF); write "
         "the file again.\n"},
        {"text named .tga", "notes.tga", Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'n', 'o', 't', ' ', 'a', 'n', ' ',
                                               'i', 'm', 'a', 'g', 'e', '\n'},
         "Error: '%s': it is not a TGA image that can be read: colour-map type 101 is not 0 or 1; write the file "
         "again.\n"},
        {"text named .png", "notes.png", Bytes{'h', 'e', 'l', 'l', 'o'},
         "Error: '%s': it is not a TGA, PNG or JPEG image (no signature of theirs, no TGA header): only these are "
         "read; convert it to one of these.\n"},
        {"folder named as an image", "folder.tga", {}, "Error: '%s': it is a folder, not an image file: name the image "
         "file instead.\n", false, true},
    };
}

TEST(HostileImages, EachIsRefusedOrWarnedWithItsLine)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    TempWorkDir dir;
    TextureRegistry* registry = TextureRegistry::instance();
    for (const HostileCase& c : hostileCases(limit)) {
        const std::string path = dir.path() + "/" + c.file;
        if (c.folder)
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else
            writeFile(path, asString(c.bytes));
        // The binding is cleared for each case; otherwise the texture of a case that does load
        // would still be bound when the next refusal is checked.
        glBindTexture(GL_TEXTURE_2D, 0);
        uint32_t texture = 1;
        const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
        std::string expected = c.printed;
        // find must succeed here, because replace throws when it is given npos; a case without %s
        // in its text cannot be used in this test.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(printed, expected) << c.label;
        if (c.loads) {
            EXPECT_NE(texture, 0u) << c.label;
        } else {
            EXPECT_EQ(texture, 0u) << c.label;
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0) << c.label << ": no texture is made";
        }
        // glGetError also clears the flag, so an error is charged to the case that caused it and
        // not to a later one.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.label;
        if (!c.folder)
            std::remove(path.c_str());
    }
}

// --check decodes each image through the run's loader: it fails exactly
// where the run refuses, and passes where the run loads (with a warning too).
TEST(HostileImages, CheckFailsExactlyWhereTheRunRefuses)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    // The messages and verdicts depend on the texture limit. The run takes it from GL and the
    // check from a constant, so the two can be compared only where these are equal.
    if (limit != kCheckedTextureSize)
        GTEST_SKIP() << "this GL's largest texture is " << limit << ", not the " << kCheckedTextureSize
                     << " that --check assumes";
    std::vector<HostileCase> cases = hostileCases(limit);
    Bytes badCrc = png(4, 4, gradient(4, 4, false), false);
    // The IDAT data begins at byte 41: 8 for the signature, 25 for the IHDR chunk, 8 for length
    // and type. Byte 45 is therefore the fifth data byte, part of the stored block's length, and
    // flipping it also spoils the chunk's checksum.
    badCrc[45] ^= 0xff;
    Bytes badHeaderCrc = png(4, 4, gradient(4, 4, false), false);
    // 8 bytes of signature, 8 of length and type and 13 of data put the first checksum byte at 29,
    // so the header's content stays intact.
    badHeaderCrc[29] ^= 0xff;  // IHDR's checksum
    Bytes cutPng = png(4, 4, gradient(4, 4, false), false);
    // Removes IEND (12 bytes), the IDAT checksum (4) and the Adler-32 (4). The pixel bytes are all
    // still there, and the file is refused nonetheless.
    cutPng.resize(cutPng.size() - 20);
    Bytes wideTga = tgaHeader(2, 0, 0, 16384, 1, 24, 0x20);
    // Supplies all 49152 pixel bytes, so the file is complete and its width is the only ground for
    // refusing it.
    wideTga.resize(wideTga.size() + 16384 * 3, 0x40);
    cases.push_back({"PNG with a bad IDAT checksum", "crc.png", badCrc, ""});
    cases.push_back({"PNG with a bad IHDR checksum", "headcrc.png", badHeaderCrc, ""});
    cases.push_back({"PNG cut short", "cut.png", cutPng, ""});
    cases.push_back({"TGA 16384 wide", "wide.tga", wideTga, ""});
    cases.push_back({"keyed grey PNG", "grey.png", pngOf(PngPicture{2, 2, 0, 8, {0, 80, 160, 255}, {}, {80}, true}), "",
                     true});
    cases.push_back({"TGA cut short", "short.tga", cut(tgaTrueColor(4, 4, gradient(4, 4, false), false), 5), "", true});
    cases.push_back({"FIFO named as an image", "pipe.tga", {}, "", false, false, true});
    TempWorkDir dir;
    int refused = 0;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.path() + "/" + c.file;
        if (c.folder)
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else if (c.fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            writeFile(path, asString(c.bytes));
        uint32_t texture = 0;
        // The run's loader goes first and its result is the standard for the check. Both see the
        // same file, which is removed only at the end of the round.
        std::string runSaid = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
        bool checked = false;
        std::string checkSaid = captureStdout([&] { checked = checkImage("map", path, false, "  "); });
        EXPECT_EQ(checked, texture != 0) << runSaid << checkSaid;
        EXPECT_EQ(texture != 0, c.loads) << runSaid;
        refused += texture == 0;
        // The loader's own lines come first in both, and the check's verdict last.
        const std::string verdict = checkSaid.substr(checkSaid.rfind("  map '"));
        const char* expected = checked ? "': found, " : c.folder ? "': is a folder" : "': refused (see the line above)";
        // The verdict begins with the 7 characters of "  map '" and then the path, so the expected
        // wording must start at exactly path.size() + 7.
        EXPECT_EQ(verdict.find(expected), path.size() + 7) << checkSaid;
        if (c.folder)
            rmdir(path.c_str());
        else
            std::remove(path.c_str());
    }
    // Guards against a loop that agrees because nothing was refused. The shared list has 14 cases
    // marked as refused and this test adds 5, 19 together, so a few may be dropped before the
    // floor of 16 is reached.
    EXPECT_GE(refused, 16);
}

// Two kinds of damage with different outcomes. The flipped byte gets as far as the decoder, so the
// library's own line comes first, followed by one naming the file. The broken chunk structure is
// found by a check beforehand, so the library adds no line.
TEST(HostileImages, CorruptPngDataGivesTheLibrarysLineAndOneNamingTheFile)
{
    TempWorkDir dir;
    Bytes badCrc = png(4, 4, gradient(4, 4, false), false);
    badCrc[45] ^= 0xff;  // inside the IDAT data: its checksum no longer matches
    // A 3x1 grey PNG whose tRNS chunk claims 12 bytes and ends the file inside
    // them: the image library's reader once walked past the end for ever.
    const Bytes cutChunk = {0x89, 'P',  'N',  'G',  0x0d, 0x0a, 0x1a, 0x0a, 0,    0,    0,    0x0d, 'I',  'H',
                            'D',  'R',  0,    0,    0,    3,    0,    0,    0,    1,    8,    0,    0,    0,
                            0,    0x3e, 0x8b, 0x4b, 0x68, 0,    0,    0,    0x0c, 't',  'R',  'N',  'S',  'I',
                            'D',  'A',  'T',  0x78, 0x9c, 0x63, 0x10, 0x68, 0xf8, 0,    0,    2,    0x24, 1,
                            0x81, 0x6f, 0x91, 0xe4, 0x64};
    const std::string path = dir.path() + "/corrupt.png";
    writeFile(path, asString(badCrc));
    uint32_t texture = 1;
    std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(printed, "'" + std::string(SDL_GetError()) + "' .\nError: '" + path +
                           "': its PNG data could not be decoded; write the file again whole.\n");

    // Refused before the decoder sees it.
    writeFile(path, asString(cutChunk));
    // The same path can be used again because the first load left 0 for it, and such an entry is
    // tried anew instead of being returned.
    printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(printed, "Error: '" + path + "': it is not a PNG image that can be read: a chunk runs past the end of "
                       "the file, or IEND is missing (the file is cut short); write the file again whole.\n");
}

// The image is one flat colour, so each pixel can be held to the same value. JPEG is lossy, hence
// the margin of 3 per component. The missing alpha bits show that the texture has three
// components.
TEST(TextureRegistryGl, JpegLoadsAsRgbOfItsColour)
{
    TempWorkDir dir;
    const std::string path = dir.path() + "/flat.jpg";
    writeFile(path, asString(jpeg(16, 8, Rgba{200, 100, 50, 255})));
    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), 8);
    EXPECT_EQ(levelParameter(GL_TEXTURE_ALPHA_SIZE), 0);
    for (const Rgba& p : readBack(texture)) {
        EXPECT_NEAR(p.r, 200, 3);
        EXPECT_NEAR(p.g, 100, 3);
        EXPECT_NEAR(p.b, 50, 3);
    }
}

// The registry is process-wide: each test that switches mipmaps on switches them off again.
struct MipmapsOn {
    // Switches mipmaps on for the lifetime of the object. Only textures loaded in that time are
    // affected; one already in the registry keeps the filters it was made with.
    explicit MipmapsOn(const GLInfo& info, int anisotropy = 8)
    {
        TextureRegistry::instance()->useMipmaps(true, info.extensions, anisotropy);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the
    // setting cannot leak into later tests.
    ~MipmapsOn() { TextureRegistry::instance()->useMipmaps(false, {}); }
};

// Loads the same picture twice under two paths, first with mipmaps and then without. Two files are
// needed because a second load of one path would return the first texture, filters and all.
TEST(TextureMipmaps, OnAFullChainWithTrilinearFilteringOffLevelZeroOnly)
{
    GLInfo info;
    ASSERT_TRUE(info.query());
    TempWorkDir dir;
    // Black and white columns: every level below 0 averages to grey.
    std::vector<Rgba> stripes;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            stripes.push_back(x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
    const std::string on = dir.path() + "/on.tga", off = dir.path() + "/off.tga";
    writeFile(on, asString(tgaTrueColor(16, 8, stripes, false)));
    writeFile(off, asString(tgaTrueColor(16, 8, stripes, false)));
    TextureRegistry* registry = TextureRegistry::instance();
    {
        // Lives only to the end of this block, so the load after it runs with mipmaps off again.
        MipmapsOn mipmaps(info);
        const uint32_t texture = registry->loadTexture(on.c_str());
        ASSERT_NE(texture, 0u);
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        // Each level halves both sides, rounding down but not below 1, until both are 1. For 16x8
        // that makes five levels, and the height reaches 1 one level before the width.
        const int sizes[][2] = {{16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
        for (int level = 0; level < 5; ++level) {
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(width, sizes[level][0]) << "level " << level;
            EXPECT_EQ(height, sizes[level][1]) << "level " << level;
        }
        uint8_t last[4] = {0xde, 0xde, 0xde, 0xde};
        glGetTexImage(GL_TEXTURE_2D, 4, GL_RGBA, GL_UNSIGNED_BYTE, last);
        // Half the columns are 0 and half 255, so the mean is 127.5; the margin of 2 allows for
        // rounding at each of the four reductions. A level that was never filled would not come
        // near that value.
        EXPECT_NEAR(last[0], 128, 2) << "the last level is the average of the stripes";
        // binary_search needs a sorted range, so this relies on GLInfo keeping its extension list
        // in order; in an unsorted list the extension could be missed and the check left out.
        const bool anisotropic = std::binary_search(info.extensions.begin(), info.extensions.end(),
                                                    std::string("GL_EXT_texture_filter_anisotropic"));
        GLfloat anisotropy = 0.0f, maximum = 0.0f;
        if (anisotropic) {
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
            // The requested 8 is capped by what the GL offers: a maximum of 16 gives 8, a maximum
            // of 4 gives 4.
            EXPECT_EQ(anisotropy, std::min(8.0f, maximum));
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    const uint32_t texture = registry->loadTexture(off.c_str());
    ASSERT_NE(texture, 0u);
    GLint minFilter = 0, levelOneWidth = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // Starts at -1 because GL reports a width of 0 for a level that was never specified, and 0 is
    // the answer wanted here.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(levelOneWidth, 0) << "no level below 0";
    if (std::binary_search(info.extensions.begin(), info.extensions.end(),
                           std::string("GL_EXT_texture_filter_anisotropic"))) {
        GLfloat anisotropy = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 1.0f) << "the GL default";
    }
}

// Larger than the 256 MB cap of text files, within what the GL can hold.
TEST(TextureRegistryGl, UncompressedRgbaTgaOf8192By8192Loads)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (limit < 8192)
        GTEST_SKIP() << "this GL takes no 8192-pixel texture";
    TempWorkDir dir;
    const std::string path = dir.path() + "/big.tga";
    {
        // In the descriptor 0x28, bit 5 puts the top row first and the low four bits state 8 alpha
        // bits per pixel.
        Bytes header = tgaHeader(2, 0, 0, 8192, 8192, 32, 0x28);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(header.data(), 1, header.size(), file);
        // One row of 32768 bytes is written 8192 times, so the test does not hold a second 256 MB
        // copy of the image while making the file.
        std::vector<uint8_t> row(8192 * 4);
        for (size_t i = 0; i < row.size(); i += 4) {
            row[i] = 10;       // blue
            row[i + 1] = 20;   // green
            row[i + 2] = 30;   // red
            row[i + 3] = 255;  // alpha
        }
        for (int y = 0; y < 8192; ++y)
            std::fwrite(row.data(), 1, row.size(), file);
        ASSERT_EQ(std::fclose(file), 0);
    }
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // 18 bytes of header plus 8192 * 8192 * 4 = 268435456 bytes of pixels. The check also catches
    // a short write, for example on a full disk, before it could be mistaken for a loader failure.
    ASSERT_EQ(status.st_size, 268435474);

    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    ASSERT_NE(texture, 0u) << printed;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 8192);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), 8192);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The registry never deletes; this test gives the memory back itself.
    GLuint name = texture;
    glDeleteTextures(1, &name);
    // The entry has to go together with the texture: if it stayed, a later load of this path would
    // be handed a name that GL has already deleted.
    TextureRegistry::instance()->textures.erase(path);
}

}  // namespace
