// What files as exporters write them look like in the frame, and what the
// load says for them: renamed joints pose the mesh as the mesh's own names
// would, a diffuse image that cannot be had shows the checker, and the load's
// lines for shader names, -material and shader "".
#include "FrameScene.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "material/Material.h"
#include "model/Creature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The box of boxModel on a second joint, "lid", child of the origin.
std::string jointedBox(const char* shader = "box")
{
    std::istringstream in(boxModel(10, 10, 20, shader));
    std::string out, line;
    while (std::getline(in, line)) {
        if (line == "numJoints 1")
            line = "numJoints 2";
        if (line.rfind("\tweight ", 0) == 0)
            line = replacedIn(line, " 0 1 ( ", " 1 1 ( ");
        out += line + "\n";
        if (line == "\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )")
            out += "\t\"lid\"\t0 ( 0 0 0 ) ( 0 0 0 )\n";
    }
    return out;
}

// Three frames tilting the second joint about x; its name as given.
std::string tiltAnimation(const std::string& secondJoint)
{
    return "MD5Version 10\ncommandline \"\"\n\nnumFrames 3\nnumJoints 2\nframeRate 10\nnumAnimatedComponents 1\n\n"
           "hierarchy {\n\t\"origin\"\t-1 0 0\n\t\"" +
           secondJoint +
           "\"\t0 8 0\n}\n\nbounds {\n\t( -20 -20 0 ) ( 20 20 30 )\n\t( -20 -20 0 ) ( 20 20 30 )\n"
           "\t( -20 -20 0 ) ( 20 20 30 )\n}\n\nbaseframe {\n\t( 0 0 0 ) ( 0 0 0 )\n\t( 0 0 0 ) ( 0 0 0 )\n}\n\n"
           "frame 0 {\n\t0\n}\n\nframe 1 {\n\t0.3\n}\n\nframe 2 {\n\t0.5\n}\n";
}

// The frame of the jointed box on a lit floor, 150 ms into the animation named
// (none when empty); what the load printed in output.
std::vector<uint8_t> jointedBoxFrame(const std::string& secondJoint, std::string& output)
{
    FrameScene scene;
    scene.addLight({60, 120, 40}, {0, 0, 0});
    scene.addSurface(SurfaceKind::Floor, {-150, 0, -150}, {150, 0, 150}, {0, 1, 0},
                     scene.material(solidTexture(200, 200, 200), 0, 0));
    Creature& box = scene.addCreature(jointedBox(), {0, 0, 0}, 0.0f,
                                      scene.material(solidTexture(220, 120, 40), 0, 0));
    if (!secondJoint.empty()) {
        writeFile(Engine::engine->modelFolder + "tilt.md5anim", tiltAnimation(secondJoint));
        box.animationFile = "tilt.md5anim";
    }
    scene.setCamera({0, 90, 110}, {0, 10, 0});
    scene.initialise();
    box.update(150);
    scene.render();
    output = scene.output;
    scene.saveIfFailed("jointed-box-" + (secondJoint.empty() ? std::string("bind") : secondJoint));
    return scene.pixels;
}

size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) / 4;
}

}  // namespace

// An animation whose joints differ from the mesh's only in a name plays by
// index: the frame is the one the same animation with the mesh's names gives,
// bit for bit, and it is not the bind pose.
TEST(ExporterFilesGl, RenamedJointsPoseTheMeshAsTheMeshsOwnNames)
{
    std::string bindSaid, namedSaid, renamedSaid;
    const std::vector<uint8_t> bind = jointedBoxFrame("", bindSaid);
    const std::vector<uint8_t> named = jointedBoxFrame("lid", namedSaid);
    const std::vector<uint8_t> renamed = jointedBoxFrame("tag_lid", renamedSaid);
    EXPECT_EQ(differingPixels(named, renamed), 0u);
    EXPECT_GT(differingPixels(named, bind), 200u) << "the animation tilts the box";
    EXPECT_EQ(namedSaid.find("joint names differ"), std::string::npos) << namedSaid;
    EXPECT_NE(renamedSaid.find("plays it by joint index, although joint names differ: joint 1 is \"tag_lid\" in "
                               "'tilt.md5anim' and \"lid\" in 'model0.md5mesh'"),
              std::string::npos)
        << renamedSaid;
    EXPECT_NE(renamedSaid.find("animation 'tilt.md5anim': 3 frames at 10 fps"), std::string::npos) << renamedSaid;
}

namespace {

struct FloorLook {
    int checkerMagenta = 0;  // pixels of the checker's magenta, lit
    int checkerDark = 0;     // pixels of its dark squares
    std::string output;
    Rgb centre;
};

// A floor seen from above whose material names diffuse when not empty, with
// a normal map of its own; the centre of the frame counted.
FloorLook floorWithDiffuse(const std::string& diffuse)
{
    FrameScene scene;
    scene.addLight({0, 150, 0}, {0, 0, 0});
    Material* paint = scene.material(0, 0, solidTexture(128, 128, 255));
    paint->name = "room/paint";
    paint->diffuseMapFilename = diffuse;
    scene.addSurface(SurfaceKind::Floor, {-100, 0, -100}, {100, 0, 100}, {0, 1, 0}, paint);
    scene.setCamera({0, 140, 70}, {0, 0, 0});
    scene.initialise();
    scene.render();
    scene.saveIfFailed("floor-diffuse-" + (diffuse.empty() ? std::string("none") : diffuse));
    FloorLook look;
    look.output = scene.output;
    look.centre = scene.pixel(128, 128);
    for (int y = 64; y < 192; ++y)
        for (int x = 64; x < 192; ++x) {
            const Rgb p = scene.pixel(x, y);
            look.checkerMagenta += p.r > 2 * p.g + 40 && p.b > 2 * p.g + 40;
            look.checkerDark += p.luminance() > 5 && std::abs(p.r - p.g) < 12 && std::abs(p.b - p.g) < 12;
        }
    return look;
}

}  // namespace

// A diffuse image that cannot be had draws the missing-material checker, lit,
// after the lines of the load; a material that names no diffuse image at all
// binds 0 there, as it always has.
TEST(ExporterFilesGl, MissingDiffuseImageShowsTheChecker)
{
    const FloorLook missing = floorWithDiffuse("gone/paint_d.tga");
    EXPECT_GT(missing.checkerMagenta, 2000) << missing.output << " centre " << missing.centre.r << " "
                                            << missing.centre.g << " " << missing.centre.b;
    EXPECT_GT(missing.checkerDark, 2000) << missing.output;
    EXPECT_NE(missing.output.find("Error loading diffuse texture, shader name 'room/paint'"), std::string::npos)
        << missing.output;

    const FloorLook none = floorWithDiffuse("");
    EXPECT_EQ(none.checkerMagenta, 0) << none.output;
}

// What the load says for a mesh's material: the blank-in-a-name hint after the
// fixed line; -material overriding the shader line, and naming a mesh without
// one; a mesh without a shader line named; shader "" shared by two models.
TEST(ExporterFilesGl, TheLoadNamesEachMeshsMaterialAsCheckDoes)
{
    FrameScene scene;
    Material* paint = scene.material(solidTexture(10, 200, 10), 0, 0);
    MaterialLibrary::instance()->materials["paint"] = paint;
    Creature& blank = scene.addCreature(boxModel(5, 5, 5, "no paint"), {0, 0, 0});
    Creature& chosen = scene.addCreature(boxModel(5, 5, 5, "box"), {0, 0, 0});
    chosen.meshMaterials[0] = "paint";
    std::string lineless = boxModel(5, 5, 5);
    lineless = replacedIn(lineless, "\tshader \"box\"\n", "");
    Creature& noLine = scene.addCreature(lineless, {0, 0, 0});
    Creature& flag = scene.addCreature(boxModel(5, 5, 5, ""), {0, 0, 0});
    Creature& pole = scene.addCreature(boxModel(6, 6, 6, ""), {0, 0, 0});
    pole.hiddenMeshes = {0, 4};
    const std::string said = captureStdout([] { loadCreatures(Engine::engine->modelFolder, Engine::engine->creatures); });
    MaterialLibrary::instance()->materials.erase("paint");

    const size_t fixedLine = said.find("Shader 'no'was NOT found in the library:\n");
    const size_t hint = said.find("Warning: '" + Engine::engine->modelFolder +
                                  "model0.md5mesh': the shader name of mesh 0 has a blank in it: names end at the first "
                                  "blank, so it is looked up as 'no'; name the material without blanks.\n");
    ASSERT_NE(fixedLine, std::string::npos) << said;
    ASSERT_NE(hint, std::string::npos) << said;
    EXPECT_LT(fixedLine, hint) << said;
    EXPECT_EQ(blank.meshes[0].material, nullptr);

    EXPECT_EQ(chosen.meshes[0].material, paint);
    EXPECT_EQ(said.find("Shader 'box'was NOT found"), std::string::npos) << said;

    EXPECT_EQ(noLine.meshes[0].material, nullptr);
    EXPECT_NE(said.find("creature 2, mesh 0 has no shader line, so it has no material and is drawn without one. "
                        "Write its shader line, or give the creature the option -material 0 NAME."),
              std::string::npos)
        << said;

    EXPECT_NE(said.find("Warning: 2 meshes say shader \"\" (creature 3 mesh 0 ('model3.md5mesh'), creature 4 mesh 0 "
                        "('model4.md5mesh')): they all take the one material with an empty name, or none."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("creature 4, -nodraw 4: the model has 1 mesh (0 to 0), so it hides nothing."),
              std::string::npos)
        << said;
    EXPECT_EQ(flag.meshCount, 1);
}

namespace {

// A 4 by 4 red texture of one alpha.
uint32_t redOfAlpha(unsigned char alpha)
{
    return patternTexture([alpha](int, int, unsigned char* t) {
        t[0] = 255;
        t[1] = 0;
        t[2] = 0;
        t[3] = alpha;
    });
}

// Whether a flat box above a grey floor shows its red, its material read from
// the material text given, its texture of the alpha given.
bool plateShows(const std::string& materialBody, unsigned char alpha)
{
    MaterialLibrary library;
    captureStdout([&] { library.readText("plate\n{\n" + materialBody + "}\n", "plate.mtr"); });
    FrameScene scene;
    scene.addLight({0, 150, 60}, {0, 0, 0});
    scene.addSurface(SurfaceKind::Floor, {-150, 0, -150}, {150, 0, 150}, {0, 1, 0},
                     scene.material(solidTexture(120, 120, 120), 0, 0));
    Material* plate = scene.material(redOfAlpha(alpha), 0, 0);
    plate->alphaTest = library.find("plate")->alphaTest;
    plate->alphaTestBelow = library.find("plate")->alphaTestBelow;
    scene.addCreature(boxModel(30, 30, 1), {0, 30, 0}, 0.0f, plate);
    scene.setCamera({0, 150, 100}, {0, 0, 0});
    scene.initialise();
    scene.render();
    const Rgb centre = scene.average(128, 128, 3);
    scene.saveIfFailed("plate-" + std::to_string(alpha));
    return centre.r > centre.g + 60;
}

}  // namespace

// The alpha tests of .shader files: GE128 keeps alpha from one half up, GT0
// any alpha above 0, LT128 only alpha below one half.
TEST(ExporterFilesGl, AlphaFuncKeepsTheFragmentsItsFileNames)
{
    struct Case {
        const char* body;
        unsigned char alpha;
        bool shows;
    } cases[] = {
        {"\talphaFunc GE128\n", 128, true}, {"\talphaFunc GE128\n", 127, false}, {"\talphaFunc GT0\n", 1, true},
        {"\talphaFunc GT0\n", 0, false},    {"\talphaFunc LT128\n", 127, true},  {"\talphaFunc LT128\n", 128, false},
        {"\talphaFunc LT128\n", 0, true},   {"", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " alpha " + std::to_string(c.alpha));
        EXPECT_EQ(plateShows(c.body, c.alpha), c.shows);
    }
}
