/*
 * Builds small scenes for rendering tests, draws them with the engine's own frame and reads the
 * result back for checks. The constructor sets aside settings and lists of the global Engine and
 * puts test values in their place. The add methods append to those lists, initialise prepares what
 * was added, and render leaves the frame in pixels, which pixel and average read. The destructor
 * deletes what the lists hold and restores the saved values. Calls therefore go add, initialise,
 * render, query, with a GL context current and Engine::engine set beforehand.
 */
#include "FrameScene.h"

#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Light.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "model/Creature.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string shaderFolderWithDefine(const TempWorkDir& dir, const std::string& define)
{
    const char* files[] = {"creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl",
                           "env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl",
                           "lightScattering_vertexShader.glsl", "lightScattering_fragmentShader.glsl"};
    for (const char* file : files) {
        std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/shaders/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        if (std::string(file) == "creature_fragmentShader_shadow.glsl") {
            const size_t version = source.find("#version");
            // GLSL wants #version ahead of other directives, so the define goes at the start of
            // the line after it, or at the very top when there is no #version. With "#version 120"
            // opening the file, the newline is at 12 and the insertion at 13.
            const size_t after = version == std::string::npos ? 0 : source.find('\n', version) + 1;
            source.insert(after, "#define " + define + "\n");
        }
        dir.write(std::string("shaders/") + file, source);
    }
    return dir.path() + "/shaders/";
}

std::string boxModel(float halfX, float halfY, float height, const char* shader)
{
    // Eight corners; each face a quad of two triangles, wound clockwise seen
    // from outside as the models are.
    const float c[8][3] = {{-halfX, -halfY, 0}, {halfX, -halfY, 0}, {halfX, halfY, 0}, {-halfX, halfY, 0},
                           {-halfX, -halfY, height}, {halfX, -halfY, height}, {halfX, halfY, height},
                           {-halfX, halfY, height}};
    // Corners of each face, counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::ostringstream out;
    out << "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 1\n\n"
        << "joints {\n\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\n"
        << "mesh {\n\tshader \"" << shader << "\"\n\n\tnumverts 24\n";
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Faces do not share vertices: 6 faces of 4 corners give 24, so a corner can have different
    // texture coordinates on different faces. Vertex v names weight v as its single weight, so the
    // numbering here and in the weight loop must stay the same.
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            int v = f * 4 + k;
            out << "\tvert " << v << " ( " << uv[k][0] << " " << uv[k][1] << " ) " << v << " 1\n";
        }
    out << "\n\tnumtris 12\n";
    for (int f = 0; f < 6; ++f) {
        int b = f * 4;
        // Swapping the last two corners turns the counter-clockwise faces into clockwise
        // triangles: face 1 has b = 4 and gives 4 6 5 and 4 7 6.
        out << "\ttri " << f * 2 << " " << b << " " << b + 2 << " " << b + 1 << "\n";
        out << "\ttri " << f * 2 + 1 << " " << b << " " << b + 3 << " " << b + 2 << "\n";
    }
    out << "\n\tnumweights 24\n";
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            // With bias 1 on an unrotated joint at the origin, the weight's position is the
            // vertex's own. Vertex 6 is face 1, k = 2, hence corner 6 at (halfX, halfY, height).
            const float* p = c[faces[f][k]];
            int v = f * 4 + k;
            out << "\tweight " << v << " 0 1 ( " << p[0] << " " << p[1] << " " << p[2] << " )\n";
        }
    out << "}\n";
    return out.str();
}

uint32_t solidTexture(int r, int g, int b)
{
    unsigned char data[4 * 4 * 3];
    for (size_t i = 0; i < sizeof data; i += 3) {
        data[i] = static_cast<unsigned char>(r);
        data[i + 1] = static_cast<unsigned char>(g);
        data[i + 2] = static_cast<unsigned char>(b);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // GL's own, which other tests expect
    // Level 0 alone is uploaded. GL's default minifying filter needs mipmaps, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

uint32_t rgbaTexture4x4(const unsigned char* texels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are 16 bytes, so the default unpack alignment of 4 adds no padding.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The engine values that the scene overrides. The constructor fills them by position, so a new
// field needs its value at the same place there, and its restoring in the destructor.
struct FrameScene::Saved {
    int32_t renderWidth, renderHeight;
    float shadowRatio;
    bool scattering;
    std::string shaderFolder, modelFolder;
    std::vector<Light*> lights;
    std::vector<Creature*> creatures;
    std::vector<Surface*> surfaces;
    Camera* camera;
    CreatureShader* creatureShader;
};

FrameScene::FrameScene() : saved_(new Saved)
{
    Engine& e = *Engine::engine;
    *saved_ = Saved{e.renderWidth, e.renderHeight, e.fboShadowBuffersRatio, e.lightScatteringActivated,
                    e.shaderFolder, e.modelFolder, e.lights, e.creatures, e.surfaces, e.camera,
                    e.creatureShader};
    // The pointers are already in saved_; clearing keeps the earlier objects out of the test's
    // frames and out of reach of the destructor's deletes.
    e.lights.clear();
    e.creatures.clear();
    e.surfaces.clear();
    e.renderWidth = kSize;
    e.renderHeight = kSize;
    e.fboShadowBuffersRatio = 0.5f;
    e.lightScatteringActivated = false;
    e.shaderFolder = std::string(ORVANE_SOURCE_DIR) + "/shaders/";
    e.modelFolder = dir_.path() + "/";
    e.creatureShader = nullptr;
    // The fixed state that start-up sets before the first frame.
    captureStdout(initGL);
    e.camera = new Camera(Float3{0, 50, 100}, Float3{0, 0, 0}, kSize, kSize, 1.0f, 1000.0f);
}

FrameScene::~FrameScene()
{
    // The library must not keep names for the materials that die here.
    auto& named = MaterialLibrary::instance()->materials;
    // Matches by pointer, since one material may be registered under several names. This works
    // because materials_ is destroyed after the destructor's body. Taking the iterator that erase
    // returns keeps the loop valid after a removal.
    for (auto it = named.begin(); it != named.end();) {
        bool ours = false;
        for (const auto& m : materials_)
            ours = ours || it->second == m.get();
        it = ours ? named.erase(it) : std::next(it);
    }
    Engine& e = *Engine::engine;
    // Whatever is in the lists now is deleted, so an object that a test adds by hand must come
    // from new and have no other owner.
    for (Light* light : e.lights)
        delete light;
    for (Creature* creature : e.creatures)
        delete creature;
    for (Surface* surface : e.surfaces)
        delete surface;
    delete e.camera;
    e.renderWidth = saved_->renderWidth;
    e.renderHeight = saved_->renderHeight;
    e.fboShadowBuffersRatio = saved_->shadowRatio;
    e.lightScatteringActivated = saved_->scattering;
    e.shaderFolder = saved_->shaderFolder;
    e.modelFolder = saved_->modelFolder;
    e.lights = saved_->lights;
    e.creatures = saved_->creatures;
    e.surfaces = saved_->surfaces;
    e.camera = saved_->camera;
    e.creatureShader = saved_->creatureShader;
    // The next test starts from the context's usual state.
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(0);
    // Framebuffer 0 is the window's own; with it bound, later drawing does not land in a texture
    // that the frame left attached.
    if (ext::glBindFramebufferEXT)
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, kSize, kSize);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);
}

// The scene owns the light through the engine's list. The reference stays valid until the scene
// ends and lets a test change further fields before initialise.
Light& FrameScene::addLight(Float3 position, Float3 lookAt, int type)
{
    Light* light = new Light(Float3{}, Float3{}, kSize, kSize, 1.0f, 1000.0f);
    light->position = position;
    light->lookAt = lookAt;
    light->type = type;
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        light->ambient[i] = ambient[i];
        light->diffuse[i] = 1.0f;
        light->specular[i] = 1.0f;
    }
    light->constantAttenuation = 1.0f;
    Engine::engine->lights.push_back(light);
    return *light;
}

// The vector holds pointers, so a returned Material keeps its address as more are added. It has no
// name in the library until addCreature registers one.
Material* FrameScene::material(uint32_t diffuse, uint32_t specular, uint32_t normal)
{
    materials_.emplace_back(new Material());
    Material* m = materials_.back().get();
    m->diffuseMapTexture = diffuse;
    m->specularMapTexture = specular;
    m->bumpMapTexture = normal;
    return m;
}

Surface& FrameScene::addSurface(SurfaceKind kind, Float3 min, Float3 max, Float3 normal, Material* material,
                                int densityX, int densityY)
{
    Surface* surface = new Surface(kind);
    surface->min = min;
    surface->max = max;
    surface->normal = normal;
    surface->material = material;
    surface->densityX = densityX;
    surface->densityY = densityY;
    Engine::engine->surfaces.push_back(surface);
    return *surface;
}

// For the material to be found, shader must equal the name written in the mesh text; here and in
// boxModel the default is "box". A later material under the same name replaces the earlier entry.
Creature& FrameScene::addCreature(const std::string& md5mesh, Float3 position, float rotation,
                                  Material* material, const char* shader)
{
    if (material)
        MaterialLibrary::instance()->materials[shader] = material;
    // The counter gives model0.md5mesh, model1.md5mesh and so on, so one model does not overwrite
    // another.
    const std::string file = "model" + std::to_string(modelCount_++) + ".md5mesh";
    dir_.write(file, md5mesh);
    Creature* creature = new Creature();
    creature->modelFile = file;
    creature->position = position;
    creature->rotation = rotation;
    Engine::engine->creatures.push_back(creature);
    return *creature;
}

// Changes the existing camera in place; its aspect, up vector and clipping planes keep their
// values.
void FrameScene::setCamera(Float3 position, Float3 lookAt, float fovy)
{
    Camera* camera = Engine::engine->camera;
    camera->position = position;
    camera->lookAt = lookAt;
    camera->fovy = fovy;
}

// Works on what the lists hold at the time of the call, so creatures and surfaces must be added
// first. A second call replaces the text in output.
void FrameScene::initialise()
{
    Engine& e = *Engine::engine;
    output = captureStdout([&] {
        e.initialiseLights();
        e.initialiseShaders();
        for (Creature* creature : e.creatures) {
            creature->load();
            creature->update(0);
        }
        for (Surface* surface : e.surfaces)
            surface->build();
    });
}

void FrameScene::render()
{
    glClearColor(0, 0, 0, 0);
    Engine::engine->render();
    // Room for 256 * 256 * 4 = 262144 bytes. glReadPixels starts with the bottom row, so row 0 of
    // pixels is the bottom of the window.
    pixels.assign(kSize * kSize * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void FrameScene::savePixelsIfFailed(const std::vector<uint8_t>& frame, const std::string& name)
{
    // A frame that was never rendered is too short and is skipped, as the loop below would read
    // past its end.
    if (!testing::Test::HasFailure() || frame.size() < size_t(kSize) * kSize * 4)
        return;
    std::string ppm = "P6\n" + std::to_string(kSize) + " " + std::to_string(kSize) + "\n255\n";
    // PPM stores the top row first, hence the descending y. P6 has no alpha, so three of the four
    // bytes are kept.
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = &frame[(static_cast<size_t>(y) * kSize + x) * 4];
            ppm.append(reinterpret_cast<const char*>(p), 3);
        }
    const std::string path = failedTestFolder() + "/" + name + ".ppm";
    writeFile(path, ppm);
    std::printf("The failing frame is in %s\n", path.c_str());
}

// Counts x and y from the bottom left. Outside the window, or before the first render, each
// channel is -1, which no real pixel can have and which average uses to skip samples.
Rgb FrameScene::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= kSize || y >= kSize || pixels.empty())
        return Rgb{-1, -1, -1};
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
    return Rgb{p[0], p[1], p[2]};
}

// Divides by the samples inside the window: at (0, 0) with radius 1, 4 of 9 count. Integer
// division drops the fraction, and with no sample the result is -1 as in pixel.
Rgb FrameScene::average(int x, int y, int radius) const
{
    Rgb sum;
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            Rgb p = pixel(x + dx, y + dy);
            if (p.r < 0)
                continue;
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
            ++n;
        }
    if (n == 0)
        return Rgb{-1, -1, -1};
    return Rgb{sum.r / n, sum.g / n, sum.b / n};
}

int FrameScene::occlusionLevelAt(Float3 point) const
{
    const Engine& e = *Engine::engine;
    const LightScatteringSize size = lightScatteringSize(e.renderWidth, e.renderHeight, e.fboLightScatteringRatio);
    // Rows are packed without padding, which the pack alignment of 1 must match: at width 50 a row
    // is 150 bytes, but alignment 4 would make GL write 152.
    std::vector<unsigned char> image(static_cast<size_t>(size.width) * size.height * 3);
    // Drawn before the shafts' sum that read it: llvmpipe does not wait for
    // an earlier queued drawing into a texture before a read of it.
    glFinish();
    glBindTexture(GL_TEXTURE_2D, e.lightScatteringTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    double x = 0, y = 0;
    EXPECT_TRUE(project(point, x, y));
    // Scales window to image coordinates: for an image 128 wide, x = 200.7 is cut to 200 and gives
    // 200 * 128 / 256 = 100. Clamping takes the nearest edge texel for a point outside the window.
    // EXPECT_TRUE does not return, so this runs after a failed projection too.
    const int tx = std::min(std::max(static_cast<int>(x) * size.width / kSize, 0), size.width - 1);
    const int ty = std::min(std::max(static_cast<int>(y) * size.height / kSize, 0), size.height - 1);
    return image[(static_cast<size_t>(ty) * size.width + tx) * 3];
}

bool FrameScene::project(Float3 point, double& x, double& y) const
{
    const Camera& camera = *Engine::engine->camera;
    // GLU builds the camera's matrices on GL's own stacks; push and pop preserve what was there,
    // but the matrix mode is left at GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(camera.fovy, camera.aspect, camera.zNear, camera.zFar);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(camera.position.x, camera.position.y, camera.position.z, camera.lookAt.x, camera.lookAt.y,
              camera.lookAt.z, camera.up.x, camera.up.y, camera.up.z);
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glPopMatrix();
    // The viewport makes y count up from the bottom, as pixel does. A point off screen still
    // succeeds, with coordinates outside 0 to 256.
    const GLint viewport[4] = {0, 0, kSize, kSize};
    double z = 0;
    return gluProject(point.x, point.y, point.z, modelview, projection, viewport, &x, &y, &z) == GL_TRUE;
}
