// The debug views drawn by the engine's frame on a small scene: each changes
// the picture, leaves the GL state as it found it, and off again leaves the
// frame as it was. The frame following a new window size.
#include "FrameScene.h"
#include "tools/ToolState.h"
#include "GlProbes.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Light.h"
#include "frame/Render.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "model/Creature.h"
#include "tools/DebugViews.h"
#include "tools/InspectKeys.h"
#include "tools/ToolPasses.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A box on a floor, lit and shadowed: a wireframe, normals, joints and a
// shadow map to show.
void boxOnFloor(FrameScene& scene)
{
    scene.addLight({60, 100, 0}, {0, 0, 0});
    scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0},
                     scene.material(solidTexture(200, 200, 200), 0, 0));
    scene.addCreature(boxModel(8, 8, 30), {0, 0, 0}, 0.0f, scene.material(solidTexture(180, 180, 180), 0, 0));
    scene.setCamera({-10, 110, 90}, {-15, 0, 0});
}

// What a view could leave behind for the next pass or frame.
std::vector<double> glStateNow()
{
    std::vector<double> state;
    for (GLenum name : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_TEXTURE_2D,
                        GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_FILL, GL_VERTEX_ARRAY, GL_NORMAL_ARRAY,
                        GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
        state.push_back(glIsEnabled(name));
    for (GLenum name : {GL_POLYGON_MODE, GL_DEPTH_FUNC, GL_DEPTH_WRITEMASK, GL_CULL_FACE_MODE, GL_MATRIX_MODE,
                        GL_ACTIVE_TEXTURE, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                        GL_FRAMEBUFFER_BINDING_EXT})
        state.push_back(glInteger(name));
    GLint envMode = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    state.push_back(envMode);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    state.insert(state.end(), viewport, viewport + 4);
    GLfloat values[16];
    for (GLenum name : {GL_POINT_SIZE, GL_LINE_WIDTH}) {
        glGetFloatv(name, values);
        state.push_back(values[0]);
    }
    glGetFloatv(GL_CURRENT_COLOR, values);
    state.insert(state.end(), values, values + 4);
    for (GLenum name : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
        glGetFloatv(name, values);
        state.insert(state.end(), values, values + 16);
    }
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE7_ARB}) {
        state.push_back(textureOnUnit(unit));
        glGetFloatv(GL_TEXTURE_MATRIX, values);
        state.insert(state.end(), values, values + 16);
    }
    ext::glActiveTextureARB(static_cast<GLenum>(state[17]));
    if (uniformReadBacksFetched())
        state.push_back(static_cast<double>(currentProgram()));
    return state;
}

// The frame's table walked as the program walks it, with the state taken
// before and after the named pass.
void renderAround(const char* name, std::vector<double>& before, std::vector<double>& after)
{
    FrameWalk taking;
    taking.around = [&](const FramePass& pass, bool afterPass) {
        if (std::string(pass.name) == name)
            (afterPass ? after : before) = glStateNow();
    };
    FrameRecord frame;
    askOfFrame(frame, appTools().inspect);
    walkFrame(*Engine::engine, framePassesWithTools(appTools()), frame, taking);
}

struct ViewCase {
    DebugView view;
    const char* name;
};
const ViewCase kViews[] = {
    {wireframeView, "wireframe"},
    {normalsView, "normals"},
    {insetsView, "insets"},
    {skeletonView, "skeleton"},
};
const char* const kPass = "debug views";
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class DebugViewsGl : public testing::TestWithParam<ViewCase> {
protected:
    void TearDown() override
    {
        for (bool& on : appTools().inspect.views)
            on = false;
    }
};

TEST_P(DebugViewsGl, ChangesTheFrameLeavesNoStateAndOffAgainRestoresIt)
{
    FrameScene scene;
    boxOnFloor(scene);
    scene.initialise();
    scene.render();
    scene.render();  // the second frame: every map and buffer filled once
    const std::vector<uint8_t> plain = scene.pixels;

    appTools().inspect.views[GetParam().view] = true;
    std::vector<double> before, after;
    renderAround(kPass, before, after);
    ASSERT_FALSE(before.empty()) << kPass << " is not a pass of the frame";
    EXPECT_EQ(before, after) << GetParam().name << " left GL state behind";
    scene.render();
    size_t changed = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
        changed += std::memcmp(&plain[i], &scene.pixels[i], 3) != 0;
    // The box has eight vertices and one joint: a few dozen pixels at least.
    EXPECT_GT(changed, 20u) << GetParam().name << " drew nothing";
    scene.saveIfFailed(std::string("view-") + GetParam().name);

    appTools().inspect.views[GetParam().view] = false;
    scene.render();
    EXPECT_EQ(scene.pixels, plain) << "off again, the frame is as it was";
}

INSTANTIATE_TEST_SUITE_P(Views, DebugViewsGl, testing::ValuesIn(kViews),
                         [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST(WindowSize, TheShadowMapsAndTheCameraFollowANewSize)
{
    FrameScene scene;
    boxOnFloor(scene);
    scene.initialise();
    Engine& engine = *Engine::engine;
    const Light& light = *engine.lights.front();
    engine.renderWidth = 200;
    engine.renderHeight = 100;
    const std::string said = captureStdout([&engine]() { followWindowSize(engine); });
    EXPECT_EQ(engine.camera->aspect, 2.0f);
    for (int slot = 0; slot < 2; ++slot) {
        glBindTexture(GL_TEXTURE_2D, light.shadowMaps[slot].depthTexture);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, 400) << slot;
        EXPECT_EQ(height, 200) << slot;
        EXPECT_EQ(TargetState::complete, light.shadowMaps[slot].state) << slot;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(400, light.shadowMaps[slot].width) << slot;
        EXPECT_EQ(200, light.shadowMaps[slot].height) << slot;
    }
    // The shafts' target, texture and depth alike, at the new size over its ratio.
    const LightScatteringSize shafts = lightScatteringSize(200, 100, engine.fboLightScatteringRatio);
    ASSERT_NE(0u, engine.lightScatteringTexture);
    EXPECT_TRUE(engine.lightScatteringFboComplete);
    glBindTexture(GL_TEXTURE_2D, engine.lightScatteringTexture);
    GLint shaftsWidth = 0, shaftsHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &shaftsWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &shaftsHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(shafts.width, shaftsWidth);
    EXPECT_EQ(shafts.height, shaftsHeight);
    static auto getRenderbufferParameter = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC>(
        SDL_GL_GetProcAddress("glGetRenderbufferParameterivEXT"));
    ASSERT_NE(nullptr, getRenderbufferParameter);
    ASSERT_NE(0u, engine.lightScatteringDepth);
    ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, engine.lightScatteringDepth);
    GLint depthWidth = 0, depthHeight = 0;
    getRenderbufferParameter(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &depthWidth);
    getRenderbufferParameter(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &depthHeight);
    ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    EXPECT_EQ(shafts.width, depthWidth) << "the depth follows the texture";
    EXPECT_EQ(shafts.height, depthHeight);
    const std::string lines = "ShadowMap Width =400\nShadowMap Height =200\n";
    const size_t first = said.find(lines);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find(lines, first + 1), std::string::npos) << "both maps' lines again:\n" << said;
    EXPECT_NE(said.find("Light ShadowMap texId =" + std::to_string(light.shadowMaps[0].depthTexture)),
              std::string::npos)
        << said;
    // Back to the context's size: the frame draws as before.
    engine.renderWidth = FrameScene::kSize;
    engine.renderHeight = FrameScene::kSize;
    captureStdout([&engine]() { followWindowSize(engine); });
    scene.render();
    EXPECT_GT(scene.average(128, 128, 4).luminance(), 10) << "the scene still draws";
}

}  // namespace
