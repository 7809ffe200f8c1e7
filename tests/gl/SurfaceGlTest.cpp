/*
 * Checks against a live OpenGL context what a Surface uploads when built and which GL state its
 * draw leaves behind. The first test reads the buffer objects back and compares them with the
 * surface's own arrays. The fixture tests then draw a prepared wall and query texture units, array
 * pointers and the tangent attribute. The last two groups render and read a pixel back, to prove
 * that tangents reach the shader and that winding follows the normal. The tests share the GL state
 * and the global Engine::engine->creatureShader, so what one changes has to be put back before the
 * next.
 */
#include "GlProbes.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "scene/Surface.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <ostream>
#include <vector>

namespace {

// The cast checks nothing, so the caller has to pass the function pointer type that belongs to the
// name.
template <typename Proc>
Proc fetch(const char* name)
{
    return reinterpret_cast<Proc>(SDL_GL_GetProcAddress(name));
}

// Returns the contents of a buffer object and writes its byte count to size. It binds the buffer
// to GL_ARRAY_BUFFER_ARB to reach it and leaves that target at 0.
std::vector<unsigned char> readBuffer(uint32_t buffer, GLint* size)
{
    auto getSubData = fetch<PFNGLGETBUFFERSUBDATAARBPROC>("glGetBufferSubDataARB");
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    ext::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, size);
    // The 0xde fill makes a read that wrote nothing show up as a mismatch, where zeroes could pass
    // for real zero coordinates.
    std::vector<unsigned char> bytes(*size > 0 ? *size : 0, 0xde);
    if (!bytes.empty())
        getSubData(GL_ARRAY_BUFFER_ARB, 0, *size, bytes.data());
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return bytes;
}

// A 10 by 5 wall in the z = 0 plane, facing +z. It is not built yet: the caller calls build()
// before drawing and deletes the wall in the end.
Surface* makeWall()
{
    Surface* wall = new Surface(SurfaceKind::Wall);
    wall->min = {0, 0, 0};
    wall->max = {10, 5, 0};
    wall->normal = {0, 0, 1};
    wall->densityX = 4;
    wall->densityY = 2;
    return wall;
}

TEST(SurfaceOnContext, BuildUploadsTheFiveArrays)
{
    Surface* wall = makeWall();
    wall->build();
    // GL keeps an error recorded until glGetError reads it, so one check here covers the calls
    // build() made.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    struct Upload {
        const char* name;
        uint32_t buffer;
        const void* data;
        // Expected bytes for one quad: four corners of three floats make 4 * 3 * 4 = 48, four
        // texture coordinate pairs make 4 * 2 * 4 = 32, and four 4-byte indices make 16.
        GLint size;
    } uploads[] = {
        {"vertices", wall->vertexBuffer, wall->vertices, 48},
        {"normals", wall->normalBuffer, wall->normals, 48},
        {"texCoords", wall->texCoordBuffer, wall->texCoords, 32},
        {"tangents", wall->tangentBuffer, wall->tangents, 48},
        {"indices", wall->indexBuffer, wall->indices, 16},
    };
    for (const Upload& u : uploads) {
        SCOPED_TRACE(u.name);
        // 0 is never the name of a buffer object, so the test stops here before trying to read one
        // back.
        ASSERT_NE(u.buffer, 0u);
        GLint size = 0;
        std::vector<unsigned char> bytes = readBuffer(u.buffer, &size);
        ASSERT_EQ(size, u.size);
        EXPECT_EQ(std::memcmp(bytes.data(), u.data, size), 0);
    }
    // Five distinct buffers, and the arrays they hold are the computed ones.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            EXPECT_NE(uploads[i].buffer, uploads[j].buffer);
    EXPECT_EQ(wall->vertices[2].x, 10.0f);
    EXPECT_EQ(wall->indices[3], 3u);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    delete wall;
}

// Gives each test a built wall, four texture names and the client arrays switched on. The tests
// set a material or shader themselves, draw, and query the state that is left.
class SurfaceDraw : public testing::Test {
protected:
    void SetUp() override
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glGenTextures(4, textures);
        surface = makeWall();
        surface->build();
    }
    void TearDown() override
    {
        // Tests point this at a shader on their own stack, which is gone once the test body has
        // returned, so the pointer is cleared before anything else.
        Engine::engine->creatureShader = nullptr;
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB}) {
            ext::glActiveTextureARB(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glDeleteTextures(4, textures);
        delete surface;
    }

    // What an earlier draw (a creature's mesh) leaves on the three units.
    void bindOthers()
    {
        const GLenum units[] = {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB};
        for (int i = 0; i < 3; ++i) {
            ext::glActiveTextureARB(units[i]);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
        }
        // Leaves a unit other than 0 active, so a test that finds unit 0 active afterwards knows
        // that draw() switched to it.
        ext::glActiveTextureARB(GL_TEXTURE2_ARB);
    }

    GLuint textures[4] = {};
    Surface* surface = nullptr;
};

// A surface without -material binds nothing: the units keep what the draw
// before left on them.
TEST_F(SurfaceDraw, WithoutMaterialBindsNothingAndLeavesUnitZeroActive)
{
    bindOthers();
    surface->draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_EQ(textureOnUnit(GL_TEXTURE1_ARB), static_cast<GLint>(textures[0]));
    EXPECT_EQ(textureOnUnit(GL_TEXTURE2_ARB), static_cast<GLint>(textures[1]));
    EXPECT_EQ(textureOnUnit(GL_TEXTURE3_ARB), static_cast<GLint>(textures[2]));
}

// A -material that names no material draws the checker, with 0 on the other units.
TEST_F(SurfaceDraw, UnknownMaterialBindsThePlaceholderAndZeroOnUnitsTwoAndThree)
{
    surface->materialName = "textures/gone";
    bindOthers();
    surface->draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_EQ(textureOnUnit(GL_TEXTURE1_ARB), static_cast<GLint>(placeholderTexture()));
    EXPECT_EQ(textureOnUnit(GL_TEXTURE2_ARB), 0);
    EXPECT_EQ(textureOnUnit(GL_TEXTURE3_ARB), 0);
}

TEST_F(SurfaceDraw, MaterialTexturesGoToTheirUnits)
{
    Material material;
    material.diffuseMapTexture = textures[0];
    material.specularMapTexture = textures[1];
    material.bumpMapTexture = 0;  // no bump map: the unit gets 0, not what it held
    material.mapTexture = textures[3];
    surface->material = &material;
    bindOthers();
    surface->draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_EQ(textureOnUnit(GL_TEXTURE1_ARB), static_cast<GLint>(textures[0]));
    EXPECT_EQ(textureOnUnit(GL_TEXTURE2_ARB), static_cast<GLint>(textures[1]));
    // Unit 3 held textures[2] before the draw, so 0 here shows that a missing bump map is bound as
    // 0 and not skipped.
    EXPECT_EQ(textureOnUnit(GL_TEXTURE3_ARB), 0);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}

TEST_F(SurfaceDraw, ArraysPointAtTheSurfaceBuffersAndTheTangentAttributeIsOnlyOnForTheDraw)
{
    // The Unbuilt tag gives a shader object whose location can be set by hand. The 5 only has to
    // match the index in the attribute queries below.
    CreatureShader shader{CreatureShader::Unbuilt{}};
    shader.tangentLocation = 5;
    Engine::engine->creatureShader = &shader;
    auto getAttrib = fetch<PFNGLGETVERTEXATTRIBIVARBPROC>("glGetVertexAttribivARB");

    surface->draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // GL records the bound buffer for each array when its pointer is set, so these bindings can
    // still be read after GL_ARRAY_BUFFER_ARB itself has gone back to 0.
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB), static_cast<GLint>(surface->vertexBuffer));
    EXPECT_EQ(glInteger(GL_NORMAL_ARRAY_BUFFER_BINDING_ARB), static_cast<GLint>(surface->normalBuffer));
    EXPECT_EQ(glInteger(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB),
              static_cast<GLint>(surface->texCoordBuffer));
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_SIZE), 3);
    EXPECT_EQ(glInteger(GL_TEXTURE_COORD_ARRAY_SIZE), 2);
    // No query below is expected to give -1, so one that writes nothing fails its check.
    GLint attribBuffer = -1, attribSize = -1, attribEnabled = -1, attribNormalised = -1;
    getAttrib(5, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB, &attribBuffer);
    getAttrib(5, GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB, &attribSize);
    getAttrib(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &attribEnabled);
    getAttrib(5, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB, &attribNormalised);
    EXPECT_EQ(attribBuffer, static_cast<GLint>(surface->tangentBuffer));
    EXPECT_EQ(attribSize, 3);
    EXPECT_EQ(attribNormalised, GL_FALSE);
    // The pointer stays recorded but the array is off again. Left on, later draws would go on
    // fetching this attribute from the wall's tangents.
    EXPECT_EQ(attribEnabled, GL_FALSE);
    // A creature's client-memory arrays come next: no buffer is left bound.
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    // With an element buffer still bound, glDrawElements would take a client-memory index pointer
    // as an offset into that buffer.
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0);
}

TEST_F(SurfaceDraw, NoTangentAttributeWithoutLocation)
{
    CreatureShader shader{CreatureShader::Unbuilt{}};  // tangentLocation -1: the shader has no "tangent"
    Engine::engine->creatureShader = &shader;
    surface->draw();
    // Passed on as an unsigned attribute index, -1 would be out of range and raise
    // GL_INVALID_VALUE, which this check would catch.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Engine::engine->creatureShader = nullptr;
    surface->draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
}

// A program that paints each fragment with the tangent it receives.
GLhandleARB tangentColourProgram()
{
    // ftransform() applies the fixed-function matrices, so the projection a test loads with
    // glOrtho also holds for this program.
    const char* vertex =
        "attribute vec3 tangent;\n"
        "varying vec3 t;\n"
        "void main() { t = tangent; gl_Position = ftransform(); }\n";
    // Colours are clamped to 0..1, so without abs() a negative component such as -0.75 would come
    // out as 0.
    const char* fragment =
        "varying vec3 t;\n"
        "void main() { gl_FragColor = vec4(abs(t), 1.0); }\n";
    GLhandleARB program = ext::glCreateProgramObjectARB();
    for (auto [type, source] : {std::make_pair(GL_VERTEX_SHADER_ARB, vertex),
                                std::make_pair(GL_FRAGMENT_SHADER_ARB, fragment)}) {
        GLhandleARB shader = ext::glCreateShaderObjectARB(type);
        ext::glShaderSourceARB(shader, 1, &source, nullptr);
        ext::glCompileShaderARB(shader);
        GLint compiled = 0;
        ext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(compiled, GL_TRUE);
        ext::glAttachObjectARB(program, shader);
    }
    ext::glLinkProgramARB(program);
    GLint linked = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
}

// The shader must see the surface's tangents, not the attribute's current value.
TEST_F(SurfaceDraw, TheShaderReceivesTheTangentsDuringTheDraw)
{
    Surface wall(SurfaceKind::Wall);
    wall.min = {0, 0, 0};
    wall.max = {10, 5, 0};
    // The tilted normal yields a tangent with three different non-zero components, so a swapped or
    // lost one changes the pixel.
    wall.normal = {0.5f, 0.25f, 0.75f};  // tangent (-0.75, 0.25, 0.5)
    wall.build();

    GLhandleARB program = tangentColourProgram();
    CreatureShader shader{CreatureShader::Unbuilt{}};
    shader.tangentLocation = ext::glGetAttribLocationARB(program, "tangent");
    // Attribute 0 stands for the vertex position itself, so the current value set below would not
    // be an ordinary one there.
    ASSERT_GT(shader.tangentLocation, 0);
    Engine::engine->creatureShader = &shader;
    const GLuint location = static_cast<GLuint>(shader.tangentLocation);
    ext::glDisableVertexAttribArrayARB(location);
    // With the array off, the shader would get this current value and paint black. A coloured
    // pixel therefore proves that draw() enabled the array.
    ext::glVertexAttrib3fARB(location, 0, 0, 0);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps the 10 by 5 wall exactly onto the viewport, so the pixel read at its middle lies well
    // inside the wall.
    glOrtho(0, 10, 0, 5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ext::glUseProgramObjectARB(program);
    wall.draw();
    ext::glUseProgramObjectARB(0);
    unsigned char pixel[4] = {};
    glReadPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glEnable(GL_DEPTH_TEST);

    // Components times 255: 0.75 gives 191.25, 0.25 gives 63.75 and 0.5 gives 127.5. The tolerance
    // of 1 allows for rounding.
    EXPECT_NEAR(pixel[0], 191, 1);
    EXPECT_NEAR(pixel[1], 64, 1);
    EXPECT_NEAR(pixel[2], 128, 1);
    ext::glDeleteObjectARB(program);
}

// Seen from the side its normal points to, with front faces culled as in the
// lit pass, a surface covers the middle of the window; from behind it does not.
struct Facing {
    const char* name;
    SurfaceKind kind;
    Float3 min, max, normal;
};

// Cases show by name in test output.
void PrintTo(const Facing& c, std::ostream* os) { *os << c.name; }

// Every extent is centred on the origin, where the camera looks, and is flat along its normal's
// axis. Opposite walls share the same extent, so only the normal can decide their winding.
const Facing kFacings[] = {
    {"WallPlusZ", SurfaceKind::Wall, {-10, -10, 0}, {10, 10, 0}, {0, 0, 1}},
    {"WallMinusZ", SurfaceKind::Wall, {-10, -10, 0}, {10, 10, 0}, {0, 0, -1}},
    {"WallPlusX", SurfaceKind::Wall, {0, -10, -10}, {0, 10, 10}, {1, 0, 0}},
    {"WallMinusX", SurfaceKind::Wall, {0, -10, -10}, {0, 10, 10}, {-1, 0, 0}},
    {"FloorPlusY", SurfaceKind::Floor, {-10, 0, -10}, {10, 0, 10}, {0, 1, 0}},
    {"CeilingMinusY", SurfaceKind::Ceiling, {-10, 0, -10}, {10, 0, 10}, {0, -1, 0}},
};

class SurfaceFacing : public testing::TestWithParam<Facing> {
protected:
    // Red of the window's middle pixel after drawing the surface seen from eye.
    static int middleRed(const Surface& surface, Float3 eye)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        // With counter-clockwise as front and front faces culled, only a quad wound clockwise as
        // seen from the eye gets drawn.
        glCullFace(GL_FRONT);
        glFrontFace(GL_CCW);
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A surface reaching from -10 to 10 fills the middle half of this view, pixels 64 to 192,
        // so pixel 128 is at its centre. The eye is 50 away, between the planes at 1 and 200.
        glOrtho(-20, 20, -20, 20, 1, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Looking straight along y, an up vector of (0, 1, 0) would be parallel to the view
        // direction and give no usable matrix, so floors and ceilings use (0, 0, 1).
        const bool vertical = eye.x == 0 && eye.z == 0;
        gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, vertical ? 0 : 1, vertical ? 1 : 0);
        glColor4f(1, 1, 1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        surface.draw();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_CULL_FACE);
        unsigned char pixel[4] = {};
        glReadPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return pixel[0];
    }
};

TEST_P(SurfaceFacing, VisibleOnlyFromTheSideItsNormalPointsTo)
{
    const Facing& f = GetParam();
    Surface surface(f.kind);
    surface.min = f.min;
    surface.max = f.max;
    surface.normal = f.normal;
    surface.build();
    // The eye stands 50 units out along the normal: for WallMinusX the front eye is at (-50, 0, 0)
    // and the back eye at (50, 0, 0).
    const Float3 front{f.normal.x * 50, f.normal.y * 50, f.normal.z * 50};
    const Float3 back{-front.x, -front.y, -front.z};
    EXPECT_EQ(middleRed(surface, front), 255);
    // middleRed() clears the window on each call, so the 0 cannot be hidden by the white of the
    // draw before.
    EXPECT_EQ(middleRed(surface, back), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceFacing, testing::ValuesIn(kFacings),
                         [](const testing::TestParamInfo<Facing>& instance) { return instance.param.name; });

}  // namespace
