// Files as exporters and other engines write them, through the real readers
// and --check: strict only where a file is wrong, lenient where exporters
// differ, and a line for every silence.
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Light.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "platform/Messages.h"
#include "scene/ConfigReader.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"
#include "tools/ModelCheck.h"
#include "tools/ShaderReload.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Two joints, the second a child of the first; one mesh of one triangle on it.
std::string twoJointMesh(const std::string& header, const std::string& shaderLine = "\tshader \"body\"\n",
                         const char* second = "\"neck\"\t0")
{
    // The text is glued straight onto the header, so the header must end in a newline. All three
    // weights hang on joint 1, so a wrong parent or pose of the second joint would move the whole
    // triangle. The caller can pass another second joint line, or an empty shaderLine to leave the
    // shader line out altogether.
    return header + "joints {\n\t\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n\t" + second +
           " ( 0 0 4 ) ( 0 0 0 )\n}\n\nmesh {\n" + shaderLine +
           "\tnumverts 3\n\tvert 0 ( 0 0 ) 0 1\n\tvert 1 ( 1 0 ) 1 1\n\tvert 2 ( 0 1 ) 2 1\n"
           "\tnumtris 1\n\ttri 0 0 2 1\n\tnumweights 3\n\tweight 0 1 1 ( 0 0 0 )\n\tweight 1 1 1 ( 2 0 0 )\n"
           "\tweight 2 1 1 ( 0 2 0 )\n}\n";
}

// The counts have to agree with the body twoJointMesh appends: two joints and one mesh.
const std::string kMeshHeader = "MD5Version 10\ncommandline \"by hand\"\n\nnumJoints 2\nnumMeshes 1\n\n";

// The same skeleton animated: two frames, the second joint's height.
std::string twoJointAnimation(const std::string& header, const char* second = "\"neck\"\t0")
{
    // On the second joint's line the flags value 4 marks its z position as the one animated
    // component, and the 0 after it is that component's index in a frame. So frame 0 puts the
    // joint at height 4, as in the base frame, and frame 1 at 6. Passing another second line
    // changes the joint's name or parent while the frames stay valid.
    return header + "hierarchy {\n\t\"root\"\t-1 0 0\n\t" + second +
           " 4 0\n}\n\nbounds {\n\t( 0 0 0 ) ( 1 1 1 )\n\t( 0 0 0 ) ( 1 1 1 )\n}\n\n"
           "baseframe {\n\t( 0 0 0 ) ( 0 0 0 )\n\t( 0 0 4 ) ( 0 0 0 )\n}\n\n"
           "frame 0 {\n\t4\n}\n\nframe 1 {\n\t6\n}\n";
}

// numAnimatedComponents is 1 because each frame block below holds a single number; numFrames and
// numJoints likewise match the blocks twoJointAnimation writes.
const std::string kAnimationHeader =
    "MD5Version 10\ncommandline \"by hand\"\n\nnumFrames 2\nnumJoints 2\nframeRate 24\nnumAnimatedComponents 1\n\n";

// A camera path as the format's own exporter writes it.
const std::string kCameraPath =
    "MD5Version 10\ncommandline \"\"\n\nnumFrames 2\nframeRate 24\nnumCuts 0\n\ncuts {\n}\n\n"
    "camera {\n\t( 0 0 0 ) ( 0 0 0 ) 90\n\t( 1 0 0 ) ( 0 0 0 ) 90\n}\n";

// Materials without images, so that --check has nothing to decode.
const std::string kMaterials = "body\n{\n\ttwosided\n}\n\ncloth\n{\n}\n\npole {\n}\n";

// One row of the table: the files to write, the lines that must come out and the fault total. The
// last two fields have defaults, so a row that needs neither simply ends after faults.
struct ExporterCase {
    // Also becomes the test's name once its other characters are turned into underscores, so two
    // rows must still differ after that replacement.
    const char* name;
    std::map<std::string, std::string> models;  // files of the model folder
    std::string scene;                         // the scene file, after "material test.mtr"
    // Compared as whole lines, so a row has to spell out the complete text, leading blanks
    // included.
    std::vector<std::string> lines;            // printed, in this order (other lines between them)
    // Not the number of warnings: renamed joints print a warning and count 0, while a misspelt
    // material word prints a warning and counts 1.
    int faults;                                // --check's faults
    std::string config = "";                   // the configuration file, after the model folder
    // Runs after the output has been compared, for values that the printed lines alone do not
    // prove; left null, it is skipped.
    std::function<void(const Engine&)> check = nullptr;
};

// GoogleTest finds this by the argument's type and prints the row's name in its messages; without
// it, it would dump the bytes of the struct.
void PrintTo(const ExporterCase& c, std::ostream* os) { *os << c.name; }

std::string warning(const std::string& file, const std::string& what)
{
    // The prefix is the model folder the test writes into the configuration, joined to the bare
    // file name, so it has to change together with that line.
    return "Warning: '.\\models\\" + file + "': " + what;
}

std::string error(const std::string& file, const std::string& what)
{
    // Differs from warning() in its first word alone; the rows use it where a file is refused
    // rather than read with a remark.
    return "Error: '.\\models\\" + file + "': " + what;
}

std::string sceneWarning(int line, const std::string& what)
{
    // Takes the line number within the written scene file, counting the material line put in front
    // of the row's own text.
    return "Warning: '.\\cfg\\scene.txt': line " + std::to_string(line) + ": " + what;
}

// Must stay below kMeshHeader, kAnimationHeader and kCameraPath: these strings are built at
// start-up in the order of their definition, and the rows copy them. In the row with two shared
// empty shader names, creature 2 repeats the model of creature 1, yet the warning still counts 2
// meshes, so a model used twice is named once.
const ExporterCase kCases[] = {
    {"renamed joints play by index",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)},
      {"walk.md5anim", twoJointAnimation(kAnimationHeader, "\"tag_head\"\t0")}},
     "creature -model body.md5mesh -anim walk.md5anim\n",
     {"  animation '.\\models\\walk.md5anim': 2 joints, 2 frames at 24 frames a second; plays on the mesh by joint "
      "index (joint names differ)",
      warning("walk.md5anim", "creature 0 ('body.md5mesh') plays it by joint index, although joint names differ: "
                              "joint 1 is \"tag_head\" in 'walk.md5anim' and \"neck\" in 'body.md5mesh'. The joints "
                              "have the same parents, so the pose holds; rename the joints if another joint was "
                              "meant.")},
     0},
    {"a changed parent is refused",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)},
      {"walk.md5anim", twoJointAnimation(kAnimationHeader, "\"neck\"\t-1")}},
     "creature -model body.md5mesh -anim walk.md5anim\n",
     {"  animation '.\\models\\walk.md5anim': 2 joints, 2 frames at 24 frames a second; does NOT match the mesh: "
      "joint 1 (\"neck\") has parent -1 in 'walk.md5anim' and 0 in 'body.md5mesh'"},
     1},
    {"headers without commandline, in another order",
     {{"body.md5mesh", twoJointMesh("numMeshes 1\nMD5Version 10\nnumJoints 2\n\n")},
      {"walk.md5anim", twoJointAnimation("numJoints 2\nnumAnimatedComponents 1\nMD5Version 10\nframeRate 24\n"
                                         "numFrames 2\n\n")}},
     "creature -model body.md5mesh -anim walk.md5anim\n",
     {"  2 joints, 1 mesh, 3 vertices, 1 triangle",
      "  animation '.\\models\\walk.md5anim': 2 joints, 2 frames at 24 frames a second; matches the mesh"},
     0},
    {"headers without MD5Version are read as version 10",
     {{"body.md5mesh", twoJointMesh("commandline \"x\"\nnumJoints 2\nnumMeshes 1\n")},
      {"walk.md5anim", twoJointAnimation("numFrames 2\nnumJoints 2\nframeRate 24\nnumAnimatedComponents 1\n")}},
     "creature -model body.md5mesh -anim walk.md5anim\n",
     {warning("body.md5mesh", "the file has no MD5Version line; it is read as version 10."),
      "  2 joints, 1 mesh, 3 vertices, 1 triangle",
      warning("walk.md5anim", "the file has no MD5Version line; it is read as version 10."),
      "  animation '.\\models\\walk.md5anim': 2 joints, 2 frames at 24 frames a second; matches the mesh"},
     0},
    {"a mesh without its shader line has no material",
     {{"body.md5mesh", twoJointMesh(kMeshHeader, "")}},
     "creature -model body.md5mesh\n",
     {"  mesh 0: 3 vertices, 1 triangle, material ''",
      warning("body.md5mesh", "creature 0, mesh 0 has no shader line, so it has no material and is drawn without "
                              "one. Write its shader line, or give the creature the option -material 0 NAME."),
      "  mesh 0: no shader line, so no material"},
     1},
    {"-material gives a mesh without a shader line its material",
     {{"body.md5mesh", twoJointMesh(kMeshHeader, "")}},
     "creature -model body.md5mesh -material 0 cloth\n",
     {"  mesh 0: 3 vertices, 1 triangle, material 'cloth' (by -material)", "  material 'cloth': found"},
     0},
    {"-material overrides the shader line and names what it misses",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)}},
     "creature -model body.md5mesh -material 0 flag -material 3 pole\n",
     {warning("body.md5mesh", "creature 0, -material 3 'pole': the model has 1 mesh (0 to 0), so it gives no mesh a "
                              "material."),
      warning("body.md5mesh", "creature 0, -material 0 'flag': no material file defines it; mesh 0 is drawn without "
                              "its material. Name a material exactly as its material file does."),
      "  material 'flag': NOT found in the material files read"},
     1},
    {"a missing count line is named",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)},
      {"walk.md5anim", twoJointAnimation("MD5Version 10\nnumFrames 2\nframeRate 24\nnumAnimatedComponents 1\n")}},
     "creature -model body.md5mesh -anim walk.md5anim\n",
     {error("walk.md5anim", "the file has no numJoints line; write it among the header lines, before the hierarchy "
                            "block."),
      "  animation '.\\models\\walk.md5anim': could not be read (see the line above)"},
     1},
    {"a camera path given as an animation",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)}, {"fly.md5camera", kCameraPath}},
     "creature -model body.md5mesh -anim fly.md5camera\n",
     {error("fly.md5camera", "the file is an MD5 camera path (numCuts, cuts and camera blocks), not an animation: it "
                             "moves a camera, not joints; give -anim an .md5anim file.")},
     1},
    {"shader \"\" shared by two models",
     {{"flag.md5mesh", twoJointMesh(kMeshHeader, "\tshader \"\"\n")},
      {"pole.md5mesh", twoJointMesh(kMeshHeader, "\tshader \"\"\n")}},
     "material empty.mtr\ncreature -model flag.md5mesh\ncreature -model pole.md5mesh\ncreature -model pole.md5mesh\n",
     {"Warning: 2 meshes say shader \"\" (creature 0 mesh 0 ('flag.md5mesh'), creature 1 mesh 0 ('pole.md5mesh')): "
      "they all take the one material with an empty name, or none. Give each mesh its own with the creature option "
      "-material N NAME (N the mesh's index, from 0), such as: creature -model flag.md5mesh -material 0 flag_cloth "
      "-material 1 flag_pole."},
     0},
    {"an unknown creature option is named with the nearest",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)}},
     "creature -modle body.md5mesh\n",
     {sceneWarning(2, "unknown creature option '-modle' (did you mean '-model'?); it is ignored with its value "
                      "'body.md5mesh'.")},
     1},
    {"-nodraw past the meshes is named with the count",
     {{"body.md5mesh", twoJointMesh(kMeshHeader)}},
     "creature -model body.md5mesh -nodraw 0 5\n",
     {warning("body.md5mesh", "creature 0, -nodraw 5: the model has 1 mesh (0 to 0), so it hides nothing.")},
     0},
    {"a shader name with a blank",
     {{"body.md5mesh", twoJointMesh(kMeshHeader, "\tshader \"body paint\"\n")}},
     "creature -model body.md5mesh\n",
     {warning("body.md5mesh", "the shader name of mesh 0 has a blank in it: names end at the first blank, so it is "
                              "looked up as 'body'; name the material without blanks."),
      "  material 'body': found"},
     0},
    {"a surface without -material",
     {},
     "wall -min 0 0 0 -max 10 5 0 -normal 0 0 1\n",
     {sceneWarning(2, "wall (surface 0) has no -material: it is drawn with no texture of its own, with whatever the "
                      "draw before it left bound; give it -material NAME."),
      "Surface 0 (wall): no material"},
     0},
    {"a misspelt material word",
     {{"typo.mtr", "paint\n{\n\tdiffusemapp paint.tga\n\tqer_editorimage paint_ed.tga\n\tsort decal\n}\n"}},
     "material typo.mtr\nfloor -min 0 0 0 -max 10 0 10 -normal 0 1 0 -material paint\n",
     {"Warning: 'typo.mtr': line 3: unknown word 'diffusemapp' in material 'paint' (did you mean "
      "'diffusemap'?); it is ignored."},
     1},
    // Values the digit scan reads: what it reads is kept, with a line.
    {"numbers are read as their digit scan reads them",
     {},
     "floor -min 0 0 0 -max 10 0 10 -normal 0 1 0 -densityX 4.0 -densityY 2x -material cloth\n",
     {"Warning: '.\\cfg\\config.txt': line 2: renderWidth '800x600' is not a whole number: it is read as 800, the "
      "number it begins with (0 when none); write digits, with '-' before a negative one.",
      "Warning: '.\\cfg\\config.txt': line 4: lightScatteringActivated 'yes' is not a whole number: it is read as 0, "
      "the number it begins with (0 when none); write digits, with '-' before a negative one.",
      "Warning: '.\\cfg\\config.txt': line 5: antiAliasing '2.0' is not a whole number: it is read as 2, the number "
      "it begins with (0 when none); write digits, with '-' before a negative one.",
      "AA = 2x",
      "Warning: '.\\cfg\\config.txt': line 6: renderHeight '1e3' is not a whole number: write digits, with '-' before "
      "a negative one; it stays 768.",
      sceneWarning(2, "floor -densityX '4.0' is not a whole number: it is read as 4, the number it begins with (0 "
                      "when none); write digits, with '-' before a negative one."),
      sceneWarning(2, "floor -densityY '2x' is not a whole number: it is read as 2, the number it begins with (0 "
                      "when none); write digits, with '-' before a negative one.")},
     0,
     "renderWidth 800x600\nlightScatteringActivated 1\nlightScatteringActivated yes\nantiAliasing 2.0\n"
     "renderHeight 1e3\n",
     [](const Engine& e) {
         // The scan stops at the 'x' of '800x600' and keeps the 800 before it.
         EXPECT_EQ(e.renderWidth, 800);
         // Unlike '800x600', the value '1e3' is refused outright instead of being cut to 1, so the
         // earlier 768 remains.
         EXPECT_EQ(e.renderHeight, 768);
         // The line before 'yes' set this to 1, so false shows that 'yes' was really read as 0 and
         // not passed over.
         EXPECT_FALSE(e.lightScatteringActivated);
         // Stops the lambda here if the floor was not made, since the next lines index the first
         // surface. It leaves the lambda alone, not the test that calls it.
         ASSERT_EQ(e.surfaces.size(), 1u);
         // '4.0' is read up to the point, and '2x' on the next line up to the letter.
         EXPECT_EQ(e.surfaces[0]->densityX, 4);
         EXPECT_EQ(e.surfaces[0]->densityY, 2);
     }},
};

// Gives each row its own work directory and engine. The material library and the Engine::engine
// pointer are shared by the whole process, so they are reset around each row; otherwise one row's
// materials could satisfy the lookups of the next and hide an expected "NOT found" line.
class ExporterFiles : public testing::TestWithParam<ExporterCase> {
protected:
    void SetUp() override
    {
        // Comes before any reading, so that a setting the row's configuration leaves out has its
        // default and not a leftover.
        engine.assignDefaults();
        // Each case starts from an empty library.
        MaterialLibrary* library = MaterialLibrary::instance();
        library->materials.clear();
        // Reset together with the list, so that it cannot go on naming a material that was just
        // removed.
        library->current = nullptr;
    }
    void TearDown() override
    {
        // The engine's lists hold plain pointers to what the scene reader made, and the fixture
        // frees them here. The lists keep their old entries, so nothing may follow those pointers
        // after this point.
        for (Light* light : engine.lights)
            delete light;
        for (Creature* creature : engine.creatures)
            delete creature;
        for (Surface* surface : engine.surfaces)
            delete surface;
        // The library outlives the fixture, so it is emptied on the way out too, for tests in the
        // same process that do not use this fixture.
        MaterialLibrary::instance()->materials.clear();
        MaterialLibrary::instance()->current = nullptr;
        // The engine is a member and goes away with the fixture; clearing the static pointer keeps
        // later tests from reaching it.
        Engine::engine = nullptr;
    }

    // Declared before the engine, so it is made first and destroyed last: the work directory lasts
    // as long as the engine does.
    TempWorkDir dir;
    Engine engine;
};

// Every expected line, in order, among the lines printed.
void expectInOrder(const std::vector<std::string>& printed, const std::vector<std::string>& expected,
                   const std::string& output)
{
    // Position of the next printed line to look at. It only moves forward, which is what enforces
    // the order: with a, b, c printed, expecting a then c succeeds, while expecting c then a fails
    // because the search for a starts after c.
    size_t at = 0;
    for (const std::string& line : expected) {
        while (at < printed.size() && printed[at] != line)
            ++at;
        EXPECT_LT(at, printed.size()) << "missing, or out of order: " << line << "\n--- printed:\n" << output;
        // The search has used up the output, so each later line would be reported missing as well;
        // one failure is enough.
        if (at == printed.size())
            return;
        // Steps past the match, so a line expected twice has to be printed twice.
        ++at;
    }
}

}  // namespace

// Writes the row's files, runs the real readers and the check with their output captured, then
// compares the lines, the closing verdict and the returned status.
TEST_P(ExporterFiles, CheckSaysWhatTheReadersFound)
{
    const ExporterCase& c = GetParam();
    // The folder is given with its trailing backslash, which the messages then repeat in front of
    // each file name.
    dir.write("cfg/config.txt", "modelFolder .\\models\\\n" + c.config);
    dir.write("cfg/scene.txt", "material test.mtr\n" + c.scene);
    dir.write("models/test.mtr", kMaterials);
    // A material whose name is empty. It is written for each row, but just the row about shared
    // empty shader names lists it in its scene.
    dir.write("models/empty.mtr", "{\n}\n");
    // The shader folder --check looks into: files to find, not to compile.
    for (int slot = 0; slot < kShaderProgramSlots; ++slot)
        for (int stage = 0; stage < 2; ++stage)
            dir.write(std::string("shaders/") + shaderFileOf(slot, stage), "void main() {}\n");
    for (const auto& file : c.models)
        dir.write("models/" + file.first, file.second);

    // Taken before the readers run, because they may count faults of their own ahead of the check.
    const int faultsBefore = contentFaultCount();
    // Neither of the two results compared below, so a status that was never assigned fails in both
    // branches.
    int status = -1;
    // The readers run inside the capture as well, since many expected lines are their warnings,
    // printed before the check starts. The configuration comes first because it names the folder
    // the scene's models and materials are read from.
    const std::string output = captureStdout([&] {
        ConfigReader config;
        SceneReader scene;
        scene.readFile();
        status = runModelCheck(engine);
    });
    const std::vector<std::string> printed = splitLines(output);
    expectInOrder(printed, c.lines, output);
    // The verdict is taken from the last line, and back() on an empty list is undefined, so the
    // test has to stop here when nothing was printed.
    ASSERT_FALSE(printed.empty());
    // Faults counted before this case (other tests of the same process) are in the total too.
    const int faults = faultsBefore + c.faults;
    // Decided by the running total, not by the row: after one earlier fault in the process, a row
    // with 0 faults still ends in "Check failed: 1 fault" and status 1.
    if (faults == 0) {
        EXPECT_EQ(printed.back(), "Check passed: everything loads and matches.") << output;
        EXPECT_EQ(status, 0);
    } else {
        EXPECT_EQ(printed.back(), "Check failed: " + std::to_string(faults) + (faults == 1 ? " fault" : " faults") +
                                      " (see the lines above).")
            << output;
        EXPECT_EQ(status, 1);
    }
    // Calling an empty std::function throws, so rows without a check are passed over.
    if (c.check)
        c.check(engine);
}

// Makes one test out of each row, so a failure names the row and a single row can be run by
// filter.
INSTANTIATE_TEST_SUITE_P(Cases, ExporterFiles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExporterCase>& info) {
                             std::string name;
                             // GoogleTest does not accept blanks or punctuation in a test name, so
                             // each such character becomes an underscore: 'shader "" shared' turns
                             // into shader____shared. The cast is needed because isalnum is
                             // undefined for a negative char.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
