#include "material/Material.h"
#include "material/TextureRegistry.h"
#include "TestSupport.h"
#include "TgaImages.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void put32be(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Grey-scale TGA (one byte per pixel), top row first.
Bytes tgaGrey(int width, int height, const Bytes& values)
{
    Bytes out = tgaHeader(3, 0, 0, width, height, 8, 0x20);
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// 16-bit (5-5-5) TGA, top row first.
Bytes tga16(int width, int height, const std::vector<uint16_t>& values)
{
    Bytes out = tgaHeader(2, 0, 0, width, height, 16, 0x20);
    for (uint16_t value : values)
        put16(out, value);
    return out;
}

// Binary PPM: SDL_image delivers it with red in the low byte.
Bytes ppm(int width, int height, const std::vector<Rgba>& pixels)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    for (const Rgba& p : pixels)
        out.insert(out.end(), {p.r, p.g, p.b});
    return out;
}

uint32_t crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void pngChunk(Bytes& out, const char* type, const Bytes& data)
{
    put32be(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32be(out, crc32(typed.data(), typed.size()));
}

// RGBA PNG with a stored (uncompressed) deflate stream: SDL_image delivers
// it with red in the low byte and an alpha channel.
Bytes pngRgba(int width, int height, const std::vector<Rgba>& pixels)
{
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[size_t(y * width + x)];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    Bytes zlib = {0x78, 0x01, 0x01};
    put16(zlib, int(raw.size()));
    put16(zlib, int(~raw.size() & 0xffff));
    zlib.insert(zlib.end(), raw.begin(), raw.end());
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
    header.insert(header.end(), {8, 6, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", zlib);
    pngChunk(out, "IEND", {});
    return out;
}

GLint levelParameter(GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

std::vector<Rgba> readBack(uint32_t texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint width = levelParameter(GL_TEXTURE_WIDTH);
    const GLint height = levelParameter(GL_TEXTURE_HEIGHT);
    std::vector<Rgba> pixels(size_t(width > 0 && height > 0 ? width * height : 0), Rgba{0xde, 0xde, 0xde, 0xde});
    if (!pixels.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The loader's line for an image the library could not read.
bool isLoaderLine(const std::string& line, const std::string& path)
{
    return line.size() > 4 && line.front() == '\'' && line.compare(line.size() - 3, 3, "' .") == 0 &&
           line.find(path) != std::string::npos;
}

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

std::ostream& operator<<(std::ostream& out, const UploadCase& c) { return out << c.label; }

const char* const widthWarning = "warning: %s's width is not a power of 2";
const char* const heightWarning = "warning: %s's height is not a power of 2";
const char* const notTrueColor = "warning: the image is not truecolor..  this will probably break";

std::vector<UploadCase> uploadCases()
{
    const Rgba red{200, 10, 20, 255}, green{15, 180, 25, 255}, blue{30, 40, 220, 255};
    const Rgba clear{90, 100, 110, 0};
    std::vector<UploadCase> cases = {
        {"24-bit TGA, red high: BGR", "bgr.tga", tgaTrueColor(4, 4, gradient(4, 4, false), false), 4, 4,
         gradient(4, 4, false), 0, {}},
        {"24-bit TGA 5 wide: padded rows", "narrow.tga", tgaTrueColor(5, 2, gradient(5, 2, false), false), 5, 2,
         gradient(5, 2, false), 0, {widthWarning}},
        {"32-bit TGA, red high: BGRA", "bgra.tga", tgaTrueColor(4, 2, gradient(4, 2, true), true), 4, 2,
         gradient(4, 2, true), 8, {}},
        {"24-bit PPM, red low: RGB", "rgb.ppm", ppm(3, 4, gradient(3, 4, false)), 3, 4, gradient(3, 4, false), 0,
         {widthWarning}},
        {"32-bit PNG, red low: RGBA", "rgba.png", pngRgba(2, 3, gradient(2, 3, true)), 2, 3, gradient(2, 3, true),
         8, {heightWarning}},
        {"100 by 64: width warning only", "wide.tga", tgaTrueColor(100, 64, gradient(100, 64, false), false), 100,
         64, gradient(100, 64, false), 0, {widthWarning}},
        {"palette: converted to RGB", "palette.tga",
         tgaColorMapped(4, 2, {red, green, blue}, false, {0, 1, 2, 1, 2, 2, 0, 0}), 4, 2,
         {red, green, blue, green, blue, blue, red, red}, 0, {notTrueColor}},
        {"grey: converted to RGB", "grey.tga", tgaGrey(2, 2, {0, 80, 160, 255}), 2, 2,
         {{0, 0, 0, 255}, {80, 80, 80, 255}, {160, 160, 160, 255}, {255, 255, 255, 255}}, 0, {notTrueColor}},
        {"16-bit: converted to RGB", "high.tga", tga16(2, 2, {0x7c00, 0x03e0, 0x001f, 0x7fff}), 2, 2,
         {{248, 0, 0, 255}, {0, 248, 0, 255}, {0, 0, 248, 255}, {248, 248, 248, 255}}, 0, {notTrueColor}},
        {"palette with a transparent entry: converted to RGBA", "keyed.tga",
         tgaColorMapped(2, 2, {clear, green}, true, {0, 1, 1, 0}), 2, 2,
         {{0, 0, 0, 0}, green, green, {0, 0, 0, 0}}, 8, {notTrueColor}},
    };
    return cases;
}

class TextureUpload : public testing::TestWithParam<UploadCase> {
protected:
    TempWorkDir dir_;
};

TEST_P(TextureUpload, SizePixelsAndWarnings)
{
    const UploadCase& c = GetParam();
    const std::string path = dir_.path() + "/" + c.file;
    writeFile(path, asString(c.bytes));

    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = TextureRegistry::instance()->loadTexture(path.c_str()); });
    ASSERT_NE(texture, 0u) << printed;

    std::string expectedPrinted;
    for (const std::string& warning : c.warnings) {
        char line[512];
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
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), c.height);
    EXPECT_EQ(levelParameter(GL_TEXTURE_ALPHA_SIZE), c.alphaBits);
    EXPECT_EQ(levelParameter(GL_TEXTURE_RED_SIZE), 8);

    const std::vector<Rgba> pixels = readBack(texture);
    ASSERT_EQ(pixels.size(), c.expected.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], c.expected[i]) << "pixel " << i % c.width << "," << i / c.width;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Images, TextureUpload, testing::ValuesIn(uploadCases()));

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

TEST(TextureRegistryGl, MissingFileIsRetriedAndReportedEachTime)
{
    TempWorkDir dir;
    const std::string path = dir.path() + "/late.tga";
    TextureRegistry* registry = TextureRegistry::instance();
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t texture = 1;
        const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
        EXPECT_EQ(texture, 0u);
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
                           (c.colourMapped ? std::string(notTrueColor) + "\n" : ""));
}

INSTANTIATE_TEST_SUITE_P(Images, TruncatedImage, testing::ValuesIn(truncationCases()));

TEST(TextureRegistryGl, ImageBeyondTheTextureSizeLimitIsRefused)
{
    TempWorkDir dir;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    ASSERT_LT(limit, 65535) << "this GL takes any TGA; the case cannot be made";
    TextureRegistry* registry = TextureRegistry::instance();

    struct Case {
        int width, height;
    };
    // SDL 1.2 makes no surface 16384 or more wide, so only a tall image gets this far.
    for (const Case& c : {Case{1, 65535}, Case{1, limit + 1}}) {
        const std::string path = dir.path() + "/" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".tga";
        writeFile(path, asString(tgaTrueColor(c.width, c.height,
                                              std::vector<Rgba>(size_t(c.width) * c.height, {1, 2, 3, 255}), false)));
        glBindTexture(GL_TEXTURE_2D, 0);
        uint32_t texture = 1;
        const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
        EXPECT_EQ(texture, 0u);
        EXPECT_EQ(printed, "Error: '" + path + "': it is " + std::to_string(c.width) + " by " +
                               std::to_string(c.height) + " pixels, larger than the maximum texture size of " +
                               std::to_string(limit) + ": scale it down.\n");
        EXPECT_EQ(registry->textures.at(path), 0u);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "no texture is made for the refused image";
    }

    // The limit itself still fits.
    const std::string path = dir.path() + "/limit.tga";
    writeFile(path, asString(tgaTrueColor(1, limit, std::vector<Rgba>(size_t(limit), {1, 2, 3, 255}), false)));
    uint32_t texture = 0;
    const std::string printed = captureStdout([&] { texture = registry->loadTexture(path.c_str()); });
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(printed, "") << "the limit is a power of two";
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), limit);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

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

class MaterialTexturesGl : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = dir_.path() + "/models/";
    }

    void writeImage(const std::string& name) const
    {
        writeFile(folder_ + name, asString(tgaTrueColor(2, 2, gradient(2, 2, false), false)));
    }

    TempWorkDir dir_;
    std::string folder_;
};

TEST_F(MaterialTexturesGl, TgaRetryOnlyForNormalAndHeightSlots)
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
    ASSERT_EQ(lines.size(), 10u);
    const std::vector<std::string> messages = {"Error loading map texture, shader name 'textures/room/wall'",
                                               "Error loading diffuse texture, shader name 'textures/room/wall'",
                                               "Error loading specular texture, shader name 'textures/room/wall'"};
    for (size_t slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(isLoaderLine(lines[slot * 2], bare)) << lines[slot * 2];
        EXPECT_EQ(lines[slot * 2 + 1], messages[slot]);
    }
    // Normal and height: one loader line for the bare name each, then the
    // ".tga" retry loads silently; bump has no retry.
    for (size_t line = 6; line < 9; ++line) {
        EXPECT_TRUE(isLoaderLine(lines[line], bare)) << lines[line];
        EXPECT_EQ(lines[line].find(".tga"), std::string::npos) << lines[line];
    }
    EXPECT_EQ(lines[9], "Error loading bumpMap texture, shader name 'textures/room/wall'");

    EXPECT_EQ(material.mapTexture, 0u);
    EXPECT_EQ(material.diffuseMapTexture, 0u);
    EXPECT_EQ(material.specularMapTexture, 0u);
    EXPECT_EQ(material.bumpMapTexture, 0u);
    EXPECT_NE(material.normalMapTexture, 0u);
    EXPECT_EQ(material.heightMapTexture, material.normalMapTexture);
    EXPECT_EQ(TextureRegistry::instance()->textures.at(bare + ".tga"), material.normalMapTexture);
}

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

    const uint32_t textures[] = {material.mapTexture,       material.diffuseMapTexture,
                                 material.specularMapTexture, material.normalMapTexture,
                                 material.heightMapTexture,   material.bumpMapTexture};
    TextureRegistry* registry = TextureRegistry::instance();
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_NE(textures[slot], 0u) << names[slot];
        EXPECT_EQ(registry->textures.at(folder_ + "sub/" + names[slot]), textures[slot]) << names[slot];
        if (slot > 0) {
            EXPECT_GT(textures[slot], textures[slot - 1]) << "slots load in order";
        }
    }
}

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
    EXPECT_EQ(material.mapTexture + material.diffuseMapTexture + material.specularMapTexture +
                  material.normalMapTexture + material.heightMapTexture + material.bumpMapTexture,
              0u);
}

TEST_F(MaterialTexturesGl, BumpLineSlotsLoadHeightThenBump)
{
    Material material;
    material.name = "bumpy";
    material.bumpFilename = "gone_local.tga";
    material.heightMapFilename = "gone_h";
    const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(isLoaderLine(lines[0], folder_ + "gone_h")) << lines[0];
    EXPECT_TRUE(isLoaderLine(lines[1], folder_ + "gone_h.tga")) << lines[1];
    EXPECT_EQ(lines[2], "Error loading heightMap texture, shader name 'bumpy'");
    EXPECT_TRUE(isLoaderLine(lines[3], folder_ + "gone_local.tga")) << lines[3];
    EXPECT_EQ(lines[4], "Error loading bumpMap texture, shader name 'bumpy'");

    writeImage("gone_h.tga");
    writeImage("gone_local.tga");
    const std::vector<std::string> again = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(isLoaderLine(again[0], folder_ + "gone_h")) << again[0];
    EXPECT_NE(material.heightMapTexture, 0u);
    EXPECT_GT(material.bumpMapTexture, material.heightMapTexture);
    EXPECT_EQ(material.mapTexture + material.diffuseMapTexture + material.specularMapTexture +
                  material.normalMapTexture,
              0u);
}

TEST_F(MaterialTexturesGl, NormalSlotMessageAfterBothAttemptsFail)
{
    Material material;
    material.name = "flat";
    material.normalMapFilename = "nothing";
    const std::vector<std::string> lines = splitLines(captureStdout([&] { material.loadTextures(folder_); }));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(isLoaderLine(lines[0], folder_ + "nothing")) << lines[0];
    EXPECT_TRUE(isLoaderLine(lines[1], folder_ + "nothing.tga")) << lines[1];
    EXPECT_EQ(lines[2], "Error loading normal texture, shader name 'flat'");
    EXPECT_EQ(material.normalMapTexture, 0u);
}

}  // namespace
