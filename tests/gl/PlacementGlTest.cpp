// A creature's placement at a Cscale other than 1: the matrix GL builds when
// the frame draws it is the model matrix culling, framing and the debug views
// use, so a scaled creature partly in view is drawn and the skeleton and
// normals lie on its scaled mesh.
#include "FrameScene.h"
#include "tools/ToolState.h"
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Culling.h"
#include "frame/SceneDraw.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "model/Creature.h"
#include "model/Placement.h"
#include "tools/DebugViews.h"
#include "tools/InspectKeys.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace {

struct WindowPoint {
    double x, y, z;
};

// The window positions of the vertices GL hands to rasterization while draw
// runs: the product of the matrices GL built, applied.
std::vector<WindowPoint> feedbackOf(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "the feedback buffer overflowed";
    std::vector<WindowPoint> points;
    auto take = [&](GLint& i, int count) {
        for (int k = 0; k < count && i + 2 < used; ++k, i += 3)
            points.push_back(WindowPoint{buffer[i], buffer[i + 1], buffer[i + 2]});
    };
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        switch (token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            take(i, 1);
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            take(i, 2);
            break;
        case GL_POLYGON_TOKEN: {
            const int count = static_cast<int>(buffer[i++]);
            take(i, count);
            break;
        }
        case GL_PASS_THROUGH_TOKEN:
            ++i;
            break;
        default:
            ADD_FAILURE() << "unknown feedback token " << token;
            return points;
        }
    }
    return points;
}

// A model-space point through the camera and the pure model matrix, as
// gluProject puts it on the 256 by 256 window.
WindowPoint expectedWindowPoint(const double model[16], Float3 p)
{
    const Camera& camera = *Engine::engine->camera;
    double projection[16], view[16];
    perspectiveMatrix(camera.fovy, camera.aspect, camera.zNear, camera.zFar, projection);
    lookAtMatrix(camera.position, camera.lookAt, camera.up, view);
    double modelview[16];
    multiplyMatrices(view, model, modelview);
    const GLint viewport[4] = {0, 0, FrameScene::kSize, FrameScene::kSize};
    WindowPoint w{};
    gluProject(p.x, p.y, p.z, modelview, projection, viewport, &w.x, &w.y, &w.z);
    return w;
}

double distance2d(const WindowPoint& a, const WindowPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Every drawn point is one of the expected ones, and every expected one is drawn.
void expectSamePoints(const std::vector<WindowPoint>& drawn, const std::vector<WindowPoint>& expected,
                      const char* what)
{
    ASSERT_FALSE(drawn.empty()) << what;
    auto nearest = [](const WindowPoint& p, const std::vector<WindowPoint>& among) {
        double best = 1e30;
        for (const WindowPoint& q : among)
            best = std::min(best, distance2d(p, q));
        return best;
    };
    for (const WindowPoint& p : drawn)
        EXPECT_LT(nearest(p, expected), 0.05) << what << ": drawn at " << p.x << ", " << p.y;
    for (const WindowPoint& p : expected)
        EXPECT_LT(nearest(p, drawn), 0.05) << what << ": expected at " << p.x << ", " << p.y;
}

// A box on two joints: the root at its feet, a head joint on its top face.
std::string boxWithHead(float half, float height)
{
    std::string box = boxModel(half, half, height);
    const std::string oneJoint = "numJoints 1";
    box.replace(box.find(oneJoint), oneJoint.size(), "numJoints 2");
    const std::string root = "\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n";
    std::ostringstream head;
    head << "\t\"head\"\t0 ( 0 0 " << height << " ) ( 0 0 0 )\n";
    box.insert(box.find(root) + root.size(), head.str());
    return box;
}

void useNoProgram()
{
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(0);
}

class ScaledPlacement : public testing::Test {
protected:
    void SetUp() override
    {
        scene.addLight({60, 100, 0}, {0, 0, 0});
        creature = &scene.addCreature(boxWithHead(8, 30), {10, 0, -5}, 30.0f,
                                      scene.material(solidTexture(180, 180, 180), 0, 0));
        creature->uniformScale = 2.5f;
        scene.setCamera({-10, 150, 160}, {0, 30, 0});
        scene.initialise();
        ASSERT_EQ(2u, creature->joints.size());
        // The frame skinned into the GL's stores; the same pose into memory, for the corners.
        creature->skinVertices(0);
        ASSERT_FALSE(creature->meshPositions[0].empty());
        // The placement as GL's own calls build it, to hold the drawing to.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslated(creature->position.x, creature->position.y, creature->position.z);
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(creature->rotation, 0.0f, 0.0f, 1.0f);
        glScalef(creature->uniformScale, creature->uniformScale, creature->uniformScale);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glPopMatrix();
    }
    void TearDown() override
    {
        for (bool& on : appTools().inspect.views)
            on = false;
    }

    std::vector<WindowPoint> meshCorners() const
    {
        std::vector<WindowPoint> corners;
        const std::vector<float>& p = creature->meshPositions[0];
        for (size_t i = 0; i + 2 < p.size(); i += 3)
            corners.push_back(expectedWindowPoint(model, Float3{p[i], p[i + 1], p[i + 2]}));
        return corners;
    }

    FrameScene scene;
    Creature* creature = nullptr;
    double model[16] = {};
};

TEST_F(ScaledPlacement, TheMatrixGlBuildsToDrawTheCreatureIsItsModelMatrix)
{
    glViewport(0, 0, FrameScene::kSize, FrameScene::kSize);
    setCameraView(*Engine::engine->camera);
    useNoProgram();
    setMaterialPass(MaterialPass::depthOnly);
    glDisable(GL_CULL_FACE);
    const std::vector<WindowPoint> drawn = feedbackOf([&] { drawCreature(*creature); });
    glEnable(GL_CULL_FACE);
    expectSamePoints(drawn, meshCorners(), "the mesh");
    double pure[16];
    creatureModelMatrix(*creature, pure);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(model[i], pure[i], 1e-5 * (1.0 + std::fabs(model[i]))) << i;
    // Scaled: the top face at 2.5 times the model's height.
    const WindowPoint top = expectedWindowPoint(model, Float3{0, 0, 30});
    double unscaledModel[16];
    creatureModelMatrix(creature->position, creature->rotation, 1.0f, unscaledModel);
    const WindowPoint unscaledTop = expectedWindowPoint(unscaledModel, Float3{0, 0, 30});
    EXPECT_GT(distance2d(top, unscaledTop), 10.0) << "the scale shows on the window";
}

TEST_F(ScaledPlacement, TheSkeletonAndTheNormalsLieOnTheScaledMesh)
{
    std::vector<WindowPoint> joints;
    for (const Md5Joint& joint : creature->joints)
        joints.push_back(expectedWindowPoint(model, joint.position));
    // The head joint is where the drawn mesh's top face is.
    EXPECT_LT(distance2d(joints[1], expectedWindowPoint(model, Float3{0, 0, 30})), 1e-6);

    glViewport(0, 0, FrameScene::kSize, FrameScene::kSize);
    appTools().inspect.views[skeletonView] = true;
    expectSamePoints(feedbackOf([] { FrameRecord frame; renderDebugViews(*Engine::engine, frame, appTools().inspect); }), joints, "the skeleton");
    appTools().inspect.views[skeletonView] = false;

    // Each normal starts on a corner of the scaled mesh; its other end is
    // a line length out, which lies on no corner.
    appTools().inspect.views[normalsView] = true;
    const std::vector<WindowPoint> normals = feedbackOf([] { FrameRecord frame; renderDebugViews(*Engine::engine, frame, appTools().inspect); });
    appTools().inspect.views[normalsView] = false;
    std::vector<WindowPoint> starts;
    for (size_t i = 0; i < normals.size(); i += 2)
        starts.push_back(normals[i]);
    expectSamePoints(starts, meshCorners(), "the normals' starts");
}

}  // namespace
