/*
 * Loads the camera's matrices and draws creatures and surfaces for whichever pass is current. A
 * creature's model matrix goes onto the modelview matrix and onto the texture matrices of units 0
 * and 1, so that shadow matrices loaded there apply to its untransformed vertices.
 */
#include "frame/SceneDraw.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "gl/ShaderProgram.h"
#include "model/Creature.h"
#include "model/Placement.h"
#include "scene/Surface.h"

#include <GL/glu.h>

#include <algorithm>

void setCameraView(const Camera& camera)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(camera.fovy, camera.aspect, camera.zNear, camera.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The view goes into the modelview matrix, not the projection, because GL_POSITION is
    // transformed by the modelview current when a light is set: lights placed in the world are set
    // after this call.
    gluLookAt(camera.position.x, camera.position.y, camera.position.z, camera.lookAt.x, camera.lookAt.y,
              camera.lookAt.z, camera.up.x, camera.up.y, camera.up.z);
}

namespace {

// The creature's model matrix (model/Placement.h) onto the current matrix.
void applyModelTransform(const double model[16])
{
    glMultMatrixd(model);
}

}  // namespace

void drawCreature(Creature& creature, int32_t passLevel)
{
    double model[16];
    creatureModelMatrix(creature, model);
    // Expects modelview to be the current matrix mode, as setCameraView leaves it.
    glPushMatrix();
    applyModelTransform(model);
    glMatrixMode(GL_TEXTURE);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glPushMatrix();
    applyModelTransform(model);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glPushMatrix();
    applyModelTransform(model);

    // A model that failed to load has no buffers for the meshes it read.
    const int drawable = std::min<int>(creature.meshCount, static_cast<int>(creature.positionBuffers.size()));
    // With meshCount 5 and no buffers, drawable is 0: nothing is drawn, yet the pushes and pops
    // still balance.
    for (int i = 0; i < drawable; ++i) {
        if (!creature.hidesMesh(i))
            creature.drawMesh(i, passLevel);
    }

    // Each unit has its own texture stack, so the unit is selected again before its pop, whatever
    // the mesh draws left active.
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glPopMatrix();
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

namespace {

// Left alone outside the shaded pass, where the creature program need not be in use.
void setCasterUniform(bool caster)
{
    const CreatureShader* shader = Engine::engine->creatureShader;
    if (shader && materialPass() == MaterialPass::shaded)
        shader->setCaster(caster);
}

}  // namespace

void drawCreatures(const std::vector<Creature*>& creatures, CreaturePass pass)
{
    setCasterUniform(true);
    for (Creature* creature : creatures)
        drawCreature(*creature, levelAskedBy(*creature, pass));
}

void drawSurfaces(const std::function<void(const Surface&)>& beforeEach)
{
    const std::vector<Surface*>& all = Engine::engine->surfaces;
    // Copied because a vector of Surface pointers does not convert to one of const Surface
    // pointers.
    drawSurfaces(std::vector<const Surface*>(all.begin(), all.end()), beforeEach);
}

void drawSurfaces(const std::vector<const Surface*>& surfaces, const std::function<void(const Surface&)>& beforeEach)
{
    setCasterUniform(false);
    for (const Surface* surface : surfaces) {
        // Calling an empty std::function would throw.
        if (beforeEach)
            beforeEach(*surface);
        surface->draw();
    }
}
