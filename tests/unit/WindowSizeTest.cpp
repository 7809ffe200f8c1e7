/*
 * Runs windowSizeProblem over a table of window sizes, ratios and GL limits, comparing the
 * returned text with the expected one. Rows sit on both sides of a limit, such as 8192 and 8193.
 * Where several limits are broken, the row fixes which is reported: 32767x32767 at 0.5 expects the
 * viewport message, not the shadow map one.
 */
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <string>

// llvmpipe's limits: viewports and textures of 16384, renderbuffers too.
TEST(WindowSize, RefusedWhereTheGlCannotHoldTheWindowOrItsTargets)
{
    const GlSizeLimits llvmpipe{16384, 16384, 16384, 16384};
    const struct {
        int width, height;
        // Divides the window's sides: 8193 / 0.5 gives a 16386 shadow map.
        float shadowRatio;
        // Also a divisor: 3000 / 1 exceeds 2048, while 3000 / 2 = 1500 fits.
        int shaftRatio;
        GlSizeLimits limits;
        // Empty means the window is accepted; otherwise the full message must match, wording
        // included.
        std::string problem;
    } cases[] = {
        {320, 240, 0.5f, 2, llvmpipe, ""},
        // Shadow maps twice the window: 8192 is the largest side at 0.5.
        {8192, 100, 0.5f, 2, llvmpipe, ""},
        {8193, 100, 0.5f, 2, llvmpipe,
         "its shadow maps would be 16386x200, beyond the GL's largest texture (16384)"},
        {100, 8193, 0.5f, 2, llvmpipe,
         "its shadow maps would be 200x16386, beyond the GL's largest texture (16384)"},
        {16384, 16384, 1.0f, 1, llvmpipe, ""},
        {16385, 100, 1.0f, 1, llvmpipe, "the GL's largest viewport is 16384x16384"},
        {32767, 32767, 0.5f, 2, llvmpipe, "the GL's largest viewport is 16384x16384"},
        {32768, 10, 0.5f, 2, GlSizeLimits{65536, 65536, 65536, 65536}, "an X window has at most 32767 pixels a side"},
        // The smaller of texture and renderbuffer binds; the shafts' image too.
        {3000, 3000, 1.0f, 1, GlSizeLimits{8192, 8192, 8192, 2048},
         "its shadow maps would be 3000x3000, beyond the GL's largest texture (2048)"},
        {3000, 3000, 2.0f, 1, GlSizeLimits{8192, 8192, 4096, 2048},
         "its light-shaft image would be 3000x3000, beyond the GL's largest texture (2048)"},
        {3000, 3000, 2.0f, 2, GlSizeLimits{8192, 8192, 4096, 2048}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Not fatal, so later rows still run after a mismatch.
        EXPECT_EQ(windowSizeProblem(c.width, c.height, c.shadowRatio, c.shaftRatio, c.limits), c.problem);
    }
}
