// Light scattering on a real context: the buffer, the shader's uniforms, and
// frames rendered by the engine with the effect on and off.
#include "GlProbes.h"
#include "TestSupport.h"
#include "app/KeyboardHandlers.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "frame/Render.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "model/Creature.h"

#include <SDL.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 256;  // the test window

// A double-sided 16 by 16 board on one joint, standing upright in the scene
// (the model's x-z plane), so it occludes whichever faces are culled.
const char* kBoardMesh =
    "MD5Version 10\n"
    "commandline \"\"\n"
    "numJoints 1\n"
    "numMeshes 1\n"
    "joints {\n"
    "\t\"origin\" -1 ( 0 0 0 ) ( 0 0 0 )\n"
    "}\n"
    "mesh {\n"
    "\tshader \"board\"\n"
    "\tnumverts 4\n"
    "\tvert 0 ( 0 0 ) 0 1\n"
    "\tvert 1 ( 1 0 ) 1 1\n"
    "\tvert 2 ( 1 1 ) 2 1\n"
    "\tvert 3 ( 0 1 ) 3 1\n"
    "\tnumtris 4\n"
    "\ttri 0 0 1 2\n"
    "\ttri 1 0 2 3\n"
    "\ttri 2 0 2 1\n"
    "\ttri 3 0 3 2\n"
    "\tnumweights 4\n"
    "\tweight 0 0 1 ( -8 0 -8 )\n"
    "\tweight 1 0 1 ( 8 0 -8 )\n"
    "\tweight 2 0 1 ( 8 0 8 )\n"
    "\tweight 3 0 1 ( -8 0 8 )\n"
    "}\n";

struct Pixels {
    std::vector<unsigned char> rgb;
    int level(int x, int y) const  // mean of the three channels
    {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * kSize + x) * 3];
        return (p[0] + p[1] + p[2]) / 3;
    }
};

class LightScatteringGl : public testing::Test {
protected:
    void SetUp() override
    {
        Engine& e = *Engine::engine;
        saved_ = e;
        ASSERT_TRUE(e.glslSupported && e.fboSupported) << "the GL tests run on a driver with both";
        e.renderWidth = kSize;
        e.renderHeight = kSize;
        e.fboLightScatteringRatio = 2;
        e.shaderFolder = std::string(ORVANE_SOURCE_DIR) + "/shaders/";
        e.modelFolder = dir_.path() + "/";
        e.lights.clear();
        e.creatures.clear();
        e.surfaces.clear();
        e.creatureShader = nullptr;
        e.keyboardHandlers = nullptr;
        e.lightScatteringActivated = true;

        // The fixed state that start-up sets (arrays, culling, depth test), for this test only.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        captureStdout(initGL);
        captureStdout([&] {
            camera_ = new FPSCamera(Float3{0, 0, 100}, Float3{0, 0, 0}, kSize, kSize, 1.0f, 1000.0f);
            light_ = new Light(Float3{0, 45, -100}, Float3{0, 0, 0}, kSize, kSize, 1.0f, 1000.0f);
            light_->buildMarker();
            dir_.write("board.md5mesh", kBoardMesh);
            board_ = new Creature();
            board_->modelFile = "board.md5mesh";
            board_->load();
            board_->skinMesh(0);  // the bind pose into its buffers
        });
        e.camera = camera_;
        e.lights.push_back(light_);
        e.creatures.push_back(board_);
        ASSERT_EQ(1, board_->meshCount);
        std::string messages = captureStdout([&] {
            createLightScatteringFbo();
            shader_ = new LightScatteringShader(light_);
            shader_->updateLightPositionOnScreen();
        });
        EXPECT_EQ("", messages);
        e.lightScatteringShader = shader_;
        ASSERT_TRUE(shader_->linked);
        // Once the occlusion pass has run, the window is cleared to its grey
        // too: frames compared after this one differ by the composite alone.
        frame(true);
    }
    void TearDown() override
    {
        Engine& e = *Engine::engine;
        e = saved_;
        Engine::engine = &e;
        glPopClientAttrib();
        glPopAttrib();
        glViewport(0, 0, kSize, kSize);
    }

    Pixels frame(bool scattering)
    {
        Engine::engine->lightScatteringActivated = scattering;
        Engine::engine->render();
        glFinish();
        Pixels pixels;
        pixels.rgb.resize(kSize * kSize * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, pixels.rgb.data());
        return pixels;
    }

    // The light's pixel, as the last frame projected it.
    int lightX() const { return static_cast<int>(shader_->lightScreenX * kSize); }
    int lightY() const { return static_cast<int>(shader_->lightScreenY * kSize); }

    Engine saved_;
    TempWorkDir dir_;
    FPSCamera* camera_ = nullptr;
    Light* light_ = nullptr;
    Creature* board_ = nullptr;
    LightScatteringShader* shader_ = nullptr;
};

TEST_F(LightScatteringGl, BufferIsTheRenderSizeOverTheRatioAndComplete)
{
    Engine& e = *Engine::engine;
    struct Case {
        int32_t width, height, ratio, expectedWidth, expectedHeight;
    };
    for (const Case& c : {Case{1024, 768, 2, 512, 384}, Case{1024, 768, 3, 341, 256}}) {
        SCOPED_TRACE(c.ratio);
        e.renderWidth = c.width;
        e.renderHeight = c.height;
        e.fboLightScatteringRatio = c.ratio;
        EXPECT_EQ("", captureStdout(createLightScatteringFbo));
        EXPECT_TRUE(e.lightScatteringFboComplete);
        GLint width = 0, height = 0, bound = -1;
        glBindTexture(GL_TEXTURE_2D, e.lightScatteringTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(c.expectedWidth, width);
        EXPECT_EQ(c.expectedHeight, height);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(0, bound);
        EXPECT_NE(0u, e.lightScatteringFbo);
    }
}

TEST_F(LightScatteringGl, NegativeRatioGivesAnIncompleteBufferAndThePassStaysOff)
{
    Pixels off = frame(false);
    Engine& e = *Engine::engine;
    e.fboLightScatteringRatio = -2;
    EXPECT_EQ("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO for light scattering\n",
              captureStdout(createLightScatteringFbo));
    EXPECT_FALSE(e.lightScatteringFboComplete);
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint width = -1;
    glBindTexture(GL_TEXTURE_2D, e.lightScatteringTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(0, width);

    Pixels on = frame(true);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "no negative size reached GL";
    EXPECT_EQ(off.rgb, on.rgb) << "an incomplete buffer must not be blended";
}

TEST_F(LightScatteringGl, ScreenPositionFromTheCurrentMatricesAndViewport)
{
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(55.0, 1.0, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 100, 0, 45, -100, 0, 1, 0);  // straight at the light
    shader_->updateLightPositionOnScreen();
    EXPECT_NEAR(0.5f, shader_->lightScreenX, 1e-5);
    EXPECT_NEAR(0.5f, shader_->lightScreenY, 1e-5);
    EXPECT_EQ(1.0f, shader_->fade);

    // On the camera plane the projection fails: (0, 0), and nothing is sent.
    glLoadIdentity();
    gluLookAt(0, 45, -100, 0, 45, -200, 0, 1, 0);
    light_->position = Float3{5, 45, -100};
    shader_->updateLightPositionOnScreen();
    EXPECT_EQ(0.0f, shader_->lightScreenX);
    EXPECT_EQ(0.0f, shader_->lightScreenY);
    EXPECT_EQ(0.0f, shader_->fade);
}

TEST_F(LightScatteringGl, UseSendsTheSixUniformsAndATuningStepChangesOnlyItsOwn)
{
    ASSERT_TRUE(uniformReadBacksFetched());
    for (GLint location : {shader_->lightPositionLocation, shader_->exposureLocation, shader_->decayLocation,
                           shader_->densityLocation, shader_->weightLocation, shader_->myTextureLocation})
        EXPECT_NE(-1, location);

    shader_->lightScreenX = 0.25f;
    shader_->lightScreenY = 0.75f;
    shader_->fade = 1.0f;
    auto read = [&](GLint location) {
        GLfloat v[2] = {-1, -1};
        uniformFloats(shader_->program, location, v);
        return std::vector<float>{v[0], v[1]};
    };
    shader_->use();
    EXPECT_EQ(0.0013f, read(shader_->exposureLocation)[0]);
    EXPECT_EQ(1.0065f, read(shader_->decayLocation)[0]);
    EXPECT_EQ(0.476197f, read(shader_->densityLocation)[0]);
    EXPECT_EQ(20.013634f, read(shader_->weightLocation)[0]);
    EXPECT_EQ((std::vector<float>{0.25f, 0.75f}), read(shader_->lightPositionLocation));
    EXPECT_EQ(0, uniformInt(shader_->program, shader_->myTextureLocation));

    // One CTRIncreaseDecay step of 100 ms through the dispatch, then the next use.
    Engine::engine->lightScatteringShader = shader_;
    captureStdout(registerKeyboardHandlers);
    std::vector<uint8_t> keys(SDLK_LAST, 0);
    keys[SDLK_e] = 1;
    frameTime = 100;
    std::string printed = captureStdout([&] {
        dispatchKeyboardHandlers(keys.data());
        dispatchKeyboardHandlers(keys.data());
    });
    frameTime = 0;
    EXPECT_EQ("Engine::engine->uniformDecay=1.016500\n", printed);
    shader_->use();
    EXPECT_FLOAT_EQ(1.0165f, read(shader_->decayLocation)[0]);
    EXPECT_EQ(0.0013f, read(shader_->exposureLocation)[0]);
    EXPECT_EQ(0.476197f, read(shader_->densityLocation)[0]);
    EXPECT_EQ(20.013634f, read(shader_->weightLocation)[0]);

    // The fade scales what is sent, not the stored value.
    shader_->fade = 0.5f;
    shader_->use();
    EXPECT_EQ(0.00065f, read(shader_->exposureLocation)[0]);
    EXPECT_EQ(0.0013f, shader_->uniformExposure);
    ext::glUseProgramObjectARB(0);
}

TEST_F(LightScatteringGl, ShaftsBrightenNearTheLightAreCutByTheBoardAndLeaveFarCornersAlone)
{
    Pixels off = frame(false);
    Pixels on = frame(true);
    const int lx = lightX(), ly = lightY();
    ASSERT_GT(lx, 100);
    ASSERT_LT(lx, 156);
    ASSERT_GT(ly, 150);
    ASSERT_LT(ly, 200);
    auto gain = [&](int x, int y) { return on.level(x, y) - off.level(x, y); };

    // Beside the marker.
    EXPECT_GT(gain(lx + 25, ly), 40);
    // Below the board, which stands between the light and these pixels, versus
    // a pixel as far from the light whose way to it passes beside the board.
    const int distance = ly - 90;
    const int shaftY = ly - distance;
    const int gapX = lx + static_cast<int>(distance * 0.7071), gapY = ly - static_cast<int>(distance * 0.7071);
    EXPECT_GT(gain(gapX, gapY), 20);
    EXPECT_LT(gain(lx, shaftY) * 2, gain(gapX, gapY)) << "shaft " << gain(lx, shaftY) << " gap " << gain(gapX, gapY);
    // The corners far from the light (bottom, in window coordinates).
    for (int x : {2, kSize - 3})
        EXPECT_LE(std::abs(gain(x, 2)), 3) << "corner at x " << x;
    // The background level itself adds no veil: the whole bottom row stays put.
    int row = 0;
    for (int x = 0; x < kSize; ++x)
        row = std::max(row, std::abs(gain(x, 0)));
    EXPECT_LE(row, 4);
}

// What the shafts add, summed in rings around the light's pixel.
std::vector<long> ringGains(const Pixels& on, const Pixels& off, int lx, int ly, const std::vector<int>& radii)
{
    std::vector<long> sums(radii.size() - 1, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double r = std::hypot(x - lx, y - ly);
            for (size_t ring = 0; ring + 1 < radii.size(); ++ring)
                if (r >= radii[ring] && r < radii[ring + 1])
                    sums[ring] += on.level(x, y) - off.level(x, y);
        }
    return sums;
}

// A creature wholly behind the light (farther from the camera) blocks none of
// its rays: the marker and the glow around it are those of the scene without
// it, ring by ring. In front, the same board still cuts them.
TEST_F(LightScatteringGl, ABoardBehindTheLightChangesNeitherTheMarkerNorTheGlow)
{
    Engine& e = *Engine::engine;
    const std::vector<int> radii = {0, 8, 24, 48, 96};
    e.creatures.clear();
    Pixels off = frame(false);
    Pixels on = frame(true);
    const int lx = lightX(), ly = lightY();
    const std::vector<long> alone = ringGains(on, off, lx, ly, radii);

    struct Case {
        const char* name;
        Float3 position;
        bool cuts;
    };
    // Beside the light on screen, its middle 40 units behind it or 40 before it.
    for (const Case& c : {Case{"behind", {10, 45, -140}, false}, Case{"in front", {4, 45, -60}, true}}) {
        SCOPED_TRACE(c.name);
        board_->position = c.position;
        e.creatures.push_back(board_);
        Pixels boardOff = frame(false);
        Pixels boardOn = frame(true);
        e.creatures.clear();
        const std::vector<long> withBoard = ringGains(boardOn, boardOff, lx, ly, radii);
        for (size_t ring = 0; ring < alone.size(); ++ring) {
            SCOPED_TRACE(radii[ring + 1]);
            ASSERT_GT(alone[ring], 0);
            const double ratio = static_cast<double>(withBoard[ring]) / static_cast<double>(alone[ring]);
            if (!c.cuts)
                EXPECT_NEAR(1.0, ratio, 0.05);
            else if (ring == 1)
                EXPECT_LT(ratio, 0.9) << "the board before the light cuts the glow beside it";
        }
    }
    board_->position = Float3{0, 0, 0};
    e.creatures.push_back(board_);
}

TEST_F(LightScatteringGl, SwitchedOffNoCompositeIsDrawn)
{
    frame(true);  // the occlusion image now holds the marker
    Pixels off = frame(false);
    const int lx = lightX(), ly = lightY();
    // Beside the marker the frame is the plain background, like a far corner.
    EXPECT_EQ(off.level(2, 2), off.level(lx + 25, ly));
    EXPECT_EQ(off.level(2, 2), off.level(lx, ly + 20));
}

TEST_F(LightScatteringGl, LightBehindTheCameraChangesNothing)
{
    light_->position = Float3{0, 30, 300};
    Pixels off = frame(false);
    Pixels on = frame(true);
    EXPECT_EQ(0.0f, shader_->fade);
    EXPECT_EQ(off.rgb, on.rgb);
}

// The shafts summed once per texel of the occlusion image and drawn enlarged
// add what their sum for every pixel adds: ring by ring around the light
// within a twentieth, and nearly every pixel within a few levels (the
// per-pixel jitter is the rest). Without their image, or with one of
// another size, the composite sums them per pixel.
TEST_F(LightScatteringGl, TheShaftsImageAddsWhatTheSumPerPixelAdds)
{
    Engine& e = *Engine::engine;
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, e.lightShaftsTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(kSize / 2, width);
    EXPECT_EQ(kSize / 2, height);
    ASSERT_TRUE(lightShaftsImageUsable(e));

    Pixels off = frame(false);
    Pixels image = frame(true);
    const int lx = lightX(), ly = lightY();
    e.lightShaftsFboComplete = false;
    EXPECT_FALSE(lightShaftsImageUsable(e));
    Pixels perPixel = frame(true);
    e.lightShaftsFboComplete = true;
    e.lightShaftsWidth = kSize;
    EXPECT_FALSE(lightShaftsImageUsable(e)) << "an image of another size is not used";
    Pixels otherSize = frame(true);
    e.lightShaftsWidth = kSize / 2;
    EXPECT_EQ(perPixel.rgb, otherSize.rgb);

    const std::vector<int> radii = {0, 8, 24, 48, 96, 192};
    const std::vector<long> fromImage = ringGains(image, off, lx, ly, radii);
    const std::vector<long> summed = ringGains(perPixel, off, lx, ly, radii);
    for (size_t ring = 0; ring < summed.size(); ++ring) {
        SCOPED_TRACE(radii[ring + 1]);
        ASSERT_GT(summed[ring], 0);
        EXPECT_NEAR(1.0, static_cast<double>(fromImage[ring]) / static_cast<double>(summed[ring]), 0.05);
    }
    int far = 0;
    for (size_t p = 0; p < image.rgb.size(); ++p)
        far += std::abs(int(image.rgb[p]) - int(perPixel.rgb[p])) > 8;
    EXPECT_LT(far, kSize * kSize / 50);
}

// The shafts image's texels past the halo's reach are discarded by the sum:
// they add nothing, whatever a frame with the light elsewhere left there.
TEST_F(LightScatteringGl, TexelsPastTheHaloAddNothingWhateverAnEarlierFrameLeft)
{
    ASSERT_TRUE(lightShaftsImageUsable(*Engine::engine));
    // Beside the bottom right corner, the window's texels there summed bright.
    light_->position = Float3{80, -80, -60};
    Pixels first = frame(true);
    const int ax = lightX(), ay = lightY();
    ASSERT_GT(ax, kSize * 3 / 4);
    ASSERT_LT(ay, kSize / 4);
    // Then beside the top left corner, that corner past its halo's reach.
    light_->position = Float3{-80, 80, -60};
    Pixels off = frame(false);
    Pixels on = frame(true);
    ASSERT_LT(lightX(), kSize / 4);
    ASSERT_GT(lightY(), kSize * 3 / 4);
    EXPECT_GT(first.level(ax - 12, ay) - off.level(ax - 12, ay), 40) << "the first frame's glow";
    for (int dx : {-12, 0, 12})
        EXPECT_LE(std::abs(on.level(ax + dx, ay) - off.level(ax + dx, ay)), 3) << dx;
    light_->position = Float3{0, 45, -100};
}

}  // namespace
