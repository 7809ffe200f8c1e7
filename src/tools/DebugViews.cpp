/*
 * Draws debugging views over what the framebuffer already holds: outlines, normals and tangents,
 * joints, and small images of the shadow map and the light scattering. renderDebugViews runs the
 * ones switched on in InspectState, which also carries the depth inset's texture name from frame
 * to frame. Each view holds a SavedState while it draws, so the GL settings it makes do not leak
 * into the next. Three views draw in the scene and return at once without a camera; the insets
 * work in pixels and need none. The arithmetic for grey levels, inset places and vertex counts
 * sits in functions of its own.
 */
#include "tools/DebugViews.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Culling.h"
#include "frame/Light.h"
#include "frame/SceneDraw.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "gl/MaterialTextures.h"
#include "model/Creature.h"
#include "model/Placement.h"
#include "tools/InspectKeys.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

bool insetsShown(const InspectState& state)
{
    return state.views[insetsView];
}

namespace {

void useNoProgram()
{
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(0);
}

// Everything a view changes comes back when it ends: the attribute stacks
// hold the server and client state, the matrix stacks the three matrices.
struct SavedState {
    SavedState()
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        // Unit 0 is selected after the attribute push, so the pop brings back the caller's unit.
        // The texture matrix stack belongs to the active unit, which is why the unit is fixed
        // before glPushMatrix.
        if (ext::glActiveTextureARB)
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // The program and the framebuffer are not covered by the attribute stacks, so both are set
        // outright for each view.
        useNoProgram();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        if (ext::glBindFramebufferEXT)
            ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        const Engine& engine = *Engine::engine;
        glViewport(0, 0, engine.renderWidth, engine.renderHeight);
    }
    ~SavedState()
    {
        // A view may have left another unit active; the texture matrix has to be popped on unit 0,
        // where it was pushed. The attributes are popped last because they also restore the matrix
        // mode, which the lines between change.
        if (ext::glActiveTextureARB)
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
    }
};

void multiplyModelTransform(const Creature& creature)
{
    double model[16];
    creatureModelMatrix(creature, model);
    // Multiplies onto the current matrix, so the camera view must be set first and the call kept
    // between a push and a pop, or the next creature would inherit this one's transform.
    glMultMatrixd(model);
}

// A twentieth of the pose box's largest side, so the lines scale with the model.
float lineLength(Creature& creature)
{
    const PoseBounds bounds = creaturePoseBounds(creature);
    if (bounds.kind != PoseBounds::boxed)
        return 2.0f;
    const Md5Bounds& b = bounds.box;
    const float side = std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
    // A largest side of 80 gives lines of 4; a side of 0.5 would give 0.025 and is raised to 0.05.
    // A creature without a box gets the fixed length above.
    return std::max(0.05f, side / 20.0f);
}

void drawTexturedQuad(unsigned texture, const InsetRect& r)
{
    // The corners are in pixels with y upwards, as the projection of renderInsetsView sets them,
    // so the texture's first row lands at the bottom.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(r.x, r.y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(r.x + r.width, r.y);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(r.x + r.width, r.y + r.height);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(r.x, r.y + r.height);
    glEnd();
}

// The map's depths read back and scaled into a grey image of the inset's
// own: raw depths of a perspective map all lie near 1 and show white.
unsigned depthInsetTexture(unsigned depthTexture, unsigned& inset)
{
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return 0;
    // The whole map is copied into memory on every call, so its cost grows with the map's size for
    // as long as the insets are shown.
    std::vector<float> depths(static_cast<size_t>(width) * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    const std::vector<unsigned char> levels = depthInsetLevels(depths);
    // The caller keeps the name, so the texture is made once and just its image is replaced later.
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete; hence GL_LINEAR.
    if (inset == 0) {
        glGenTextures(1, &inset);
        glBindTexture(GL_TEXTURE_2D, inset);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, inset);
    // Rows are width bytes with no padding. Under the default alignment of 4, a width of 510 would
    // be read as 512 bytes a row, slanting the image and running past the end of levels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, levels.data());
    return inset;
}

}  // namespace

std::vector<unsigned char> depthInsetLevels(const std::vector<float>& depths)
{
    // A depth of 1 is the cleared background: it is left out of the range and stays white. Depths
    // 0.5, 0.625, 0.75 and 1 have a span of 0.25 and become 0, 128, 255 and 255.
    float nearest = 1.0f, farthest = 0.0f;
    for (float d : depths)
        if (d < 1.0f) {
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    std::vector<unsigned char> levels(depths.size(), 255);
    const float span = farthest - nearest;
    for (size_t i = 0; i < depths.size(); ++i) {
        const float d = depths[i];
        if (d >= 1.0f)
            continue;
        // When all the drawn depths are equal the span is 0; the middle grey 128 avoids dividing
        // by it.
        const float t = span > 0.0f ? (d - nearest) / span : 0.5f;
        levels[i] = static_cast<unsigned char>(std::lround(std::min(1.0f, std::max(0.0f, t)) * 255.0f));
    }
    return levels;
}

bool debugViewsRun(const InspectState& state)
{
    for (bool on : state.views)
        if (on)
            return true;
    return false;
}

void renderDebugViews(const Engine& engine, const FrameRecord& frame, InspectState& state)
{
    if (state.views[wireframeView])
        renderWireframeView(engine, frame);
    if (state.views[normalsView])
        renderNormalsView(engine, frame);
    if (state.views[skeletonView])
        renderSkeletonView(engine, frame);
    // Last, so that the insets cover the lines of the other views.
    if (state.views[insetsView])
        renderInsetsView(engine, state);
}

void renderWireframeView(const Engine& engine, const FrameRecord& frame)
{
    if (!engine.camera)
        return;
    SavedState saved;
    setCameraView(*engine.camera);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Lines are tested against the depths already there but write none, so they leave the depth
    // buffer as it was.
    glDepthMask(GL_FALSE);
    // Lines drawn a little nearer than the faces they outline.
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    // Without a program: the shaded pass's uniforms would go to none, which
    // GL refuses with an error.
    const MaterialPass pass = materialPass();
    setMaterialPass(MaterialPass::depthOnly);
    glColor4f(0.2f, 1.0f, 0.3f, 1.0f);
    drawCreatures(creaturesInCameraView(engine, frame));
    glColor4f(0.9f, 0.8f, 0.2f, 1.0f);
    drawSurfaces();
    // The material pass is not GL state, so SavedState does not bring it back; a return added
    // above this line would leave depthOnly set for later drawing.
    setMaterialPass(pass);
}

void renderNormalsView(const Engine& engine, const FrameRecord& frame)
{
    if (!engine.camera)
        return;
    SavedState saved;
    setCameraView(*engine.camera);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (Creature* creature : creaturesInCameraView(engine, frame)) {
        const float length = lineLength(*creature);
        glPushMatrix();
        multiplyModelTransform(*creature);
        // The frame skins into the GL's stores: the vectors shown are skinned again, into memory.
        for (int m = 0; m < creature->meshCount; ++m)
            if (!creature->hidesMesh(m))
                creature->skinVertices(m);
        glBegin(GL_LINES);
        for (size_t m = 0; m < creature->meshPositions.size(); ++m) {
            const std::vector<float>& p = creature->meshPositions[m];
            const std::vector<float>* n = m < creature->meshNormals.size() ? &creature->meshNormals[m] : nullptr;
            const std::vector<float>* t = m < creature->meshTangents.size() ? &creature->meshTangents[m] : nullptr;
            // The count never exceeds the positions held, so p needs no check in the loop. Normals
            // and tangents may be absent or shorter, and are tested for each vertex.
            const size_t floats = static_cast<size_t>(normalsViewVertexCount(*creature, m)) * 3;
            for (size_t i = 0; i + 2 < floats; i += 3) {
                if (n && i + 2 < n->size()) {
                    glColor3f(0.3f, 0.5f, 1.0f);
                    glVertex3f(p[i], p[i + 1], p[i + 2]);
                    // The offset is added before the model transform, so any scale in that matrix
                    // stretches the lines with the creature.
                    glVertex3f(p[i] + length * (*n)[i], p[i + 1] + length * (*n)[i + 1],
                               p[i + 2] + length * (*n)[i + 2]);
                }
                if (t && i + 2 < t->size()) {
                    glColor3f(1.0f, 0.3f, 0.3f);
                    glVertex3f(p[i], p[i + 1], p[i + 2]);
                    glVertex3f(p[i] + length * (*t)[i], p[i + 1] + length * (*t)[i + 1],
                               p[i + 2] + length * (*t)[i + 2]);
                }
            }
        }
        glEnd();
        glPopMatrix();
    }
}

int32_t normalsViewVertexCount(const Creature& creature, size_t mesh)
{
    // The index is checked before hidesMesh is asked, so that call sees just valid meshes. With
    // 900 floats skinned and 120 vertices drawn, the result is 120, not 300.
    if (mesh >= creature.meshPositions.size() || mesh >= static_cast<size_t>(creature.meshCount) ||
        creature.hidesMesh(static_cast<int32_t>(mesh)))
        return 0;
    // Past a coarser level's vertices the arrays hold what an earlier frame skinned.
    const size_t skinned = creature.meshPositions[mesh].size() / 3;
    return static_cast<int32_t>(std::min(skinned, static_cast<size_t>(creature.drawnVertexCount(static_cast<int>(mesh)))));
}

InsetRect insetRect(int windowWidth, int windowHeight, int index, float imageAspect)
{
    // Insets are placed from the right edge leftwards. At 1024 by 768 with aspect 4:3 the margin
    // is 12 and the size 256 by 192, so index 0 starts at x 756 and index 1 at 488.
    const int margin = std::max(2, windowHeight / 64);
    InsetRect r;
    r.height = windowHeight / 4;
    r.width = static_cast<int>(std::lround(r.height * (imageAspect > 0.0f ? imageAspect : 1.0f)));
    // A wide image is limited to a third of the window and its height follows: at 400 by 400 with
    // aspect 2, 200 by 100 becomes 133 by 67.
    if (r.width > windowWidth / 3) {
        r.width = windowWidth / 3;
        r.height = static_cast<int>(std::lround(r.width / (imageAspect > 0.0f ? imageAspect : 1.0f)));
    }
    r.x = windowWidth - (index + 1) * (r.width + margin);
    r.y = margin;
    return r;
}

void renderInsetsView(const Engine& engine, InspectState& state)
{
    SavedState saved;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, engine.renderWidth, 0, engine.renderHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    // Shows the texels as they are, without a tint from the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float aspect =
        static_cast<float>(static_cast<double>(engine.renderWidth) / static_cast<double>(engine.renderHeight));
    // Advances just for insets that are drawn, so the scattering image moves to the right edge
    // when there is no usable shadow map.
    int index = 0;
    const Light* light = engine.lights.empty() ? nullptr : engine.lights.front();
    if (light && light->shadowMapUsable(0))
        drawTexturedQuad(depthInsetTexture(light->shadowMaps[0].depthTexture, state.depthInset),
                         insetRect(engine.renderWidth, engine.renderHeight, index++, aspect));
    if (engine.lightScatteringTexture != 0 && engine.lightScatteringFboComplete)
        drawTexturedQuad(engine.lightScatteringTexture,
                         insetRect(engine.renderWidth, engine.renderHeight, index++, aspect));
}

void renderSkeletonView(const Engine& engine, const FrameRecord& frame)
{
    if (!engine.camera)
        return;
    SavedState saved;
    setCameraView(*engine.camera);
    // Seen through the meshes that cover it.
    glDisable(GL_DEPTH_TEST);
    glPointSize(6.0f);
    for (Creature* creature : creaturesInCameraView(engine, frame)) {
        const std::vector<Md5Joint>& joints = creature->joints;
        glPushMatrix();
        multiplyModelTransform(*creature);
        glColor3f(1.0f, 0.9f, 0.2f);
        glBegin(GL_LINES);
        for (const Md5Joint& joint : joints) {
            // A root, whose parent is negative, has no bone to draw, and a parent past the list is
            // skipped before it is used as an index. Such joints still get their point below.
            if (joint.parent < 0 || joint.parent >= static_cast<int32_t>(joints.size()))
                continue;
            const Float3& a = joints[joint.parent].position;
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(joint.position.x, joint.position.y, joint.position.z);
        }
        glEnd();
        glColor3f(1.0f, 0.2f, 0.9f);
        // Drawn after the bones; with the depth test off, later drawing wins and the joints stay
        // visible on top of the lines.
        glBegin(GL_POINTS);
        for (const Md5Joint& joint : joints)
            glVertex3f(joint.position.x, joint.position.y, joint.position.z);
        glEnd();
        glPopMatrix();
    }
}
