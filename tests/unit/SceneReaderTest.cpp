#include "core/Engine.h"
#include "core/Light.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"
#include "Float3Expect.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// A fresh Engine with its defaults, emptied of what the scene made.
class SceneEngine {
public:
    SceneEngine() { engine.assignDefaults(); }
    ~SceneEngine()
    {
        for (Light* light : engine.lights)
            delete light;
        for (Creature* creature : engine.creatures)
            delete creature;
        for (Surface* surface : engine.surfaces)
            delete surface;
        Engine::engine = nullptr;
    }
    SceneEngine(const SceneEngine&) = delete;
    SceneEngine& operator=(const SceneEngine&) = delete;

    Engine engine;
};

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
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.fovy, 150.0f);
    EXPECT_FLOAT_EQ(light.aspect, 1024.0f / 768.0f);
    EXPECT_FLOAT_EQ(light.zNear, 1.0f);
    EXPECT_FLOAT_EQ(light.zFar, 1000.0f);
    expectFloat3(light.position, Float3{0, 0, 0});
    expectFloat3(light.lookAt, Float3{0, 0, 0});
    expectFloat3(light.up, Float3{0, 1, 0});
    expectColour(light.ambient, 0, 0, 0, 0);
    expectColour(light.diffuse, 0, 0, 0, 0);
    expectColour(light.specular, 0, 0, 0, 0);
    EXPECT_EQ(light.constantAttenuation, 0.0f);
    EXPECT_EQ(light.linearAttenuation, 0.0f);
    EXPECT_EQ(light.quadraticAttenuation, 0.0f);
    EXPECT_EQ(light.markerList, 0u);
}

struct SceneCase {
    const char* name;
    std::string text;
    std::function<void(const Engine&)> check;
};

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

void checkLitRoom(const Engine& e)
{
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
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.aspect, 1024.0f / 768.0f);

    ASSERT_EQ(e.creatures.size(), 1u);
    const Creature& creature = *e.creatures[0];
    // The last word of a line must not keep its line end.
    EXPECT_EQ(creature.modelFile, "guard.md5mesh");
    EXPECT_EQ(creature.animationFile, "walk.md5anim");
    EXPECT_EQ(creature.hiddenMesh, -1);
    expectFloat3(creature.position, Float3{10, 0, -20});
    EXPECT_FLOAT_EQ(creature.rotation, 90.0f);

    ASSERT_EQ(e.surfaces.size(), 1u);
    expectFloat3(e.surfaces[0]->normal, Float3{0, 0, 1});
}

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

const SceneCase kCases[] = {
    {"LineFeeds", kLitRoom, checkLitRoom},
    {"CarriageReturnLineFeeds", withCrLf(kLitRoom), checkLitRoom},
    {"NoLineEndAtTheEnd", "light 2\nlightLookAt 4 5 6",
     [](const Engine& e) {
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
         expectColour(e.lights[0]->diffuse, 0.5f, 0, 0, 0);
         expectFloat3(e.lights[0]->position, Float3{7, 0, 0});
         ASSERT_EQ(e.creatures.size(), 1u);
         EXPECT_EQ(e.creatures[0]->modelFile, "");
     }},
    {"CommentLinesBlankLinesAndIndentation",
     "// light 9\n\n   \t light 5\r\n\r\n\t\tdiffuse 1 0 0 1\n  \n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         EXPECT_EQ(e.lights[0]->id, 5);
         expectColour(e.lights[0]->diffuse, 1, 0, 0, 1);
     }},
    {"CapitalisedKeywordsIgnored",
     "Light 1\nlight 2\nDiffuse 1 1 1 1\nCREATURE -model a.md5mesh\nWall -min 1 1 1\n"
     "cposition 1 2 3\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         EXPECT_EQ(e.lights[0]->id, 2);
         expectFreshLight(*e.lights[0]);
         EXPECT_TRUE(e.creatures.empty());
         EXPECT_TRUE(e.surfaces.empty());
     }},
    {"PropertiesBeforeTheFirstLightOrCreatureIgnored",
     "diffuse 1 1 1 1\nambient 1 1 1 1\nspecular 1 1 1 1\nconstantAttenuation 2\n"
     "linearAttenuation 2\nquadraticAttenuation 2\nlightPosition 1 2 3\nlightLookAt 1 2 3\n"
     "Cposition 1 2 3\nCrotation 45\n"
     "light 1\ncreature -model a.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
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
         expectFloat3(e.lights[0]->position, Float3{0, 0, 0});
         expectFloat3(e.lights[1]->position, Float3{5, 5, 5});
     }},
    {"ColourWithThreeNumbersHasAlphaZero", "light 1\nspecular 0.25 0.5 0.75\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         expectColour(e.lights[0]->specular, 0.25f, 0.5f, 0.75f, 0);
     }},
    {"LightWithoutNumberOrProperties", "light\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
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
         EXPECT_EQ(e.creatures[0]->modelFile, "");
         EXPECT_EQ(e.creatures[0]->animationFile, "");
     }},
    {"RepeatedOptionLastWinsUnknownOptionDropped",
     "creature -model a.md5mesh -scale 2 -model b.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 1u);
         EXPECT_EQ(e.creatures[0]->modelFile, "b.md5mesh");
     }},
    {"NoDraw",
     "creature -model a.md5mesh -nodraw 2\ncreature -model a.md5mesh\n"
     "creature -nodraw 1.9 -model a.md5mesh\n",
     [](const Engine& e) {
         ASSERT_EQ(e.creatures.size(), 3u);
         EXPECT_EQ(e.creatures[0]->hiddenMesh, 2);
         EXPECT_EQ(e.creatures[1]->hiddenMesh, -1);
         EXPECT_EQ(e.creatures[2]->hiddenMesh, 1);
     }},
    {"CreatureWithoutOptions", "creature\n",
     [](const Engine& e) {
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
         EXPECT_FLOAT_EQ(e.creatures[0]->rotation, 30.0f);
         expectFloat3(e.creatures[1]->position, Float3{1, 2, 3});
         EXPECT_FLOAT_EQ(e.creatures[1]->rotation, -90.0f);
     }},
    {"TypeChangesNothing", "type 0\nlight 1\ntype 0\ntype one two\ntype\ncreature\ntype 0\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 1u);
         expectFreshLight(*e.lights[0]);
         EXPECT_EQ(e.creatures.size(), 1u);
         EXPECT_TRUE(e.surfaces.empty());
     }},
    {"SurfacesInFileOrderWithTheirKinds",
     "floor -min 0 0 0 -max 10 0 10\nwall -normal 0 0 1\nceiling -normal 0 -1 0\n"
     "wall -normal 1 0 0\n",
     [](const Engine& e) {
         ASSERT_EQ(e.surfaces.size(), 4u);
         EXPECT_EQ(e.surfaces[0]->kind, SurfaceKind::Floor);
         EXPECT_EQ(e.surfaces[1]->kind, SurfaceKind::Wall);
         EXPECT_EQ(e.surfaces[2]->kind, SurfaceKind::Ceiling);
         EXPECT_EQ(e.surfaces[3]->kind, SurfaceKind::Wall);
         expectFloat3(e.surfaces[0]->max, Float3{10, 0, 10});
         expectFloat3(e.surfaces[3]->normal, Float3{1, 0, 0});
         EXPECT_EQ(e.surfaces[0]->material, nullptr);
     }},
    {"LongLineIsCutAndItsRestReadAsALine",
     "light 1\nlightPosition 1 2 3" + std::string(1023 - 19, ' ') + "light 7\n",
     [](const Engine& e) {
         ASSERT_EQ(e.lights.size(), 2u);
         expectFloat3(e.lights[0]->position, Float3{1, 2, 3});
         EXPECT_EQ(e.lights[1]->id, 7);
     }},
};

class SceneText : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneText, ReadsEntries)
{
    SceneEngine scene;
    SceneReader reader;
    std::string output = captureStdout([&] { reader.readText(GetParam().text); });
    EXPECT_EQ(output, "");
    GetParam().check(scene.engine);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SceneCase>& instance) { return instance.param.name; });

TEST(SceneReader, CurrentObjectsFollowTheLatestEntries)
{
    SceneEngine scene;
    SceneReader reader;
    EXPECT_EQ(reader.currentLight, nullptr);
    EXPECT_EQ(reader.currentCreature, nullptr);
    EXPECT_EQ(reader.currentSurface, nullptr);
    reader.readText("light 1\nlight 2\ncreature\nwall\nfloor\n");
    ASSERT_EQ(scene.engine.lights.size(), 2u);
    EXPECT_EQ(reader.currentLight, scene.engine.lights[1]);
    EXPECT_EQ(reader.currentCreature, scene.engine.creatures[0]);
    EXPECT_EQ(reader.currentSurface, scene.engine.surfaces[1]);
}

TEST(SceneReader, RegistersTheSeventeenKeywords)
{
    SceneReader reader;
    const char* keywords[] = {"light", "type", "ambient", "diffuse", "specular",
                              "constantAttenuation", "linearAttenuation", "quadraticAttenuation",
                              "lightPosition", "lightLookAt", "material", "creature", "Cposition",
                              "Crotation", "wall", "floor", "ceiling"};
    EXPECT_EQ(reader.reader.table.size(), 17u);
    for (const char* keyword : keywords)
        EXPECT_EQ(reader.reader.table.count(keyword), 1u) << keyword;
}

TEST(SceneReader, LightTakesItsAspectFromTheRenderSize)
{
    SceneEngine scene;
    scene.engine.renderWidth = 1280;
    scene.engine.renderHeight = 1024;
    SceneReader reader;
    reader.readText("light 1\n");
    ASSERT_EQ(scene.engine.lights.size(), 1u);
    EXPECT_FLOAT_EQ(scene.engine.lights[0]->aspect, 1.25f);
}

TEST(SceneReader, MissingFilePrintsTheOpenMessage)
{
    TempWorkDir dir;
    SceneEngine scene;
    SceneReader reader;
    std::string output = captureStdout([&] { reader.readFile(); });
    EXPECT_EQ(output, "Error: could not open config file '.\\cfg\\scene.txt'!\n");
    EXPECT_TRUE(scene.engine.lights.empty());
}

TEST(SceneReader, ReadsTheSceneFileBelowTheWorkingDirectory)
{
    TempWorkDir dir;
    dir.write("cfg/scene.txt", withCrLf(kLitRoom));
    SceneEngine scene;
    SceneReader reader;
    std::string output = captureStdout([&] { reader.readFile(); });
    EXPECT_EQ(output, "");
    checkLitRoom(scene.engine);
}

TEST(SceneReader, UnknownSurfaceMaterialIsReportedAndTheLineGoesOn)
{
    SceneEngine scene;
    SceneReader reader;
    std::string output = captureStdout(
        [&] { reader.readText("wall -material textures/scene_test/none -min 1 2 3\n"); });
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
    const std::string name = "textures/scene_test/floor" + std::to_string(run++);
    MaterialLibrary::instance()->depth = 0;

    TempWorkDir dir;
    dir.write("models/room.mtr",
              name + "\n{\n\t{\n\t\tblend diffusemap\n\t\tmap floor_d.tga\n\t}\n"
                     "\tdiffusemap floor_d.tga\n}\n");
    SceneEngine scene;
    scene.engine.modelFolder = ".\\models\\";
    SceneReader reader;
    std::string output = captureStdout([&] {
        reader.readText("floor -material " + name + "\n"
                        "material room.mtr\n"
                        "floor -material " + name + "\n"
                        "material missing.mtr\n");
    });
    EXPECT_EQ(output,
              "Error could not load material '" + name + "'.\n"
              "Could not load Material file:'missing.mtr'\n");
    ASSERT_EQ(scene.engine.surfaces.size(), 2u);
    EXPECT_EQ(scene.engine.surfaces[0]->material, nullptr);
    Material* material = MaterialLibrary::instance()->find(name);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(scene.engine.surfaces[1]->material, material);
    EXPECT_EQ(material->diffuseMapFilename, "floor_d.tga");
}

}  // namespace
