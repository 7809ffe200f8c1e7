// Shadow maps made on the test's context: their sizes, completeness and
// the lines printed for them.
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Light.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a property of mip level 0. The texture has to be bound for the query, and the binding is
// set to 0 afterwards, not back to what it was.
GLint levelSize(GLuint texture, GLenum which)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint textureParameter(GLuint texture, GLenum which)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// One ratio and the map size it must give for a 1024 × 768 render size. The ratio divides, and
// fractions are cut: 1024 / 3 = 341.33 gives 341, and 768 / 3 gives 256.
struct MapCase {
    float ratio;
    int width, height;
};

class ShadowMaps : public testing::TestWithParam<MapCase> {
protected:
    // The engine's own lights are set aside and the list is emptied, so the printed lines and the
    // deletes in TearDown concern the test's lights alone.
    void SetUp() override
    {
        Engine& e = *Engine::engine;
        saved_ = {e.renderWidth, e.renderHeight, e.fboShadowBuffersRatio, e.lights};
        e.renderWidth = 1024;
        e.renderHeight = 768;
        e.lights.clear();
    }
    // The test's lights are deleted before the saved list is put back; the other way round, the
    // engine's lights would be destroyed and these lost.
    void TearDown() override
    {
        Engine& e = *Engine::engine;
        for (Light* light : e.lights)
            delete light;
        e.renderWidth = saved_.width;
        e.renderHeight = saved_.height;
        e.fboShadowBuffersRatio = saved_.ratio;
        e.lights = saved_.lights;
    }
    struct {
        int32_t width, height;
        float ratio;
        std::vector<Light*> lights;
    } saved_;
};

// A light of type 1 gets the front map, then the back map: four lines each.
TEST_P(ShadowMaps, AreCompleteAndSizedByTheRatioAndEachPrintsItsFourLines)
{
    const MapCase& c = GetParam();
    Engine& e = *Engine::engine;
    e.fboShadowBuffersRatio = c.ratio;
    e.lights.push_back(new Light({0, 0, 0}, {0, 0, 0}, 1024, 768, 1.0f, 1000.0f));
    e.lights.push_back(new Light({0, 0, 0}, {0, 0, 0}, 1024, 768, 1.0f, 1000.0f));
    e.lights.back()->type = 0;
    const std::string output = captureStdout([&] { e.initialiseLights(); });

    std::vector<std::string> expected;
    int count = 0;
    // A light's type is also the index of its last map: type 0 has slot 0, type 1 has slots 0 and
    // 1. The expected lines are collected in that order, light by light, because the output is
    // compared as a whole.
    for (Light* light : e.lights)
        for (int slot = 0; slot <= light->type; ++slot) {
            const ShadowMapSlot& map = light->shadowMaps[slot];
            expected.push_back("Light ShadowMap texId =" + std::to_string(map.depthTexture));
            expected.push_back("Light ShadowMap fBOid =" + std::to_string(map.fbo));
            expected.push_back("ShadowMap Width =" + std::to_string(c.width));
            expected.push_back("ShadowMap Height =" + std::to_string(c.height));
            ++count;
            EXPECT_TRUE(light->shadowMapUsable(slot));
            EXPECT_EQ(c.width, levelSize(map.depthTexture, GL_TEXTURE_WIDTH));
            EXPECT_EQ(c.height, levelSize(map.depthTexture, GL_TEXTURE_HEIGHT));
            EXPECT_EQ(GL_COMPARE_R_TO_TEXTURE, textureParameter(map.depthTexture, GL_TEXTURE_COMPARE_MODE));
            EXPECT_EQ(GL_LEQUAL, textureParameter(map.depthTexture, GL_TEXTURE_COMPARE_FUNC));
            EXPECT_NE(0u, map.fbo);
        }
    // Two maps for the first light and one for the second, whose slot 1 must stay without a
    // framebuffer.
    EXPECT_EQ(3, count);
    EXPECT_EQ(0u, e.lights.back()->shadowMaps[1].fbo);
    EXPECT_EQ(expected, splitLines(output));
    // Each light has its marker, made once for it.
    EXPECT_NE(0u, e.lights.front()->markerList);
    EXPECT_NE(e.lights.front()->markerList, e.lights.back()->markerList);
    // Starts at -1 so that a query that fails can't look like the expected 0, the window's own
    // framebuffer.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(0, bound);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

INSTANTIATE_TEST_SUITE_P(Ratios, ShadowMaps,
                         testing::Values(MapCase{0.5f, 2048, 1536}, MapCase{1.0f, 1024, 768},
                                         MapCase{3.0f, 341, 256}));

}  // namespace
