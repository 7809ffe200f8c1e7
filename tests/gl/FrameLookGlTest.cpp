// How the frame looks on small scenes made here: the shadow filter and bias
// at every shadow ratio, the occlusion image's depth, the material words the
// draw honours, and what stands in for failed shaders and missing materials.
#include "FrameScene.h"
#include "engine/Engine.h"
#include "frame/Light.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "gl/MaterialTextures.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "model/Creature.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Rounds to the nearest pixel. A point that does not project fails the running test but does not
// stop it, so the caller still gets a colour back.
Rgb at(const FrameScene& scene, Float3 point)
{
    double x = 0, y = 0;
    EXPECT_TRUE(scene.project(point, x, y));
    return scene.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

double screenDistance(const FrameScene& scene, Float3 a, Float3 b)
{
    double ax = 0, ay = 0, bx = 0, by = 0;
    EXPECT_TRUE(scene.project(a, ax, ay));
    EXPECT_TRUE(scene.project(b, bx, by));
    return std::hypot(ax - bx, ay - by);
}

// A box on a pale floor, lit from +x so its shadow falls towards -x.
struct ShadowScene {
    // The ratio is set before the caller runs initialise. The shadow reaches from the foot at x =
    // -10 to about x = -60: the ray from the light at (40, 60) over the far top edge at (-10, 30)
    // falls 30 in 50 units and meets the floor 50 units later.
    ShadowScene(FrameScene& scene, float ratio, bool withBox = true)
    {
        Engine::engine->fboShadowBuffersRatio = ratio;
        scene.addLight({40, 60, 0}, {0, 0, 0});
        scene.addSurface(SurfaceKind::Floor, {-150, 0, -150}, {150, 0, 150}, {0, 1, 0},
                         scene.material(solidTexture(200, 200, 200), 0, 0));
        if (withBox)
            scene.addCreature(boxModel(10, 10, 30), {0, 0, 0}, 0.0f,
                              scene.material(solidTexture(180, 180, 180), 0, 0));
        scene.setCamera({-20, 90, 70}, {-25, 0, 0});
    }
};

struct ShadowLook {
    int litFaceWorst;  // largest change of the box's lit face made by the maps
    int foot, beside;  // floor luminance at the box's foot in its shadow, and in the open
    double penumbra;   // pixels from 10% to 90% of the shadow's side edge
};

ShadowLook shadowLookAt(float ratio)
{
    ShadowLook look{};
    FrameScene scene;
    ShadowScene shadow(scene, ratio);
    scene.initialise();
    scene.render();
    const std::vector<uint8_t> shadowed = scene.pixels;
    look.foot = at(scene, {-11.5f, 0, 0}).luminance();
    look.beside = at(scene, {-20, 0, 35}).luminance();

    // The side edge of the shadow, crossed along z at x = -25: from the core
    // (z = 0) into the open floor.
    const float x = -25.0f;
    const int core = at(scene, {x, 0, 0}).luminance();
    const int open = at(scene, {x, 0, 35}).luminance();
    float z10 = -1, z90 = -1;
    for (float z = 0; z <= 35; z += 0.1f) {
        const int l = at(scene, {x, 0, z}).luminance();
        if (z90 < 0 && l >= core + 0.1 * (open - core))
            z90 = z;  // 90% shadowed
        if (z10 < 0 && l >= core + 0.9 * (open - core))
            z10 = z;
    }
    look.penumbra = z10 >= 0 && z90 >= 0 ? screenDistance(scene, {x, 0, z90}, {x, 0, z10}) : -1;
    scene.saveIfFailed("shadow-ratio-" + std::to_string(ratio));

    // The lit +x face with the maps and without them.
    scene.setCamera({60, 30, 40}, {0, 15, 0});
    scene.render();
    const std::vector<uint8_t> withMaps = scene.pixels;
    Light& light = *Engine::engine->lights.front();
    light.shadowMaps[0].state = light.shadowMaps[1].state = TargetState::incomplete;
    scene.render();
    for (float y = 3; y <= 27; y += 1)
        for (float z = -8; z <= 8; z += 1) {
            double px = 0, py = 0;
            EXPECT_TRUE(scene.project({10, y, z}, px, py));
            const size_t i = (static_cast<size_t>(py) * FrameScene::kSize + static_cast<size_t>(px)) * 4;
            for (int c = 0; c < 3; ++c)
                look.litFaceWorst = std::max(look.litFaceWorst, std::abs(withMaps[i + c] - scene.pixels[i + c]));
        }
    FrameScene::savePixelsIfFailed(withMaps, "lit-face-ratio-" + std::to_string(ratio));
    return look;
}

// A quad of one face at height h over the origin, facing up (wound as the
// models' faces are, clockwise seen from the side it faces, so GL takes the
// upper side for its back).
std::string upwardQuad(float half, float h)
{
    std::ostringstream out;
    out << "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 1\n\n"
        << "joints {\n\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\n"
        << "mesh {\n\tshader \"quad\"\n\n\tnumverts 4\n"
        << "\tvert 0 ( 0 1 ) 0 1\n\tvert 1 ( 1 1 ) 1 1\n\tvert 2 ( 1 0 ) 2 1\n\tvert 3 ( 0 0 ) 3 1\n"
        << "\n\tnumtris 2\n\ttri 0 0 1 2\n\ttri 1 0 2 3\n\n\tnumweights 4\n"
        << "\tweight 0 0 1 ( " << -half << " " << -half << " " << h << " )\n"
        << "\tweight 1 0 1 ( " << -half << " " << half << " " << h << " )\n"
        << "\tweight 2 0 1 ( " << half << " " << half << " " << h << " )\n"
        << "\tweight 3 0 1 ( " << half << " " << -half << " " << h << " )\n}\n";
    return out.str();
}

// The shadow passes draw what the main pass draws: a creature at Cscale 0.5
// casts the shadow of a box half its model's size, pixel for pixel.
TEST(FrameLook, AScaledCreatureCastsItsScaledShadow)
{
    auto frame = [](float halfSide, float height, float scale) {
        FrameScene scene;
        ShadowScene shadow(scene, 0.5f, false);
        Creature& box = scene.addCreature(boxModel(halfSide, halfSide, height), {0, 0, 0}, 0.0f,
                                          scene.material(solidTexture(180, 180, 180), 0, 0));
        box.uniformScale = scale;
        scene.initialise();
        scene.render();
        scene.render();
        // In the shadow of the tall box only: where the small one's ends.
        const int farShadow = at(scene, {-35, 0, 0}).luminance();
        const int open = at(scene, {-20, 0, 35}).luminance();
        scene.saveIfFailed("scaled-shadow-" + std::to_string(scale));
        return std::make_pair(scene.pixels, farShadow > open - 20);
    };
    const auto scaled = frame(10, 30, 0.5f);
    const auto small = frame(5, 15, 1.0f);
    const auto tall = frame(10, 30, 1.0f);
    EXPECT_TRUE(small.second) << "the small box's shadow ends before x = -35";
    EXPECT_FALSE(tall.second) << "the tall box's shadow reaches x = -35";
    EXPECT_TRUE(scaled.second) << "the scaled box casts a full-height shadow";
    int differing = 0;
    for (size_t i = 0; i < scaled.first.size(); i += 4)
        differing += std::abs(scaled.first[i] - small.first[i]) > 2 || std::abs(scaled.first[i + 1] - small.first[i + 1]) > 2;
    EXPECT_LT(differing, 20) << "pixels that differ from the half-size box's frame";
}

// A two-sided material's faces cast their shadow from either side: a quad
// facing the light, whose one face the shadow passes would cull (they draw
// the sides turned away from the light), still shadows the floor under it.
TEST(FrameLook, ATwoSidedQuadCastsItsShadow)
{
    FrameScene scene;
    ShadowScene shadow(scene, 0.5f, false);
    Material* grey = scene.material(solidTexture(180, 180, 180), 0, 0);
    grey->twoSided = true;
    scene.addCreature(upwardQuad(12, 20), {0, 0, 0}, 0.0f, grey, "quad");
    scene.setCamera({-40, 80, 60}, {-10, 0, 0});
    scene.initialise();
    scene.render();
    scene.render();
    // Under the quad towards -x (the light is up at +x): its shadow.
    const int under = at(scene, {-14, 0, 0}).luminance();
    const int open = at(scene, {-14, 0, 40}).luminance();
    EXPECT_LT(under + 40, open) << "no shadow under the two-sided quad";
    scene.saveIfFailed("two-sided-quad");
}

// The room casts no shadow, so it looks itself up at its own place: the
// shadow meets the box where it stands, all along its foot.
TEST(FrameLook, TheShadowTouchesTheBoxAlongItsFoot)
{
    FrameScene scene;
    ShadowScene shadow(scene, 0.5f);
    scene.initialise();
    scene.render();
    scene.render();
    const int open = at(scene, {-20, 0, 35}).luminance();
    for (float z : {-7.0f, 0.0f, 7.0f}) {
        SCOPED_TRACE(z);
        // Half a unit off the shadowed face.
        EXPECT_LT(at(scene, {-10.5f, 0, z}).luminance() + 40, open);
    }
    scene.saveIfFailed("shadow-at-the-foot");
}

// Each ratio is judged alone, then the widths against one another. A filter measured in map texels
// would widen with the ratio, twelvefold from 0.25 to 3, where the last check allows a factor of
// 2.
TEST(FrameLook, ShadowsKeepTheirContactTheirPenumbraAndNoAcneAtEveryRatio)
{
    const float ratios[] = {0.25f, 0.5f, 1.0f, 3.0f};
    double narrowest = 1e9, widest = 0;
    for (float ratio : ratios) {
        SCOPED_TRACE("fboShadowBuffersRatio " + std::to_string(ratio));
        const ShadowLook look = shadowLookAt(ratio);
        EXPECT_LE(look.litFaceWorst, 3) << "acne on the lit face";
        EXPECT_LT(look.foot + 40, look.beside) << "the shadow leaves the box's foot";
        // This must stop the test: a width of -1 or 0 would become the narrowest and spoil the
        // final comparison.
        ASSERT_GT(look.penumbra, 0.0) << "no shadow edge found";
        narrowest = std::min(narrowest, look.penumbra);
        widest = std::max(widest, look.penumbra);
        std::printf("ratio %.2f: penumbra %.1f px, foot %d, open floor %d\n", ratio, look.penumbra, look.foot,
                    look.beside);
    }
    EXPECT_LE(widest, 2.0 * narrowest) << "penumbra from " << narrowest << " to " << widest << " pixels";
}

// What the texel-sized lookups are sent: texels of the map, taps 1.25 texels
// of a window-sized map apart, the frustum's span.
// The shadow filter's first look (four corners, the other five taps only
// where they disagree) against every pixel taking all nine taps: the same
// shadow edge, lit floor and shadowed floor, at two ratios.
TEST(FrameLook, TheFirstLookFilterKeepsTheNineTapShadowEdgeAndPatches)
{
    TempWorkDir reference;
    const std::string nineTaps = shaderFolderWithDefine(reference, "SHADOW_NINE_TAPS");
    for (float ratio : {0.5f, 1.0f}) {
        SCOPED_TRACE("fboShadowBuffersRatio " + std::to_string(ratio));
        std::vector<int> edge[2];
        int lit[2] = {}, shadowed[2] = {};
        std::vector<uint8_t> frames[2];
        for (int way = 0; way < 2; ++way) {
            FrameScene scene;
            if (way == 0)
                Engine::engine->shaderFolder = nineTaps;
            ShadowScene shadow(scene, ratio);
            scene.initialise();
            ASSERT_NE(nullptr, Engine::engine->creatureShader) << scene.output;
            scene.render();
            frames[way] = scene.pixels;
            // Across the shadow's side edge at x = -25, from its core into the open.
            for (float z = 0; z <= 35; z += 0.5f)
                edge[way].push_back(at(scene, {-25, 0, z}).luminance());
            double x = 0, y = 0;
            ASSERT_TRUE(scene.project({-20, 0, 35}, x, y));
            lit[way] = scene.average(static_cast<int>(x), static_cast<int>(y), 3).luminance();
            ASSERT_TRUE(scene.project({-30, 0, 0}, x, y));
            shadowed[way] = scene.average(static_cast<int>(x), static_cast<int>(y), 3).luminance();
            scene.saveIfFailed(way == 0 ? "nine-taps" : "first-look");
        }
        EXPECT_LT(shadowed[1] + 40, lit[1]) << "no shadow to compare";
        EXPECT_NEAR(lit[0], lit[1], 1);
        EXPECT_NEAR(shadowed[0], shadowed[1], 1);
        int worstEdge = 0;
        for (size_t i = 0; i < edge[0].size(); ++i)
            worstEdge = std::max(worstEdge, std::abs(edge[0][i] - edge[1][i]));
        EXPECT_LE(worstEdge, 3);
        int changed = 0;
        for (size_t i = 0; i < frames[0].size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(frames[0][i + c] - frames[1][i + c]) > 3) {
                    ++changed;
                    break;
                }
        EXPECT_LT(changed, FrameScene::kSize * FrameScene::kSize / 200) << "pixels changed by more than 3 levels";
    }
}

TEST(FrameLook, ShadowLookupSizesFollowTheMapAndNotTheRatiosSquare)
{
    struct Case {
        int width, height;
        float ratio;
        float texelX, texelY, stepX;
    };
    const Case cases[] = {
        {1024, 768, 0.5f, 1.0f / 2048, 1.0f / 1536, 1.25f / 1024},
        {1024, 768, 1.0f, 1.0f / 1024, 1.0f / 768, 1.25f / 1024},
        {1024, 768, 3.0f, 1.0f / 341, 1.0f / 256, 1.25f / 1024},
        {256, 256, 0.25f, 1.0f / 1024, 1.0f / 1024, 1.25f / 256},
        {1024, 768, 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Light light({0, 10, 0}, {0, 0, 0}, c.width, c.height, 1.0f, 100.0f);
        const ShadowMapSize size = shadowMapSize(c.width, c.height, c.ratio);
        light.shadowMaps[0].width = size.width;
        light.shadowMaps[0].height = size.height;
        const ShadowLookup lookup = lightShadowLookup(light, c.width, c.height);
        EXPECT_FLOAT_EQ(c.texelX, lookup.texelX) << c.ratio;
        EXPECT_FLOAT_EQ(c.texelY, lookup.texelY) << c.ratio;
        EXPECT_FLOAT_EQ(c.stepX, lookup.stepX) << c.ratio;
        if (c.ratio > 0)
            EXPECT_NEAR(2.0 * std::tan(75.0 * M_PI / 180.0), lookup.span, 1e-4);
    }
}

// The occlusion image, read back: the light's marker white, a creature black.
struct OcclusionScene {
    // The board is 80 tall, so its middle is at the light's height of 40, and boxZ alone decides
    // the order: with the camera at z = 100, -30 is behind the light and 30 before it.
    explicit OcclusionScene(FrameScene& scene, float boxZ)
    {
        Engine::engine->lightScatteringActivated = true;
        light = &scene.addLight({0, 40, 0}, {0, 0, 0});
        // A wide board whose middle stands right behind (or before) the light.
        scene.addCreature(boxModel(30, 2, 80), {0, 0, boxZ}, 0.0f,
                          scene.material(solidTexture(120, 120, 120), 0, 0));
        scene.setCamera({0, 40, 100}, {0, 40, 0}, 40.0f);
    }
    Light* light;
};

// The third scene is the reference for the glow. Each scene's block ends before the next scene is
// built, so just the four numbers declared first carry over.
TEST(FrameLook, TheMarkerHidesACreatureBehindTheLightAndOneInFrontCutsIt)
{
    int behindLight = 0, inFront = 0, glowWithout = 0, glowBehind = 0;
    {
        FrameScene scene;
        OcclusionScene occlusion(scene, -30);
        scene.initialise();
        scene.render();
        behindLight = scene.occlusionLevelAt(occlusion.light->position);
        // Just beside the marker, in front of the board: the glow.
        glowBehind = at(scene, {0, 47, 0}).luminance();
        scene.saveIfFailed("board-behind-the-light");
    }
    {
        FrameScene scene;
        OcclusionScene occlusion(scene, 30);
        scene.initialise();
        scene.render();
        inFront = scene.occlusionLevelAt(occlusion.light->position);
        scene.saveIfFailed("board-before-the-light");
    }
    {
        FrameScene scene;
        OcclusionScene occlusion(scene, -30);
        // Moving the board far down, and not leaving it out, keeps the rest of the setup equal to
        // the first block, so a change in the glow comes from where the board stands.
        Engine::engine->creatures.front()->position = {0, -500, -30};
        scene.initialise();
        scene.render();
        glowWithout = at(scene, {0, 47, 0}).luminance();
    }
    EXPECT_GT(behindLight, 200) << "the board behind the light covers its marker";
    EXPECT_LT(inFront, 10) << "the board before the light does not cover it";
    EXPECT_NEAR(glowBehind, glowWithout, 25) << "the glow before the board is cut";
}

// A flat plate hovering above the floor, striped in alpha, its shadow beside it.
struct PlateScene {
    // With the light at height 100 and the plate at 40, the shadow is enlarged by 100 / 60: x from
    // -25 to 25 lands at about -82 to 2 on the floor, and z reaches about 42 each way. The floor
    // samples in plateLook stay inside these bounds.
    PlateScene(FrameScene& scene, float alphaTest)
    {
        scene.addLight({60, 100, 0}, {0, 0, 0});
        floor = scene.material(solidTexture(200, 200, 200), 0, 0);
        scene.addSurface(SurfaceKind::Floor, {-150, 0, -150}, {150, 0, 150}, {0, 1, 0}, floor);
        // Columns 0 and 1 are opaque, 2 and 3 have alpha 0, yet all are red. So with an alpha test
        // of 0 the whole plate shows red, and with 0.5 half of it drops out.
        plate = scene.material(patternTexture([](int x, int, unsigned char* t) {
                                   t[0] = 255, t[1] = 0, t[2] = 0, t[3] = x < 2 ? 255 : 0;
                               }),
                               0, 0);
        plate->alphaTest = alphaTest;
        scene.addCreature(boxModel(25, 25, 1), {0, 40, 0}, 0.0f, plate);
        scene.setCamera({0, 160, 120}, {-20, 0, 0});
    }
    Material* floor;
    Material* plate;
};

struct PlateLook {
    double plateRed;   // share of the plate's top that shows its own red
    double shadowed;   // share of the shadow's area that is darkened
};

// Draws the scene twice, first with the plate moved far below the floor, to have the bare floor
// under the same light and camera to compare with.
PlateLook plateLook(float alphaTest)
{
    std::vector<uint8_t> bare;
    {
        FrameScene scene;
        PlateScene plate(scene, alphaTest);
        Engine::engine->creatures.front()->position = {0, -500, 0};
        scene.initialise();
        scene.render();
        bare = scene.pixels;
    }
    FrameScene scene;
    PlateScene plate(scene, alphaTest);
    scene.initialise();
    scene.render();
    PlateLook look{};
    int red = 0, plateCount = 0;
    for (float x = -22; x <= 22; x += 1)
        for (float z = -22; z <= 22; z += 1) {
            // On the grey floor red equals green, so this cannot hold there. A plate pixel has
            // little green and passes once its red is clearly above 30.
            const Rgb p = at(scene, {x, 41, z});
            red += p.r > 2 * p.g + 30;
            ++plateCount;
        }
    // The shadow's middle on the floor: the plate's middle (0, 40, 0) seen from
    // the light lands near x = -40; its stripes (from the plate's underside)
    // run across z.
    int dark = 0, floorCount = 0;
    for (float x = -65; x <= -30; x += 2)
        for (float z = -35; z <= 35; z += 2) {
            double px = 0, py = 0;
            EXPECT_TRUE(scene.project({x, 0, z}, px, py));
            const size_t i = (static_cast<size_t>(py) * FrameScene::kSize + static_cast<size_t>(px)) * 4;
            dark += scene.pixels[i + 1] + 30 < bare[i + 1];
            ++floorCount;
        }
    look.plateRed = static_cast<double>(red) / plateCount;
    look.shadowed = static_cast<double>(dark) / floorCount;
    scene.saveIfFailed("plate-alphatest-" + std::to_string(alphaTest));
    return look;
}

TEST(FrameLook, AnAlphaTestedPlateShowsThroughItsHolesAndCastsAHoledShadow)
{
    const PlateLook solid = plateLook(0.0f);
    const PlateLook holed = plateLook(0.5f);
    EXPECT_GT(solid.plateRed, 0.9);
    EXPECT_GT(solid.shadowed, 0.9);
    // Half of the texture is opaque, so both shares should be near 0.5. The bounds are wide enough
    // for stripe edges and soft shadow borders, yet still refuse a solid plate and a missing one.
    EXPECT_GT(holed.plateRed, 0.25);
    EXPECT_LT(holed.plateRed, 0.75);
    EXPECT_GT(holed.shadowed, 0.2);
    EXPECT_LT(holed.shadowed, 0.8);
}

// One upright quad facing +z, 40 wide and 40 tall, at the origin.
std::string quadModel()
{
    // Each vertex has one weight of bias 1 on a joint at the origin, so the weight positions are
    // the vertex positions. MD5 models stand along z, so the 40 in the third component becomes the
    // height y = 40 in the scene.
    std::ostringstream out;
    out << "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 1\n\n"
        << "joints {\n\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\n"
        << "mesh {\n\tshader \"box\"\n\n\tnumverts 4\n"
        << "\tvert 0 ( 0 1 ) 0 1\n\tvert 1 ( 1 1 ) 1 1\n\tvert 2 ( 1 0 ) 2 1\n\tvert 3 ( 0 0 ) 3 1\n"
        << "\n\tnumtris 2\n\ttri 0 0 2 1\n\ttri 1 0 3 2\n"
        << "\n\tnumweights 4\n"
        << "\tweight 0 0 1 ( -20 0 0 )\n\tweight 1 0 1 ( 20 0 0 )\n"
        << "\tweight 2 0 1 ( 20 0 40 )\n\tweight 3 0 1 ( -20 0 40 )\n}\n";
    return out.str();
}

// The camera stands at z = -90, behind the quad. A negative lightZ puts the light on the viewer's
// side, a positive one on the far side.
int quadSeenFromBehind(bool twoSided, float lightZ)
{
    FrameScene scene;
    scene.addLight({40, 50, lightZ}, {0, 20, 0});
    Material* m = scene.material(solidTexture(220, 220, 220), 0, 0);
    m->twoSided = twoSided;
    scene.addCreature(quadModel(), {0, 0, 0}, 0.0f, m);
    scene.setCamera({0, 20, -90}, {0, 20, 0});
    scene.initialise();
    scene.render();
    scene.saveIfFailed("quad-two-sided-" + std::to_string(twoSided) + "-light-" + std::to_string(lightZ));
    return at(scene, {0, 20, 0}).luminance();
}

// The one-sided quad must give exactly 0 under both lights, which tells culling from mere
// darkness. For the two-sided quad the normal has to turn towards the viewer: if it kept pointing
// to +z, the far light would give the brighter result and the last check would fail.
TEST(FrameLook, ATwoSidedQuadIsDrawnFromItsBackAndLitOnTheSideTheViewerSees)
{
    // Which side the model's faces are wound to: find the one the frame draws.
    const int oneSidedA = quadSeenFromBehind(false, -60);
    const int oneSidedB = quadSeenFromBehind(false, 60);
    const int litBack = quadSeenFromBehind(true, -60);
    const int darkBack = quadSeenFromBehind(true, 60);
    // A one-sided quad seen from behind is culled: the clear colour.
    EXPECT_EQ(0, oneSidedA);
    EXPECT_EQ(0, oneSidedB);
    EXPECT_GT(litBack, 50) << "lit from the viewer's side";
    EXPECT_GT(darkBack, 0) << "drawn (ambient) though lit from the far side";
    EXPECT_LT(darkBack + 40, litBack);
}

// A floor with a normal map tilted along v, lit from one side of the tilt.
int floorWithNormalMap(int green, bool greenUp)
{
    FrameScene scene;
    scene.addLight({0, 40, 60}, {0, 0, 0});
    // All texels hold the same normal, so it does not matter which one is sampled. Read as byte /
    // 255 * 2 - 1, a green of 200 is about 0.57 and 56 about -0.56: the same tilt with its sign
    // turned.
    const uint32_t normal = patternTexture([green](int, int, unsigned char* t) {
        t[0] = 128, t[1] = static_cast<unsigned char>(green), t[2] = 230, t[3] = 255;
    });
    Material* m = scene.material(solidTexture(200, 200, 200), 0, normal);
    m->normalGreenUp = greenUp;
    scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0}, m);
    scene.setCamera({0, 80, 60}, {0, 0, 0});
    scene.initialise();
    scene.render();
    return at(scene, {0, 0, 0}).luminance();
}

TEST(FrameLook, AGreenUpNormalMapWithItsKeywordLightsLikeTheGreenDownMapWithout)
{
    const int greenDown = floorWithNormalMap(200, false);
    const int greenUp = floorWithNormalMap(56, true);
    // Without this third run the test would also pass if the normal map had no effect at all.
    const int greenUpUnmarked = floorWithNormalMap(56, false);
    EXPECT_NEAR(greenDown, greenUp, 2);
    EXPECT_GT(std::abs(greenUpUnmarked - greenDown), 15) << "the tilt shows in the light";
}

// The highest row of the box in the column through its middle.
int topRowOfBox(float scale)
{
    FrameScene scene;
    scene.addLight({60, 100, 80}, {0, 0, 0});
    Creature& box = scene.addCreature(boxModel(5, 5, 30), {0, 0, 0}, 0.0f,
                                      scene.material(solidTexture(200, 200, 200), 0, 0));
    box.uniformScale = scale;
    scene.setCamera({0, 40, 200}, {0, 40, 0}, 40.0f);
    scene.initialise();
    scene.render();
    double x = 0, y = 0;
    EXPECT_TRUE(scene.project({0, 0, 5}, x, y));
    // Row numbers grow upwards, so the last row brighter than the black background is the box's
    // top. The result stays -1 if no row is.
    int top = -1;
    for (int row = 0; row < FrameScene::kSize; ++row)
        if (scene.pixel(static_cast<int>(x), row).luminance() > 5)
            top = row;
    return top;
}

TEST(FrameLook, ACscaleCreatureStandsScaledFromItsFeet)
{
    FrameScene scene;
    // This has to be the camera of topRowOfBox, or the rows could not be compared. Scale 2 must
    // lift the top from y = 30 to 60; scaling about the box's middle would put it at 45.
    scene.setCamera({0, 40, 200}, {0, 40, 0}, 40.0f);
    double x = 0, feet = 0, one = 0, two = 0;
    ASSERT_TRUE(scene.project({0, 0, 5}, x, feet));
    ASSERT_TRUE(scene.project({0, 30, 5}, x, one));
    ASSERT_TRUE(scene.project({0, 60, 5}, x, two));
    EXPECT_NEAR(one, topRowOfBox(1.0f), 2.0);
    EXPECT_NEAR(two, topRowOfBox(2.0f), 2.0);
}

TEST(FrameLook, EveryListedHiddenMeshIsLeftOut)
{
    FrameScene scene;
    scene.addLight({60, 100, 80}, {0, 0, 0});
    Creature& box = scene.addCreature(boxModel(10, 10, 30), {0, 0, 0}, 0.0f,
                                      scene.material(solidTexture(200, 200, 200), 0, 0));
    // The model's one mesh has index 0. Naming an absent mesh first shows that the draw searches
    // the whole list and not just its first entry.
    box.hiddenMeshes = {3, 0};
    scene.setCamera({0, 40, 120}, {0, 15, 0});
    scene.initialise();
    scene.render();
    EXPECT_EQ(0, at(scene, {0, 15, 10}).luminance()) << "the one mesh, listed second, is drawn";
}

// A shader folder whose creature program does not compile.
TEST(FrameLook, BrokenSceneShadersGiveALitTexturedFrameWithoutTheProgram)
{
    TempWorkDir shaders;
    for (const char* name : {"creature_vertexShader_shadow.glsl", "env_vertexShader_shadow.glsl",
                             "env_fragmentShader_shadow.glsl"}) {
        std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/shaders/" + name);
        std::stringstream text;
        text << in.rdbuf();
        shaders.write(name, text.str());
    }
    shaders.write("creature_fragmentShader_shadow.glsl", "#version 110\nvoid main() { gl_FragColor = vec4(1.0) }\n");
    FrameScene scene;
    Engine::engine->shaderFolder = shaders.path() + "/";
    scene.addLight({40, 60, 0}, {0, 0, 0});
    scene.addSurface(SurfaceKind::Floor, {-150, 0, -150}, {150, 0, 150}, {0, 1, 0},
                     scene.material(solidTexture(220, 140, 60), 0, 0));
    scene.setCamera({-20, 90, 70}, {-25, 0, 0});
    // The program and shader names alive before and after: the failed
    // program's own are deleted with it, so only the others' are new.
    auto isProgram = reinterpret_cast<PFNGLISPROGRAMPROC>(SDL_GL_GetProcAddress("glIsProgram"));
    auto isShader = reinterpret_cast<PFNGLISSHADERPROC>(SDL_GL_GetProcAddress("glIsShader"));
    ASSERT_TRUE(isProgram && isShader);
    auto liveNames = [&] {
        std::vector<GLuint> names;
        for (GLuint name = 1; name < 4096; ++name)
            if (isProgram(name) || isShader(name))
                names.push_back(name);
        return names;
    };
    const std::vector<GLuint> before = liveNames();
    scene.initialise();
    std::vector<GLuint> kept;
    for (const ShaderProgram* program : {static_cast<const ShaderProgram*>(Engine::engine->envShader),
                                         static_cast<const ShaderProgram*>(Engine::engine->lightScatteringShader)})
        if (program)
            kept.insert(kept.end(), {program->program, program->vertexShader, program->fragmentShader});
    for (GLuint name : liveNames())
        if (std::find(before.begin(), before.end(), name) == before.end())
            EXPECT_NE(std::find(kept.begin(), kept.end(), name), kept.end())
                << "name " << name << " outlives the program that did not build";
    EXPECT_NE(std::string::npos, scene.output.find("Vertex shader 'creature_fragmentShader_shadow.glsl' failed"));
    const size_t line = scene.output.find("the creature program did not build");
    EXPECT_NE(std::string::npos, line) << scene.output;
    EXPECT_LT(scene.output.find("failed compilation"), line) << "the line follows the compiler's";
    // The line names the file that failed, the fragment one here.
    EXPECT_NE(std::string::npos, scene.output.find("Warning: '" + shaders.path() +
                                                   "/creature_fragmentShader_shadow.glsl': the creature program did "
                                                   "not build: its fragment shader did not compile (see above); "))
        << scene.output;
    EXPECT_EQ(nullptr, Engine::engine->creatureShader);
    scene.render();
    const Rgb floor = at(scene, {-25, 0, 0});
    EXPECT_LT(floor.luminance(), 250) << "white";
    EXPECT_GT(floor.luminance(), 30) << "unlit";
    EXPECT_GT(floor.r, floor.g + 20) << "untextured";
    EXPECT_GT(floor.g, floor.b + 20) << "untextured";
    scene.saveIfFailed("broken-shaders");
}

TEST(FrameLook, AMeshWithoutItsMaterialShowsTheCheckerInBothPaths)
{
    for (bool shaders : {true, false}) {
        SCOPED_TRACE(shaders ? "creature program" : "fixed function");
        FrameScene scene;
        scene.addLight({60, 60, 120}, {0, 0, 0});
        scene.addCreature(boxModel(20, 20, 40), {0, 0, 0}, 0.0f, nullptr, "nosuchmaterial");
        scene.setCamera({0, 20, 110}, {0, 20, 0});
        scene.initialise();
        // Cleared after initialise, so the draw finds the same null pointer that a failed build
        // leaves.
        if (!shaders)
            Engine::engine->creatureShader = nullptr;
        scene.render();
        int magenta = 0, darkGrey = 0;
        for (float x = -15; x <= 15; x += 1)
            for (float y = 5; y <= 35; y += 1) {
                const Rgb p = at(scene, {x, y, 20});
                // Of the 31 by 31 samples on the front face, more than 100 must be magenta and
                // more than 100 dark grey, so one flat colour cannot pass. Asking for red above 5
                // keeps the black background from counting as grey.
                magenta += p.r > 100 && p.b > 100 && p.g * 3 < p.r;
                darkGrey += p.r > 5 && p.r < 120 && std::abs(p.r - p.g) < 8 && std::abs(p.b - p.g) < 8;
            }
        EXPECT_GT(magenta, 100);
        EXPECT_GT(darkGrey, 100);
        scene.saveIfFailed(std::string("placeholder-") + (shaders ? "shaded" : "fixed"));
    }
}

// Without a light the frame lights with a grey ambient and a soft headlight:
// a ceiling seen at a grazing angle (which a headlight alone barely lights)
// and a wall are not black.
TEST(FrameLook, WithoutALightNoSurfaceIsBlack)
{
    FrameScene scene;
    const uint32_t grey = solidTexture(200, 200, 200);
    scene.addSurface(SurfaceKind::Ceiling, {-100, 100, -100}, {100, 100, 100}, {0, -1, 0},
                     scene.material(grey, 0, 0));
    scene.addSurface(SurfaceKind::Wall, {-100, 0, -100}, {100, 100, -100}, {0, 0, 1}, scene.material(grey, 0, 0));
    scene.setCamera({0, 20, 90}, {0, 40, -100});
    scene.initialise();
    EXPECT_NE(std::string::npos, scene.output.find("neutral ambient light")) << scene.output;
    scene.render();
    // The ceiling point lies 80 above the camera and 150 away, a view of about 28 degrees to its
    // plane; the wall point is seen nearly head on. The upper bound refuses a frame burnt out to
    // white.
    for (Float3 point : {Float3{0, 100, -60}, Float3{0, 40, -100}}) {
        const int l = at(scene, point).luminance();
        EXPECT_GT(l, 60) << point.y;
        EXPECT_LT(l, 250) << point.y;
    }
    scene.saveIfFailed("no-light");
}

}  // namespace
