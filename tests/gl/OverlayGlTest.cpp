// The F2 and h overlays on the engine's own frame: their pixels when shown,
// none when hidden, and no GL state left for the next frame.
#include "FrameScene.h"
#include "tools/ToolState.h"
#include "app/Startup.h"
#include "GlProbes.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "tools/Overlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The overlays shown for one test, hidden again after it.
struct Shown {
    Shown(bool stats, bool help)
    {
        // As F2 shows it: the figures of earlier tests' frames gone, the
        // first frame timed pass by pass, whatever ran in this process before.
        appTools().overlay.statsShown = false;
        if (stats)
            appTools().overlay.toggleStats();
        appTools().overlay.helpShown = help;
        appTools().overlay.imageStale = true;
    }
    ~Shown()
    {
        appTools().overlay.statsShown = false;
        appTools().overlay.helpShown = false;
    }
};

// A pale floor seen from above, so a dark box shows.
void paleFloor(FrameScene& scene)
{
    scene.addLight({0, 150, 0}, {0, 0, 0});
    scene.addSurface(SurfaceKind::Floor, {-200, 0, -200}, {200, 0, 200}, {0, 1, 0},
                     scene.material(solidTexture(230, 230, 230), 0, 0));
    scene.setCamera({0, 120, 1}, {0, 0, 0});
}

int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1, int y1)
{
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * FrameScene::kSize + x) * 4;
            differing += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
        }
    return differing;
}

constexpr int kSize = FrameScene::kSize;

// With framebuffer objects the text is drawn into an image that is blended
// onto each frame; without, straight onto the frame: the same boxes either way.
class OverlayPixels : public testing::TestWithParam<bool> {};

TEST_P(OverlayPixels, ShownItDarkensTheTopLeftWithLightTextAndHiddenItLeavesNoPixel)
{
    FrameScene scene;
    paleFloor(scene);
    scene.initialise();
    const bool savedFbo = Engine::engine->fboSupported;
    Engine::engine->fboSupported = GetParam() && savedFbo;
    scene.render();
    const std::vector<uint8_t> before = scene.pixels;
    ASSERT_GT(scene.average(30, kSize - 60, 3).luminance(), 120) << "the floor must be light under the box";

    {
        Shown stats(true, false);
        scene.render();
        scene.render();  // the second one has a frame time to show
    }
    const std::vector<uint8_t> shown = scene.pixels;
    scene.render();
    const std::vector<uint8_t> after = scene.pixels;

    // The box (the frame time, a line per pass, three more) covers the top
    // left; the rest of the frame is the frame.
    EXPECT_GT(differingPixels(before, shown, 0, kSize - 100, 150, kSize), 5000);
    EXPECT_EQ(differingPixels(before, shown, 0, 0, kSize, kSize - 205), 0);
    EXPECT_EQ(differingPixels(before, shown, 215, 0, kSize, kSize), 0);
    EXPECT_EQ(differingPixels(before, after, 0, 0, kSize, kSize), 0) << "hidden again, nothing of it stays";

    // Readable on the light floor: the box dark, the text in it light.
    int dark = 0, light = 0;
    for (int y = kSize - 100; y < kSize - 8; ++y)
        for (int x = 6; x < 150; ++x) {
            const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
            const int luminance = Rgb{shown[at], shown[at + 1], shown[at + 2]}.luminance();
            dark += luminance < 110;
            light += luminance > 200;
        }
    EXPECT_GT(dark, 5000);
    EXPECT_GT(light, 200);
    FrameScene::savePixelsIfFailed(shown, GetParam() ? "overlay-image" : "overlay-direct");
    Engine::engine->fboSupported = savedFbo;
}

INSTANTIATE_TEST_SUITE_P(Drawn, OverlayPixels, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "ThroughAnImage" : "Directly"; });

TEST(Overlay, HelpAloneDrawsItsOwnBoxAtTheTopLeft)
{
    FrameScene scene;
    paleFloor(scene);
    scene.initialise();
    scene.render();
    const std::vector<uint8_t> before = scene.pixels;
    {
        Shown help(false, true);
        scene.render();
    }
    EXPECT_GT(differingPixels(before, scene.pixels, 0, kSize - 60, 200, kSize), 5000);
    scene.saveIfFailed("help");
}

// The state the next frame could read: what the frame's passes set and rely on.
struct StateSnapshot {
    std::vector<GLint> integers;
    std::vector<GLfloat> floats;
    bool operator==(const StateSnapshot& other) const
    {
        return integers == other.integers && floats == other.floats;
    }
};

StateSnapshot snapshot()
{
    StateSnapshot s;
    for (GLenum name : {GL_MATRIX_MODE, GL_ACTIVE_TEXTURE, GL_CULL_FACE_MODE, GL_BLEND_SRC, GL_BLEND_DST,
                        GL_FRAMEBUFFER_BINDING_EXT, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                        GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_DEPTH_FUNC, GL_DEPTH_WRITEMASK})
        s.integers.push_back(glInteger(name));
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D,
                       GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_ALPHA_TEST})
        s.integers.push_back(glIsEnabled(cap));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    s.integers.insert(s.integers.end(), viewport, viewport + 4);
    s.integers.push_back(static_cast<GLint>(currentProgram()));
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, GL_TEXTURE7_ARB}) {
        s.integers.push_back(textureOnUnit(unit));
        s.integers.push_back(glIsEnabled(GL_TEXTURE_2D));
        GLfloat matrix[16];
        glGetFloatv(GL_TEXTURE_MATRIX, matrix);
        s.floats.insert(s.floats.end(), matrix, matrix + 16);
    }
    ext::glActiveTextureARB(static_cast<GLenum>(s.integers[1]));
    for (GLenum name : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX}) {
        GLfloat matrix[16];
        glGetFloatv(name, matrix);
        s.floats.insert(s.floats.end(), matrix, matrix + 16);
    }
    for (GLenum name : {GL_COLOR_CLEAR_VALUE, GL_CURRENT_COLOR, GL_CURRENT_RASTER_POSITION}) {
        GLfloat values[4];
        glGetFloatv(name, values);
        s.floats.insert(s.floats.end(), values, values + 4);
    }
    return s;
}

TEST(Overlay, TheFrameEndsInTheSameStateWithTheOverlaysAsWithout)
{
    ASSERT_TRUE(uniformReadBacksFetched());
    FrameScene scene;
    paleFloor(scene);
    scene.initialise();
    scene.render();
    while (glGetError() != GL_NO_ERROR) {
    }
    const StateSnapshot without = snapshot();
    for (bool stats : {false, true})
        for (bool help : {false, true}) {
            Shown shown(stats, help);
            scene.render();
            EXPECT_TRUE(snapshot() == without) << "stats " << stats << ", help " << help;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "stats " << stats << ", help " << help;
        }
}

}  // namespace
