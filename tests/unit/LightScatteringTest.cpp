// The arithmetic of light scattering: buffer sizes, the screen position, the
// side of the camera, the fade and why the effect cannot run.
#include "engine/Engine.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "gl/LightScattering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The ratio is signed so that the rows can hold zero and negative ratios beside the useful ones.
struct SizeCase {
    int32_t width, height, ratio;
    int32_t expectedWidth, expectedHeight;
};

TEST(LightScatteringSize, RenderSizeDividedByTheRatioNeverNegative)
{
    // The quotient is truncated: 1024 / 3 is 341.33 and gives 341. Ratio 0 gives 0 x 0 instead of
    // a division by zero, and ratio -2 gives 0 where the plain quotient would be -512. Each side
    // is held at 0 on its own, so -640 x 480 over 2 keeps its height of 240.
    const SizeCase cases[] = {
        {1024, 768, 2, 512, 384},
        {1024, 768, 3, 341, 256},
        {1024, 768, 1, 1024, 768},
        {1024, 768, 0, 0, 0},
        {1024, 768, -2, 0, 0},
        {1024, 768, 2000, 0, 0},
        {-640, 480, 2, 0, 240},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " / " + std::to_string(c.ratio));
        LightScatteringSize size = lightScatteringSize(c.width, c.height, c.ratio);
        EXPECT_EQ(c.expectedWidth, size.width);
        EXPECT_EQ(c.expectedHeight, size.height);
    }
}

TEST(LightScreenPosition, WindowCoordinatesOverTheRenderSize)
{
    LightScreenPosition centre = lightScreenPosition(512.0, 384.0, 1024, 768);
    EXPECT_EQ(0.5f, centre.x);
    EXPECT_EQ(0.5f, centre.y);
    // Positions outside the window are not clamped: 1536 / 1024 is 1.5 and -192 / 768 is -0.25.
    // The fade needs these values to tell how far outside the light stands.
    LightScreenPosition outside = lightScreenPosition(1536.0, -192.0, 1024, 768);
    EXPECT_EQ(1.5f, outside.x);
    EXPECT_EQ(-0.25f, outside.y);
    // Divided in double, rounded once into the float.
    LightScreenPosition third = lightScreenPosition(1.0, 2.0, 3, 3);
    EXPECT_EQ(static_cast<float>(1.0 / 3.0), third.x);
    EXPECT_EQ(static_cast<float>(2.0 / 3.0), third.y);
}

// A camera at the origin looking down -z: w of clip space is -z of the eye.
TEST(InFrontOfCamera, SignOfClipW)
{
    // The matrices are written column by column, as OpenGL takes them, so element 11 of the
    // perspective matrix is the -1 that puts -z into w.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double n = 1.0, f = 100.0, t = 1.0 / std::tan(0.5);
    const double perspective[16] = {t, 0, 0, 0, 0, t, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
    EXPECT_TRUE(inFrontOfCamera(identity, perspective, Float3{0, 0, -5}));
    // Here w is only 0.01, nearer than the near plane at 1, and the point lies far off to the
    // side; it still counts as in front because the sign of w alone decides.
    EXPECT_TRUE(inFrontOfCamera(identity, perspective, Float3{300, -40, -0.01f}));
    EXPECT_FALSE(inFrontOfCamera(identity, perspective, Float3{0, 0, 5}));
    EXPECT_FALSE(inFrontOfCamera(identity, perspective, Float3{3, 4, 0}));  // on the camera plane
    // The camera moved to z = -10: the same point is now behind it.
    const double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    // The translation of 10 takes z = -5 to 5, so w is -5; z = -15 becomes -5, so w is 5.
    EXPECT_FALSE(inFrontOfCamera(moved, perspective, Float3{0, 0, -5}));
    EXPECT_TRUE(inFrontOfCamera(moved, perspective, Float3{0, 0, -15}));
}

struct FadeCase {
    float x, y;
    bool inFront;
    float expected;
};

TEST(LightScatteringFade, WholeInViewNoneBehindOrFarOutside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The edges 0 and 1 still belong to the view. Outside it, 0.125 beyond an edge leaves half the
    // fade and 0.25 leaves none, on either axis and on either side. A coordinate that is not a
    // number or is infinite must give 0, not pass through into the result.
    const FadeCase cases[] = {
        {0.5f, 0.5f, true, 1.0f},      {0.0f, 1.0f, true, 1.0f},    {1.0f, 0.0f, true, 1.0f},
        {1.125f, 0.5f, true, 0.5f},    {0.5f, -0.125f, true, 0.5f}, {1.25f, 0.5f, true, 0.0f},
        {0.5f, 3.0f, true, 0.0f},      {-0.3f, 0.5f, true, 0.0f},   {0.5f, 0.5f, false, 0.0f},
        {nan, 0.5f, true, 0.0f},       {0.5f, INFINITY, true, 0.0f},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + (c.inFront ? " in front" : " behind"));
        EXPECT_FLOAT_EQ(c.expected, lightScatteringFade(c.x, c.y, c.inFront));
    }
}

TEST(LightScatteringFade, LeavingTheViewNeverPops)
{
    float previous = lightScatteringFade(0.9f, 0.5f, true);
    // The steps run from 0.9 to 1.3, across the edge at 1 and the end of the fade at 1.25. Losing
    // the whole fade over 0.25 evenly costs about 0.004 a step, so the limit of 0.01 leaves room
    // for rounding but catches a sudden drop.
    for (int i = 1; i <= 400; ++i) {
        float x = 0.9f + i * 0.001f;
        float fade = lightScatteringFade(x, 0.5f, true);
        EXPECT_LE(fade, previous) << x;
        EXPECT_LT(previous - fade, 0.01f) << "a jump at x = " << x;
        previous = fade;
    }
    EXPECT_EQ(0.0f, previous);
}

// Each case takes one piece away from an engine where the shafts can run (or
// all of them); the first missing piece in the order light, GLSL, shader,
// framebuffer objects, complete target is the one named.
TEST(LightScatteringUnavailable, FirstMissingPieceOfTheEngineIsNamed)
{
    struct Case {
        bool light, glsl, shader, linked, fbo, complete, fboName;
        const char* reason;
    };
    // Rows with several pieces missing fix the order of the checks. A missing shader and an
    // unlinked one share a reason, as do an incomplete framebuffer and one whose name is 0.
    const Case cases[] = {
        {true, true, true, true, true, true, true, nullptr},
        {false, true, true, true, true, true, true, "the scene has no light"},
        {false, false, false, false, false, false, false, "the scene has no light"},
        {true, false, false, false, true, true, true, "the driver has no GLSL shaders"},
        {true, true, false, false, true, true, true, "its shader did not build"},
        {true, true, true, false, true, true, true, "its shader did not build"},
        {true, true, true, true, false, false, false, "the driver has no framebuffer objects"},
        {true, true, true, true, true, false, true, "its framebuffer is not complete"},
        {true, true, true, true, true, true, false, "its framebuffer is not complete"},
    };
    // The light and the shader outlive the loop because each engine holds only pointers to them;
    // the engine itself is new for every row, so no setting carries over.
    Light light({0, 0, 0}, {0, -1, 0}, 64, 64, 1.0f, 100.0f);
    LightScatteringShader shader{LightScatteringShader::Unbuilt{}};
    for (const Case& c : cases) {
        Engine engine;
        if (c.light)
            engine.lights.push_back(&light);
        engine.glslSupported = c.glsl;
        // The shader is shared by all rows, so this flag must be set in each pass or the previous
        // row's value would remain.
        shader.linked = c.linked;
        engine.lightScatteringShader = c.shader ? &shader : nullptr;
        engine.fboSupported = c.fbo;
        engine.lightScatteringFboComplete = c.complete;
        engine.lightScatteringFbo = c.fboName ? 3 : 0;
        const std::string expected =
            c.reason ? std::string("Light scattering cannot be switched on: ") + c.reason + ".\n" : "";
        const char* reason = lightScatteringUnavailable(engine);
        // A null reason means nothing is missing; it is turned into empty text because a string
        // cannot be compared with a null pointer.
        EXPECT_EQ(expected, reason ? reason : "") << expected;
        // Being available is not enough: the effect runs only when it is also activated, so both
        // states are tried on every row.
        for (bool activated : {false, true}) {
            engine.lightScatteringActivated = activated;
            EXPECT_EQ(activated && !c.reason, lightScatteringRuns(engine)) << expected;
        }
    }
}

TEST(LightScatteringShaderRecord, DefaultsAreTheSinglePrecisionConstants)
{
    LightScatteringShader shader{LightScatteringShader::Unbuilt{}};
    EXPECT_EQ(0.0013f, shader.uniformExposure);
    EXPECT_EQ(1.0065f, shader.uniformDecay);
    EXPECT_EQ(0.476197f, shader.uniformDensity);
    EXPECT_EQ(20.013634f, shader.uniformWeight);
    // OpenGL uses -1 for a uniform that was not found and ignores values set at that location.
    EXPECT_EQ(-1, shader.exposureLocation);
    EXPECT_FALSE(shader.linked);
}

}  // namespace
