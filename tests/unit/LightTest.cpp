#include "frame/Light.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
    int32_t width, height;
    float ratio;
    int32_t mapWidth, mapHeight;
};

const SizeCase kSizeCases[] = {
    {1024, 768, 0.5f, 2048, 1536},
    {1024, 768, 1.0f, 1024, 768},
    {1024, 768, 3.0f, 341, 256},  // truncated, not rounded
    {1000, 600, 0.3f, 3333, 1999},  // 600 / 0.3f in float is just under 2000
    {1024, 768, 0.0f, 0, 0},       // no size at all rather than an overflowed one
    {1024, 768, -1.0f, 0, 0},
    {1024, 768, 1e-9f, 0, 0},
};

TEST(ShadowMapSize, IsTheRenderSizeOverTheRatioTruncated)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " / " << c.ratio);
        const ShadowMapSize size = shadowMapSize(c.width, c.height, c.ratio);
        EXPECT_EQ(c.mapWidth, size.width);
        EXPECT_EQ(c.mapHeight, size.height);
    }
}

// The aspect is the one piece of arithmetic in the constructor, and a fresh
// light must not be sampled before its maps are made.
TEST(Light, AspectIsTheRenderWidthOverHeightAndNoMapIsUsableBeforeItIsMade)
{
    Light light({1, 2, 3}, {4, 5, 6}, 1024, 768, 1.0f, 1000.0f);
    EXPECT_FLOAT_EQ(1024.0f / 768.0f, light.aspect);
    EXPECT_FALSE(light.shadowMapUsable(0));
    EXPECT_FALSE(light.shadowMapUsable(1));
}

}  // namespace
