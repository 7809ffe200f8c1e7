/*
 * Checks a Surface in two stages: the quad that computeGeometry derives from its fields, and the
 * fields that a line of scene text sets. The geometry half is a table of inputs with the expected
 * corners, texture coordinates, indices and tangent, run through one parameterized test that fills
 * the output arrays with junk first. The reading half gives each test a fresh engine, passes one
 * line to SceneReader, then compares the surface the engine now holds and, in several tests, the
 * captured warnings. The stages stay separate: reading a line leaves the geometry arrays at zero
 * until computeGeometry is called.
 */
#include "Float3Expect.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Tangents come from cos and sin of a quarter turn: exact up to rounding.
constexpr float kRounding = 1e-6f;

// One row of the table. The fields from kind to densityY are set on the surface; those from
// corners on are what computeGeometry must produce from them.
struct GeometryCase {
    const char* name;
    SurfaceKind kind;
    Float3 min, max, normal;
    int32_t densityX, densityY;
    Float3 corners[4];
    // Follows the order of corners: densityX is the first coordinate at the two far corners and
    // densityY the second at corners 1 and 2. Densities 4 and 2 give (0,0), (0,2), (4,2), (4,0).
    float texCoords[4][2];
    // Either 0 1 2 3 or the reverse winding 0 3 2 1, chosen by the kind and, for walls, by the
    // normal.
    uint32_t indices[4];
    // Shared by all four corners. For the walls it is the normal turned a quarter about the y
    // axis, (-z, 0, x): normal (0, 0, 1) gives (-1, 0, 0).
    Float3 tangent;
};

// Cases show by name in test output.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

const GeometryCase kGeometry[] = {
    {"FloorFacingUp", SurfaceKind::Floor, {0, 0, 0}, {10, 0, 10}, {0, 1, 0}, 5, 5,
     {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}},
     {{0, 0}, {0, 5}, {5, 5}, {5, 0}}, {0, 3, 2, 1}, {1, 0, 0}},
    {"WallFacingPlusZ", SurfaceKind::Wall, {0, 0, 0}, {10, 5, 0}, {0, 0, 1}, 4, 2,
     {{0, 0, 0}, {0, 5, 0}, {10, 5, 0}, {10, 0, 0}},
     {{0, 0}, {0, 2}, {4, 2}, {4, 0}}, {0, 1, 2, 3}, {-1, 0, 0}},
    {"WallFacingMinusZ", SurfaceKind::Wall, {0, 0, 0}, {10, 5, 0}, {0, 0, -1}, 1, 1,
     {{0, 0, 0}, {0, 5, 0}, {10, 5, 0}, {10, 0, 0}},
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 3, 2, 1}, {1, 0, 0}},
    {"WallFacingPlusX", SurfaceKind::Wall, {0, 0, 0}, {0, 5, 10}, {1, 0, 0}, 3, 1,
     {{0, 0, 0}, {0, 5, 0}, {0, 5, 10}, {0, 0, 10}},
     {{0, 0}, {0, 1}, {3, 1}, {3, 0}}, {0, 3, 2, 1}, {0, 0, 1}},
    {"WallFacingMinusX", SurfaceKind::Wall, {10, 0, 0}, {10, 5, 10}, {-1, 0, 0}, 1, 3,
     {{10, 0, 0}, {10, 5, 0}, {10, 5, 10}, {10, 0, 10}},
     {{0, 0}, {0, 3}, {1, 3}, {1, 0}}, {0, 1, 2, 3}, {0, 0, -1}},
    {"CeilingFacingDown", SurfaceKind::Ceiling, {0, 8, 0}, {10, 8, 10}, {0, -1, 0}, 2, 6,
     {{0, 8, 0}, {0, 8, 10}, {10, 8, 10}, {10, 8, 0}},
     {{0, 0}, {0, 6}, {2, 6}, {2, 0}}, {0, 1, 2, 3}, {1, 0, 0}},
    // Only the thresholds decide the order, also for a diagonal wall.
    {"DiagonalWall", SurfaceKind::Wall, {0, 0, 0}, {10, 5, 10}, {0.7f, 0, -0.7f}, 1, 1,
     {{0, 0, 0}, {0, 5, 0}, {10, 5, 10}, {10, 0, 10}},
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 2, 3}, {0.7f, 0, 0.7f}},
    // The threshold is the float 0.9: -0.9f reverses, 0.9f does not.
    {"NormalZAtMinusPointNine", SurfaceKind::Wall, {0, 0, 0}, {1, 1, 0}, {0, 0, -0.9f}, 1, 1,
     {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 3, 2, 1}, {0.9f, 0, 0}},
    {"NormalXAtPointNine", SurfaceKind::Wall, {0, 0, 0}, {0, 1, 1}, {0.9f, 0, 0}, 1, 1,
     {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 2, 3}, {0, 0, 0.9f}},
    {"NormalXJustAbovePointNine", SurfaceKind::Wall, {0, 0, 0}, {0, 1, 1}, {0.90001f, 0, 0}, 1, 1,
     {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 3, 2, 1}, {0, 0, 0.90001f}},
    // A floor is always reversed, whatever its normal; a zero normal gives a zero tangent.
    {"FloorWithZeroNormal", SurfaceKind::Floor, {-5, 1, -5}, {5, 1, 5}, {0, 0, 0}, 0, 0,
     {{-5, 1, -5}, {-5, 1, 5}, {5, 1, 5}, {5, 1, -5}},
     {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 3, 2, 1}, {0, 0, 0}},
};

// Fills an output array with 0xde bytes, so that a value never written shows up.
template <typename Array>
void poison(Array& array)
{
    // The parameter is a reference to the array itself, so sizeof covers all its elements; a
    // pointer parameter would give only the size of a pointer.
    std::memset(static_cast<void*>(&array), 0xde, sizeof array);
}

class SurfaceGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(SurfaceGeometry, CornersTexCoordsIndicesAndTangents)
{
    // The inputs are copied field by field onto a bare surface, so no scene text or engine takes
    // part.
    const GeometryCase& c = GetParam();
    Surface surface(c.kind);
    surface.min = c.min;
    surface.max = c.max;
    surface.normal = c.normal;
    surface.densityX = c.densityX;
    surface.densityY = c.densityY;
    poison(surface.vertices);
    poison(surface.texCoords);
    poison(surface.normals);
    poison(surface.tangents);
    poison(surface.indices);

    surface.computeGeometry();

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        // Corners, texture coordinates and normals are compared exactly, since they are taken from
        // the inputs; the tangent alone goes through cos and sin and gets a tolerance.
        expectFloat3(surface.vertices[i], c.corners[i], 0.0f);
        EXPECT_EQ(surface.texCoords[i][0], c.texCoords[i][0]);
        EXPECT_EQ(surface.texCoords[i][1], c.texCoords[i][1]);
        expectFloat3(surface.normals[i], c.normal, 0.0f);
        expectFloat3(surface.tangents[i], c.tangent, kRounding);
        EXPECT_EQ(surface.indices[i], c.indices[i]);
    }
    // Computing the arrays must not create a GL buffer: the name stays 0, which GL never gives to
    // a buffer object.
    EXPECT_EQ(surface.vertexBuffer, 0u);
}

// The generator puts these tests in the suite Cases/SurfaceGeometry, so they do not share a suite
// with the plain TEST below, which has another fixture. Row names become test names and must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceGeometry, testing::ValuesIn(kGeometry),
                         [](const testing::TestParamInfo<GeometryCase>& instance) { return instance.param.name; });

// The exact rounding of the quarter turn: cos(pi/2) in double is about 6.1e-17.
TEST(SurfaceGeometry, TangentKeepsTheDoubleRounding)
{
    Surface wall(SurfaceKind::Wall);
    // The huge normal makes the tiny cosine visible: 1e20 times 6.1e-17 is about 6100, where a
    // normal of length 1 would leave a value lost in the tolerance. A cosine taken in float would
    // give a quite different number.
    wall.normal = {1e20f, 0, 0};
    wall.computeGeometry();
    EXPECT_EQ(wall.tangents[0].x, static_cast<float>(1e20f * std::cos(kPi / 2)));
    EXPECT_NE(wall.tangents[0].x, 0.0f);
    EXPECT_EQ(wall.tangents[0].z, 1e20f);
}

// A scene line read into a surface, on an engine of its own.
class SurfaceLine : public testing::Test {
protected:
    SurfaceLine() { engine.assignDefaults(); }
    // The engine lists its surfaces as raw pointers, so they are deleted here, while the member
    // engine still exists. The static pointer is cleared so that it cannot outlast this fixture's
    // engine.
    ~SurfaceLine() override
    {
        for (Surface* surface : engine.surfaces)
            delete surface;
        Engine::engine = nullptr;
    }

    // Meant for one call per test, since it expects exactly one surface afterwards. The reference
    // stays good until the fixture is destroyed. The check is an EXPECT because ASSERT macros
    // cannot be used in a function that returns a value.
    const Surface& read(const std::string& line)
    {
        SceneReader reader;
        output = captureStdout([&] { reader.readText(line); });
        EXPECT_EQ(engine.surfaces.size(), 1u);
        return *engine.surfaces.back();
    }

    Engine engine;
    std::string output;
};

// Said once for a surface without -material: it draws with whatever the units hold.
const std::string kNoMaterial = "Warning: '.\\cfg\\scene.txt': line 1: floor (surface 0) has no -material: it is "
                                "drawn with no texture of its own, with whatever the draw before it left bound; give "
                                "it -material NAME.\n";

TEST_F(SurfaceLine, AllOptions)
{
    // The two densities differ, so reading them into each other's field would fail.
    const Surface& s = read("floor -min 0 0 0 -max 10 0 10 -normal 0 1 0 -densityX 5 -densityY 7\n");
    EXPECT_EQ(s.kind, SurfaceKind::Floor);
    expectFloat3(s.min, {0, 0, 0}, 0);
    expectFloat3(s.max, {10, 0, 10}, 0);
    expectFloat3(s.normal, {0, 1, 0}, 0);
    EXPECT_EQ(s.densityX, 5);
    EXPECT_EQ(s.densityY, 7);
    EXPECT_EQ(s.material, nullptr);
    EXPECT_EQ(output, kNoMaterial);
}

TEST_F(SurfaceLine, MissingOptionsKeepTheirInitialValues)
{
    const Surface& s = read("wall\n");
    EXPECT_EQ(s.kind, SurfaceKind::Wall);
    expectFloat3(s.min, {0, 0, 0}, 0);
    expectFloat3(s.max, {0, 0, 0}, 0);
    expectFloat3(s.normal, {0, 0, 0}, 0);
    // Left out, the densities are 1 and not 0, so the texture still spans the surface once.
    EXPECT_EQ(s.densityX, 1);
    EXPECT_EQ(s.densityY, 1);
    EXPECT_EQ(s.material, nullptr);
}

TEST_F(SurfaceLine, UnknownOptionIsSkippedWithItsValues)
{
    // Both 7 and 8 are passed over up to the next option; taken for anything else, they would
    // disturb -min.
    const Surface& s = read("ceiling -bogus 7 8 -min 1 2 3 -max 4 5 6\n");
    EXPECT_EQ(s.kind, SurfaceKind::Ceiling);
    expectFloat3(s.min, {1, 2, 3}, 0);
    expectFloat3(s.max, {4, 5, 6}, 0);
}

TEST_F(SurfaceLine, OptionsAfterACommentAreIgnored)
{
    const Surface& s = read("wall -min 1 1 1 // -max 9 9 9 -densityX 4\r\n");
    expectFloat3(s.min, {1, 1, 1}, 0);
    expectFloat3(s.max, {0, 0, 0}, 0);
    EXPECT_EQ(s.densityX, 1);
}

TEST_F(SurfaceLine, CommentWhereANumberIsExpectedLeavesZeros)
{
    // The comment starts before the second number, so only x is set.
    const Surface& s = read("wall -normal 1 //2 3\n");
    expectFloat3(s.normal, {1, 0, 0}, 0);
}

// A value that is not a clean number is reported and read as the number it
// begins with; nan, inf or an exponent keep what the option had. The words
// after it are read where they stand.
TEST_F(SurfaceLine, RepeatedOptionLastWinsAndUncleanValuesGiveTheirLeadingNumber)
{
    const Surface& s = read("wall -densityX 2 -min 1 1 1 -densityX 3.9 -densityY x -min 2 2 2 -densityY 4.0 "
                            "-material m\n");
    // 2 is replaced by the 3 of 3.9, and the 0 of x by the 4 of 4.0. The clean 2 draws no message,
    // so three warnings remain.
    EXPECT_EQ(s.densityX, 3);
    EXPECT_EQ(s.densityY, 4);
    expectFloat3(s.min, {2, 2, 2}, 0);
    const std::string whole = "' is not a whole number: it is read as ";
    const std::string rest = ", the number it begins with (0 when none); write digits, with '-' before a negative "
                             "one.\n";
    EXPECT_EQ(output, "Warning: '.\\cfg\\scene.txt': line 1: wall -densityX '3.9" + whole + "3" + rest +
                      "Warning: '.\\cfg\\scene.txt': line 1: wall -densityY 'x" + whole + "0" + rest +
                      "Warning: '.\\cfg\\scene.txt': line 1: wall -densityY '4.0" + whole + "4" + rest +
                      "Error could not load material 'm'.\n");
}

TEST_F(SurfaceLine, TripleWithAPlainlyWrongNumberKeepsAllThreeAndTheLineGoesOn)
{
    // 1x counts as 1 and the triple is kept, while nan leaves -min as it was, with one warning for
    // the three words. Naming a material replaces the missing-material warning by the failed load.
    const Surface& s = read("floor -normal 0 1 0 -normal 1x 2 3 -max 4 5 6 -min nan nan nan -material m\n");
    expectFloat3(s.normal, {1, 2, 3}, 0);
    expectFloat3(s.max, {4, 5, 6}, 0);
    expectFloat3(s.min, {0, 0, 0}, 0);
    const std::string real = "' is not a number: write digits and one '.', with '-' before a negative one and no "
                             "exponent; it stays ";
    EXPECT_EQ(output, "Warning: '.\\cfg\\scene.txt': line 1: floor -normal '1x' is not a number: it is read as 1, "
                      "the number it begins with (0 when none); write digits and one '.', with '-' before a negative "
                      "one.\n"
                      "Warning: '.\\cfg\\scene.txt': line 1: floor -min 'nan" + real + "0 0 0.\n"
                      "Error could not load material 'm'.\n");
}

TEST_F(SurfaceLine, ReadingTheLineMakesNoGeometry)
{
    const Surface& s = read("wall -min 0 0 0 -max 10 5 0 -normal 0 0 1\n");
    for (int i = 0; i < 4; ++i) {
        expectFloat3(s.vertices[i], {0, 0, 0}, 0);
        EXPECT_EQ(s.indices[i], 0u);
    }
}

}  // namespace
