// The texture loader's pure steps: the GL pixel format of decoded rows, their
// alignment for upload, and whether a TGA file holds all it promises.
#include "TgaImages.h"
#include "material/TextureRegistry.h"

#include <GL/gl.h>  // the format names only: no context is made
#include <gtest/gtest.h>

namespace {

TEST(PixelFormat, ChosenFromBytesPerPixelAndRedMask)
{
    struct Case {
        int bytesPerPixel;
        uint32_t redMask;
        uint32_t format;
    };
    const Case cases[] = {
        {4, 0x000000ff, GL_RGBA}, {4, 0x00ff0000, GL_BGRA}, {4, 0xff000000, GL_BGRA},
        {3, 0x000000ff, GL_RGB},  {3, 0x00ff0000, GL_BGR},  {3, 0x0000ff00, GL_BGR},
        {1, 0x00000000, 0},       {2, 0x00007c00, 0},       {2, 0x000000ff, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelFormatFor(c.bytesPerPixel, c.redMask), c.format)
            << c.bytesPerPixel << " bytes, red mask " << std::hex << c.redMask;
}

TEST(RowAlignment, PaddedRowsPassThroughAndPackedRowsAreRepacked)
{
    // 5 pixels of 3 bytes: GL expects 16-byte rows.
    Bytes padded(16 * 2, 0);
    std::vector<unsigned char> repacked;
    EXPECT_EQ(rowsAlignedForGl(padded.data(), 5, 2, 16, 3, repacked), padded.data());
    EXPECT_TRUE(repacked.empty());

    // 100 pixels of 3 bytes are 300, already a multiple of 4.
    Bytes wide(300 * 2, 0);
    EXPECT_EQ(rowsAlignedForGl(wide.data(), 100, 2, 300, 3, repacked), wide.data());

    Bytes packed;
    for (int i = 0; i < 15 * 2; ++i)
        packed.push_back(uint8_t(i + 1));
    const auto* rows = static_cast<const uint8_t*>(rowsAlignedForGl(packed.data(), 5, 2, 15, 3, repacked));
    ASSERT_EQ(repacked.size(), 32u);
    ASSERT_EQ(rows, repacked.data());
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(rows[i], i + 1);
        EXPECT_EQ(rows[16 + i], 16 + i);
    }

    // Rows wider than needed (a decoder's own padding) are cut down too.
    Bytes loose(24 * 2, 7);
    loose[24] = 42;
    rows = static_cast<const uint8_t*>(rowsAlignedForGl(loose.data(), 5, 2, 24, 3, repacked));
    ASSERT_EQ(repacked.size(), 32u);
    EXPECT_EQ(rows[16], 42);
}

// Every proper prefix of a valid file misses something; the whole misses nothing.
TEST(TgaDataComplete, EveryPrefixIsIncomplete)
{
    const Rgba red{200, 10, 20, 255}, green{15, 180, 25, 255};
    const Bytes files[] = {
        withImageId(tgaRle(8, 3, runThenGradient(8, 3, 5), 5), 3, 3),
        withImageId(tgaColorMapped(2, 2, {red, green}, true, {0, 1, 1, 0}), 2, 2),
        tgaTrueColor(3, 2, gradient(3, 2, true), true),
    };
    for (const Bytes& file : files) {
        for (size_t length = 0; length < file.size(); ++length)
            ASSERT_FALSE(tgaDataComplete(file.data(), length)) << length << " of " << file.size() << " bytes";
        EXPECT_TRUE(tgaDataComplete(file.data(), file.size()));
    }
}

TEST(TgaDataComplete, WholeFilesAreCompleteAndCutOnesAreNot)
{
    for (const TruncationCase& c : truncationCases())
        EXPECT_EQ(tgaDataComplete(c.bytes.data(), c.bytes.size()), !c.truncated) << c.label;
}

}  // namespace
