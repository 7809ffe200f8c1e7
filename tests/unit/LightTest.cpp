#include "frame/Light.h"

#include <gtest/gtest.h>

#include <limits>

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

// Where the casters' area reaches through the filter: one step and two texels
// more each way; an area that is empty, unknown or not a number, or a lookup
// without sizes, gives all 0, which the program reads as anywhere.
TEST(CasterLookupArea, GrowsByTheFilterReachOrIsAnywhere)
{
    const ShadowLookup sized = shadowLookup(1000, 500, 2000, 1000, 90.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float padX = 1.25f / 1000 + 2.0f / 2000, padY = 1.25f / 500 + 2.0f / 1000;
    struct Case {
        const char* what;
        ShadowLookup lookup;
        float casters[4];
        float area[4];
    };
    const Case cases[] = {
        {"an area", sized, {0.25f, 0.5f, 0.5f, 0.75f}, {0.25f - padX, 0.5f - padY, 0.5f + padX, 0.75f + padY}},
        {"a point", sized, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f - padX, 0.5f - padY, 0.5f + padX, 0.5f + padY}},
        {"reaching past the map", sized, {-3.0f, -1.0f, 4.0f, 2.0f}, {-3.0f - padX, -1.0f - padY, 4.0f + padX, 2.0f + padY}},
        {"empty, as culling starts it", sized, {1e30f, 1e30f, -1e30f, -1e30f}, {0, 0, 0, 0}},
        {"turned over in x", sized, {0.6f, 0.2f, 0.4f, 0.8f}, {0, 0, 0, 0}},
        {"not a number", sized, {0.1f, nan, 0.4f, 0.8f}, {0, 0, 0, 0}},
        {"infinite", sized, {-inf, 0.2f, 0.4f, 0.8f}, {0, 0, 0, 0}},
        {"no sizes", ShadowLookup{}, {0.25f, 0.5f, 0.5f, 0.75f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float out[4] = {-7, -7, -7, -7};
        casterLookupArea(c.lookup, c.casters, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.area[i], out[i]) << i;
    }
}

}  // namespace
