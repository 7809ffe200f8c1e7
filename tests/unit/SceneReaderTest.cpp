/*
 * Feeds scene text to a SceneReader and checks two things: the lights, creatures and surfaces that
 * appear in the engine, and the exact lines printed on the way. Most of the cases are rows of one
 * table, each pairing a text with a check function and its expected output, and a single
 * parameterised test runs them all. Small helpers build the expected warnings, so the wording of a
 * message is kept in one place. The tests after the table cover what a row cannot express: the
 * reader's own pointers and keyword table, engine settings made before reading, files on disk, and
 * the material library that outlives a scene. Wherever text is read, a SceneEngine is built first,
 * because the entries create their objects in it.
 */
#include "Float3Expect.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Light.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A fresh Engine with its defaults, emptied of what the scene made.
class SceneEngine {
public:
    // SceneReader takes no engine argument, yet its objects turn up in this one, so a SceneEngine
    // must be alive before anything is read.
    SceneEngine() { engine.assignDefaults(); }
    // This body runs before the member engine is destroyed, so its three lists can still be walked
    // here. They hold plain pointers, and this is where the tests free what a scene made.
    ~SceneEngine()
    {
        for (Light* light : engine.lights)
            delete light;
        for (Creature* creature : engine.creatures)
            delete creature;
        for (Surface* surface : engine.surfaces)
            delete surface;
        // The engine member dies right after this body; clearing the static pointer keeps the next
        // test from finding a dead engine through it.
        Engine::engine = nullptr;
    }
    // A copy would hold the same pointers, and both destructors would delete them.
    SceneEngine(const SceneEngine&) = delete;
    SceneEngine& operator=(const SceneEngine&) = delete;

    // Public, so a test can set values such as renderWidth or modelFolder before reading and look
    // through the lists afterwards.
    Engine engine;
};

// The pointer must lead to at least four floats in the order r, g, b, a. EXPECT_FLOAT_EQ allows a
// few units in the last place, so values parsed from text such as 0.1 need not match bit for bit.
// Failures are recorded and the remaining components are still compared.
void expectColour(const float* actual, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(actual[0], r);
    EXPECT_FLOAT_EQ(actual[1], g);
    EXPECT_FLOAT_EQ(actual[2], b);
    EXPECT_FLOAT_EQ(actual[3], a);
}

// A light exactly as the light entry creates it, untouched by later entries.
void expectFreshLight(const Light& light)
{
    // A new light starts with type 1, so a case that wants to see a type entry take effect has to
    // switch it to 0 at some point.
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.fovy, 150.0f);
    // The aspect comes from the engine's render size when the light is made; with the defaults
    // that is 1024 / 768, about 1.333.
    EXPECT_FLOAT_EQ(light.aspect, 1024.0f / 768.0f);
    EXPECT_FLOAT_EQ(light.zNear, 1.0f);
    EXPECT_FLOAT_EQ(light.zFar, 1000.0f);
    expectFloat3(light.position, Float3{0, 0, 0});
    expectFloat3(light.lookAt, Float3{0, 0, 0});
    expectFloat3(light.up, Float3{0, 1, 0});
    expectColour(light.ambient, 0, 0, 0, 0);
    expectColour(light.diffuse, 0, 0, 0, 0);
    expectColour(light.specular, 0, 0, 0, 0);
    // Compared exactly: no attenuation entry has been applied, so there is no parsed value to
    // round.
    EXPECT_EQ(light.constantAttenuation, 0.0f);
    EXPECT_EQ(light.linearAttenuation, 0.0f);
    EXPECT_EQ(light.quadraticAttenuation, 0.0f);
    EXPECT_EQ(light.markerList, 0u);
}

// One row of the table. The check function gets the engine after the whole text was read. The
// lines must equal the complete output, so a row that leaves them out asserts that the reader
// printed nothing at all.
struct SceneCase {
    const char* name;
    std::string text;
    std::function<void(const Engine&)> check;
    std::vector<std::string> lines = {};  // printed, in order
};

std::string warningAt(int line, const std::string& what)
{
    return "Warning: '.\\cfg\\scene.txt': line " + std::to_string(line) + ": " + what;
}

// For a value that is refused, so the old one stays. The kept argument is the old value as the
// reader prints it: "type 1e0" on a light of type 1 is expected as value "1e0", kept "1".
std::string notWhole(int line, const std::string& what, const std::string& value, const std::string& kept)
{
    return warningAt(line, what + " '" + value + "' is not a whole number: write digits, with '-' before a negative "
                                                 "one; it stays " + kept + ".");
}

// The same refusal for real numbers: nan, inf or an exponent. For an entry with several
// components, value is the offending word alone while kept lists all components, for example "nan"
// and "1 2 3".
std::string notReal(int line, const std::string& what, const std::string& value, const std::string& kept)
{
    return warningAt(line, what + " '" + value + "' is not a number: write digits and one '.', with '-' before a "
                                                 "negative one and no exponent; it stays " + kept + ".");
}

// A value that is not a clean number, read as its leading number.
std::string wholeTaken(int line, const std::string& what, const std::string& value, const std::string& taken)
{
    // Here the entry does take effect, unlike in notWhole. "3x" is taken as 3, and "one" begins
    // with no digits, so it is taken as 0.
    return warningAt(line, what + " '" + value + "' is not a whole number: it is read as " + taken +
                               ", the number it begins with (0 when none); write digits, with '-' before a negative "
                               "one.");
}

// The counterpart of notReal for values that are still used: "0.5.1" is taken as 0.5 and "45deg"
// as 45.
std::string realTaken(int line, const std::string& what, const std::string& value, const std::string& taken)
{
    return warningAt(line, what + " '" + value + "' is not a number: it is read as " + taken +
                               ", the number it begins with (0 when none); write digits and one '.', with '-' before "
                               "a negative one.");
}

std::string noMaterial(int line, const std::string& kind, int surface)
{
    return warningAt(line, kind + " (surface " + std::to_string(surface) +
                               ") has no -material: it is drawn with no texture of its own, with whatever the draw "
                               "before it left bound; give it -material NAME.");
}

// Carries no line number because it speaks of the whole scene. It is expected once, after the
// warnings of single lines, when a scene has two lights or more.
std::string lightsLine(int count)
{
    return "Warning: '.\\cfg\\scene.txt': " + std::to_string(count) +
           " lights: only the first lights the frame and casts the shadows of the main pass; each further light "
           "still renders its shadow maps (two passes for type 1, one for type 0).";
}

// With no near word the message makes no suggestion. The caseOnly flag adds the remark on upper
// and lower case, and it has an effect only together with a near word.
std::string unknownWord(int line, const std::string& word, const std::string& near = "", bool caseOnly = false)
{
    if (near.empty())
        return warningAt(line, "unknown keyword '" + word + "'; the line is ignored.");
    return warningAt(line, "unknown keyword '" + word + "' (did you mean '" + near + "'?" +
                               (caseOnly ? " keywords are case-sensitive" : "") + "); the line is ignored.");
}

// Cases show by name in test output.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

const std::string kLitRoom =
    "light 3\n"
    "ambient 0.1 0.2 0.3 1\n"
    "diffuse 0.5 0.25 1 0.75\n"
    "specular 1 1 1 1\n"
    "constantAttenuation 1.5\n"
    "linearAttenuation 0.01\n"
    "quadraticAttenuation 0.0001\n"
    "lightPosition 100 -200.5 300\n"
    "lightLookAt 1 2 3\n"
    "creature -model guard.md5mesh -anim walk.md5anim\n"
    "Cposition 10 0 -20\n"
    "Crotation 90\n"
    "wall -min 0 0 0 -max 10 5 0 -normal 0 0 1\n";

// Shared by the cases with either line end and by the test that reads the same text from disk, so
// all of them must give the same scene.
void checkLitRoom(const Engine& e)
{
    // A failed ASSERT returns from this function only. It has to come before the element is taken,
    // since indexing an empty list would crash the run instead of failing one case. The other
    // checks follow the same pattern.
    ASSERT_EQ(e.lights.size(), 1u);
    const Light& light = *e.lights[0];
    EXPECT_EQ(light.id, 3);
    expectColour(light.ambient, 0.1f, 0.2f, 0.3f, 1);
    expectColour(light.diffuse, 0.5f, 0.25f, 1, 0.75f);
    expectColour(light.specular, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(light.constantAttenuation, 1.5f);
    EXPECT_FLOAT_EQ(light.linearAttenuation, 0.01f);
    EXPECT_FLOAT_EQ(light.quadraticAttenuation, 0.0001f);
    expectFloat3(light.position, Float3{100, -200.5f, 300});
    expectFloat3(light.lookAt, Float3{1, 2, 3});
    // No line of the text sets the type or the aspect, so these two still show the starting
    // values.
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.aspect, 1024.0f / 768.0f);

    ASSERT_EQ(e.creatures.size(), 1u);
    const Creature& creature = *e.creatures[0];
    // The last word of a line must not keep its line end.
    EXPECT_EQ(creature.modelFile, "guard.md5mesh");
    EXPECT_EQ(creature.animationFile, "walk.md5anim");
    // -1 stands for no hidden mesh, as the creature line has no -nodraw.
    EXPECT_EQ(creature.hiddenMesh, -1);
    expectFloat3(creature.position, Float3{10, 0, -20});
    EXPECT_FLOAT_EQ(creature.rotation, 90.0f);

    ASSERT_EQ(e.surfaces.size(), 1u);
    expectFloat3(e.surfaces[0]->normal, Float3{0, 0, 1});
}

// Puts a carriage return before each line feed. The text passed in should hold line feeds only,
// because an existing pair would end up with two carriage returns.
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Names become parts of test names, so each must be unique and made of letters, digits or
// underscores. The check functions capture nothing and see only the engine they are given.
const SceneCase kCases[] = {
    {"LineFeeds", kLitRoom, checkLitRoom, {noMaterial(13, "wall", 0)}},
    {"CarriageReturnLineFeeds", withCrLf(kLitRoom), checkLitRoom, {noMaterial(13, "wall", 0)}},
    {"NoLineEndAtTheEnd", "light 2\nlightLookAt 4 5 6",
     [](const Engine& e) {
         // The last line is complete without a line feed; losing it would leave lookAt at 0 0 0.
         ASSERT_EQ(e.lights.size(), 1u);
         expectFloat3(e.lights[0]->lookAt, Float3{4, 5, 6});
     }},
    {"CommentAfterValues", "light 1\nlightPosition 1 2 3 // above the door\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         expectFloat3(e.lights[0]->position, Float3{1, 2, 3});
     }},
    {"CommentWhereAValueIsExpected",
     "light 1\ndiffuse 0.5 // 0.5 0.5 1\nlightPosition 7 //8 9\n"
     "creature -model // guard.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         // The comment hides the three numbers after it, and components without a value become 0
         // rather than keeping an earlier one. No warning is expected for them.
         expectColour(e.lights[0]->diffuse, 0.5f, 0, 0, 0);
         // The slashes start a comment even when the next word touches them, so the 8 is not read.
         expectFloat3(e.lights[0]->position, Float3{7, 0, 0});
         ASSERT_EQ(e.creatures.size(), 1u);
         // An option whose value is commented out gets an empty name, and the creature is still
         // made.
         EXPECT_EQ(e.creatures[0]->modelFile, "");
     }},
    {"CommentLinesBlankLinesAndIndentation",
     "// light 9\n\n   \t light 5\r\n\r\n\t\tdiffuse 1 0 0 1\n  \n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         // The id 5 shows that the commented "light 9" made nothing and that leading blanks and
         // tabs do not hide a keyword. The text mixes both line ends on purpose.
         EXPECT_EQ(e.lights[0]->id, 5);
         expectColour(e.lights[0]->diffuse, 1, 0, 0, 1);
     }},
    {"CapitalisedKeywordsIgnored",
     "Light 1\nlight 2\nDiffuse 1 1 1 1\nCREATURE -model a.md5mesh\nWall -min 1 1 1\n"
     "cposition 1 2 3\n",
     [](const Engine& e) {
         // The Diffuse line follows a valid light, so a reader that ignored case would turn that
         // light white and fail the fresh light check below.
         ASSERT_EQ(e.lights.size(), 1u);
         EXPECT_EQ(e.lights[0]->id, 2);
         expectFreshLight(*e.lights[0]);
         EXPECT_TRUE(e.creatures.empty());
         EXPECT_TRUE(e.surfaces.empty());
     },
     {unknownWord(1, "Light", "light", true), unknownWord(3, "Diffuse", "diffuse", true),
      unknownWord(4, "CREATURE", "creature", true), unknownWord(5, "Wall", "wall", true),
      unknownWord(6, "cposition", "Cposition", true)}},
    {"MisspeltKeywordsNamedWithTheNearestAndIgnored",
     "light 1\nlightPostion 1 2 3\n\n// creature\n  \ncreature -model a.md5mesh\nCpostion 1 2 3\nCrotaton 5\n"
     "flor -min 1 1 1\nwal\nrender 1\n-nodraw 2\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         expectFreshLight(*e.lights[0]);
         ASSERT_EQ(e.creatures.size(), 1u);
         expectFloat3(e.creatures[0]->position, Float3{0, 0, 0});
         EXPECT_EQ(e.creatures[0]->rotation, 0.0f);
         EXPECT_EQ(e.creatures[0]->hiddenMesh, -1);
         EXPECT_TRUE(e.surfaces.empty());
     },
     {unknownWord(2, "lightPostion", "lightPosition"), unknownWord(7, "Cpostion", "Cposition"),
      unknownWord(8, "Crotaton", "Crotation"), unknownWord(9, "flor", "floor"), unknownWord(10, "wal", "wall"),
      // Five are named, the rest counted.
      "Warning: '.\\cfg\\scene.txt': 2 more lines begin with a word that is not a keyword (7 in all); they are "
      "ignored and not listed."}},
    {"PropertiesBeforeTheFirstLightOrCreatureIgnored",
     "diffuse 1 1 1 1\nambient 1 1 1 1\nspecular 1 1 1 1\nconstantAttenuation 2\n"
     "linearAttenuation 2\nquadraticAttenuation 2\nlightPosition 1 2 3\nlightLookAt 1 2 3\n"
     "Cposition 1 2 3\nCrotation 45\n"
     "light 1\ncreature -model a.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         // The early properties are dropped without a message and are not saved up for the light
         // that follows.
         expectFreshLight(*e.lights[0]);
         ASSERT_EQ(e.creatures.size(), 1u);
         expectFloat3(e.creatures[0]->position, Float3{0, 0, 0});
         EXPECT_EQ(e.creatures[0]->rotation, 0.0f);
     }},
    {"TwoLightsEachWithItsOwnColour",
     "light 1\ndiffuse 1 0 0 1\nlight 2\ndiffuse 0 0 1 0.5\nlightPosition 5 5 5\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 2u);
         EXPECT_EQ(e.lights[0]->id, 1);
         EXPECT_EQ(e.lights[1]->id, 2);
         expectColour(e.lights[0]->diffuse, 1, 0, 0, 1);
         expectColour(e.lights[1]->diffuse, 0, 0, 1, 0.5f);
         // The only lightPosition comes after the second light, so the first one stays at the
         // origin.
         expectFloat3(e.lights[0]->position, Float3{0, 0, 0});
         expectFloat3(e.lights[1]->position, Float3{5, 5, 5});
     },
     {lightsLine(2)}},
    {"ThreeLightsOneLineAtTheEnd", "light 0\nlight 1\ntype 0\nlight 2\nrender\n",
     [](const Engine& e) { ASSERT_EQ(e.lights.size(), 3u); },
     {unknownWord(5, "render"), lightsLine(3)}},
    {"ColourWithThreeNumbersHasAlphaZero", "light 1\nspecular 0.25 0.5 0.75\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         // The fourth number is absent and becomes 0, not 1, and nothing is printed about it.
         expectColour(e.lights[0]->specular, 0.25f, 0.5f, 0.75f, 0);
     }},
    {"LightWithoutNumberOrProperties", "light\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         // A light without a number gets id 0.
         EXPECT_EQ(e.lights[0]->id, 0);
         expectFreshLight(*e.lights[0]);
     }},
    {"AnimBeforeModel", "creature -anim idle.md5anim -model guard.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 1u);
         EXPECT_EQ(e.creatures[0]->modelFile, "guard.md5mesh");
         EXPECT_EQ(e.creatures[0]->animationFile, "idle.md5anim");
     }},
    {"ExtraWordShiftsThePairs", "creature big -model guard.md5mesh -anim idle.md5anim\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 1u);
         // Words are taken in pairs. "big" swallows "-model", then "guard.md5mesh" swallows
         // "-anim", and "idle.md5anim" is left alone, so neither file is set. One message is
         // expected, for the first unknown word.
         EXPECT_EQ(e.creatures[0]->modelFile, "");
         EXPECT_EQ(e.creatures[0]->animationFile, "");
     },
     {warningAt(1, "unknown creature option 'big' (the options are -model, -anim, -nodraw and -material); it is "
                   "ignored with its value '-model', and the words after it are paired from there.")}},
    {"RepeatedOptionLastWinsUnknownOptionDropped",
     "creature -model a.md5mesh -scale 2 -model b.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 1u);
         // "-scale" takes its value 2 with it, which keeps the second -model correctly paired;
         // that one replaces a.md5mesh.
         EXPECT_EQ(e.creatures[0]->modelFile, "b.md5mesh");
     },
     {warningAt(1, "unknown creature option '-scale' (the options are -model, -anim, -nodraw and -material); it "
                   "is ignored with its value '2', and the words after it are paired from there.")}},
    {"MisspeltOptionNamedWithTheNearest", "creature -modle a.md5mesh -anim walk.md5anim -Anim run.md5anim\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 1u);
         EXPECT_EQ(e.creatures[0]->modelFile, "");
         // "-Anim" is unknown too, since options are case-sensitive, so run.md5anim is dropped. It
         // gets no message of its own: the expected output names only the first unknown option of
         // the line.
         EXPECT_EQ(e.creatures[0]->animationFile, "walk.md5anim");
     },
     {warningAt(1, "unknown creature option '-modle' (did you mean '-model'?); it is ignored with its value "
                   "'a.md5mesh'.")}},
    // -material takes a mesh index and a name; it repeats, the last for a mesh wins.
    {"MaterialPerMesh",
     "creature -material 1 flag_pole -model flag.md5mesh -material 0 flag_cloth -material 1 pole -anim w.md5anim\n"
     "creature -material x cloth -material 2 -model b.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 2u);
         const Creature& flag = *e.creatures[0];
         EXPECT_EQ(flag.modelFile, "flag.md5mesh");
         EXPECT_EQ(flag.animationFile, "w.md5anim");
         // Mesh 1 is first given flag_pole and later pole, so pole stays. Other options between
         // the repeats do not disturb them.
         EXPECT_EQ(flag.meshMaterials, (std::map<int32_t, std::string>{{0, "flag_cloth"}, {1, "pole"}}));
         // "x cloth" is dropped as a whole because x is no index. After "2" comes "-model", which
         // is an option and not a name, so mesh 2 gets nothing and the model is still read.
         EXPECT_TRUE(e.creatures[1]->meshMaterials.empty());
         EXPECT_EQ(e.creatures[1]->modelFile, "b.md5mesh");
     },
     {warningAt(2, "-material 'x' is not a mesh number: write -material, the index of a mesh (counting from 0) and a "
                   "material name; it is ignored."),
      warningAt(2, "-material 2 has no material name: write -material, the index of a mesh and a material name; it "
                   "is ignored.")}},
    {"NoDraw",
     "creature -model a.md5mesh -nodraw 2\ncreature -model a.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 2u);
         EXPECT_EQ(e.creatures[0]->hiddenMesh, 2);
         // Two fields describe the same option: the list holds each hidden mesh, while hiddenMesh
         // holds a single index.
         EXPECT_EQ(e.creatures[0]->hiddenMeshes, std::vector<int32_t>{2});
         EXPECT_TRUE(e.creatures[0]->hidesMesh(2));
         EXPECT_FALSE(e.creatures[0]->hidesMesh(0));
         EXPECT_EQ(e.creatures[1]->hiddenMesh, -1);
         EXPECT_TRUE(e.creatures[1]->hiddenMeshes.empty());
         // -1 marks the absence of a hidden mesh in hiddenMesh, so asking for mesh -1 must not
         // match that marker.
         EXPECT_FALSE(e.creatures[1]->hidesMesh(-1));
         EXPECT_FALSE(e.creatures[1]->hidesMesh(0));
     }},
    // hiddenMesh keeps what the single-mesh reading gave: the first index of the last -nodraw.
    {"NoDrawListsAndRepeats",
     "creature -nodraw 1 3 5 -model a.md5mesh\n"
     "creature -model a.md5mesh -nodraw 1 -nodraw 3 -anim w.md5anim\n"
     "creature -nodraw 4 4 -nodraw 0 2 -nodraw -1\n"
     "creature -model a.md5mesh -nodraw 7 8\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 4u);
         // One -nodraw takes every index up to the next option, here 1, 3 and 5, and -model after
         // it is still recognised.
         EXPECT_EQ(e.creatures[0]->hiddenMeshes, (std::vector<int32_t>{1, 3, 5}));
         EXPECT_EQ(e.creatures[0]->hiddenMesh, 1);
         EXPECT_EQ(e.creatures[0]->modelFile, "a.md5mesh");
         EXPECT_TRUE(e.creatures[0]->hidesMesh(5));
         EXPECT_FALSE(e.creatures[0]->hidesMesh(2));
         EXPECT_EQ(e.creatures[1]->hiddenMeshes, (std::vector<int32_t>{1, 3}));
         // Both indices are in the list, but the last -nodraw begins with 3, so hiddenMesh is 3
         // and not 1.
         EXPECT_EQ(e.creatures[1]->hiddenMesh, 3);
         EXPECT_EQ(e.creatures[1]->animationFile, "w.md5anim");
         // The second 4 is not added again, the order is that of first mention, and -1 adds
         // nothing and removes nothing.
         EXPECT_EQ(e.creatures[2]->hiddenMeshes, (std::vector<int32_t>{4, 0, 2}));
         // The last -nodraw was -1, so this field says none although the list still hides three
         // meshes. Code that wants to know what is hidden must ask hidesMesh or the list.
         EXPECT_EQ(e.creatures[2]->hiddenMesh, -1);
         EXPECT_EQ(e.creatures[3]->hiddenMeshes, (std::vector<int32_t>{7, 8}));
     }},
    // "all", a fraction or a missing value hid mesh 0 or 1 by accident: now nothing, with a line.
    {"NoDrawValueThatIsNotAMeshNumber",
     "creature -nodraw all -model a.md5mesh\ncreature -nodraw 1.9 -model b.md5mesh\n"
     "creature -nodraw 2 -nodraw 99999999999\ncreature -model c.md5mesh -nodraw\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 4u);
         EXPECT_EQ(e.creatures[0]->hiddenMesh, -1);
         EXPECT_TRUE(e.creatures[0]->hiddenMeshes.empty());
         EXPECT_EQ(e.creatures[0]->modelFile, "a.md5mesh");
         EXPECT_EQ(e.creatures[1]->hiddenMesh, -1);
         EXPECT_EQ(e.creatures[1]->modelFile, "b.md5mesh");
         // 99999999999 does not fit into 32 bits. The refused value leaves both fields as the
         // earlier -nodraw 2 set them.
         EXPECT_EQ(e.creatures[2]->hiddenMesh, 2);
         EXPECT_EQ(e.creatures[2]->hiddenMeshes, std::vector<int32_t>{2});
         // A -nodraw at the end of the line has no value, which is reported as an empty one.
         EXPECT_EQ(e.creatures[3]->hiddenMesh, -1);
         EXPECT_EQ(e.creatures[3]->modelFile, "c.md5mesh");
     },
     {warningAt(1, "-nodraw 'all' is not a mesh number: write the index of a mesh, counting from 0; no mesh is "
                   "hidden by it."),
      warningAt(2, "-nodraw '1.9' is not a mesh number: write the index of a mesh, counting from 0; no mesh is "
                   "hidden by it."),
      warningAt(3, "-nodraw '99999999999' is not a mesh number: write the index of a mesh, counting from 0; no "
                   "mesh is hidden by it."),
      warningAt(4, "-nodraw '' is not a mesh number: write the index of a mesh, counting from 0; no mesh is "
                   "hidden by it.")}},
    {"CreatureWithoutOptions", "creature\n",
     [](const Engine& e) {
         // A bare keyword still makes a creature, and without a message.
         ASSERT_EQ(e.creatures.size(), 1u);
         EXPECT_EQ(e.creatures[0]->modelFile, "");
         EXPECT_EQ(e.creatures[0]->animationFile, "");
         EXPECT_EQ(e.creatures[0]->hiddenMesh, -1);
     }},
    {"PlacementAfterTheSecondCreatureMovesOnlyIt",
     "creature -model a.md5mesh\nCrotation 30\ncreature -model b.md5mesh\n"
     "Cposition 1 2 3\nCrotation -90\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 2u);
         EXPECT_EQ(e.creatures[0]->modelFile, "a.md5mesh");
         EXPECT_EQ(e.creatures[1]->modelFile, "b.md5mesh");
         expectFloat3(e.creatures[0]->position, Float3{0, 0, 0});
         // Crotation 30 was read while the first creature was the latest one, so it stays there
         // when the second is made.
         EXPECT_FLOAT_EQ(e.creatures[0]->rotation, 30.0f);
         expectFloat3(e.creatures[1]->position, Float3{1, 2, 3});
         EXPECT_FLOAT_EQ(e.creatures[1]->rotation, -90.0f);
     }},
    // type sets the light's shadow maps: 0 the front one only, 1 front and back.
    {"TypeSetsTheLightsType", "type 0\nlight 1\ntype 0\nlight 2\ntype 1 // both\nlight 3\ntype 0\ntype 1\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 3u);
         // The type line before the first light is ignored silently; this 0 comes from the line
         // after "light 1".
         EXPECT_EQ(e.lights[0]->type, 0);
         EXPECT_EQ(e.lights[1]->type, 1);
         // Two type lines follow this light, and the later one counts.
         EXPECT_EQ(e.lights[2]->type, 1);
     },
     {lightsLine(3)}},
    {"TypeOtherThanZeroOrOneRefused", "light 1\ntype 0\ntype 2\ntype -1\ntype one two\ntype\ntype 1.0\ntype 1e0\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         // The type goes to 0, is kept there by 2 and -1, is read as 0 from "one", is kept by the
         // empty entry, becomes 1 through "1.0", and is kept at 1 when "1e0" is refused. The kept
         // values in the expected lines follow this path.
         EXPECT_EQ(e.lights[0]->type, 1);
     },
     {warningAt(3, "type 2 is not a light type: use 0 (front shadow map only) or 1 (front and back); the light "
                   "keeps type 0."),
      warningAt(4, "type -1 is not a light type: use 0 (front shadow map only) or 1 (front and back); the light "
                   "keeps type 0."),
      wholeTaken(5, "type", "one", "0"),
      warningAt(6, "type has no value: use 0 (front shadow map only) or 1 (front and back); the light keeps type 0."),
      wholeTaken(7, "type", "1.0", "1"), notWhole(8, "type", "1e0", "1")}},
    {"ScaleAfterACreature", "Cscale 3\ncreature -model a.md5mesh\ncreature -model b.md5mesh\nCscale 0.25\n"
                            "creature -model c.md5mesh\nCscale 2 // twice\nCscale 4\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 3u);
         // The Cscale above the first creature has no target and is dropped, so the scale keeps
         // its starting value 1.
         EXPECT_EQ(e.creatures[0]->uniformScale, 1.0f);
         EXPECT_EQ(e.creatures[1]->uniformScale, 0.25f);
         // 4 replaces 2 and is not multiplied with it. The comparisons are exact because 0.25 and
         // 4 have an exact float form.
         EXPECT_EQ(e.creatures[2]->uniformScale, 4.0f);
     }},
    {"ScaleThatIsNotAPositiveNumberRefused",
     "creature -model a.md5mesh\nCscale 2\nCscale 0\nCscale -1\nCscale\nCscale 1e3\nCscale " +
         std::string(50, '9') + "\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 1u);
         // Each bad line leaves the 2 in place. An absent value is refused as well, and shown as
         // "(no value)" instead of 0. A number of fifty nines has a clean form but is too large
         // for a float, so it gets a message of its own.
         EXPECT_EQ(e.creatures[0]->uniformScale, 2.0f);
     },
     {warningAt(3, "Cscale 0 is out of range: give it a value greater than 0; it stays 2."),
      warningAt(4, "Cscale -1 is out of range: give it a value greater than 0; it stays 2."),
      warningAt(5, "Cscale (no value) is out of range: give it a value greater than 0; it stays 2."),
      notReal(6, "Cscale", "1e3", "2"),
      warningAt(7, "Cscale '" + std::string(50, '9') + "' is beyond the range of a 32-bit float; it stays 2.")}},
    // nan, inf, an exponent or beyond the range: the whole value stays, one
    // line for it; a unit or leftovers: the number it begins with, said.
    {"NumbersThatAreNotCleanNumbers",
     "light 3x\nlightPosition 1 2 3\nlightPosition nan nan nan\nlightLookAt 4 inf 6\n"
     "diffuse 1 1 1 1\ndiffuse 0.5 0.5 0.5 1e2\nconstantAttenuation 2\nconstantAttenuation 1e308\n"
     "linearAttenuation 0.5.1\ncreature -model a.md5mesh\nCposition 1 2 3\nCposition 4 5 6px\n"
     "Crotation 90\nCrotation 45deg\nquadraticAttenuation " + std::string(40, '9') + "\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         const Light& light = *e.lights[0];
         EXPECT_EQ(light.id, 3);
         expectFloat3(light.position, Float3{1, 2, 3});
         // One bad component refuses the whole entry: the 4 and the 6 around "inf" are not stored.
         expectFloat3(light.lookAt, Float3{0, 0, 0});
         expectColour(light.diffuse, 1, 1, 1, 1);
         // 1e308 is reported as not being a number, because of its exponent, and not as out of
         // range.
         EXPECT_EQ(light.constantAttenuation, 2.0f);
         EXPECT_EQ(light.linearAttenuation, 0.5f);
         // Forty nines are about 1e40, above the largest float of about 3.4e38, so the starting 0
         // stays.
         EXPECT_EQ(light.quadraticAttenuation, 0.0f);
         ASSERT_EQ(e.creatures.size(), 1u);
         // "6px" is taken as 6, so the whole new position applies and replaces 1 2 3.
         expectFloat3(e.creatures[0]->position, Float3{4, 5, 6});
         EXPECT_EQ(e.creatures[0]->rotation, 45.0f);
     },
     {wholeTaken(1, "light", "3x", "3"), notReal(3, "lightPosition", "nan", "1 2 3"),
      notReal(4, "lightLookAt", "inf", "0 0 0"), notReal(6, "diffuse", "1e2", "1 1 1 1"),
      notReal(8, "constantAttenuation", "1e308", "2"), realTaken(9, "linearAttenuation", "0.5.1", "0.5"),
      realTaken(12, "Cposition", "6px", "6"), realTaken(14, "Crotation", "45deg", "45"),
      warningAt(15, "quadraticAttenuation '" + std::string(40, '9') + "' is beyond the range of a 32-bit float; it "
                                                                      "stays 0.")}},
    {"SurfacesInFileOrderWithTheirKinds",
     "floor -min 0 0 0 -max 10 0 10\nwall -normal 0 0 1\nceiling -normal 0 -1 0\n"
     "wall -normal 1 0 0\n",
     [](const Engine& e) {
         ASSERT_EQ(e.surfaces.size(), 4u);
         // One list holds all kinds, so the index follows the file order and the kind has to be
         // read from the surface.
         EXPECT_EQ(e.surfaces[0]->kind, SurfaceKind::Floor);
         EXPECT_EQ(e.surfaces[1]->kind, SurfaceKind::Wall);
         EXPECT_EQ(e.surfaces[2]->kind, SurfaceKind::Ceiling);
         EXPECT_EQ(e.surfaces[3]->kind, SurfaceKind::Wall);
         expectFloat3(e.surfaces[0]->max, Float3{10, 0, 10});
         expectFloat3(e.surfaces[3]->normal, Float3{1, 0, 0});
         EXPECT_EQ(e.surfaces[0]->material, nullptr);
     },
     {noMaterial(1, "floor", 0), noMaterial(2, "wall", 1), noMaterial(3, "ceiling", 2), noMaterial(4, "wall", 3)}},
    {"LongLineIsCutAndItsRestReadAsALine",
     "light 1\nlightPosition 1 2 3" + std::string(1023 - 19, ' ') + "light 7\n",
     [](const Engine& e) {
         // "lightPosition 1 2 3" has 19 characters, and the blanks fill it up to 1023. Reading
         // stops there, and "light 7" starts a line of its own, which makes a second light.
         ASSERT_EQ(e.lights.size(), 2u);
         expectFloat3(e.lights[0]->position, Float3{1, 2, 3});
         EXPECT_EQ(e.lights[1]->id, 7);
     },
     {lightsLine(2)}},
};

class SceneText : public testing::TestWithParam<SceneCase> {};

// The body for every row. Output and objects are checked independently: an unexpected line is
// recorded and the check function still runs.
TEST_P(SceneText, ReadsEntries)
{
    // Declared before the reader, so it is destroyed after it, and the objects the reader points
    // to outlive the reader.
    SceneEngine scene;
    SceneReader reader;
    // Only the reading is captured, so nothing printed by the checks can get into the compared
    // lines.
    std::string output = captureStdout([&] { reader.readText(GetParam().text); });
    EXPECT_EQ(splitLines(output), GetParam().lines);
    GetParam().check(scene.engine);
}

// The last argument replaces the default numbering, so a failing row shows up as
// Cases/SceneText.ReadsEntries/NoDraw and can be selected by that name.
INSTANTIATE_TEST_SUITE_P(Cases, SceneText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SceneCase>& instance) { return instance.param.name; });

TEST(SceneReader, CurrentObjectsFollowTheLatestEntries)
{
    SceneEngine scene;
    SceneReader reader;
    // The pointers are null until an entry of their kind is read, which is what lets properties
    // before the first light or creature be ignored.
    EXPECT_EQ(reader.currentLight, nullptr);
    EXPECT_EQ(reader.currentCreature, nullptr);
    EXPECT_EQ(reader.currentSurface, nullptr);
    reader.readText("light 1\nlight 2\ncreature\nwall\nfloor\n");
    ASSERT_EQ(scene.engine.lights.size(), 2u);
    EXPECT_EQ(reader.currentLight, scene.engine.lights[1]);
    EXPECT_EQ(reader.currentCreature, scene.engine.creatures[0]);
    // Walls, floors and ceilings share one current pointer. The floor came last, so it is the
    // second surface.
    EXPECT_EQ(reader.currentSurface, scene.engine.surfaces[1]);
}

TEST(SceneReader, RegistersTheSeventeenKeywordsAndCscale)
{
    // No SceneEngine is needed: the constructor fills the table, and nothing is read.
    SceneReader reader;
    const char* keywords[] = {"light", "type", "ambient", "diffuse", "specular",
                              "constantAttenuation", "linearAttenuation", "quadraticAttenuation",
                              "lightPosition", "lightLookAt", "material", "creature", "Cposition",
                              "Crotation", "Cscale", "wall", "floor", "ceiling"};
    // The size and the lookups below work together. Eighteen entries, with each of the eighteen
    // names found, leave no room for an extra keyword. A new keyword needs a change in both
    // places.
    EXPECT_EQ(reader.reader.table.size(), 18u);
    for (const char* keyword : keywords)
        EXPECT_EQ(reader.reader.table.count(keyword), 1u) << keyword;
}

TEST(SceneReader, LightTakesItsAspectFromTheRenderSize)
{
    SceneEngine scene;
    // Set before reading, because the light computes its aspect when its entry is read: 1280 /
    // 1024 = 1.25, clearly different from the default 1.333.
    scene.engine.renderWidth = 1280;
    scene.engine.renderHeight = 1024;
    SceneReader reader;
    reader.readText("light 1\n");
    ASSERT_EQ(scene.engine.lights.size(), 1u);
    EXPECT_FLOAT_EQ(scene.engine.lights[0]->aspect, 1.25f);
}

TEST(SceneReader, MissingFilePrintsTheOpenMessage)
{
    // An empty working directory, so the default relative path leads to no file.
    TempWorkDir dir;
    SceneEngine scene;
    SceneReader reader;
    // Without an argument the default path is opened, and the message speaks of a config file.
    std::string output = captureStdout([&] { reader.readFile(); });
    EXPECT_EQ(output, "Error: could not open config file '.\\cfg\\scene.txt'!\n");
    EXPECT_TRUE(scene.engine.lights.empty());
    // A file the command line named is called a scene file, by its own name.
    output = captureStdout([&] { reader.readFile("rooms/gone.txt"); });
    EXPECT_EQ(output, "Error: could not open scene file 'rooms/gone.txt'!\n");
}

TEST(SceneReader, ReadsTheSceneFileBelowTheWorkingDirectory)
{
    TempWorkDir dir;
    // Written with a forward slash and below the temporary directory; readFile without an argument
    // finds it there, although its messages spell the path with backslashes.
    dir.write("cfg/scene.txt", withCrLf(kLitRoom));
    SceneEngine scene;
    SceneReader reader;
    std::string output = captureStdout([&] { reader.readFile(); });
    EXPECT_EQ(output, noMaterial(13, "wall", 0) + "\n");
    checkLitRoom(scene.engine);
}

TEST(SceneReader, UnknownSurfaceMaterialIsReportedAndTheLineGoesOn)
{
    SceneEngine scene;
    SceneReader reader;
    std::string output = captureStdout(
        [&] { reader.readText("wall -material textures/scene_test/none -min 1 2 3\n"); });
    // The warning about a surface without -material is not expected here, since the line does name
    // one. The failed lookup leaves the pointer null and the rest of the line is still read.
    EXPECT_EQ(output, "Error could not load material 'textures/scene_test/none'.\n");
    ASSERT_EQ(scene.engine.surfaces.size(), 1u);
    EXPECT_EQ(scene.engine.surfaces[0]->material, nullptr);
    expectFloat3(scene.engine.surfaces[0]->min, Float3{1, 2, 3});
}

TEST(SceneReader, MaterialFileLoadedBeforeASurfaceGivesItsMaterial)
{
    // The library is process-wide: a name of this run only, and no brace
    // depth left over from files read by other tests.
    static int run = 0;
    // The counter gives a new name each time the test runs in the same process. With a fixed name
    // a repeat would find the material of the run before, and the first floor line would not fail.
    const std::string name = "textures/scene_test/floor" + std::to_string(run++);
    MaterialLibrary::instance()->depth = 0;

    TempWorkDir dir;
    dir.write("models/room.mtr",
              name + "\n{\n\t{\n\t\tblend diffusemap\n\t\tmap floor_d.tga\n\t}\n"
                     "\tdiffusemap floor_d.tga\n}\n");
    SceneEngine scene;
    // The folder ends with its separator, and the scene names only the file: "room.mtr" is looked
    // for as "room.mtr" below models.
    scene.engine.modelFolder = ".\\models\\";
    SceneReader reader;
    // The same floor line stands before and after the material line, so only the order can explain
    // the different results. The last line names a file that does not exist, to show that it
    // prints its own error and the closing hint still appears.
    std::string output = captureStdout([&] {
        reader.readText("floor -material " + name + "\n"
                        "material room.mtr\n"
                        "floor -material " + name + "\n"
                        "material missing.mtr\n");
    });
    // The surface before the material line is told why, once the scene is read.
    EXPECT_EQ(output,
              "Error could not load material '" + name + "'.\n"
              "Could not load Material file:'missing.mtr'\n"
              "Warning: '.\\cfg\\scene.txt': material file 'room.mtr' (line 2) defines materials that 1 surface "
              "line before it names (line 1): material files must be listed before the surfaces that use them; move "
              "its material line up.\n");
    ASSERT_EQ(scene.engine.surfaces.size(), 2u);
    // Loading the file later does not go back and fill in a surface that was already read.
    EXPECT_EQ(scene.engine.surfaces[0]->material, nullptr);
    Material* material = MaterialLibrary::instance()->find(name);
    ASSERT_NE(material, nullptr);
    // The surface points to the library's own object and does not own it, which is why SceneEngine
    // deletes surfaces but no materials.
    EXPECT_EQ(scene.engine.surfaces[1]->material, material);
    EXPECT_EQ(material->diffuseMapFilename, "floor_d.tga");
}

}  // namespace

namespace {

// Names of this run only: the library is process-wide.
std::string uniqueName(const std::string& stem)
{
    // One counter serves all stems, so three calls can give floor0, wall1 and ceiling2, and no
    // number comes twice.
    static int run = 0;
    return "textures/scene_hint/" + stem + std::to_string(run++);
}

TEST(SceneReader, MaterialsListedAfterTheirSurfacesGetOneHintPerFile)
{
    // The library keeps its brace depth between files. Starting from 0 makes the first word of
    // walls.mtr a material name and not a line inside some block.
    MaterialLibrary::instance()->depth = 0;
    const std::string floor = uniqueName("floor");
    const std::string wall = uniqueName("wall");
    const std::string ceiling = uniqueName("ceiling");
    TempWorkDir dir;
    // One file defines two of the materials, so its hint has to gather surface lines with
    // different names.
    dir.write("models/walls.mtr", floor + "\n{\n}\n" + wall + "\n{\n}\n");
    dir.write("models/top.mtr", ceiling + "\n{\n}\n");
    SceneEngine scene;
    scene.engine.modelFolder = "./models/";
    // The blank in the file name checks that the name is used whole, both to open the file and in
    // the messages.
    dir.write("cfg/my scene.txt", "light 0\n"
                                  "floor -material " + floor + "\n"
                                  "wall -material " + wall + "\n"
                                  "wall -material " + wall + "\n"
                                  "ceiling -material " + ceiling + "\n"
                                  "wall -material nowhere_" + wall + "\n"
                                  "material walls.mtr\n"
                                  "material top.mtr\n");
    SceneReader reader;
    const std::string output = captureStdout([&] { reader.readFile("cfg/my scene.txt"); });
    const std::vector<std::string> expected = {
        "Error could not load material '" + floor + "'.",
        "Error could not load material '" + wall + "'.",
        "Error could not load material '" + wall + "'.",
        "Error could not load material '" + ceiling + "'.",
        "Error could not load material 'nowhere_" + wall + "'.",
        "Warning: 'cfg/my scene.txt': material file 'top.mtr' (line 8) defines materials that 1 surface line before "
        "it names (line 5): material files must be listed before the surfaces that use them; move its material line "
        "up.",
        "Warning: 'cfg/my scene.txt': material file 'walls.mtr' (line 7) defines materials that 3 surface lines "
        "before it name (lines 2, 3, 4): material files must be listed before the surfaces that use them; move its "
        "material line up.",
    };
    EXPECT_EQ(splitLines(output), expected);
    ASSERT_EQ(scene.engine.surfaces.size(), 5u);
    EXPECT_EQ(scene.engine.surfaces[0]->material, nullptr);
    // The name is kept although the lookup failed, so a surface without a material can still tell
    // which one it asked for.
    EXPECT_EQ(scene.engine.surfaces[0]->materialName, floor);
}

// The scene ends a material name at its first blank; the material file keeps
// the whole line. The hint follows the error at once, or at the end of the
// scene when a later file defines the name.
TEST(SceneReader, MaterialNameWithABlankGetsTheHint)
{
    MaterialLibrary::instance()->depth = 0;
    const std::string before = uniqueName("early");
    const std::string after = uniqueName("late");
    TempWorkDir dir;
    // The defined name is the whole line, "... - Default", while the wall line yields only the
    // part before the blank, so the lookup fails although the file is already loaded.
    dir.write("models/a.mtr", before + " - Default\n{\n\tdiffusemap a.tga\n}\n");
    // A tab counts as a blank too. The scene writes a space in that place, and the hint shows the
    // name as the file has it, with the tab.
    dir.write("models/b.mtr", after + "\t2\n{\n}\n");
    SceneEngine scene;
    scene.engine.modelFolder = "models/";
    SceneReader reader;
    const std::string output = captureStdout([&] {
        reader.readText("material a.mtr\n"
                        "wall -material " + before + " - Default -min 1 2 3\n"
                        "wall -material " + after + " 2\n"
                        "material b.mtr\n");
    });
    // The first hint stands directly under its error because a.mtr was already read. b.mtr comes
    // after its wall, so that hint appears only at the end.
    const std::vector<std::string> expected = {
        "Error could not load material '" + before + "'.",
        "Warning: '.\\cfg\\scene.txt': line 2: material names end at the first blank: the line names '" + before +
            "', and 'a.mtr' defines '" + before + " - Default'; rename the material without blanks.",
        "Error could not load material '" + after + "'.",
        "Warning: '.\\cfg\\scene.txt': line 3: material names end at the first blank: the line names '" + after +
            "', and 'b.mtr' defines '" + after + "\t2'; rename the material without blanks.",
    };
    EXPECT_EQ(splitLines(output), expected);
    ASSERT_EQ(scene.engine.surfaces.size(), 2u);
    // The leftover words "- Default" do not upset the pairing, and -min after them is still read.
    expectFloat3(scene.engine.surfaces[0]->min, Float3{1, 2, 3});
}

TEST(SceneReader, OneLightSaysNothingAboutLights)
{
    SceneEngine scene;
    SceneReader reader;
    // The text has the lowest light number and type, so the silence depends on the count alone:
    // the message about lights starts at two.
    EXPECT_EQ(captureStdout([&] { reader.readText("light 0\ntype 0\n"); }), "");
    ASSERT_EQ(scene.engine.lights.size(), 1u);
    EXPECT_EQ(scene.engine.lights[0]->type, 0);
}

}  // namespace

namespace {

// Each -anim of a creature line is a clip; the first one plays.
TEST(SceneReader, EveryAnimOfACreatureLineIsAClip)
{
    SceneEngine scene;
    SceneReader reader;
    // The output is captured only to keep it off the console; this test makes no statement about
    // it.
    captureStdout([&] {
        reader.readText("creature -model a.md5mesh -anim walk.md5anim -nodraw 1 -anim run.md5anim -anim idle.md5anim\n"
                        "creature -model b.md5mesh\n");
    });
    ASSERT_EQ(scene.engine.creatures.size(), 2u);
    const Creature& first = *scene.engine.creatures[0];
    // For -anim the first one counts, whereas a repeated -model is decided by the last.
    EXPECT_EQ(first.animationFile, "walk.md5anim");
    // The clips keep their order on the line, and the -nodraw between them does not end the list.
    EXPECT_EQ(first.clipFiles, (std::vector<std::string>{"walk.md5anim", "run.md5anim", "idle.md5anim"}));
    EXPECT_EQ(first.hiddenMesh, 1);
    // An index into clipFiles, so 0 agrees with the animation file checked above.
    EXPECT_EQ(first.clip, 0);
    // The clips belong to one creature line and do not carry over to the next.
    EXPECT_TRUE(scene.engine.creatures[1]->clipFiles.empty());
    EXPECT_EQ(scene.engine.creatures[1]->animationFile, "");
}

}  // namespace
