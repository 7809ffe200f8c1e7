// Normal maps and specular highlights of the creature program, by pixels of
// small rendered scenes: maps tilted towards +u or +v lit from either side,
// on every surface orientation and on mirrored texture islands; triangles
// without texture area; the specular map; the generator's normal maps.
#include "FrameScene.h"
#include "Textures.h"
#include "engine/Engine.h"
#include "frame/Light.h"
#include "material/Material.h"
#include "material/TextureRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

Float3 operator+(Float3 a, Float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Float3 operator-(Float3 a, Float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Float3 operator*(Float3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Float3 normalised(Float3 a)
{
    const float size = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return a * (1.0f / size);
}
std::string text(Float3 a)
{
    std::ostringstream out;
    out << "(" << a.x << ", " << a.y << ", " << a.z << ")";
    return out.str();
}

// Tangent-space normals: red along +u, green along +v, blue out of the surface.
const int kFlat[3] = {128, 128, 255};
const int kTiltedTowardsU[3] = {218, 128, 218};
const int kTiltedTowardsV[3] = {128, 218, 218};

uint32_t normalMap(const int rgb[3]) { return solidTexture(rgb[0], rgb[1], rgb[2]); }

// Scene directions of increasing u and v over a triangle: solves
// p1 - p0 = du1 U + dv1 V and p2 - p0 = du2 U + dv2 V.
struct TextureAxes {
    Float3 u, v;
};
TextureAxes textureAxes(const Float3 p[3], const float uv[3][2])
{
    const Float3 e1 = p[1] - p[0];
    const Float3 e2 = p[2] - p[0];
    const float du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
    const float du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
    const float det = du1 * dv2 - du2 * dv1;
    EXPECT_NE(0.0f, det) << "a triangle without texture area has no axes";
    return {(e1 * dv2 - e2 * dv1) * (1.0f / det), (e2 * du1 - e1 * du2) * (1.0f / det)};
}

// An MD5 mesh on one joint at the origin from corners given in scene
// coordinates: the creature's transform stands the model's z up as scene y,
// and its -y as scene +z. Triangles are given counter-clockwise seen from
// outside and written the other way round, as the models are wound.
std::string meshModel(const std::vector<Float3>& corners, const std::vector<std::array<float, 2>>& uv,
                      const std::vector<std::array<int, 3>>& triangles, const char* shader)
{
    std::ostringstream out;
    out << "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 1\n\n"
        << "joints {\n\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\n"
        << "mesh {\n\tshader \"" << shader << "\"\n\n\tnumverts " << corners.size() << "\n";
    for (size_t v = 0; v < corners.size(); ++v)
        out << "\tvert " << v << " ( " << uv[v][0] << " " << uv[v][1] << " ) " << v << " 1\n";
    out << "\n\tnumtris " << triangles.size() << "\n";
    for (size_t t = 0; t < triangles.size(); ++t)
        out << "\ttri " << t << " " << triangles[t][0] << " " << triangles[t][2] << " " << triangles[t][1] << "\n";
    out << "\n\tnumweights " << corners.size() << "\n";
    for (size_t v = 0; v < corners.size(); ++v) {
        const Float3& p = corners[v];
        out << "\tweight " << v << " 0 1 ( " << p.x << " " << -p.z << " " << p.y << " )\n";
    }
    out << "}\n";
    return out.str();
}

Light& theLight() { return *Engine::engine->lights.front(); }

// One frame lit from 45 degrees between the normal and the given side.
void renderLitFrom(FrameScene& scene, Float3 centre, Float3 normal, Float3 side)
{
    Light& light = theLight();
    light.position = centre + (normal + normalised(side)) * 50.0f;
    light.lookAt = centre;
    scene.render();
}

int luminanceAt(const FrameScene& scene, Float3 point)
{
    double x = 0, y = 0;
    EXPECT_TRUE(scene.project(point, x, y));
    return scene.average(static_cast<int>(x), static_cast<int>(y), 2).luminance();
}

// A normal map tilted towards an axis brightens the point lit from that
// side and darkens it lit from the other, against a flat map.
void expectTiltFollowsTheLight(FrameScene& scene, Material& material, const int tilt[3], Float3 centre,
                               Float3 normal, Float3 axis, const std::string& what)
{
    const uint32_t flat = normalMap(kFlat);
    const uint32_t tilted = normalMap(tilt);
    int flatLit[2] = {};
    for (int side = 0; side < 2; ++side) {
        const Float3 from = side == 0 ? axis : axis * -1.0f;
        material.bumpMapTexture = flat;
        renderLitFrom(scene, centre, normal, from);
        flatLit[side] = luminanceAt(scene, centre);
        material.bumpMapTexture = tilted;
        renderLitFrom(scene, centre, normal, from);
        const int tiltedLit = luminanceAt(scene, centre);
        EXPECT_GT(flatLit[side], 60) << what;
        if (side == 0)
            EXPECT_GT(tiltedLit, flatLit[0] + 25) << what << ", lit from the side it tilts to " << text(from);
        else
            EXPECT_LT(tiltedLit + 25, flatLit[1]) << what << ", lit from the opposite side " << text(from);
    }
    EXPECT_NEAR(flatLit[0], flatLit[1], 3) << what << ": a flat map is lit alike from both sides";
}

struct Orientation {
    const char* name;
    SurfaceKind kind;
    Float3 min, max, normal;
};
void PrintTo(const Orientation& o, std::ostream* os) { *os << o.name; }

const Orientation kOrientations[] = {
    {"Floor", SurfaceKind::Floor, {-40, 0, -40}, {40, 0, 40}, {0, 1, 0}},
    {"Ceiling", SurfaceKind::Ceiling, {-40, 0, -40}, {40, 0, 40}, {0, -1, 0}},
    {"WallFacingPlusZ", SurfaceKind::Wall, {-40, -40, 0}, {40, 40, 0}, {0, 0, 1}},
    {"WallFacingMinusZ", SurfaceKind::Wall, {-40, -40, 0}, {40, 40, 0}, {0, 0, -1}},
    {"WallFacingPlusX", SurfaceKind::Wall, {0, -40, -40}, {0, 40, 40}, {1, 0, 0}},
    {"WallFacingMinusX", SurfaceKind::Wall, {0, -40, -40}, {0, 40, 40}, {-1, 0, 0}},
};

class SurfaceNormalMaps : public testing::TestWithParam<Orientation> {};

// The surfaces' own tangent points towards decreasing u on two of the six:
// the frame must follow the texture coordinates, whatever the attribute says.
TEST_P(SurfaceNormalMaps, TiltTowardsUAndVBrightensTheSideTheLightComesFrom)
{
    const Orientation& o = GetParam();
    FrameScene scene;
    scene.addLight({0, 100, 0}, {0, 0, 0});
    Material* material = scene.material(solidTexture(200, 200, 200), 0, 0);
    Surface& surface = scene.addSurface(o.kind, o.min, o.max, o.normal, material, 2, 3);
    const Float3 centre = (o.min + o.max) * 0.5f;
    // Floors and ceilings are seen a little from the side: the camera's up is +y.
    const Float3 aside = std::abs(o.normal.y) > 0.5f ? Float3{0, 0, 25} : Float3{};
    scene.setCamera(centre + o.normal * 90.0f + aside, centre);
    scene.initialise();

    const Float3 corners[3] = {surface.vertices[0], surface.vertices[1], surface.vertices[3]};
    const float uv[3][2] = {{surface.texCoords[0][0], surface.texCoords[0][1]},
                            {surface.texCoords[1][0], surface.texCoords[1][1]},
                            {surface.texCoords[3][0], surface.texCoords[3][1]}};
    const TextureAxes axes = textureAxes(corners, uv);
    expectTiltFollowsTheLight(scene, *material, kTiltedTowardsU, centre, o.normal, axes.u,
                              std::string(o.name) + " tilted towards +u");
    expectTiltFollowsTheLight(scene, *material, kTiltedTowardsV, centre, o.normal, axes.v,
                              std::string(o.name) + " tilted towards +v");
    scene.saveIfFailed(o.name);
}

INSTANTIATE_TEST_SUITE_P(SixOrientations, SurfaceNormalMaps, testing::ValuesIn(kOrientations),
                         [](const testing::TestParamInfo<Orientation>& instance) { return instance.param.name; });

// A quad facing +z made of two texture islands, the right one the left one
// mirrored in u about their shared edge, as mirrored models are unwrapped.
TEST(MirroredIslands, LightTheSameBumpAsRaised)
{
    const std::vector<Float3> corners = {{-20, 0, 0}, {0, 0, 0}, {20, 0, 0}, {-20, 40, 0}, {0, 40, 0}, {20, 40, 0}};
    const std::vector<std::array<float, 2>> uv = {{0, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {0, 0}};
    FrameScene scene;
    scene.addLight({0, 100, 0}, {0, 0, 0});
    Material* material = scene.material(solidTexture(200, 200, 200), 0, 0);
    scene.addCreature(meshModel(corners, uv, {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}, "islands"),
                      {0, 0, 0}, 0.0f, material, "islands");
    scene.setCamera({0, 20, 90}, {0, 20, 0});
    scene.initialise();

    struct Island {
        const char* name;
        int first, second, third;  // corners of one of its triangles
        Float3 centre;
    };
    const Island islands[2] = {{"left island", 0, 1, 3, {-10, 20, 0}}, {"mirrored island", 1, 2, 4, {10, 20, 0}}};
    for (const Island& island : islands) {
        const Float3 p[3] = {corners[island.first], corners[island.second], corners[island.third]};
        const float t[3][2] = {{uv[island.first][0], uv[island.first][1]},
                               {uv[island.second][0], uv[island.second][1]},
                               {uv[island.third][0], uv[island.third][1]}};
        const TextureAxes axes = textureAxes(p, t);
        expectTiltFollowsTheLight(scene, *material, kTiltedTowardsU, island.centre, {0, 0, 1}, axes.u,
                                  std::string(island.name) + " tilted towards +u");
        expectTiltFollowsTheLight(scene, *material, kTiltedTowardsV, island.centre, {0, 0, 1}, axes.v,
                                  std::string(island.name) + " tilted towards +v");
    }
    scene.saveIfFailed("islands");
}

struct AreaLess {
    const char* name;
    std::array<float, 2> uv[4];
};
void PrintTo(const AreaLess& c, std::ostream* os) { *os << c.name; }

const AreaLess kAreaLess[] = {
    {"AllCornersOnOneTexel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
    {"CornersAlongALine", {{0.1f, 0.5f}, {0.4f, 0.5f}, {0.7f, 0.5f}, {0.9f, 0.5f}}},
};

class TrianglesWithoutTextureArea : public testing::TestWithParam<AreaLess> {};

// Real files hold such triangles: no tangent can be made for them, and the
// frame must not turn into NaN (black) but light the surface as if flat.
TEST_P(TrianglesWithoutTextureArea, AreLitAsWithAFlatNormal)
{
    const AreaLess& c = GetParam();
    const std::vector<Float3> corners = {{-20, 0, 0}, {20, 0, 0}, {20, 40, 0}, {-20, 40, 0}};
    FrameScene scene;
    scene.addLight({0, 100, 0}, {0, 0, 0});
    Material* material = scene.material(solidTexture(200, 200, 200), 0, 0);
    scene.addCreature(meshModel(corners, {c.uv[0], c.uv[1], c.uv[2], c.uv[3]}, {{0, 1, 2}, {0, 2, 3}}, "arealess"),
                      {0, 0, 0}, 0.0f, material, "arealess");
    scene.setCamera({0, 20, 90}, {0, 20, 0});
    scene.initialise();

    const Float3 centre{0, 20, 0};
    // Without a normal map the program keeps the interpolated normal.
    renderLitFrom(scene, centre, {0, 0, 1}, {1, 0.3f, 0});
    const std::vector<uint8_t> reference = scene.pixels;
    const int* maps[3] = {kFlat, kTiltedTowardsU, kTiltedTowardsV};
    for (const int* map : maps) {
        material->bumpMapTexture = normalMap(map);
        renderLitFrom(scene, centre, {0, 0, 1}, {1, 0.3f, 0});
        int worst = 0, darkest = 255;
        for (float y = 2; y <= 38; y += 2)
            for (float x = -18; x <= 18; x += 2) {
                double px = 0, py = 0;
                ASSERT_TRUE(scene.project({x, y, 0}, px, py));
                const size_t at =
                    (static_cast<size_t>(py) * FrameScene::kSize + static_cast<size_t>(px)) * 4;
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(reference[at + k] - scene.pixels[at + k]));
                darkest = std::min(darkest, static_cast<int>(reference[at + 1]));
            }
        EXPECT_GT(darkest, 60) << "map " << map[0] << " " << map[1] << " " << map[2];
        EXPECT_LE(worst, 4) << "map " << map[0] << " " << map[1] << " " << map[2];
    }
    scene.saveIfFailed(c.name);
}

INSTANTIATE_TEST_SUITE_P(Degenerate, TrianglesWithoutTextureArea, testing::ValuesIn(kAreaLess),
                         [](const testing::TestParamInfo<AreaLess>& instance) { return instance.param.name; });

// A floor seen opposite the light, so that the point between them reflects
// the light into the camera; a point aside is far from that direction.
TEST(Specular, TheSpecularMapScalesAHighlightInTheMirrorDirection)
{
    const Float3 mirror{0, 0, 0};
    const Float3 aside{0, 0, 30};
    int atMirror[3] = {}, besideIt[3] = {};
    const int levels[3] = {0, 128, 255};
    std::vector<uint8_t> whiteMapFrame;
    for (int i = 0; i < 3; ++i) {
        FrameScene scene;
        Light& light = scene.addLight({-40, 40, 0}, mirror);
        // Dim enough that the diffuse and the highlight together stay below white.
        for (int k = 0; k < 3; ++k)
            light.specular[k] = 0.4f;
        const uint32_t gloss = solidTexture(levels[i], levels[i], levels[i]);
        scene.addSurface(SurfaceKind::Floor, {-60, 0, -60}, {60, 0, 60}, {0, 1, 0},
                         scene.material(solidTexture(60, 60, 60), gloss, normalMap(kFlat)));
        scene.setCamera({40, 40, 0}, mirror);
        scene.initialise();
        scene.render();
        atMirror[i] = luminanceAt(scene, mirror);
        besideIt[i] = luminanceAt(scene, aside);
        if (i == 2)
            whiteMapFrame = scene.pixels;
    }
    const int white = atMirror[2] - atMirror[0];
    const int grey = atMirror[1] - atMirror[0];
    EXPECT_GT(atMirror[0], 20) << "the floor is lit";
    EXPECT_GT(white, 60) << "a white map shows a highlight that a black one does not";
    EXPECT_NEAR(grey, white * 128 / 255, 8) << "the map scales the highlight";
    EXPECT_LT(besideIt[2] - besideIt[0], white / 4) << "the highlight lies in the mirror direction";
    FrameScene::savePixelsIfFailed(whiteMapFrame, "specular");
}

// The generator's normal map of one round bump, stored as the sample files
// are and loaded as materials are: lit from one side, the bump's slope
// facing that side is the brighter, along u and along v (image rows down).
TEST(GeneratedNormalMaps, ABumpIsLitOnTheSideFacingTheLight)
{
    const int size = 32;
    const double centre = 16, sigma = 2.5;
    Field height;
    height.size = size;
    height.values.assign(static_cast<size_t>(size) * size, 0.0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            height.at(x, y) = std::exp(-((x - centre) * (x - centre) + (y - centre) * (y - centre)) /
                                       (2 * sigma * sigma));

    FrameScene scene;
    const std::string file = Engine::engine->modelFolder + "bump.tga";
    writeFile(file, encodeTga(normalsFromHeight(height, 4.0)));
    const uint32_t bump = TextureRegistry::instance()->loadTexture(file.c_str());
    ASSERT_NE(0u, bump);
    scene.addLight({0, 100, 0}, {0, 0, 0});
    Surface& floor = scene.addSurface(SurfaceKind::Floor, {-40, 0, -40}, {40, 0, 40}, {0, 1, 0},
                                      scene.material(solidTexture(200, 200, 200), 0, bump));
    scene.setCamera({0, 90, 25}, {0, 0, 0});
    scene.initialise();

    const Float3 corners[3] = {floor.vertices[0], floor.vertices[1], floor.vertices[3]};
    const float uv[3][2] = {{floor.texCoords[0][0], floor.texCoords[0][1]},
                            {floor.texCoords[1][0], floor.texCoords[1][1]},
                            {floor.texCoords[3][0], floor.texCoords[3][1]}};
    const TextureAxes axes = textureAxes(corners, uv);
    // The scene point of a texel's centre.
    auto at = [&](double s, double t) {
        return corners[0] + axes.u * static_cast<float>((s + 0.5) / size - uv[0][0]) +
               axes.v * static_cast<float>((t + 0.5) / size - uv[0][1]);
    };
    const Float3 top = at(centre, centre);
    struct Slope {
        const char* name;
        Float3 axis, onItsSide, onTheOther;
    };
    const Slope slopes[2] = {{"u", axes.u, at(centre + 3, centre), at(centre - 3, centre)},
                             {"v", axes.v, at(centre, centre + 3), at(centre, centre - 3)}};
    for (const Slope& slope : slopes)
        for (float sign : {1.0f, -1.0f}) {
            renderLitFrom(scene, top, {0, 1, 0}, slope.axis * sign);
            const int facing = luminanceAt(scene, sign > 0 ? slope.onItsSide : slope.onTheOther);
            const int away = luminanceAt(scene, sign > 0 ? slope.onTheOther : slope.onItsSide);
            EXPECT_GT(facing, away + 60) << "lit from " << (sign > 0 ? "+" : "-") << slope.name;
        }
    scene.saveIfFailed("bump");
}

}  // namespace
