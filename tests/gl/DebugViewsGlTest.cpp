// The debug views drawn by the engine's frame on a small scene: each changes
// the picture, leaves the GL state as it found it, and off again leaves the
// frame as it was. The frame following a new window size.
#include "FrameScene.h"
#include "tools/ToolState.h"
#include "GlProbes.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Culling.h"
#include "frame/LightShafts.h"
#include "frame/Light.h"
#include "frame/Render.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "tools/DebugViews.h"
#include "tools/InspectKeys.h"
#include "tools/OrbitCamera.h"
#include "tools/ToolPasses.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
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

// Two upright quads on one joint, z up: mesh 0 (shader "first") facing one
// way, mesh 1 (shader "box") facing the other, so one of them turns its back
// to the camera.
std::string twoQuadsModel()
{
    std::ostringstream out;
    out << "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 2\n\n"
        << "joints {\n\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\n";
    const char* shaders[2] = {"first", "box"};
    const float x[2][2] = {{-35, -10}, {10, 35}};
    for (int m = 0; m < 2; ++m) {
        const float corners[4][3] = {{x[m][0], 0, 0}, {x[m][1], 0, 0}, {x[m][1], 0, 30}, {x[m][0], 0, 30}};
        out << "mesh {\n\tshader \"" << shaders[m] << "\"\n\n\tnumverts 4\n";
        for (int v = 0; v < 4; ++v)
            out << "\tvert " << v << " ( " << (v == 1 || v == 2) << " " << (v < 2) << " ) " << v << " 1\n";
        // Mesh 1 wound the other way round.
        out << "\n\tnumtris 2\n"
            << (m == 0 ? "\ttri 0 0 2 1\n\ttri 1 0 3 2\n" : "\ttri 0 0 1 2\n\ttri 1 0 2 3\n");
        out << "\n\tnumweights 4\n";
        for (int v = 0; v < 4; ++v)
            out << "\tweight " << v << " 0 1 ( " << corners[v][0] << " " << corners[v][1] << " " << corners[v][2]
                << " )\n";
        out << "}\n\n";
    }
    return out.str();
}

// The wireframe draws every edge of every mesh: a mesh seen from its back
// shows its edges also when it follows a two-sided mesh, whose draw turns
// culling off and on again around it.
TEST(WireframeView, BackFacingMeshesShowAfterATwoSidedMesh)
{
    FrameScene scene;
    scene.addLight({60, 100, 0}, {0, 0, 0});
    Material* first = scene.material(solidTexture(200, 60, 60), 0, 0);
    MaterialLibrary::instance()->materials["first"] = first;
    scene.addCreature(twoQuadsModel(), {0, 0, 0}, 0.0f, scene.material(solidTexture(60, 60, 200), 0, 0));
    scene.setCamera({0, 40, 120}, {0, 15, 0});
    scene.initialise();
    // Where mesh 1 stands on screen, and mesh 0: columns by the quads' x.
    double left = 0, right = 0, y = 0;
    ASSERT_TRUE(scene.project({12, 15, 0}, left, y));
    ASSERT_TRUE(scene.project({33, 15, 0}, right, y));
    for (bool twoSided : {false, true}) {
        first->twoSided = twoSided;
        appTools().inspect.views[wireframeView] = false;
        scene.render();
        scene.render();
        const std::vector<uint8_t> plain = scene.pixels;
        appTools().inspect.views[wireframeView] = true;
        scene.render();
        appTools().inspect.views[wireframeView] = false;
        int unshaded = 0, edges = 0;
        for (int row = 0; row < FrameScene::kSize; ++row)
            for (int column = static_cast<int>(left); column <= static_cast<int>(right); ++column) {
                const size_t i = (static_cast<size_t>(row) * FrameScene::kSize + column) * 4;
                const Rgb before{plain[i], plain[i + 1], plain[i + 2]};
                unshaded += before.b < 100;
                edges += std::memcmp(&plain[i], &scene.pixels[i], 3) != 0;
            }
        // Mesh 1 is culled in the shaded frame: its back is to the camera.
        EXPECT_EQ(unshaded, (static_cast<int>(right) - static_cast<int>(left) + 1) * FrameScene::kSize)
            << "mesh 1 faces the camera, so the case shows nothing";
        EXPECT_GT(edges, 60) << "mesh 1's edges, after a " << (twoSided ? "two-sided" : "one-sided") << " mesh 0";
        scene.saveIfFailed(std::string("wireframe-after-") + (twoSided ? "two-sided" : "one-sided"));
    }
}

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

namespace {

// One row of the table across features: a view (or the insets) with the
// shafts on or off, the creature at Cscale 1 or 3, after a resize or not,
// with the orbit camera or the first-person one.
struct Row {
    DebugView view;
    bool shafts, scaled, resized, orbit;
};

std::string rowName(const Row& r)
{
    const char* views[debugViewCount] = {"wireframe", "normals", "insets", "skeleton"};
    return std::string(views[r.view]) + (r.shafts ? "_shafts" : "_noShafts") + (r.scaled ? "_Cscale3" : "_Cscale1") +
           (r.resized ? "_resized" : "") + (r.orbit ? "_orbit" : "");
}
void PrintTo(const Row& r, std::ostream* out) { *out << rowName(r); }

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (int view = 0; view < debugViewCount; ++view)
        for (int bits = 0; bits < 16; ++bits)
            rows.push_back(Row{static_cast<DebugView>(view), (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0,
                               (bits & 8) != 0});
    return rows;
}

// Window coordinates of a scene point under the engine's camera and size.
bool projectNow(Float3 point, double& x, double& y)
{
    const Engine& e = *Engine::engine;
    double clip[16];
    cameraClipMatrix(*e.camera, clip);
    const double v[4] = {point.x, point.y, point.z, 1.0};
    double out[4] = {};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            out[row] += clip[k * 4 + row] * v[k];
    if (out[3] <= 0.0)
        return false;
    x = (out[0] / out[3] * 0.5 + 0.5) * e.renderWidth;
    y = (out[1] / out[3] * 0.5 + 0.5) * e.renderHeight;
    return true;
}

class FeatureTable : public testing::TestWithParam<Row> {
protected:
    void TearDown() override
    {
        for (bool& on : appTools().inspect.views)
            on = false;
    }
};

// Each view and the insets, in every meeting of the features: the frame with
// the view against the same frame without it, changed where the view draws
// and untouched elsewhere.
TEST_P(FeatureTable, TheViewChangesTheFrameWhereItDrawsAndNowhereElse)
{
    const Row& row = GetParam();
    FrameScene scene;
    Engine& engine = *Engine::engine;
    const float half = 6.0f, height = 20.0f;
    scene.addLight({20, 60, -60}, {0, 0, 0});
    scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0},
                     scene.material(solidTexture(200, 200, 200), 0, 0));
    Creature& box =
        scene.addCreature(boxModel(half, half, height), {0, 0, 0}, 30.0f, scene.material(solidTexture(180, 180, 180), 0, 0));
    box.uniformScale = row.scaled ? 3.0f : 1.0f;
    // The light beyond the box and in view, so the shafts are drawn.
    scene.setCamera({-20, 45, 90}, {0, 20, 0});
    scene.initialise();
    engine.lightScatteringActivated = row.shafts;
    if (row.shafts)
        ASSERT_EQ(nullptr, lightScatteringUnavailable(engine));
    if (row.resized) {
        engine.renderWidth = 200;
        engine.renderHeight = 160;
        captureStdout([&engine] { followWindowSize(engine); });
    }
    Camera* firstPerson = engine.camera;
    std::unique_ptr<Camera> orbit;
    if (row.orbit) {
        orbit.reset(orbitCameraFor(box, *firstPerson));
        engine.camera = orbit.get();
    }
    scene.render();
    scene.render();
    const std::vector<uint8_t> plain = scene.pixels;
    appTools().inspect.views[row.view] = true;
    scene.render();
    const std::vector<uint8_t> shown = scene.pixels;
    appTools().inspect.views[row.view] = false;

    // Where the box stands on screen: the corners of its scaled box, turned
    // any way about its up axis (half a diagonal out), with room for the
    // normals' lines (a twentieth of its height), projected.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    const float s = box.uniformScale;
    for (int c = 0; c < 8; ++c) {
        const float line = height / 20.0f + 0.5f;
        const float reach = (half * 1.415f + line) * s;
        const Float3 corner{c & 1 ? reach : -reach, (c & 2 ? height + line : -line) * s, c & 4 ? reach : -reach};
        double x = 0, y = 0;
        ASSERT_TRUE(projectNow(corner, x, y));
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    const double margin = 6.0;
    const float aspect = static_cast<float>(engine.renderWidth) / static_cast<float>(engine.renderHeight);
    const InsetRect insets[2] = {insetRect(engine.renderWidth, engine.renderHeight, 0, aspect),
                                 insetRect(engine.renderWidth, engine.renderHeight, 1, aspect)};
    auto inInset = [&insets](int x, int y) {
        for (const InsetRect& r : insets)
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                return true;
        return false;
    };
    int changed = 0, outsideWindow = 0, outsideBox = 0, outsideInsets = 0, highest = -1;
    for (int y = 0; y < FrameScene::kSize; ++y)
        for (int x = 0; x < FrameScene::kSize; ++x) {
            const size_t i = (static_cast<size_t>(y) * FrameScene::kSize + x) * 4;
            if (std::memcmp(&plain[i], &shown[i], 3) == 0)
                continue;
            ++changed;
            outsideWindow += x >= engine.renderWidth || y >= engine.renderHeight;
            outsideBox += x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin;
            outsideInsets += !inInset(x, y);
            if (x >= x0 - margin && x <= x1 + margin)
                highest = std::max(highest, y);
        }
    EXPECT_EQ(outsideWindow, 0) << "drawn outside the window's viewport";
    switch (row.view) {
    case wireframeView:
        EXPECT_GT(changed, 250) << "the floor's and the box's edges";
        // The box's top edges are drawn where the box's top is.
        EXPECT_GT(highest, y1 - 0.2 * (y1 - y0)) << "box " << y0 << " to " << y1;
        break;
    case normalsView:
        EXPECT_GT(changed, 8);
        EXPECT_EQ(outsideBox, 0) << "normals away from the box " << x0 << "," << y0 << " " << x1 << "," << y1;
        EXPECT_GT(highest, y1 - 0.2 * (y1 - y0)) << "the top corners' normals";
        break;
    case skeletonView:
        EXPECT_GT(changed, 4);
        EXPECT_EQ(outsideBox, 0) << "the joint away from the box";
        break;
    case insetsView: {
        EXPECT_GT(changed, insets[0].width * insets[0].height / 2);
        EXPECT_EQ(outsideInsets, 0) << "drawn outside the insets";
        // The shadow map's inset: the box near (dark) against the floor far (light).
        int darkest = 255, lightest = 0;
        const InsetRect& r = insets[0];
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const size_t i = (static_cast<size_t>(y) * FrameScene::kSize + x) * 4;
                const int level = Rgb{shown[i], shown[i + 1], shown[i + 2]}.luminance();
                darkest = std::min(darkest, level);
                lightest = std::max(lightest, level);
            }
        EXPECT_GT(lightest - darkest, 120) << "the shadow map's depths show no caster";
        break;
    }
    default:
        break;
    }
    FrameScene::savePixelsIfFailed(plain, "table-plain");
    FrameScene::savePixelsIfFailed(shown, "table-" + rowName(row));
    engine.camera = firstPerson;
}

INSTANTIATE_TEST_SUITE_P(Rows, FeatureTable, testing::ValuesIn(allRows()),
                         [](const testing::TestParamInfo<Row>& info) { return rowName(info.param); });

}  // namespace
