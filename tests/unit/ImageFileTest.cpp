/*
 * These tests hold the image-loading rules to hand-built bytes and exact expected answers. The
 * byte builders at the top feed the header reader and the two completeness walks, so those need no
 * image on disk. The size limits, byte cap, candidate paths, level halving and anisotropy are
 * checked as functions from arguments to result. Tests of file reading and configuration instead
 * make a temporary work folder first, then write into it and read by relative path. The
 * configuration tests also need an Engine with its defaults assigned before the reader runs.
 */
#include "TestSupport.h"
#include "engine/Engine.h"
#include "material/ImageHeader.h"
#include "material/TextureRegistry.h"
#include "platform/Paths.h"
#include "scene/ConfigReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A bare literal becomes a std::string only up to its first zero byte: the GIF row of
// headerCases() gives 7 bytes, not 10. Rows that need the zeros, such as TIFF and WebP, pass the
// length too.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes the left side by value, so in a chain of + the growing temporary is moved along and only
// the right side is copied. Bytes is a std::vector, so this operator is found by being in the same
// namespace, not through its argument.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Meant for a length within the bytes: a longer one would pad with zeros instead of cutting. The
// result may keep the old capacity, which matters to the prefix test below.
Bytes prefix(Bytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

// Big-endian, as PNG stores its numbers: be32(13) is 0, 0, 0, 13.
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes pngStart(uint32_t width, uint32_t height)
{
    // Length 13 counts only the chunk's data: 4 bytes of width, 4 of height and the 5 at the end.
    // With the 8-byte signature, length and type this makes 29 bytes; the CRC is left out, and a
    // caller that needs a whole chunk adds be32(0).
    return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'} + be32(13) + bytesOf("IHDR") + be32(width) +
           be32(height) + Bytes{8, 6, 0, 0, 0};
}

// SOI, an APP0 segment, then a baseline frame header of the given size.
Bytes jpegStart(unsigned width, unsigned height, unsigned frameMarker = 0xc0)
{
    // A segment length counts its own two bytes: 6 for "JFIF", and 0x11 = 17 for 1 of precision, 4
    // of size, 1 of component count and 9 for three components. Height goes before width, the
    // reverse of PNG. The whole is 29 bytes, a number the scan tests build on.
    return Bytes{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x06, 'J', 'F', 'I', 'F', 0xff, uint8_t(frameMarker), 0x00, 0x11, 8,
                 uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 3,
                 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
}

// The defaults describe an image without a colour map; the colour-mapped rows must pass a map
// type, length and entry depth as well.
Bytes tgaStart(uint8_t mapType, uint8_t imageType, unsigned width, unsigned height, uint8_t depth,
               uint8_t descriptor = 0x20, unsigned mapLength = 0, uint8_t mapDepth = 0)
{
    // Exactly the 18 header bytes, with no pixels after them. Two-byte numbers go low byte first:
    // a map length of 257 becomes 1, 1 and a width of 300 becomes 44, 1.
    return {0,
            mapType,
            imageType,
            0,
            0,
            uint8_t(mapLength),
            uint8_t(mapLength >> 8),
            mapDepth,
            0,
            0,
            0,
            0,
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            depth,
            descriptor};
}

struct HeaderCase {
    const char* label;
    Bytes bytes;
    // The name is only a hint, and it matters where no signature is found: the same text is broken
    // as "a.tga" but unknown as "a.png".
    const char* path;
    ImageKind kind;
    std::string format;
    // Both stay 0 in the rows that are broken, unknown or of another format, so a refused file
    // must not leave half-read sizes behind.
    int64_t width, height;
    // Left out, it is empty, which demands that the reader reports no problem.
    std::string problem = {};
};

// gtest prints a parameter through this operator, so a failing row shows its label instead of a
// dump of its bytes.
std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.label; }

std::vector<HeaderCase> headerCases()
{
    // Some numbers come from the bytes themselves. The PNG cut at 20 bytes still has its width
    // (bytes 16 to 19) but no height. The text named .tga is read as a TGA header, whose second
    // byte is the colour-map type: 'e' of "hello" is 101. In the DHT row a second SOI follows the
    // table, and the reader has to go past both to reach the frame.
    return {
        {"PNG: the size from IHDR", pngStart(16383, 7), "a.png", ImageKind::png, "PNG", 16383, 7},
        {"PNG named .tga is still PNG", pngStart(2, 3), "a.tga", ImageKind::png, "PNG", 2, 3},
        {"PNG cut inside IHDR", prefix(pngStart(2, 3), 20), "a.png",
         ImageKind::broken, "PNG", 0, 0, "the file ends before its IHDR header"},
        {"PNG whose first chunk is not IHDR",
         Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'} + be32(13) + bytesOf("IDAT") + be32(2) + be32(3),
         "a.png", ImageKind::broken, "PNG", 0, 0, "its first chunk is not IHDR"},
        {"JPEG: baseline frame", jpegStart(640, 480), "a.jpg", ImageKind::jpeg, "JPEG", 640, 480},
        {"JPEG: progressive frame (SOF2)", jpegStart(3, 65535, 0xc2), "a", ImageKind::jpeg, "JPEG", 3, 65535},
        {"JPEG: DHT is not a frame header",
         Bytes{0xff, 0xd8, 0xff, 0xc4, 0x00, 0x04, 0, 0} + jpegStart(9, 8), "a.jpg", ImageKind::jpeg, "JPEG", 9, 8},
        {"JPEG: scan before any frame", Bytes{0xff, 0xd8, 0xff, 0xda, 0x00, 0x02}, "a.jpg", ImageKind::broken,
         "JPEG", 0, 0, "it has no frame header (SOF) before its image data"},
        {"JPEG: cut before its frame header", Bytes{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J'}, "a.jpg",
         ImageKind::broken, "JPEG", 0, 0, "the file ends before its frame header (SOF)"},
        {"JPEG: segment length below 2", Bytes{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01, 0, 0}, "a.jpg",
         ImageKind::broken, "JPEG", 0, 0, "a segment length is below 2"},
        {"GIF", bytesOf("GIF89a\x02\x00\x02\x00"), "a.png", ImageKind::otherFormat, "GIF", 0, 0},
        {"XPM", bytesOf("/* XPM */\nstatic char *x[] = {\n"), "x.png", ImageKind::otherFormat, "XPM", 0, 0},
        {"XCF", bytesOf("gimp xcf file"), "a.tga", ImageKind::otherFormat, "XCF", 0, 0},
        {"PCX", Bytes{0x0a, 5, 1, 8, 0xff, 0xff}, "a.tga", ImageKind::otherFormat, "PCX", 0, 0},
        {"BMP", bytesOf("BM\x36\x00"), "a.png", ImageKind::otherFormat, "BMP", 0, 0},
        {"TIFF", bytesOf(std::string("II*\0", 4)), "a", ImageKind::otherFormat, "TIFF", 0, 0},
        {"WebP", bytesOf(std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16)), "a", ImageKind::otherFormat, "WebP", 0, 0},
        {"PNM", bytesOf("P6\n2 2\n255\n"), "a.png", ImageKind::otherFormat, "PNM", 0, 0},
        {"TGA true colour, any name", tgaStart(0, 2, 300, 2, 24), "a.png", ImageKind::tga, "TGA", 300, 2},
        {"TGA run-length grey", tgaStart(0, 11, 4, 5, 8), "a.tga", ImageKind::tga, "TGA", 4, 5},
        {"TGA colour-mapped", tgaStart(1, 1, 2, 2, 8, 0x20, 256, 24), "a.tga", ImageKind::tga, "TGA", 2, 2},
        {"TGA 0x0", tgaStart(0, 2, 0, 0, 32), "a.tga", ImageKind::tga, "TGA", 0, 0},
        {"TGA colour map of 257 entries", tgaStart(1, 1, 2, 2, 8, 0x20, 257, 24), "a.tga", ImageKind::broken,
         "TGA", 0, 0, "a colour-mapped image needs a colour map of at most 256 entries and 8-bit indices"},
        {"TGA image type 7", tgaStart(0, 7, 2, 2, 24), "a.TGA", ImageKind::broken, "TGA", 0, 0,
         "image type 7 is not one of 1, 2, 3, 9, 10 or 11"},
        {"TGA with 12 bits per pixel", tgaStart(0, 2, 2, 2, 12), "a.tga", ImageKind::broken, "TGA", 0, 0,
         "12 bits per pixel are not 15, 16, 24 or 32"},
        {"TGA rows right to left", tgaStart(0, 2, 2, 2, 24, 0x30), "a.tga", ImageKind::broken, "TGA", 0, 0,
         "interleaved or right-to-left rows are not read"},
        {"TGA shorter than its header", Bytes(10, 0), "a.tga", ImageKind::broken, "TGA", 0, 0,
         "the file is shorter than a TGA header (18 bytes)"},
        {"text named .tga", bytesOf("hello, this is not an image at all"), "a.tga", ImageKind::broken, "TGA", 0,
         0, "colour-map type 101 is not 0 or 1"},
        {"text named .png", bytesOf("hello, this is not an image at all"), "a.png", ImageKind::unknown, "", 0, 0},
        {"empty file", Bytes{}, "a.jpg", ImageKind::unknown, "", 0, 0},
    };
}

class ImageHeaderCase : public testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeaderCase, KindFormatSizeAndProblem)
{
    const HeaderCase& c = GetParam();
    const ImageHeader header = readImageHeader(c.bytes.data(), c.bytes.size(), c.path);
    // Compared as int so that a failure prints plain numbers for the kinds.
    EXPECT_EQ(int(header.kind), int(c.kind));
    EXPECT_EQ(std::string(header.format), c.format);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.problem, c.problem);
}

// Without a name generator the tests are numbered by row, so a row put in the middle renumbers
// those after it; the label is what identifies a case.
INSTANTIATE_TEST_SUITE_P(Signatures, ImageHeaderCase, testing::ValuesIn(headerCases()));

// Every prefix of a header reads without running past its end (ASan watches):
// it is refused, or it already holds the size.
TEST(ImageHeader, EveryPrefixReadsWithinItsBytes)
{
    // Three layouts with the same 5x6 size, so one pair of expectations serves all. The TGA is
    // colour-mapped and run-length coded, and the .tga name below makes prefixes without a
    // signature go through the TGA path too.
    for (const Bytes& file : {pngStart(5, 6), jpegStart(5, 6), tgaStart(1, 9, 5, 6, 8, 0x20, 2, 32)}) {
        // Starts at 0, the empty buffer, and stops one byte short of the whole, which is checked
        // after the loop.
        for (size_t length = 0; length < file.size(); ++length) {
            Bytes cut = prefix(file, length);
            // Cutting leaves the old capacity in place, and a read past the end would land in
            // memory the vector still owns. Shrinking puts the block's end at the last byte, where
            // ASan notices the first byte too many.
            cut.shrink_to_fit();
            const ImageHeader header = readImageHeader(cut.data(), cut.size(), "cut.tga");
            // Either refused, or the size is already all there.
            if (header.kind == ImageKind::tga || header.kind == ImageKind::png || header.kind == ImageKind::jpeg) {
                // A PNG prefix of 24 bytes already holds both sides and may be accepted; one of 23
                // lacks the height's last byte and may not.
                EXPECT_EQ(header.width, 5) << length << " of " << file.size();
                EXPECT_EQ(header.height, 6) << length << " of " << file.size();
            } else {
                // A broken header must say why; an unknown one may stay silent.
                EXPECT_FALSE(header.problem.empty() && header.kind == ImageKind::broken);
            }
        }
        const ImageHeader whole = readImageHeader(file.data(), file.size(), "whole.tga");
        EXPECT_EQ(whole.width, 5);
        EXPECT_EQ(whole.height, 6);
    }
}

// 49 bytes: 29 of header, 10 of scan header and 10 of data. The doubled 0xff before the end marker
// is a fill byte, which the walk must step over to see the marker.
Bytes completeJpeg()
{
    // Entropy data with a stuffed 0xff00 and a restart marker, then EOI.
    return jpegStart(8, 8) + Bytes{0xff, 0xda, 0x00, 0x08, 1, 1, 0, 0, 63, 0} +
           Bytes{0x12, 0xff, 0x00, 0x34, 0xff, 0xd0, 0x56, 0xff, 0xff, 0xd9};
}

TEST(JpegDataComplete, OnlyTheWholeStreamReachesItsEndMarker)
{
    const Bytes file = completeJpeg();
    EXPECT_TRUE(jpegDataComplete(file.data(), file.size()));
    // The prefix of 48 bytes ends in 0xff 0xff, all but the end marker's last byte, and must still
    // count as incomplete.
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(jpegDataComplete(file.data(), length)) << length << " of " << file.size();
    // Two scans (progressive): the first scan's end is not the file's.
    const Bytes twoScans = jpegStart(8, 8) + Bytes{0xff, 0xda, 0x00, 0x03, 1, 0x12, 0xff, 0xda, 0x00, 0x03, 1,
                                                   0x34, 0xff, 0xd9};
    EXPECT_TRUE(jpegDataComplete(twoScans.data(), twoScans.size()));
    // 37 is 29 bytes of header, 5 of scan header, 1 of data and the 2 of the second scan's marker:
    // the cut falls where the first scan has ended and the second has only begun.
    EXPECT_FALSE(jpegDataComplete(twoScans.data(), 37));
}

TEST(PngChunksComplete, EveryChunkWithinTheFileUpToIend)
{
    // IHDR with its CRC bytes (not checked here), an IDAT of 2 bytes, IEND.
    const Bytes file = pngStart(1, 1) + be32(0) + be32(2) + bytesOf("IDAT") + Bytes{0x78, 0x01} + be32(0) +
                       be32(0) + bytesOf("IEND") + be32(0);
    // Passes with zeros for every CRC, so the walk judges the chunks' extents, not their contents.
    EXPECT_TRUE(pngChunksComplete(file.data(), file.size()));
    // The prefixes of 55 to 58 bytes hold IEND's length and type but not all of its CRC, and are
    // refused as well.
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(pngChunksComplete(file.data(), length)) << length << " of " << file.size();
    // A length that claims more than the file holds: the fuzz target's hang.
    Bytes overrun = file;
    // Byte 33 is the first of IDAT's length: 8 of signature plus 25 for the whole IHDR chunk.
    overrun[33] = 0x49;  // IDAT's length 0x49000002
    EXPECT_FALSE(pngChunksComplete(overrun.data(), overrun.size()));
    Bytes huge = file;
    // Length 0xffffffff is the wrapping case: with the 12 bytes of length, type and CRC added in
    // 32 bits it would come to 11 and seem to fit.
    huge[33] = huge[34] = huge[35] = huge[36] = 0xff;
    EXPECT_FALSE(pngChunksComplete(huge.data(), huge.size()));
}

TEST(ImageLimits, TheGlOrTheImageLibraryBindsEachSide)
{
    struct Case {
        int64_t maxTextureSize, maxWidth, maxHeight;
    };
    // Each side is the smaller of the GL's maximum and the library's own, 16383 wide and 65535
    // tall; 0 means no GL maximum is known and leaves the library's. So 16384 gives 16383 by
    // 16384: the width is bound by the library, the height by the GL.
    for (const Case& c : {Case{0, 16383, 65535}, Case{8192, 8192, 8192}, Case{16384, 16383, 16384},
                          Case{32768, 16383, 32768}, Case{65536, 16383, 65535}}) {
        const ImageLimits limits = imageLimitsFor(c.maxTextureSize);
        EXPECT_EQ(limits.maxWidth, c.maxWidth) << c.maxTextureSize;
        EXPECT_EQ(limits.maxHeight, c.maxHeight) << c.maxTextureSize;
        EXPECT_EQ(limits.maxPixels, 67108864);
    }
}

TEST(ImageLimits, RefusalsSayWhichSideAndTheLimit)
{
    const ImageLimits limits = imageLimitsFor(16384);
    struct Case {
        int64_t width, height;
        std::string refusal;
    };
    // Width is judged before height, and both before the pixel count. The order matters for
    // 4294967295 squared, which is past what int64_t holds. The limits themselves are allowed:
    // 8192x8192 is exactly 67108864 pixels, and 16383x4096 is 4096 below it. An empty string means
    // accepted, also for 0x0.
    const Case cases[] = {
        {8192, 8192, ""},
        {1, 16384, ""},
        {16383, 4096, ""},
        {0, 0, ""},
        {16384, 1, "too wide: 16384 pixels, the limit is 16383 (the image library's largest image)"},
        {1, 16385, "too tall: 16385 pixels, the limit is 16384 (the GL's largest texture)"},
        {4294967295, 4294967295, "too wide: 4294967295 pixels, the limit is 16383 (the image library's largest image)"},
        {8193, 8192, "too large: 8193x8192 is 67117056 pixels, the limit is 67108864 (8192x8192)"},
        {16383, 16383, "too large: 16383x16383 is 268402689 pixels, the limit is 67108864 (8192x8192)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageSizeRefusal(c.width, c.height, limits), c.refusal) << c.width << "x" << c.height;
    EXPECT_EQ(imageSizeRefusal(1, 8193, imageLimitsFor(8192)),
              "too tall: 8193 pixels, the limit is 8192 (the GL's largest texture)");
}

TEST(ImageFileByteCap, FollowsTheLargestTextureBetweenTheTextCapAndOneGiB)
{
    constexpr int64_t MiB = int64_t(1) << 20;
    EXPECT_EQ(imageFileByteCap(0), kMaxFileBytes) << "no GL known: the text cap";
    EXPECT_EQ(imageFileByteCap(2048), kMaxFileBytes) << "never below the text cap";
    // Four bytes a pixel for the largest square texture, plus 1 MiB of room for what else the file
    // holds: 268435456 + 1048576 = 269484032.
    EXPECT_EQ(imageFileByteCap(8192), 8192LL * 8192 * 4 + MiB);
    // 268435474 is the pixels' 268435456 bytes and the 18 of a TGA header.
    EXPECT_GE(imageFileByteCap(8192), 268435474) << "an uncompressed 8192x8192 RGBA TGA fits";
    EXPECT_EQ(imageFileByteCap(16384), int64_t(1) << 30) << "16384 squared times 4 is 1 GiB already";
    // 2^20 squared times 4 is 2^42, which needs 64-bit arithmetic before the cap cuts it to 2^30.
    EXPECT_EQ(imageFileByteCap(1 << 20), int64_t(1) << 30) << "no more than 1 GiB, and no overflow";
}

TEST(ImageFileByteCap, ReadWholeFileRefusesPastTheCapItIsGiven)
{
    TempWorkDir dir;
    dir.write("img.tga", std::string(100, 'x'));
    std::string bytes;
    // The cap is inclusive: 100 bytes pass a cap of 100 and are refused at 99.
    EXPECT_EQ(readWholeFile("img.tga", bytes, 100), FileRead::ok);
    EXPECT_EQ(bytes.size(), 100u);
    FileRead result = FileRead::ok;
    const std::string printed = captureStdout([&] { result = readWholeFile("img.tga", bytes, 99); });
    EXPECT_EQ(result, FileRead::refused);
    EXPECT_EQ(printed, "Error: 'img.tga': it is larger than 99 bytes, so it is not read: make it smaller.\n");
}

TEST(ImageCandidates, ExtensionSearchAndTheTgaRetry)
{
    struct Case {
        std::string path;
        bool tgaRetry;
        // Each path in the order it is tried, with whether its absence is reported. The comparison
        // below is of whole vectors, so order counts.
        std::vector<std::pair<std::string, bool>> expected;
    };
    // A name without an extension is tried as given, then with .tga, .png and .jpg, and only the
    // first miss is reported. A name with one is tried alone. The retry makes the .tga miss
    // reported too, and adds that candidate even to a name with an extension: rifle_n.png also
    // yields rifle_n.png.tga.
    const Case cases[] = {
        {"m/rifle_d", false, {{"m/rifle_d", true}, {"m/rifle_d.tga", false}, {"m/rifle_d.png", false}, {"m/rifle_d.jpg", false}}},
        {"m/rifle_n", true, {{"m/rifle_n", true}, {"m/rifle_n.tga", true}, {"m/rifle_n.png", false}, {"m/rifle_n.jpg", false}}},
        {"m/rifle_d.tga", false, {{"m/rifle_d.tga", true}}},
        {"m/rifle_n.png", true, {{"m/rifle_n.png", true}, {"m/rifle_n.png.tga", true}}},
        // The dots of the folder are not the name's extension.
        {".\\models\\sample\\floor", false,
         {{".\\models\\sample\\floor", true}, {".\\models\\sample\\floor.tga", false},
          {".\\models\\sample\\floor.png", false}, {".\\models\\sample\\floor.jpg", false}}},
        {"./models.v2/floor", false, {{"./models.v2/floor", true}, {"./models.v2/floor.tga", false},
                                      {"./models.v2/floor.png", false}, {"./models.v2/floor.jpg", false}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, bool>> got;
        for (const ImageCandidate& candidate : imageCandidates(c.path, c.tgaRetry))
            got.emplace_back(candidate.path, candidate.reportMissing);
        EXPECT_EQ(got, c.expected) << c.path;
    }
}

TEST(HalveLevel, EachPixelTheMeanOfItsBlockInAlignedRows)
{
    struct Case {
        const char* label;
        int width, height, bytesPerPixel;
        std::vector<unsigned char> rows;  // padded to 4 bytes
        int halfWidth, halfHeight;
        std::vector<unsigned char> half;  // padded to 4 bytes
    };
    // The last byte of the "rounded to nearest" row fixes the order of averaging. Its values are
    // 1, 0 above 1, 2: down the columns first gives 1 and 1, then 1; along the rows first would
    // give 1 and 2, then 2. An odd last column is dropped, so 0, 100, 250 gives 50, and a side of
    // 1 stays 1.
    const Case cases[] = {
        // Blue: rows' means 255 and 254 (each rounded up), their mean 255; the exact mean is 254.25.
        {"2x2 RGB to 1x1", 2, 2, 3, {0, 10, 255, 4, 20, 255, 0, 0, 8, 30, 254, 12, 40, 253, 0, 0}, 1, 1,
         {6, 25, 255, 0}},
        {"rounded to nearest", 2, 2, 4, {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 2}, 1, 1, {1, 1, 1, 1}},
        {"3 wide: the last column drops out", 3, 1, 3, {0, 0, 0, 100, 100, 100, 250, 250, 250, 0, 0, 0}, 1, 1,
         {50, 50, 50, 0}},
        {"1 wide, 4 tall: only the height halves", 1, 4, 3, {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 50, 0, 0, 0},
         1, 2, {15, 0, 0, 0, 40, 0, 0, 0}},
        {"4x1 RGBA to 2x1", 4, 1, 4, {0, 0, 0, 0, 4, 8, 12, 16, 100, 100, 100, 100, 200, 200, 200, 200}, 2, 1,
         {2, 4, 6, 8, 150, 150, 150, 150}},
        {"1x1 stays 1x1", 1, 1, 3, {7, 8, 9, 0}, 1, 1, {7, 8, 9, 0}},
    };
    for (const Case& c : cases) {
        int halfWidth = 0, halfHeight = 0;
        // Poisoned, so a byte never written shows; the padding is written too.
        std::vector<unsigned char> half(levelBytes(c.halfWidth, c.halfHeight, c.bytesPerPixel), 0xde);
        // levelBytes counts the padding: a 1x1 RGB level takes 4 bytes, not 3. halveLevel gets
        // only a pointer, so the buffer must have this size before the call.
        EXPECT_EQ(half.size(), c.half.size()) << c.label;
        halveLevel(c.rows.data(), c.width, c.height, c.bytesPerPixel, half.data(), halfWidth, halfHeight);
        EXPECT_EQ(halfWidth, c.halfWidth) << c.label;
        EXPECT_EQ(halfHeight, c.halfHeight) << c.label;
        EXPECT_EQ(half, c.half) << c.label;
    }
}

TEST(Anisotropy, WhatIsAskedOrTheDriversMaximumWhereOffered)
{
    const std::vector<std::string> ext = {"GL_ARB_multitexture", "GL_EXT_texture_filter_anisotropic"};
    const std::vector<std::string> arb = {"GL_ARB_texture_filter_anisotropic"};
    // The smaller of the driver's maximum and the value asked for, once either extension name is
    // listed; 0 means the setting is not used.
    EXPECT_EQ(anisotropyFor(ext, 16.0f, 8), 8.0f);
    EXPECT_EQ(anisotropyFor(ext, 4.0f, 8), 4.0f);
    EXPECT_EQ(anisotropyFor(arb, 16.0f, 2), 2.0f);
    EXPECT_EQ(anisotropyFor(ext, 16.0f, 1), 0.0f) << "1 asks for none";
    EXPECT_EQ(anisotropyFor(ext, 0.0f, 8), 0.0f) << "a maximum below 1 is no anisotropy";
    EXPECT_EQ(anisotropyFor({"GL_ARB_multitexture"}, 16.0f, 8), 0.0f) << "not listed: not used, whatever the driver says";
}

TEST(TextureAnisotropyKey, OneByDefaultRefusedOutsideItsRange)
{
    struct Case {
        const char* file;
        int expected;
        bool refused;
    };
    for (const Case& c : {Case{"renderWidth 800\n", 1, false}, Case{"textureAnisotropy 4\n", 4, false},
                          Case{"textureAnisotropy 16\n", 16, false}, Case{"textureAnisotropy 0\n", 1, true},
                          Case{"textureAnisotropy 17\n", 1, true}}) {
        TempWorkDir dir;
        dir.write("cfg/config.txt", c.file);
        Engine engine;
        // The reader below is handed no engine, yet the value lands in this one, so the engine
        // must stand with its defaults before the reader runs. A refused value leaves the default:
        // 0 and 17 both end as 1.
        engine.assignDefaults();
        // Constructing the reader does the whole read, so capturing around the constructor catches
        // its complaints.
        const std::string said = captureStdout([] { ConfigReader reader; });
        EXPECT_EQ(engine.textureAnisotropy, c.expected) << c.file;
        EXPECT_EQ(said.find("is out of range") != std::string::npos, c.refused) << c.file << said;
    }
}

TEST(TextureMipmapsKey, OffByDefaultOnWithOne)
{
    struct Case {
        const char* file;
        bool expected;
    };
    // The last line for a key wins, so 1 followed by 0 ends as off, and without a complaint. The
    // lines end in CRLF, which must not become part of the value.
    for (const Case& c : {Case{"renderWidth 800\r\n", false}, Case{"textureMipmaps 1\r\n", true},
                          Case{"textureMipmaps 1\r\ntextureMipmaps 0\r\n", false}}) {
        TempWorkDir dir;
        dir.write("cfg/config.txt", c.file);
        Engine engine;
        engine.assignDefaults();
        EXPECT_EQ(captureStdout([] { ConfigReader reader; }), "") << c.file;
        EXPECT_EQ(engine.textureMipmaps, c.expected) << c.file;
    }
}

}  // namespace
