#pragma once

#include "TestSupport.h"
#include "math/Types.h"
#include "scene/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Creature;
class Light;
class Material;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int luminance() const { return (r * 299 + g * 587 + b * 114) / 1000; }
};

// An MD5 mesh of one box on one joint at the origin, z up, standing on z = 0.
std::string boxModel(float halfX, float halfY, float height, const char* shader = "box");

// The shipped shaders copied into dir/shaders/, the creature fragment shader
// with "#define <define>" after its #version line; the folder's path, with
// its trailing slash, for Engine::shaderFolder.
std::string shaderFolderWithDefine(const TempWorkDir& dir, const std::string& define);

// One solid-colour texture, made on the current context.
uint32_t solidTexture(int r, int g, int b);

// An RGBA texture of 4 by 4 texels (64 bytes, row by row), nearest-filtered.
uint32_t rgbaTexture4x4(const unsigned char* texels);

// The same from a function of the texel: texel(x, y, rgba).
template <class Texel>
uint32_t patternTexture(Texel texel)
{
    unsigned char data[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texel(x, y, data + (y * 4 + x) * 4);
    return rgbaTexture4x4(data);
}

// A small scene drawn by the engine's own frame on the test's context, at the
// context's 256 by 256 size. The engine's lists and settings are restored at
// the end; GL objects are left, as the engine leaves its own.
class FrameScene {
public:
    static constexpr int kSize = 256;

    FrameScene();
    ~FrameScene();
    FrameScene(const FrameScene&) = delete;
    FrameScene& operator=(const FrameScene&) = delete;

    // White diffuse and specular, a dim ambient, no attenuation.
    Light& addLight(Float3 position, Float3 lookAt, int type = 1);
    // A material whose three drawn maps are given textures (0 for none).
    Material* material(uint32_t diffuse, uint32_t specular, uint32_t normal);
    Surface& addSurface(SurfaceKind kind, Float3 min, Float3 max, Float3 normal, Material* material,
                        int densityX = 1, int densityY = 1);
    // Writes the model to the temporary model folder; loaded by initialise.
    // The material, when given, is what the model's shader names find.
    Creature& addCreature(const std::string& md5mesh, Float3 position, float rotation = 0.0f,
                          Material* material = nullptr, const char* shader = "box");
    void setCamera(Float3 position, Float3 lookAt, float fovy = 55.0f);

    // What engine initialisation makes for the frame: markers, shadow maps,
    // the creature shader, the creatures and the surfaces.
    void initialise();
    // One frame: Engine::render, then the window read back.
    void render();

    Rgb pixel(int x, int y) const;
    // Only when the running test has failed: the frame as <name>.ppm in that
    // test's own folder (see failedTestFolder), to look at.
    void saveIfFailed(const std::string& name) const { savePixelsIfFailed(pixels, name); }
    // The same for a frame kept aside (RGBA rows, bottom row first, kSize square).
    static void savePixelsIfFailed(const std::vector<uint8_t>& frame, const std::string& name);
    // The mean of a square of (2 * radius + 1) pixels.
    Rgb average(int x, int y, int radius) const;
    // Window coordinates of a scene point under the camera.
    bool project(Float3 point, double& x, double& y) const;
    // The red level of the light-scattering occlusion image (as the last
    // frame left it) where the scene point shows.
    int occlusionLevelAt(Float3 point) const;

    std::string output;  // the console lines of initialise
    std::vector<uint8_t> pixels;

private:
    TempWorkDir dir_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
    std::vector<std::unique_ptr<Material>> materials_;
    int modelCount_ = 0;
};
