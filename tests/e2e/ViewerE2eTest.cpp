// orvane MODEL.md5mesh [ANIM ...]: the real binary run from a folder outside
// the clone, on a model of its own, framed on a stage of its own.
#include "E2eSupport.h"
#include "ScaledCreature.h"
#include "TestSupport.h"
#include "TgaImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRunSeconds = 120;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Ended {
    bool finished = false;
    int status = -1;
    std::string out;
    std::string err;
};

Ended runToEnd(const std::string& folder, const std::vector<std::string>& arguments,
               const std::string& binary = ORVANE_BINARY)
{
    OrvaneProcess orvane(folder, binary, 0, arguments);
    Ended ended;
    ended.finished = orvane.started() && orvane.waitForExit(kRunSeconds);
    ended.status = orvane.exitCode();
    ended.out = orvane.consoleOutput();
    ended.err = orvane.errorOutput();
    return ended;
}

std::string asText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A flat image of one colour.
std::string flatTga(Rgba colour)
{
    return asText(tgaTrueColor(4, 4, std::vector<Rgba>(16, colour), false));
}

// The model's own material file beside it, its images in a folder below
// the model's: a green creature on a plain grey floor, so the model and its
// shadow can be told apart in a picture.
void writeOwnMaterials(const TempWorkDir& dir)
{
    dir.write("looks.mtr",
              "creature/skin\n{\n\tdiffusemap images/green.tga\n}\n"
              "creature/head\n{\n\tdiffusemap images/green.tga\n}\n"
              "room/floor\n{\n\tdiffusemap images/grey.tga\n}\n");
    dir.write("images/green.tga", flatTga(Rgba{40, 220, 40, 255}));
    dir.write("images/grey.tga", flatTga(Rgba{200, 200, 200, 255}));
}

bool isGreen(const SavedPicture& p, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    const int r = static_cast<unsigned char>(p.rgb[i]), g = static_cast<unsigned char>(p.rgb[i + 1]),
              b = static_cast<unsigned char>(p.rgb[i + 2]);
    return g > 30 && g > r + r / 2 && g > b + b / 2;
}

// Grey within a few steps: the floor, lit or in shadow.
int greyLevel(const SavedPicture& p, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    const int r = static_cast<unsigned char>(p.rgb[i]), g = static_cast<unsigned char>(p.rgb[i + 1]),
              b = static_cast<unsigned char>(p.rgb[i + 2]);
    if (std::abs(r - g) > 12 || std::abs(g - b) > 12 || g < 8)
        return -1;
    return g;
}

struct Silhouette {
    int top = -1, bottom = -1, pixels = 0;
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

Silhouette greenSilhouette(const SavedPicture& p)
{
    Silhouette s;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (isGreen(p, x, y)) {
                if (s.top < 0)
                    s.top = y;
                s.bottom = y;
                ++s.pixels;
            }
    return s;
}

class ViewerE2e : public testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the e2e tests run on an X server (xvfb-run)";
    }
    DisplayLock displayLock;
};

// The one line, on the same model at three sizes: framed, lit, textured from
// its own material file, with its shadow on the floor, and exit 0.
TEST_P(ViewerE2e, TheModelIsFramedLitTexturedAndShadowedAtAnySize)
{
    TempWorkDir dir;
    writeScaledCreature(dir, GetParam(), "beast.md5mesh", "beast_walk.md5anim");
    writeOwnMaterials(dir);
    Ended run = runToEnd(dir.path(), {dir.path() + "/beast.md5mesh", dir.path() + "/beast_walk.md5anim", "--size",
                                      "320x240", "--frames", "20", "--screenshot", "s.png"});
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Could not load"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
    const SavedPicture picture = readPicture(dir.path() + "/s.png");
    ASSERT_TRUE(picture.read);
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    const Silhouette model = greenSilhouette(picture);
    EXPECT_GE(model.height(), kHeight / 2) << "scale " << GetParam();
    EXPECT_LE(model.height(), kHeight * 3 / 4) << "scale " << GetParam();
    // Centred across too: neither edge of the window cuts it.
    int left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (isGreen(picture, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(left, 0);
    EXPECT_LT(right, kWidth - 1);

    // The floor: lit grey with a patch of shadow, much darker, in the rows
    // near the model's feet.
    std::vector<int> levels;
    int dark = 0;
    for (int y = std::max(0, model.bottom - kHeight / 5); y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!isGreen(picture, x, y) && greyLevel(picture, x, y) >= 0)
                levels.push_back(greyLevel(picture, x, y));
    ASSERT_GT(levels.size(), static_cast<size_t>(kWidth * 10)) << "too little floor in view";
    std::sort(levels.begin(), levels.end());
    const int lit = levels[levels.size() * 3 / 4];
    for (int level : levels)
        dark += level * 2 < lit;
    EXPECT_GT(lit, 90) << "the floor is not lit";
    EXPECT_GT(dark, 150) << "no shadow on the floor; lit level " << lit;
    if (HasFailure())
        runBounded("cp " + dir.path() + "/s.png " + failedTestFolder() + "/scale.png", 10);
}

INSTANTIATE_TEST_SUITE_P(Scales, ViewerE2e, testing::Values(0.01, 1.0, 100.0));

}  // namespace
