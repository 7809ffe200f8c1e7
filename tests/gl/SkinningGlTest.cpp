/*
 * Runs the creature code on a live GL context and reads the results back: loading a model,
 * skinning it into vertex buffers, and drawing it. The reference for skinning is a copy of the
 * creature skinned into memory in the same pose, which must match the buffers bit for bit. Small
 * hand-made models give positions that can be worked out on paper. The later tests write model,
 * animation and image files to a temporary folder and compare creatures loaded one by one with the
 * same list loaded together, both in what they print and in what they hold. Buffers must exist
 * before a pose is skinned, so createBuffers or load comes before update and skinMesh.
 */
#include "GlProbes.h"
#include "SyntheticCreature.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/MeshLevels.h"
#include "model/SkinThreadPool.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Sine and cosine of 45°, which are the z and w of a quaternion that turns by 90° about z.
const float kHalfRoot = 0.70710678f;

// Copies a whole buffer object back from GL as count values of T. The buffer must be exactly that
// long; if it isn't, the test fails and the returned values are zeros. The array buffer binding is
// 0 afterwards, so a check of what the tested code left bound has to come before a call to this.
template <typename T>
std::vector<T> readBuffer(uint32_t buffer, size_t count)
{
    // Looked up on the first call for each T and then kept, so a GL context must exist by that
    // time.
    static auto getBufferSubData = reinterpret_cast<PFNGLGETBUFFERSUBDATAARBPROC>(
        SDL_GL_GetProcAddress("glGetBufferSubDataARB"));
    std::vector<T> data(count);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    GLint size = 0;
    ext::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(static_cast<GLint>(count * sizeof(T)), size);
    // Skipped on a size mismatch: the vector has room for count values, and a longer store would
    // be written past its end.
    if (size == static_cast<GLint>(count * sizeof(T)))
        getBufferSubData(GL_ARRAY_BUFFER_ARB, 0, size, data.data());
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return data;
}

// Returns the usage hint the store was created with, which tells buffers filled once from those
// rewritten by skinning. Leaves the array buffer binding at 0.
GLint bufferUsage(uint32_t buffer)
{
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    GLint usage = 0;
    ext::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &usage);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return usage;
}

// Two meshes on two joints, as the mesh reader leaves them: a right triangle in the
// lower left of the unit square around the origin, and a quad of two triangles.
Creature makeCreature()
{
    // A quaternion with w = -1 is no rotation, just as with w = 1. The arm sits at x = 0.5 and is
    // turned by 90° about z, so its own x axis points along the model's +y.
    const Md5Joint root = makeJoint({0, 0, 0}, {0, 0, 0, -1});
    const Md5Joint arm = makeJoint({0.5f, 0, 0}, {0, 0, kHalfRoot, kHalfRoot}, 0);
    MeshData triangle{{{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 2, 1}},
                      {{{0, 1, 2}}},
                      {makeWeight(0, 1, {-1, -1, 0}), makeWeight(0, 1, {1, -1, 0}), makeWeight(0, 1, {-1, 1, 0})}};
    // A vertex is u, v, first weight and weight count. The second one blends weights 1 and 2 at
    // one half each, and both name the same point: (1, 0, 1) on the root, and on the arm (0, -0.5,
    // 1), which turns to (0.5, 0, 1) and moves to (1, 0, 1). So the bind pose gives the exact
    // corners of a square at z = 1.
    MeshData quad{{{0, 0, 0, 1}, {1, 0, 1, 2}, {1, 1, 3, 1}, {0, 1, 4, 1}},
                  {{{0, 1, 2}}, {{0, 2, 3}}},
                  {makeWeight(0, 1, {0, 0, 1}), makeWeight(0, 0.5f, {1, 0, 1}), makeWeight(1, 0.5f, {0, -0.5f, 1}),
                   makeWeight(1, 1, {1, -0.5f, 1}), makeWeight(0, 1, {0, 1, 1})}};
    return buildCreature({root, arm}, {triangle, quad});
}

// Two frames that move the root along x by 2 and turn it 90° about z.
Md5Animation makeAnimation()
{
    Md5Animation animation;
    animation.jointCount = 2;
    animation.frameCount = 2;
    animation.frameRate = 10;
    Md5HierarchyEntry root;
    root.parent = -1;
    // In an MD5 hierarchy, bit 1 takes the position's x from the frame's components and bit 32
    // takes the orientation's z, read in that order. That is why each frame below holds two
    // numbers.
    root.flags = 1 | 32;
    Md5HierarchyEntry arm;
    arm.parent = 0;
    animation.hierarchy = {root, arm};
    animation.baseFrame.resize(2);
    animation.baseFrame[1].position = Float3{0.5f, 0, 0};
    // The first frame is the rest position. The second has x = 2 and z = -0.7071; MD5 leaves w out
    // and takes it as negative, so both parts are negative, which is the same turn as with both
    // positive: +90°.
    animation.frameComponents = {{0, 0}, {2, -kHalfRoot}};
    // Room for two joints in each of the two frames is made before the frames are built by index.
    animation.frameSkeletons.assign(2, std::vector<Md5Joint>(2));
    animation.loaded = true;
    animation.buildFrameSkeleton(0);
    animation.buildFrameSkeleton(1);
    return animation;
}

// What the frame skinned into a mesh's position store.
std::vector<float> skinnedPositions(const Creature& creature, int mesh)
{
    // Three floats for each vertex of the detail level now in use, so this also fits a creature
    // whose level has been lowered.
    return readBuffer<float>(creature.positionBuffers[mesh], static_cast<size_t>(creature.drawnVertexCount(mesh)) * 3);
}

// The three stores hold, bit for bit, what skinning the same pose into memory gives.
void expectBuffersHoldTheSkin(const Creature& creature)
{
    // Skinning works on a copy, so the creature under test keeps its in-memory arrays as they
    // were, and tests can still check that those are empty. The creature must already have been
    // skinned in its present pose. Sizes come from the full mesh's vertexCount, so this suits
    // creatures at full detail.
    Creature alone = creature;
    for (int i = 0; i < creature.meshCount; ++i) {
        SCOPED_TRACE(i);
        alone.skinVertices(i);
        size_t floats = static_cast<size_t>(creature.meshes[i].vertexCount) * 3;
        EXPECT_EQ(alone.meshPositions[i], readBuffer<float>(creature.positionBuffers[i], floats));
        EXPECT_EQ(alone.meshNormals[i], readBuffer<float>(creature.normalBuffers[i], floats));
        EXPECT_EQ(alone.meshTangents[i], readBuffer<float>(creature.tangentBuffers[i], floats));
    }
}

// Client arrays as the engine's GL start-up leaves them.
class SkinningGl : public testing::Test {
protected:
    // Drawing reads positions, normals and texture coordinates through these client arrays, so
    // they have to be on before a test draws.
    void SetUp() override
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // The error flag is read last, so it covers the test body and the clean-up too.
    void TearDown() override
    {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    }
};

}  // namespace

// Checks the stores that don't change with the pose, before anything has been skinned. For the
// quad these are 4 × 2 = 8 texture coordinate floats and 2 × 3 = 6 indices.
TEST_F(SkinningGl, CreateBuffersFillsTexCoordsAndIndicesAndUnbinds)
{
    Creature creature = makeCreature();
    creature.prepareMeshes();
    creature.createBuffers();
    // Checked at once, because readBuffer below resets this binding itself.
    EXPECT_EQ(0, glInteger(GL_ARRAY_BUFFER_BINDING_ARB));
    std::vector<uint32_t> names;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (uint32_t name : {creature.positionBuffers[i], creature.normalBuffers[i], creature.tangentBuffers[i],
                              creature.texCoordBuffers[i], creature.indexBuffers[i]}) {
            EXPECT_NE(0u, name);
            names.push_back(name);
        }
        size_t vertices = static_cast<size_t>(creature.meshes[i].vertexCount);
        size_t triangles = static_cast<size_t>(creature.meshes[i].triangleCount);
        EXPECT_EQ(creature.meshTexCoords[i],
                  readBuffer<float>(creature.texCoordBuffers[i], vertices * 2));
        EXPECT_EQ(creature.meshIndices[i],
                  readBuffer<uint32_t>(creature.indexBuffers[i], triangles * 3));
        EXPECT_EQ(GL_STATIC_DRAW_ARB, bufferUsage(creature.texCoordBuffers[i]));
        EXPECT_EQ(GL_STATIC_DRAW_ARB, bufferUsage(creature.indexBuffers[i]));
    }
    // std::unique drops only neighbouring duplicates, so the names are sorted first. It returns
    // the end when it dropped none, which means the ten names, five for each of two meshes, all
    // differ.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.end(), std::unique(names.begin(), names.end()));
}

TEST_F(SkinningGl, UpdateUploadsTheSkinnedPositionsAndNormals)
{
    Creature creature = makeCreature();
    creature.prepareMeshes();
    creature.createBuffers();

    // No animation is set yet, so this skins the bind pose.
    creature.update(0);
    expectBuffersHoldTheSkin(creature);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GL_DYNAMIC_DRAW_ARB, bufferUsage(creature.positionBuffers[i]));
        EXPECT_EQ(GL_DYNAMIC_DRAW_ARB, bufferUsage(creature.normalBuffers[i]));
        EXPECT_EQ(GL_DYNAMIC_DRAW_ARB, bufferUsage(creature.tangentBuffers[i]));
        // Skinned straight into the stores: no copy kept in memory.
        EXPECT_TRUE(creature.meshPositions[i].empty() && creature.meshNormals[i].empty() &&
                    creature.meshTangents[i].empty());
    }
    // Nine floats are the triangle's three vertices. They can be compared exactly, since each
    // vertex has one weight of 1 on a root that neither turns nor moves.
    const std::vector<float> bindPose = readBuffer<float>(creature.positionBuffers[0], 9);
    EXPECT_EQ((std::vector<float>{-1, -1, 0, 1, -1, 0, -1, 1, 0}), bindPose);

    // Halfway through the animation the root has moved by 1 and turned by 45°.
    Md5Animation animation = makeAnimation();
    // The creature holds a plain pointer to this local, which has to outlive the updates below.
    creature.animation = &animation;
    // Called on its own so that the next line tests the binding left by skinMesh and not by
    // update.
    creature.skinMesh(0);
    EXPECT_EQ(0, glInteger(GL_ARRAY_BUFFER_BINDING_ARB));
    // 50 ms at 10 frames a second is half a frame, so the pose lies midway between frames 0 and 1.
    creature.update(50);
    EXPECT_NEAR(0.5f, creature.animationTime, 1e-6f);
    expectBuffersHoldTheSkin(creature);
    // (−1, −1) turned by 45° is (0, −√2); moved by 1 along x.
    const std::vector<float> halfway = readBuffer<float>(creature.positionBuffers[0], 9);
    EXPECT_NEAR(1.0f, halfway[0], 1e-5f);
    EXPECT_NEAR(-std::sqrt(2.0f), halfway[1], 1e-5f);
}

TEST_F(SkinningGl, ACrowdSkinnedAcrossThreadsIsUploadedAsEachCreatureSkinsItself)
{
    // Enough weights for the engine's pool to take more than one thread, each creature in its own pose.
    const Md5Animation walk = buildGridAnimation();
    const Creature grid = buildGridCreature(100);
    // The division rounds down and one is added, so the crowd's weights together come to more than
    // four times kSkinWeightsPerThread, whatever the size of the grid.
    const int count = int(4 * kSkinWeightsPerThread / grid.meshes[0].weightCount) + 1;
    std::vector<Creature> crowd(count, grid);
    // These point into crowd and stay valid because the vector isn't resized after this.
    std::vector<Creature*> pointers;
    for (int i = 0; i < count; ++i) {
        // The modulus keeps the frame at most at frameCount - 2, so there is a next frame to blend
        // a quarter of the way towards. With 5 frames, for example, the creatures would start from
        // 0, 1, 2, 3, 0 and so on.
        walk.interpolateSkeleton(i % (walk.frameCount - 1), 0.25f, crowd[i].joints);
        crowd[i].createBuffers();
        pointers.push_back(&crowd[i]);
    }
    // The plain creature (triangle and quad) among them, moved: its second mesh is last.
    Creature small = makeCreature();
    small.prepareMeshes();
    small.createBuffers();
    // Moves the root away from the bind pose by hand, so stale or unmoved positions would differ
    // from the reference.
    small.joints[0].position = Float3{0.25f, 0, 0};
    pointers.push_back(&small);

    skinCreatures(pointers);
    // With a single thread there is nobody to share the work with, so no started worker can be
    // asked for.
    if (defaultSkinThreads() > 1)
        EXPECT_GT(skinThreadPool().startedWorkers(), 0);
    EXPECT_EQ(0, glInteger(GL_ARRAY_BUFFER_BINDING_ARB));
    for (Creature* creature : pointers)
        expectBuffersHoldTheSkin(*creature);
    const size_t gridFloats = static_cast<size_t>(grid.meshes[0].vertexCount) * 3;
    // The first two creatures start from neighbouring frames. If the pose made no difference, the
    // comparisons above would prove little.
    EXPECT_NE(readBuffer<float>(crowd[0].positionBuffers[0], gridFloats),
              readBuffer<float>(crowd[1].positionBuffers[0], gridFloats));
    for (Creature* creature : pointers)
        for (int m = 0; m < creature->meshCount; ++m) {
            ext::glDeleteBuffersARB(1, &creature->positionBuffers[m]);
            ext::glDeleteBuffersARB(1, &creature->normalBuffers[m]);
            ext::glDeleteBuffersARB(1, &creature->tangentBuffers[m]);
            ext::glDeleteBuffersARB(1, &creature->texCoordBuffers[m]);
            ext::glDeleteBuffersARB(1, &creature->indexBuffers[m]);
        }
}

// Draws the quad with three kinds of material and reads which texture each unit holds afterwards.
// A map that the material lacks must leave 0 on its unit, not the texture of whatever was drawn
// before.
TEST_F(SkinningGl, DrawMeshBindsMaterialTexturesOnUnitsOneToThreeAndLeavesUnitZeroActive)
{
    // The first three belong to the full material, number 3 to the one with a diffuse map, and
    // number 5 plays the leftover from an earlier surface.
    GLuint textures[6];
    glGenTextures(6, textures);
    for (GLuint texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // One RGB pixel needs three bytes, which the literal holds. Row alignment adds nothing to
        // read, as there is a single row.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, "\xff\xff\xff");
    }
    Material material;
    material.diffuseMapTexture = textures[0];
    material.specularMapTexture = textures[1];
    material.bumpMapTexture = textures[2];
    Material diffuseOnly;
    diffuseOnly.diffuseMapTexture = textures[3];

    struct Case {
        const char* what;
        Material* material;
        GLint unit1, unit2, unit3;
    };
    // Each row gives the texture expected on units 1, 2 and 3. A 0 means the draw has to clear
    // that unit.
    const Case cases[] = {
        // A missing material shows the placeholder checker, not black.
        {"no material", nullptr, GLint(placeholderTexture()), 0, 0},
        {"full material", &material, GLint(textures[0]), GLint(textures[1]), GLint(textures[2])},
        {"material with a diffuse map only", &diffuseOnly, GLint(textures[3]), 0, 0},
    };
    Creature creature = makeCreature();
    creature.prepareMeshes();
    creature.createBuffers();
    creature.update(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mesh list can be shared between creatures, so it is changed through edit(), which
        // gives this creature a list of its own to write to.
        creature.meshes.edit()[1].material = c.material;
        // What a surface drawn before may have left on the units.
        for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB}) {
            // With a real texture left here, an expected 0 can come about only if drawMesh unbinds
            // it.
            ext::glActiveTextureARB(unit);
            glBindTexture(GL_TEXTURE_2D, textures[5]);
        }
        // Unit 2 is made active so that finding unit 0 active after the draw is the work of
        // drawMesh and not the state it started from.
        ext::glActiveTextureARB(GL_TEXTURE2_ARB);

        creature.drawMesh(1);

        // Read before the three probes below, because a unit has to be made active to read its
        // binding.
        EXPECT_EQ(GL_TEXTURE0_ARB, glInteger(GL_ACTIVE_TEXTURE_ARB));
        EXPECT_EQ(c.unit1, textureOnUnit(GL_TEXTURE1_ARB));
        EXPECT_EQ(c.unit2, textureOnUnit(GL_TEXTURE2_ARB));
        EXPECT_EQ(c.unit3, textureOnUnit(GL_TEXTURE3_ARB));
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // Deleting a bound texture sets its binding back to 0, so none of these names stays on a unit
    // for the next test.
    glDeleteTextures(6, textures);
}

// Inspects the array state that a draw leaves behind. GL notes the buffer for each array when its
// pointer is set, so those names can still be read after drawMesh has unbound the array buffer.
TEST_F(SkinningGl, DrawMeshPointsTheArraysAtTheMeshAndTheTangentsAtItsBuffer)
{
    static auto getVertexAttribiv = reinterpret_cast<PFNGLGETVERTEXATTRIBIVARBPROC>(
        SDL_GL_GetProcAddress("glGetVertexAttribivARB"));
    static auto getVertexAttribPointerv = reinterpret_cast<PFNGLGETVERTEXATTRIBPOINTERVARBPROC>(
        SDL_GL_GetProcAddress("glGetVertexAttribPointervARB"));
    Creature creature = makeCreature();
    creature.prepareMeshes();
    creature.createBuffers();
    creature.update(0);
    // An arbitrary attribute number, given to the creature by hand since no shader program is used
    // here.
    const GLuint attribute = 6;
    creature.tangentAttribute = attribute;

    creature.drawMesh(1);

    EXPECT_EQ(static_cast<GLint>(creature.positionBuffers[1]),
              glInteger(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB));
    EXPECT_EQ(static_cast<GLint>(creature.normalBuffers[1]),
              glInteger(GL_NORMAL_ARRAY_BUFFER_BINDING_ARB));
    EXPECT_EQ(static_cast<GLint>(creature.texCoordBuffers[1]),
              glInteger(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB));
    EXPECT_EQ(2, glInteger(GL_TEXTURE_COORD_ARRAY_SIZE));
    EXPECT_EQ(3, glInteger(GL_VERTEX_ARRAY_SIZE));
    GLint value = -1;
    getVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &value);
    // The tangent array has to be off again after the draw, while its buffer, size and format
    // remain readable. Left on, it would be fetched by later draws that have no tangents.
    EXPECT_EQ(0, value);
    getVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB, &value);
    EXPECT_EQ(static_cast<GLint>(creature.tangentBuffers[1]), value);
    getVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB, &value);
    EXPECT_EQ(3, value);
    getVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB, &value);
    EXPECT_EQ(0, value);
    void* pointer = nullptr;
    getVertexAttribPointerv(attribute, GL_VERTEX_ATTRIB_ARRAY_POINTER_ARB, &pointer);
    // With a buffer bound, the pointer is an offset into it, so null means that the tangents start
    // at its first byte.
    EXPECT_EQ(nullptr, pointer);
    // Nothing that a later client-memory draw could read through.
    EXPECT_EQ(0, glInteger(GL_ARRAY_BUFFER_BINDING_ARB));
    EXPECT_EQ(0, glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB));
}

// Each level skins straight into stores of its own size, made anew only when
// the level changes, and bit for bit what the same skin into memory gives.
TEST_F(SkinningGl, EachLevelSkinsIntoStoresOfItsSize)
{
    Md5Animation walk;
    Creature creature = readSampleCreature(&walk);
    ASSERT_GT(creature.meshCount, 0) << "models/sample is made by the build";
    // The levels are made while the joints still hold the bind pose; the walking pose is set
    // further down.
    for (int m = 0; m < creature.meshCount; ++m)
        creature.meshLevels.edit()[m] = makeMeshLevels(creature.meshes[m], creature.joints);
    // The list of levels below goes up to 2, so at least three must exist.
    ASSERT_GT(creature.detailLevelCount(), 2);
    creature.createBuffers();
    walk.interpolateSkeleton(7, 0.375f, creature.joints);
    // The order covers a change to a smaller store, the same level twice, and growth back to the
    // full size by way of level 1.
    for (int32_t level : {0, 2, 2, 1, 0}) {
        SCOPED_TRACE("level " + std::to_string(level));
        creature.setDetailLevel(level);
        for (int m = 0; m < creature.meshCount; ++m)
            creature.skinMesh(m);
        // The copy is taken after the level is set, so it skins the same reduced mesh into memory.
        Creature alone = creature;
        for (int m = 0; m < creature.meshCount; ++m) {
            SCOPED_TRACE(m);
            alone.skinVertices(m);
            const size_t floats = static_cast<size_t>(creature.drawnVertexCount(m)) * 3;
            // Asserted because the comparison below reads this many floats from the memory arrays.
            // They may be longer than the level needs, but not shorter.
            ASSERT_LE(floats, alone.meshPositions[m].size());
            const uint32_t stores[3] = {creature.positionBuffers[m], creature.normalBuffers[m], creature.tangentBuffers[m]};
            const std::vector<float>* expected[3] = {&alone.meshPositions[m], &alone.meshNormals[m], &alone.meshTangents[m]};
            for (int i = 0; i < 3; ++i) {
                const std::vector<float> held = readBuffer<float>(stores[i], floats);
                // Comparing bytes is stricter than comparing floats: 0 and -0 count as different
                // here.
                EXPECT_EQ(0, std::memcmp(held.data(), expected[i]->data(), floats * sizeof(float))) << "store " << i;
            }
        }
    }
}

TEST_F(SkinningGl, DrawMeshDrawsTheSkinnedTriangle)
{
    Creature creature = makeCreature();
    creature.prepareMeshes();
    creature.createBuffers();
    creature.update(0);

    // Everything the picture depends on, whatever an earlier test left.
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // With no program in use and both matrices set to identity, vertex positions serve directly as
    // clip coordinates. The bind-pose triangle (-1, -1), (1, -1), (-1, 1) then fills the part of
    // the viewport below its falling diagonal.
    ext::glUseProgramObjectARB(0);
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    creature.drawMesh(0);
    glFinish();

    // The triangle covers the lower left half of the window.
    struct Probe {
        int x, y;
        unsigned char value;
    };
    // Pixels count from the lower left, and the slanted edge runs where x + y is about 256. So
    // (200, 20) with sum 220 is white, and (160, 160) with sum 320 keeps the black of the clear.
    const Probe probes[] = {{32, 32, 255}, {200, 20, 255}, {20, 200, 255}, {200, 200, 0},
                            {160, 160, 0}};
    for (const Probe& probe : probes) {
        // Starts at 1, which is neither expected value, so a read that writes nothing fails for
        // each probe.
        unsigned char pixel[4] = {1, 1, 1, 1};
        glReadPixels(probe.x, probe.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(probe.value, pixel[0]) << probe.x << ", " << probe.y;
    }
}

namespace {

// Vertices number 3 + 1 + 1 = 5. The first and third mesh name a material that a test can supply,
// the second names one that isn't defined. The two single-vertex meshes hang on the arm, at one
// unit along its x. The arm's turn is 90° about z, so in the bind pose that point is (1, 1, 0).
// Lines end in \r\n here and in plain \n in the animation, so both endings get read.
const char kModel[] =
    "MD5Version 10\r\n"
    "commandline \"written by hand\"\r\n"
    "\r\n"
    "numJoints 2\r\n"
    "numMeshes 3\r\n"
    "\r\n"
    "joints {\r\n"
    "\t\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )\t\t// \r\n"
    "\t\"arm\"\t0 ( 1 0 0 ) ( 0 0 -0.70710678 )\t\t// root\r\n"
    "}\r\n"
    "\r\n"
    "mesh {\r\n"
    "\tshader \"fixtures/creature_skin\"\r\n"
    "\tnumverts 3\r\n"
    "\tvert 0 ( 0 0 ) 0 1\r\n"
    "\tvert 1 ( 1 0 ) 1 1\r\n"
    "\tvert 2 ( 0 1 ) 2 1\r\n"
    "\tnumtris 1\r\n"
    "\ttri 0 0 1 2\r\n"
    "\tnumweights 3\r\n"
    "\tweight 0 0 1 ( 0 0 0 )\r\n"
    "\tweight 1 0 1 ( 1 0 0 )\r\n"
    "\tweight 2 0 1 ( 0 1 0 )\r\n"
    "}\r\n"
    "\r\n"
    "mesh {\r\n"
    "\tshader \"fixtures/no_such_material\"\r\n"
    "\tnumverts 1\r\n"
    "\tvert 0 ( 0 0 ) 0 1\r\n"
    "\tnumtris 0\r\n"
    "\tnumweights 1\r\n"
    "\tweight 0 1 1 ( 1 0 0 )\r\n"
    "}\r\n"
    "\r\n"
    "mesh {\r\n"
    "\tshader \"fixtures/creature_skin\"\r\n"
    "\tnumverts 1\r\n"
    "\tvert 0 ( 0 0 ) 0 1\r\n"
    "\tnumtris 0\r\n"
    "\tnumweights 1\r\n"
    "\tweight 0 1 1 ( 1 0 0 )\r\n"
    "}\r\n";

// Three frames moving the root along x by 10 a frame; the arm follows its parent.
const char kAnimation[] =
    "MD5Version 10\n"
    "commandline \"\"\n"
    "\n"
    "numFrames 3\n"
    "numJoints 2\n"
    "frameRate 10\n"
    "numAnimatedComponents 1\n"
    "\n"
    "hierarchy {\n"
    "\t\"root\"\t-1 1 0\t// \n"
    "\t\"arm\"\t0 0 0\t// root\n"
    "}\n"
    "\n"
    "bounds {\n"
    "\t( -1 -1 -1 ) ( 1 1 1 )\n"
    "\t( -1 -1 -1 ) ( 1 1 1 )\n"
    "\t( -1 -1 -1 ) ( 1 1 1 )\n"
    "}\n"
    "\n"
    "baseframe {\n"
    "\t( 0 0 0 ) ( 0 0 0 )\n"
    "\t( 1 0 0 ) ( 0 0 -0.70710678 )\n"
    "}\n"
    "\n"
    "frame 0 {\n\t0\n}\n"
    "\n"
    "frame 1 {\n\t10\n}\n"
    "\n"
    "frame 2 {\n\t20\n}\n";

// A 2 × 2 uncompressed 24-bit image.
std::string tinyTga(unsigned char value)
{
    // The TGA header is 18 bytes. Byte 2 is the type, 2 for uncompressed true colour; bytes 12 and
    // 14 are the low halves of width and height; byte 16 is the bits per pixel. The pixels follow:
    // 2 × 2 × 3 = 12 bytes of the same value, which makes a grey image.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 24;
    bytes.append(12, static_cast<char>(value));
    return bytes;
}

// Adds a temporary folder and an engine pointed at it. The model folder is relative and written
// with backslashes, while the tests create the files with forward slashes, so loading has to cope
// with both.
class CreatureLoad : public SkinningGl {
protected:
    void SetUp() override
    {
        SkinningGl::SetUp();
        folder_ = Engine::engine->modelFolder;
        Engine::engine->modelFolder = ".\\models\\";
        // Without a creature shader there is no tangent location to take over. Tests that need one
        // put in their own.
        Engine::engine->creatureShader = nullptr;
    }
    void TearDown() override
    {
        Engine::engine->modelFolder = folder_;
        // A test may have pointed this at a shader on its own stack, which is gone by now.
        Engine::engine->creatureShader = nullptr;
        SkinningGl::TearDown();
    }

    // As a member it exists before SetUp and lasts until after TearDown, so the relative paths
    // stay valid for the whole test.
    TempWorkDir dir_;
    std::string folder_;
};

}  // namespace

// One creature goes through the whole path: files, materials, buffers, animation, skinning,
// drawing.
TEST_F(CreatureLoad, ReadsModelMaterialsAndAnimationAndPlaysIt)
{
    dir_.write("models/creature/body.md5mesh", kModel);
    dir_.write("models/creature/walk.md5anim", kAnimation);
    dir_.write("models/creature/skin_d.tga", tinyTga(200));
    dir_.write("models/creature/skin_s.tga", tinyTga(100));
    Material* skin = new Material();
    skin->name = "fixtures/creature_skin";
    skin->diffuseMapFilename = "creature\\skin_d.tga";
    skin->specularMapFilename = "creature\\skin_s.tga";
    MaterialLibrary::instance()->materials[skin->name] = skin;
    // The shader is made without a program. Its tangentLocation is all that is filled in, and load
    // must carry that number over to the creature's tangentAttribute.
    CreatureShader shader{CreatureShader::Unbuilt{}};
    shader.tangentLocation = 5;
    Engine::engine->creatureShader = &shader;

    Creature creature;
    creature.modelFile = "creature\\body.md5mesh";
    creature.animationFile = "creature\\walk.md5anim";
    std::string output = captureStdout([&] { creature.load(); });

    // The fixed line, what the mesh looked for and where, then what loaded.
    const std::vector<std::string> lines = splitLines(output);
    ASSERT_EQ(3u, lines.size()) << output;
    EXPECT_EQ("Shader 'fixtures/no_such_material'was NOT found in the library:", lines[0]);
    // rfind with position 0 can match only at the start, so this tests how the line begins. The
    // rest of it, with the names of known materials, is left open.
    EXPECT_EQ(0u, lines[1].rfind("Warning: '.\\models\\creature\\body.md5mesh': a creature, mesh 1 looks for the "
                                 "material 'fixtures/no_such_material', which no material file defines (",
                                 0))
        << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find("'fixtures/creature_skin'")) << lines[1];
    // Every point of the model has z = 0, hence a height of 0.0.
    EXPECT_EQ("A creature '.\\models\\creature\\body.md5mesh': 3 meshes, 2 joints, 5 vertices, 0.0 units high; "
              "animation 'creature\\walk.md5anim': 3 frames at 10 fps.",
              lines[2]);
    ASSERT_EQ(3, creature.meshCount);
    EXPECT_EQ(skin, creature.meshes[0].material);
    EXPECT_EQ(nullptr, creature.meshes[1].material);
    EXPECT_EQ(skin, creature.meshes[2].material);
    EXPECT_NE(0u, skin->diffuseMapTexture);
    EXPECT_NE(0u, skin->specularMapTexture);
    EXPECT_EQ(5, creature.tangentAttribute);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(0u, creature.positionBuffers[i]);
        EXPECT_NE(0u, creature.indexBuffers[i]);
    }
    // Bind-pose normals were prepared: the weights of the triangle face −z.
    EXPECT_NEAR(-1.0f, creature.meshes[0].weights[0].normal.z, 1e-5f);

    ASSERT_NE(nullptr, creature.animation);
    ASSERT_TRUE(creature.animation->loaded);
    // Frame 2, joint 1. The root is at x = 20 there and the arm one unit further, at 21. The sign
    // of z is dropped in the check because a quaternion and its negative are the same rotation.
    const Md5Joint& arm = creature.animation->frameSkeletons[2][1];
    EXPECT_NEAR(21.0f, arm.position.x, 1e-5f);
    EXPECT_NEAR(kHalfRoot, std::fabs(arm.orientation.z), 1e-5f);

    // 150 ms at 10 fps: frame 1.5, the root at x = 15.
    creature.update(150);
    EXPECT_NEAR(1.5f, creature.animationTime, 1e-6f);
    EXPECT_NEAR(15.0f, creature.joints[0].position.x, 1e-4f);
    const std::vector<float> body = readBuffer<float>(creature.positionBuffers[0], 9);
    // Index 3 is the x of the second vertex, which lies one unit from the root: 15 + 1.
    EXPECT_NEAR(16.0f, body[3], 1e-4f);
    // The mesh on the arm: one unit along the arm's x, which points along +y.
    const std::vector<float> onArm = readBuffer<float>(creature.positionBuffers[1], 3);
    // The arm itself is at (16, 0, 0), and its unit along x becomes a unit along y, so the vertex
    // lands on (16, 1, 0).
    EXPECT_NEAR(16.0f, onArm[0], 1e-4f);
    EXPECT_NEAR(1.0f, onArm[1], 1e-4f);
    expectBuffersHoldTheSkin(creature);

    creature.drawMesh(0);
    EXPECT_EQ(static_cast<GLint>(skin->diffuseMapTexture), textureOnUnit(GL_TEXTURE1_ARB));
    EXPECT_EQ(static_cast<GLint>(skin->specularMapTexture), textureOnUnit(GL_TEXTURE2_ARB));
    // The material was given no bump map, so unit 3 must be empty.
    EXPECT_EQ(0, textureOnUnit(GL_TEXTURE3_ARB));
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    // The library is shared by the whole process. Left in it, the material would be found by later
    // tests that expect it to be missing.
    MaterialLibrary::instance()->materials.erase(skin->name);
}

TEST_F(CreatureLoad, FailuresLeaveAnEmptyModelAndTheProgramGoesOn)
{
    std::string badVersion = kModel;
    // The first "10" in the text is the one of MD5Version, so the version alone is changed.
    badVersion.replace(badVersion.find("10"), 2, "9");
    dir_.write("models/bad.md5mesh", badVersion);
    dir_.write("models/good.md5mesh", kModel);
    dir_.write("models/walk.md5anim", kAnimation);
    struct Case {
        const char* what;
        const char* model;
        const char* animation;
        const char* output;
        bool animationLoaded;
    };
    // The expected output is the whole text. A model file that can't be opened stops the load
    // before the animation, although walk.md5anim exists; one with the wrong version doesn't. The
    // last case adds the animation's own error after the model's two.
    const Case cases[] = {
        {"missing model: no animation either", "missing.md5mesh", "walk.md5anim",
         "Error: could not open file '.\\models\\missing.md5mesh'!\n", false},
        {"unreadable model: the animation is still read", "bad.md5mesh", "walk.md5anim",
         "Error: This version (9) is not supported.\n"
         "Error: '.\\models\\bad.md5mesh': MD5Version 9 is not read, only version 10 is; export the file as MD5 "
         "version 10.\n",
         true},
        {"missing animation", "bad.md5mesh", "gone.md5anim",
         "Error: This version (9) is not supported.\n"
         "Error: '.\\models\\bad.md5mesh': MD5Version 9 is not read, only version 10 is; export the file as MD5 "
         "version 10.\n"
         "Error: could not open file '.\\models\\gone.md5anim'!\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Creature creature;
        creature.modelFile = c.model;
        creature.animationFile = c.animation;
        std::string output = captureStdout([&] { creature.load(); });
        EXPECT_EQ(c.output, output);
        EXPECT_EQ(0, creature.meshCount);
        EXPECT_EQ(0, creature.jointCount);
        EXPECT_EQ(-1, creature.tangentAttribute);
        bool built = creature.animation && creature.animation->loaded;
        EXPECT_EQ(c.animationLoaded, built);
        if (built) {
            // The frames were built although no model was there to compare joints with: the root
            // of frame 2 is at x = 20.
            EXPECT_NEAR(20.0f, creature.animation->frameSkeletons[2][0].position.x, 1e-5f);
        }

        // Playing on an empty model has to be harmless, even with an animation loaded: there are
        // no joints, and none may be added.
        creature.update(150);
        EXPECT_TRUE(creature.joints.empty());
    }

    // Without an animation file nothing is made; the model still loads.
    Creature still;
    still.modelFile = "good.md5mesh";
    captureStdout([&] { still.load(); });
    EXPECT_EQ(nullptr, still.animation);
    EXPECT_EQ(3, still.meshCount);
}

namespace {

// Compares two vectors as raw memory, so structs without an equality operator can be compared too,
// to the last bit. The allocator is a parameter so that vectors with a special one are accepted.
template <class T, class Allocator>
bool sameBytes(const std::vector<T, Allocator>& a, const std::vector<T, Allocator>& b)
{
    // The size is compared first, so memcmp stays within both. Empty vectors skip it, since their
    // data() may be null and memcmp must not be given that.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every model field of a copy equals that of a creature that read the file itself.
void expectSameModel(const Creature& read, const Creature& copy)
{
    // A failed ASSERT in here leaves this helper but not the calling test. The counts are asserted
    // before the loop because both creatures are indexed with the same m.
    EXPECT_EQ(read.readOk, copy.readOk);
    EXPECT_EQ(read.formatVersion, copy.formatVersion);
    EXPECT_STREQ(read.commandLine, copy.commandLine);
    EXPECT_STREQ(read.lineBuffer, copy.lineBuffer);
    EXPECT_EQ(read.tangentAttribute, copy.tangentAttribute);
    ASSERT_EQ(read.jointCount, copy.jointCount);
    EXPECT_TRUE(sameBytes(read.joints, copy.joints));
    ASSERT_EQ(read.meshCount, copy.meshCount);
    ASSERT_EQ(read.meshes.size(), copy.meshes.size());
    for (size_t m = 0; m < read.meshes.size(); ++m) {
        SCOPED_TRACE(m);
        const Md5Mesh& a = read.meshes[m];
        const Md5Mesh& b = copy.meshes[m];
        EXPECT_STREQ(a.shader, b.shader);
        // The same pointer is expected, not an equal material: both creatures looked the name up
        // in one library.
        EXPECT_EQ(a.material, b.material);
        EXPECT_EQ(a.vertexCount, b.vertexCount);
        EXPECT_EQ(a.triangleCount, b.triangleCount);
        EXPECT_EQ(a.weightCount, b.weightCount);
        EXPECT_TRUE(sameBytes(a.vertices, b.vertices));
        EXPECT_TRUE(sameBytes(a.triangles, b.triangles));
        // The prepared bind-pose normals and tangents included.
        EXPECT_TRUE(sameBytes(a.weights, b.weights));
        EXPECT_TRUE(sameBytes(read.meshPositions[m], copy.meshPositions[m]));
        EXPECT_TRUE(sameBytes(read.meshNormals[m], copy.meshNormals[m]));
        EXPECT_TRUE(sameBytes(read.meshTangents[m], copy.meshTangents[m]));
        EXPECT_EQ(read.meshTexCoords[m], copy.meshTexCoords[m]);
        EXPECT_EQ(read.meshIndices[m], copy.meshIndices[m]);
        ASSERT_EQ(read.skinLayouts.size(), copy.skinLayouts.size());
        EXPECT_TRUE(sameBytes(read.skinLayouts[m].blocks, copy.skinLayouts[m].blocks));
        EXPECT_TRUE(sameBytes(read.skinLayouts[m].slots, copy.skinLayouts[m].slots));
        // Buffers of its own, with the same contents.
        EXPECT_NE(0u, copy.texCoordBuffers[m]);
        EXPECT_NE(read.texCoordBuffers[m], copy.texCoordBuffers[m]);
        EXPECT_NE(read.positionBuffers[m], copy.positionBuffers[m]);
        // The copy's buffers are compared with the arrays of the creature that read the file
        // itself, so this covers the upload as well as the copied data.
        EXPECT_EQ(read.meshTexCoords[m], readBuffer<float>(copy.texCoordBuffers[m], copy.meshTexCoords[m].size()));
        EXPECT_EQ(read.meshIndices[m], readBuffer<uint32_t>(copy.indexBuffers[m], copy.meshIndices[m].size()));
    }
}

// File names relative to the model folder, one entry for each creature of a list.
struct CreatureFiles {
    const char* model;
    const char* animation;
};

// Each creature loaded on its own, and the same list loaded at once by
// loadCreatures, with what each way printed.
template <size_t N>
void loadAloneAndTogether(const CreatureFiles (&entries)[N], std::vector<Creature>& alone, std::string& aloneOutput,
                          std::vector<Creature>& together, std::string& togetherOutput)
{
    // Both vectors get their full size here, before pointers to their elements are taken. N comes
    // from the array argument, so the entries and the two results have the same length.
    alone = std::vector<Creature>(N);
    together = std::vector<Creature>(N);
    for (size_t i = 0; i < N; ++i) {
        for (Creature* c : {&alone[i], &together[i]}) {
            c->modelFile = entries[i].model;
            c->animationFile = entries[i].animation;
        }
        // Appended in the order of the entries, so the text can be compared with that of one
        // loadCreatures call. The caller passes in an empty string.
        aloneOutput += captureStdout([&] { alone[i].load(); });
    }
    std::vector<Creature*> list;
    for (Creature& c : together)
        list.push_back(&c);
    // The creatures in together were given just their file names so far; this one call loads the
    // whole list.
    togetherOutput = captureStdout([&] { loadCreatures(Engine::engine->modelFolder, list); });
}

}  // namespace

// Creatures naming one animation file share one read of it: its warnings
// are printed for each, its frames are built by the first creature it fits
// (not by one it does not), and a read that failed is read again.
TEST_F(CreatureLoad, CreaturesNamingOneAnimationShareItsReadAndSayTheSame)
{
    // A skeleton whose second joint has another parent: the animation does not fit it.
    std::string leg = kModel;
    // Seven characters, \"arm\", a tab and 0, are swapped so that the arm has no parent. In the
    // animations made below it still hangs on the root.
    leg.replace(leg.find("\"arm\"\t0"), 7, "\"arm\"\t-1");
    std::string cut = kAnimation;
    // The arm's base orientation loses its third number. That costs a warning for the line, but
    // the animation still loads.
    cut.replace(cut.find("\t( 1 0 0 ) ( 0 0 -0.70710678 )\n"), std::strlen("\t( 1 0 0 ) ( 0 0 -0.70710678 )\n"),
                "\t( 1 0 0 ) ( 0 0 )\n");
    std::string broken = kAnimation;
    // A frame rate of 0 makes the read fail, so this file stands for an animation that can't be
    // shared.
    broken.replace(broken.find("frameRate 10"), 12, "frameRate 0");
    dir_.write("models/body.md5mesh", kModel);
    dir_.write("models/leg.md5mesh", leg);
    dir_.write("models/cut.md5anim", cut);
    dir_.write("models/broken.md5anim", broken);

    // The creature that doesn't fit comes first on purpose: the shared animation must wait for the
    // second entry to build its frames. The last entry comes back to the file after two failed
    // reads of another one.
    const CreatureFiles entries[] = {{"leg.md5mesh", "cut.md5anim"},
                             {"body.md5mesh", "cut.md5anim"},
                             {"body.md5mesh", "broken.md5anim"},
                             {"body.md5mesh", "broken.md5anim"},
                             {"body.md5mesh", "cut.md5anim"}};
    std::vector<Creature> alone, together;
    std::string aloneOutput, togetherOutput;
    loadAloneAndTogether(entries, alone, aloneOutput, together, togetherOutput);
    EXPECT_EQ(aloneOutput, togetherOutput);

    // Three entries name the cut file, so its warning appears three times although it is read
    // once. The broken file is named twice and gives two errors, and just the first entry has the
    // wrong skeleton.
    EXPECT_EQ(3u, countOf(togetherOutput, "Warning: '.\\models\\cut.md5anim': line ")) << togetherOutput;
    EXPECT_EQ(2u, countOf(togetherOutput, "Error: Could not find the frameRate in the model.\n")) << togetherOutput;
    EXPECT_EQ(1u, countOf(togetherOutput, "does not play it")) << togetherOutput;

    ASSERT_NE(nullptr, together[1].animation);
    // The first creature points at the shared animation too, even though it can't play it;
    // animationFits is what tells them apart.
    EXPECT_EQ(together[0].animation, together[1].animation);
    EXPECT_EQ(together[1].animation, together[4].animation);
    ASSERT_NE(nullptr, together[2].animation);
    // Each failed read leaves an animation object of its own.
    EXPECT_NE(together[2].animation, together[3].animation);
    EXPECT_FALSE(together[2].animation->loaded);

    for (size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alone[i].animationFits, together[i].animationFits);
        // Three steps of 70 ms make 210 ms, which is 2.1 frames at 10 a second. The creatures
        // share the animation but keep their own time, so updating one must not move another.
        for (int step = 0; step < 3; ++step) {
            alone[i].update(70);
            together[i].update(70);
            EXPECT_EQ(alone[i].animationTime, together[i].animationTime);
            EXPECT_TRUE(sameBytes(alone[i].joints, together[i].joints));
            for (int m = 0; m < together[i].meshCount; ++m)
                EXPECT_TRUE(sameBytes(skinnedPositions(alone[i], m), skinnedPositions(together[i], m)));
        }
    }
    // Played from built frames: 2.1 frames carried over to 0.1, a tenth of
    // the way from x 0 to x 10 (unbuilt frames would leave the root at 0).
    EXPECT_NEAR(1.0f, together[4].joints[0].position.x, 1e-4f);
}

// An animation made for another skeleton is not played: one line names both
// files and the first difference, and the creature keeps its bind pose.
TEST_F(CreatureLoad, AnAnimationForAnotherSkeletonIsNotPlayed)
{
    std::string oneJoint = kAnimation;
    // Joint count, hierarchy line and base frame line are changed together. The file is then
    // consistent in itself, and the skeleton is the one thing left to object to.
    oneJoint.replace(oneJoint.find("numJoints 2"), 11, "numJoints 1");
    oneJoint.replace(oneJoint.find("\t\"arm\"\t0 0 0\t// root\n"), std::strlen("\t\"arm\"\t0 0 0\t// root\n"), "");
    oneJoint.replace(oneJoint.find("\t( 1 0 0 ) ( 0 0 -0.70710678 )\n"),
                     std::strlen("\t( 1 0 0 ) ( 0 0 -0.70710678 )\n"), "");
    std::string otherParent = kAnimation;
    // Here the joint count agrees and the difference lies in a parent, so the check has to look
    // further than the count.
    otherParent.replace(otherParent.find("\"arm\"\t0 "), 8, "\"arm\"\t-1 ");
    dir_.write("models/body.md5mesh", kModel);
    dir_.write("models/flag.md5anim", oneJoint);
    dir_.write("models/turn.md5anim", otherParent);
    struct Case {
        const char* animation;
        const char* line;
    };
    const Case cases[] = {
        {"flag.md5anim", "Error: '.\\models\\flag.md5anim': a creature ('body.md5mesh') does not play it, its joints "
                         "do not match: 'flag.md5anim' has 1 joint, 'body.md5mesh' has 2. The creature stands in its "
                         "bind pose; give it an animation made for its own skeleton."},
        {"turn.md5anim", "Error: '.\\models\\turn.md5anim': a creature ('body.md5mesh') does not play it, its joints "
                         "do not match: joint 1 (\"arm\") has parent -1 in 'turn.md5anim' and 0 in 'body.md5mesh'. "
                         "The creature stands in its bind pose; give it an animation made for its own skeleton."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        Creature creature;
        creature.modelFile = "body.md5mesh";
        creature.animationFile = c.animation;
        const std::string output = captureStdout([&] { creature.load(); });
        const std::vector<std::string> lines = splitLines(output);
        // After the materials' lines (no material file was read here).
        ASSERT_LE(2u, lines.size()) << output;
        // The line before the last is the refusal, and the last is the summary. Counting from the
        // end leaves room for the material lines in front.
        EXPECT_EQ(c.line, lines[lines.size() - 2]);
        EXPECT_NE(std::string::npos, lines.back().find("; animation '" + std::string(c.animation) + "' not played"))
            << lines.back();
        const std::vector<Md5Joint> bind = creature.joints;
        // Skinned once by hand so that the store holds the bind pose before the updates, to be
        // compared with afterwards.
        creature.skinMesh(0);
        const std::vector<float> bindSkinned = skinnedPositions(creature, 0);
        for (int step = 0; step < 3; ++step)
            creature.update(150);
        // Three updates of 150 ms would be 4.5 frames if the animation were played; the time must
        // not have moved.
        EXPECT_EQ(0.0f, creature.animationTime);
        EXPECT_TRUE(sameBytes(bind, creature.joints));
        EXPECT_TRUE(sameBytes(bindSkinned, skinnedPositions(creature, 0)));
    }
}

// Creatures naming one file read it once; each still prints, loads and
// animates as if it had read the file itself.
TEST_F(CreatureLoad, CreaturesNamingOneModelShareItsReadAndSayTheSame)
{
    // One mesh more promised than held: a read that succeeds with a warning.
    std::string promisingMore = kModel;
    promisingMore.replace(promisingMore.find("numMeshes 3"), 11, "numMeshes 4");
    dir_.write("models/body.md5mesh", promisingMore);
    dir_.write("models/other.md5mesh", kModel);
    dir_.write("models/walk.md5anim", kAnimation);
    dir_.write("models/skin_d.tga", tinyTga(200));
    Material* skin = new Material();
    skin->name = "fixtures/creature_skin";
    skin->diffuseMapFilename = "skin_d.tga";
    MaterialLibrary::instance()->materials[skin->name] = skin;
    CreatureShader shader{CreatureShader::Unbuilt{}};
    // The location must reach the creatures that share a read as well as the first one;
    // expectSameModel compares it.
    shader.tangentLocation = 6;
    Engine::engine->creatureShader = &shader;

    // Entries 0, 3 and 5 name one model, with another file and a missing one between them, so
    // sharing can't depend on being neighbours. Entry 2 has nearly the same text under another
    // name and must be read on its own. The missing file is named twice, so its error is due
    // twice.
    const CreatureFiles entries[] = {{"body.md5mesh", "walk.md5anim"}, {"missing.md5mesh", ""},
                             {"other.md5mesh", ""},            {"body.md5mesh", ""},
                             {"missing.md5mesh", "walk.md5anim"}, {"body.md5mesh", "walk.md5anim"}};
    std::vector<Creature> alone, together;
    std::string aloneOutput, togetherOutput;
    loadAloneAndTogether(entries, alone, aloneOutput, together, togetherOutput);

    // The warning and the missing material lines once per creature naming body.
    const std::string bodyLines =
        "Warning: '.\\models\\body.md5mesh': numMeshes is 4, but the file holds 3 meshes; those are kept.\n"
        "Shader 'fixtures/no_such_material'was NOT found in the library:\n"
        "Warning: '.\\models\\body.md5mesh': a creature, mesh 1 looks for the material 'fixtures/no_such_material'";
    // One creature loaded by itself confirms how the output begins. The last of the expected lines
    // stops midway, before the list of known materials.
    const std::string oneBody = captureStdout([&] { Creature c; c.modelFile = "body.md5mesh"; c.load(); });
    EXPECT_EQ(0u, oneBody.rfind(bodyLines, 0)) << oneBody;
    EXPECT_EQ(aloneOutput, togetherOutput);
    EXPECT_EQ(3u, countOf(togetherOutput, bodyLines));

    for (size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].model);
        // Done before the updates below, while the joints still hold what loading left in them.
        expectSameModel(alone[i], together[i]);
        bool animated = alone[i].animation && alone[i].animation->loaded;
        EXPECT_EQ(animated, together[i].animation && together[i].animation->loaded);
        // Animated alike, and the first reader is not disturbed by its copies.
        alone[i].update(150);
        // 150 ms is frame 1.5 for the creatures with an animation. Those without one stay in the
        // bind pose, and both ways of loading have to agree on that too.
        together[i].update(150);
        EXPECT_TRUE(sameBytes(alone[i].joints, together[i].joints));
        for (int m = 0; m < together[i].meshCount; ++m) {
            const size_t floats = static_cast<size_t>(together[i].meshes[m].vertexCount) * 3;
            EXPECT_TRUE(sameBytes(readBuffer<float>(alone[i].positionBuffers[m], floats),
                                  readBuffer<float>(together[i].positionBuffers[m], floats)));
        }
        expectBuffersHoldTheSkin(together[i]);
    }

    // One model and one animation in memory: the read-only parts are shared,
    // the pose, skinned arrays and buffers are each creature's own.
    Creature& first = together[0];
    // These two name the same model file as entry 0, which read it first.
    for (size_t i : {size_t{3}, size_t{5}}) {
        SCOPED_TRACE(i);
        const Creature& later = together[i];
        EXPECT_TRUE(later.meshes.sharesWith(first.meshes));
        EXPECT_TRUE(later.meshIndices.sharesWith(first.meshIndices));
        EXPECT_TRUE(later.meshTexCoords.sharesWith(first.meshTexCoords));
        EXPECT_TRUE(later.skinLayouts.sharesWith(first.skinLayouts));
        // The addresses are compared and not the values: equal poses are fine, a shared array
        // isn't, as updating one creature would then move the other.
        EXPECT_NE(first.joints.data(), later.joints.data());
        // On the GL too: one index and one texture-coordinate buffer per mesh
        // and level, the skinned positions and normals each creature's own.
        EXPECT_EQ(first.modelBuffers, later.modelBuffers);
        for (int m = 0; m < later.meshCount; ++m) {
            EXPECT_EQ(first.indexBuffers[m], later.indexBuffers[m]);
            EXPECT_EQ(first.texCoordBuffers[m], later.texCoordBuffers[m]);
            EXPECT_NE(first.positionBuffers[m], later.positionBuffers[m]);
            EXPECT_NE(first.normalBuffers[m], later.normalBuffers[m]);
            EXPECT_NE(first.tangentBuffers[m], later.tangentBuffers[m]);
            // Skinned into those buffers only: nothing of the skin in memory.
            EXPECT_TRUE(later.meshPositions[m].empty() && later.meshNormals[m].empty() &&
                        later.meshTangents[m].empty());
        }
    }
    // A copy whose indices were edited uploads its own.
    together[5].meshIndices.edit()[0][0] = together[5].meshIndices[0][1];
    // Buffers are made again after the edit. The shared index buffer no longer fits this creature,
    // so it needs a new one, and the one used by the others must keep its contents.
    captureStdout([&] { together[5].createBuffers(); });
    EXPECT_NE(first.indexBuffers[0], together[5].indexBuffers[0]);
    EXPECT_EQ(together[5].meshIndices[0], readBuffer<uint32_t>(together[5].indexBuffers[0], together[5].meshIndices[0].size()));
    EXPECT_EQ(first.meshIndices[0], readBuffer<uint32_t>(first.indexBuffers[0], first.meshIndices[0].size()));
    ASSERT_NE(nullptr, first.animation);
    EXPECT_EQ(first.animation, together[5].animation);
    // Sharing goes by file name: entry 2 was read from another file, though its meshes are the
    // same.
    EXPECT_FALSE(together[2].meshes.sharesWith(first.meshes));
    // An edit is the editor's own: the creatures sharing the model keep theirs.
    const Md5Weight kept = first.meshes[0].weights[0];
    // The old weight was copied by value just before this. A bias of 7 differs from the file's 1,
    // so a write that reached the shared meshes would show in the first creature.
    together[3].meshes.edit()[0].weights[0].bias = 7.0f;
    EXPECT_FALSE(together[3].meshes.sharesWith(first.meshes));
    EXPECT_TRUE(together[5].meshes.sharesWith(first.meshes));
    EXPECT_EQ(kept.bias, first.meshes[0].weights[0].bias);
    MaterialLibrary::instance()->materials.erase(skin->name);
}
