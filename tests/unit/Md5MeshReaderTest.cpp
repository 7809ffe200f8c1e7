/*
 * Feeds MD5 mesh text to readMd5Mesh and checks the Creature it fills, the value it returns and
 * the exact messages it prints. Tests change one piece of the two-mesh fixture, pass it through
 * read, which bundles result and output in an Outcome, and compare fields with the expect helpers.
 * The unchanged fixture already prints one warning, kJointCut, so it appears in the output of
 * models that load; refused ones print only their errors and must satisfy isEmptyModel. Line
 * numbers in the expectations refer to the changed text.
 */
#include "TestSupport.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "model/Md5Mesh.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The name only appears in messages; the text itself is given to the reader from memory.
const char* const kPath = "models\\test\\twomeshes.md5mesh";
const std::string kError = "Error: 'models\\test\\twomeshes.md5mesh': ";
const std::string kWarning = "Warning: 'models\\test\\twomeshes.md5mesh': ";
// The fixture's "upper arm": the name ends at its blank and the joint's other
// values read as 0, so a file that loads says so.
const std::string kJointCut =
    kWarning + "line 11: joint 2 is cut short: it gives 1 of its 8 values, the rest are read as 0; write the whole line.\n";

// What a reader adds after a fixed line of the format: the file and the cause.
bool isFixedLineWithItsCause(const std::vector<std::string>& lines)
{
    // The size is tested before either line is indexed, so an output of no or one line simply
    // gives false. A quote in the first line would mean that it already names the file and is no
    // fixed line.
    return lines.size() == 2 && lines[0].rfind("Error: ", 0) == 0 && lines[0].find("'") == std::string::npos &&
           lines[1].rfind(kError, 0) == 0;
}

std::string fixture()
{
    return readFixture("md5/twomeshes.md5mesh");
}

// This fixture has "\r\n" line ends, so a piece that spans lines must be written with them to be
// found. Removing or adding a line end shifts every later line number in the expected output.
std::string replaced(const std::string& from, const std::string& to)
{
    return replacedIn(fixture(), from, to);
}

// The :: reaches the shared function, which this one of the same name hides inside the namespace.
// Line ends added after the cut are "\r\n", like those of the fixture.
std::string cutBefore(const std::string& marker, int blankLines = 0)
{
    return ::cutBefore(fixture(), marker, blankLines, "\r\n");
}

// Holds the returned result next to everything printed during the read, because a model can load
// and still print warnings.
struct Outcome {
    bool ok;
    std::string output;
};

// The caller owns the creature and inspects it after the call. The lambda writes the returned flag
// to ok by reference, since the capturing call itself returns only the text.
Outcome read(const std::string& text, Creature& creature)
{
    bool ok = false;
    std::string output = captureStdout([&] { ok = readMd5Mesh(text, kPath, creature); });
    return {ok, output};
}

// All vectors that hold one entry per mesh are checked beside the counts, so a refusal that clears
// the meshes but leaves, say, the buffer names would be noticed. readOk is not looked at here;
// tests that care check it themselves.
bool isEmptyModel(const Creature& c)
{
    return c.jointCount == 0 && c.meshCount == 0 && c.joints.empty() && c.meshes.empty() && c.meshTangents.empty() &&
           c.meshIndices.empty() && c.meshPositions.empty() && c.meshNormals.empty() && c.meshTexCoords.empty() &&
           c.positionBuffers.empty() && c.normalBuffers.empty() && c.texCoordBuffers.empty() &&
           c.indexBuffers.empty();
}

// The orientation passed in includes w, although the file has no such value: the reader works it
// out from x, y and z. The name is added to each message, because otherwise a failure would not
// tell which joint was meant.
void expectJoint(const Md5Joint& joint, const char* name, int parent, Float3 position, Quaternion orientation)
{
    EXPECT_STREQ(joint.name, name);
    EXPECT_EQ(joint.parent, parent) << name;
    EXPECT_FLOAT_EQ(joint.position.x, position.x) << name;
    EXPECT_FLOAT_EQ(joint.position.y, position.y) << name;
    EXPECT_FLOAT_EQ(joint.position.z, position.z) << name;
    EXPECT_FLOAT_EQ(joint.orientation.x, orientation.x) << name;
    EXPECT_FLOAT_EQ(joint.orientation.y, orientation.y) << name;
    EXPECT_FLOAT_EQ(joint.orientation.z, orientation.z) << name;
    EXPECT_FLOAT_EQ(joint.orientation.w, orientation.w) << name;
}

// The last two values describe a run in the weights of the same mesh: it starts at firstWeight and
// is weightCount long.
void expectVertex(const Md5Vertex& v, float s, float t, int firstWeight, int weightCount)
{
    EXPECT_FLOAT_EQ(v.s, s);
    EXPECT_FLOAT_EQ(v.t, t);
    EXPECT_EQ(v.firstWeight, firstWeight);
    EXPECT_EQ(v.weightCount, weightCount);
}

// The joint index counts through the joints of the whole model, not through those a mesh uses.
void expectWeight(const Md5Weight& w, int joint, float bias, Float3 position)
{
    EXPECT_EQ(w.jointIndex, joint);
    EXPECT_FLOAT_EQ(w.bias, bias);
    EXPECT_FLOAT_EQ(w.position.x, position.x);
    EXPECT_FLOAT_EQ(w.position.y, position.y);
    EXPECT_FLOAT_EQ(w.position.z, position.z);
    // The file gives no normal or tangent for a weight, so the reader has to leave exact zeros
    // there and not whatever the memory held.
    for (float zero : {w.normal.x, w.normal.y, w.normal.z, w.tangent.x, w.tangent.y, w.tangent.z})
        EXPECT_EQ(zero, 0.0f);
}

// Flattens the triangles to three indices each, with the corner order kept, since the order of the
// corners decides which side of a triangle faces forward.
std::vector<int> indicesOf(const Md5Mesh& mesh)
{
    std::vector<int> indices;
    for (const Md5Triangle& t : mesh.triangles)
        indices.insert(indices.end(), {t.index[0], t.index[1], t.index[2]});
    return indices;
}

} // namespace

TEST(Md5MeshReader, ReadsTheTwoMeshModel)
{
    Creature c;
    Outcome outcome = read(fixture(), c);
    ASSERT_TRUE(outcome.ok);
    // The fixture is not free of messages: its "upper arm" joint is cut short by the blank in the
    // name, and that is the only warning expected.
    EXPECT_EQ(outcome.output, kJointCut);
    EXPECT_EQ(c.readOk, 1);
    EXPECT_EQ(c.formatVersion, 10);
    // Only the first word is stored, with its opening quote, though the line goes on.
    EXPECT_STREQ(c.commandLine, "\"mesh");

    ASSERT_EQ(c.jointCount, 4);
    ASSERT_EQ(c.joints.size(), 4u);
    // w is the negative root of 1 - (x² + y² + z²): -1 for zeros and -0.5 for three times 0.5. For
    // "hand" the squares are 0.36 + 0.64 + 0.36 = 1.36, so the root would be of a negative number
    // and w is set to 0 instead.
    expectJoint(c.joints[0], "\"origin\"", -1, {0, 0, 0}, {0, 0, 0, -1});
    expectJoint(c.joints[1], "\"spine\"", 0, {1, 2, 3}, {0.5f, 0.5f, 0.5f, -0.5f});
    // A blank in the name ends the line's parse after the first word.
    expectJoint(c.joints[2], "\"upper", 0, {0, 0, 0}, {0, 0, 0, -1});
    // Past the unit sphere w is 0.
    expectJoint(c.joints[3], "\"hand\"", 2, {0, 0, 4}, {0.6f, 0.8f, 0.6f, 0});

    ASSERT_EQ(c.meshCount, 2);
    ASSERT_EQ(c.meshes.size(), 2u);
    const Md5Mesh& body = c.meshes[0];
    // Unlike joint names, shader names lose both quotes, so they can be used for the material
    // lookup as they are.
    EXPECT_STREQ(body.shader, "models/test/skin");
    // Reading only stores the shader name; the pointer stays null until the materials are looked
    // up.
    EXPECT_EQ(body.material, nullptr);
    ASSERT_EQ(body.vertexCount, 4);
    ASSERT_EQ(body.vertices.size(), 4u);
    // The runs follow each other without a gap: vertex 1 takes weights 1 and 2, so vertex 2 starts
    // at 3 and vertex 3 at 4, which uses up all 5 weights.
    expectVertex(body.vertices[0], 0, 0, 0, 1);
    expectVertex(body.vertices[1], 1, 0, 1, 2);
    expectVertex(body.vertices[2], 0, 1, 3, 1);
    expectVertex(body.vertices[3], 1, 1, 4, 1);
    ASSERT_EQ(body.triangleCount, 2);
    EXPECT_EQ(indicesOf(body), (std::vector<int>{0, 2, 1, 1, 2, 3}));
    ASSERT_EQ(body.weightCount, 5);
    ASSERT_EQ(body.weights.size(), 5u);
    expectWeight(body.weights[0], 0, 1, {0, 0, 0});
    expectWeight(body.weights[1], 1, 0.5f, {1, 0, 0});
    expectWeight(body.weights[2], 3, 0.5f, {1, 0, 0});
    expectWeight(body.weights[3], 3, 1, {0, 1, 0});
    expectWeight(body.weights[4], 1, 1, {1, 1, -0.25f});

    const Md5Mesh& eyes = c.meshes[1];
    EXPECT_STREQ(eyes.shader, "models/test/eyes");
    ASSERT_EQ(eyes.vertexCount, 3);
    expectVertex(eyes.vertices[0], 0.25f, 0.75f, 0, 1);
    expectVertex(eyes.vertices[1], 0.5f, 0.5f, 1, 1);
    expectVertex(eyes.vertices[2], 0.75f, 0.25f, 2, 1);
    ASSERT_EQ(eyes.triangleCount, 1);
    // Indices start again at 0 in each mesh, so they are good only together with the vertices of
    // the same mesh.
    EXPECT_EQ(indicesOf(eyes), (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(eyes.weightCount, 3);
    expectWeight(eyes.weights[0], 2, 1, {0.125f, 0, 0});
    expectWeight(eyes.weights[1], 2, 1, {0, 0.25f, 0});
    expectWeight(eyes.weights[2], 3, 1, {0, 0, -0.5f});

    ASSERT_EQ(c.meshPositions.size(), 2u);
    ASSERT_EQ(c.meshNormals.size(), 2u);
    ASSERT_EQ(c.meshTangents.size(), 2u);
    // These arrays are sized by the reader at three floats per vertex, 12 for four vertices and 9
    // for three, and hold zeros until positions are computed. Code that writes into them later can
    // rely on the size.
    EXPECT_EQ(c.meshPositions[0], std::vector<float>(12, 0.0f));
    EXPECT_EQ(c.meshNormals[0], std::vector<float>(12, 0.0f));
    EXPECT_EQ(c.meshTangents[0], std::vector<float>(12, 0.0f));
    EXPECT_EQ(c.meshPositions[1], std::vector<float>(9, 0.0f));
    EXPECT_EQ(c.meshNormals[1], std::vector<float>(9, 0.0f));
    EXPECT_EQ(c.meshTangents[1], std::vector<float>(9, 0.0f));
    ASSERT_EQ(c.meshIndices.size(), 2u);
    // The same indices exist twice, in the triangles and in this flat array of unsigned values,
    // and both have to agree.
    EXPECT_EQ(c.meshIndices[0], (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(c.meshIndices[1], (std::vector<uint32_t>{2, 1, 0}));
    ASSERT_EQ(c.meshTexCoords.size(), 2u);
    // There are two floats per vertex, s and then t, in vertex order.
    EXPECT_EQ(c.meshTexCoords[0], (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(c.meshTexCoords[1], (std::vector<float>{0.25f, 0.75f, 0.5f, 0.5f, 0.75f, 0.25f}));
    // Each mesh gets a slot in every list of buffer names, and all hold 0 after reading, as no
    // buffer has been made yet.
    for (const std::vector<uint32_t>* names : {&c.positionBuffers, &c.normalBuffers, &c.texCoordBuffers, &c.indexBuffers})
        EXPECT_EQ(*names, (std::vector<uint32_t>{0, 0}));
}

TEST(Md5MeshReader, BlankLineInTheJointsBlockIsAZeroJoint)
{
    Creature c;
    // Only the text of the line is taken out; its line end stays behind as the blank line. It
    // still counts as joint 2, so "hand" remains joint 3 and its parent index 2 still fits.
    Outcome outcome = read(replaced("\t\"upper arm\"\t1 ( 5 6 7 ) ( 0.1 0.2 0.3 )", ""), c);
    ASSERT_TRUE(outcome.ok) << outcome.output;
    expectJoint(c.joints[2], "", 0, {0, 0, 0}, {0, 0, 0, -1});
    expectJoint(c.joints[3], "\"hand\"", 2, {0, 0, 4}, {0.6f, 0.8f, 0.6f, 0});
}

TEST(Md5MeshReader, CommandlineWithoutAWordWaitsForALaterOne)
{
    Creature c;
    // The bare word must not take its value from a following line: neither the blank line nor the
    // word "commandline" itself may end up in the field.
    Outcome outcome =
        read(replaced("commandline \"mesh models/test/twomeshes.lwo -keep eyes\"", "commandline\r\n\r\ncommandline later"),
             c);
    ASSERT_TRUE(outcome.ok) << outcome.output;
    EXPECT_STREQ(c.commandLine, "later");
}

TEST(Md5MeshReader, LongNamesAreCutAndTheRestOfTheLineIsStillRead)
{
    std::string longJoint(100, 'j');
    std::string longShader(300, 's');
    // The name in quotes has 102 characters. 63 of them are kept, the opening quote included,
    // which leaves the quote and 62 letters and loses the closing quote.
    std::string text = replaced("\"spine\"", "\"" + longJoint + "\"");
    // 16 is the length of "models/test/skin", so only the name between the quotes is exchanged.
    text.replace(text.find("models/test/skin"), 16, longShader);
    Creature c;
    Outcome outcome = read(text, c);
    ASSERT_TRUE(outcome.ok) << outcome.output;
    // Parent, position and orientation stand behind the cut name; reading them correctly shows
    // that the surplus letters were passed over and not taken for the next value.
    expectJoint(c.joints[1], ("\"" + longJoint).substr(0, 63).c_str(), 0, {1, 2, 3}, {0.5f, 0.5f, 0.5f, -0.5f});
    // A shader name keeps 255 characters of the 300. The opening quote does not use up one of
    // them, as it is dropped.
    EXPECT_EQ(std::string(c.meshes[0].shader), longShader.substr(0, 255));
}

// The scan ends a name at its first blank; the mesh keeps the part before
// the blank whole (its last character is no quote to drop) and notes the cut.
TEST(Md5MeshReader, ShaderNameWithABlankIsCutThereWithAHint)
{
    Creature c;
    // The name breaks off after "01", so the closing quote is never reached. Dropping the last
    // character without looking would turn it into "0".
    Outcome outcome = read(replaced("\"models/test/eyes\"", "\"01 - Default\""), c);
    ASSERT_TRUE(outcome.ok) << outcome.output;
    EXPECT_STREQ(c.meshes[1].shader, "01");
    EXPECT_TRUE(c.meshes[1].shaderCutAtBlank);
    EXPECT_STREQ(c.meshes[0].shader, "models/test/skin");
    EXPECT_FALSE(c.meshes[0].shaderCutAtBlank);
    // The hint follows the lookup's own line, when the materials are looked up.
    EXPECT_EQ(outcome.output, kJointCut);
}

TEST(Md5MeshReader, ALineLongerThanTheBufferArrivesInPieces)
{
    // Each piece of the long comment is tried as a vertex and skipped.
    Creature c;
    // The comment stands between two vertices of the list. If one of its pieces counted as an
    // entry, vertex 2 would hold zeros or the list would end too early.
    Outcome outcome = read(replaced("\t// a comment inside the list", "\t// " + std::string(2500, 'c')), c);
    ASSERT_TRUE(outcome.ok) << outcome.output;
    expectVertex(c.meshes[0].vertices[1], 1, 0, 1, 2);
    expectVertex(c.meshes[0].vertices[2], 0, 1, 3, 1);
}

TEST(Md5MeshReader, BlockLinesBeginWithTheirWholePrefixInTheFirstColumn)
{
    // Lines that begin with less of the prefix, or with the prefix further in, are
    // passed over like any other line; a decoy shader line after them is never read.
    struct Case {
        const char* name;
        std::string text;
    };
    // Each changed text has lookalikes first and the real line last. Were one accepted in the
    // joints case, the lines after it would be read as joints; in the mesh case, "decoy" or
    // "indented" would become the first shader.
    const std::vector<Case> cases = {
        {"joints", replaced("joints {", "joints\r\n\tjoints {\r\njoints{\r\njoints {")},
        {"mesh", replaced("mesh {\r\n\t// meshes: body",
                          "mesh\r\n\tshader \"decoy\"\r\n mesh {\r\n\tshader \"indented\"\r\n"
                          "mesh {\r\n\t// meshes: body")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Creature c;
        Outcome outcome = read(test.text, c);
        ASSERT_TRUE(outcome.ok) << outcome.output;
        expectJoint(c.joints[0], "\"origin\"", -1, {0, 0, 0}, {0, 0, 0, -1});
        expectJoint(c.joints[3], "\"hand\"", 2, {0, 0, 4}, {0.6f, 0.8f, 0.6f, 0});
        EXPECT_STREQ(c.meshes[0].shader, "models/test/skin");
        // The second mesh has to stay second as well: a lookalike counted as a mesh would push it
        // out of the two that numMeshes allows.
        EXPECT_STREQ(c.meshes[1].shader, "models/test/eyes");
    }
}

TEST(Md5MeshReader, BrokenFilesLeaveTheCreatureEmpty)
{
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    // Indices are refused when they equal the count, as joint 4 of 4 joints shows, and when
    // negative. A run of weights has to end inside the mesh: firstWeight 4 and weightCount 2 would
    // need 6 of 5. With firstWeight 2147483647 and weightCount 2 the sum does not fit a 32-bit
    // int, so a plain addition could wrap to a negative number and pass.
    const std::vector<Case> cases = {
        {"empty file", "",
         kError + "the file has no MD5 header (no MD5Version, numJoints or numMeshes line): it is not an MD5 mesh "
                  "file.\n"},
        // A line that is absent is named, wherever the file ends.
        {"cut before commandline", cutBefore("commandline"),
         kError + "the file has no numJoints line; write it among the header lines, before the joints block.\n"},
        {"cut before numJoints", cutBefore("numJoints"),
         kError + "the file has no numJoints line; write it among the header lines, before the joints block.\n"},
        {"cut before numMeshes", cutBefore("numMeshes", 4),
         kError + "the file has no numMeshes line; write it among the header lines, before the joints block.\n"},
        {"no numMeshes line", replaced("numMeshes 2", ""),
         kError + "the file has no numMeshes line; write it among the header lines, before the joints block.\n"},
        {"cut before joints", cutBefore("joints {", 50), kError + "the file ends before its joints block.\n"},
        // Braces and comments after the cut are no block of their own: the file still ends there.
        {"cut before joints, then a brace and a comment", cutBefore("joints {", 50) + "}\r\n// to be continued\r\n",
         kError + "the file ends before its joints block.\n"},
        // A file that goes on without the block names the block.
        {"no joints block", replaced("joints {", "bones {"),
         kError + "the file has no joints block (no line after the header lines begins with \"joints {\"); write it "
                  "after the header lines, before the meshes.\n"},
        {"no mesh block", replacedIn(replaced("mesh {", "model {"), "mesh {", "model {"),
         kError + "the file has no mesh block (no line after the joints block begins with \"mesh {\"); write each "
                  "mesh after the joints block.\n"},
        {"cut inside joints", cutBefore("\t\"hand\""), kError + "the file ends before the end of its joints block.\n"},
        {"cut before mesh 0", cutBefore("mesh {"), kError + "the file ends before mesh 0.\n"},
        {"cut before shader", cutBefore("\tshader"), kError + "the file ends before the numverts line of mesh 0.\n"},
        {"cut before numverts", cutBefore("\tnumverts"), kError + "the file ends before the numverts line of mesh 0.\n"},
        {"cut inside vertices", cutBefore("\tvert 2"), kError + "the file ends before the end of the vertices of mesh 0.\n"},
        {"cut before numtris", cutBefore("\tnumtris"), kError + "the file ends before the numtris line of mesh 0.\n"},
        {"cut inside triangles", cutBefore("\ttri 1"), kError + "the file ends before the end of the triangles of mesh 0.\n"},
        {"cut before numweights", cutBefore("\tnumweights"),
         kError + "the file ends before the numweights line of mesh 0.\n"},
        {"cut inside weights", cutBefore("\tweight 3"), kError + "the file ends before the end of the weights of mesh 0.\n"},
        {"cut inside the last weights", cutBefore("\tweight 2 3 1"),
         kError + "the file ends before the end of the weights of mesh 1.\n"},

        // The fixed lines of the format, then the file and the cause.
        {"version 11", replaced("MD5Version 10", "MD5Version 11"),
         "Error: This version (11) is not supported.\n" + kError +
             "MD5Version 11 is not read, only version 10 is; export the file as MD5 version 10.\n"},
        {"zero joints", replaced("numJoints 4", "numJoints 0"),
         "Error: Could not find the number of joints in the model.\n" + kError +
             "numJoints is 0: a model needs at least one joint; write the number of lines of its joints block.\n"},
        {"zero meshes", replaced("numMeshes 2", "numMeshes 0"),
         "Error: Could not find the number of meshes in the model.\n" + kError +
             "numMeshes is 0: a model needs at least one mesh; write the number of its mesh blocks.\n"},

        {"negative joints", replaced("numJoints 4", "numJoints -4"), kError + "numJoints -4 is negative.\n"},
        {"negative meshes", replaced("numMeshes 2", "numMeshes -1"), kError + "numMeshes -1 is negative.\n"},
        {"negative vertices", replaced("numverts 4", "numverts -1"), kError + "numverts -1 of mesh 0 is negative.\n"},
        {"negative triangles", replaced("numtris 2", "numtris -2"), kError + "numtris -2 of mesh 0 is negative.\n"},
        {"negative weights", replaced("numweights 3", "numweights -3"), kError + "numweights -3 of mesh 1 is negative.\n"},
        {"huge joints", replaced("numJoints 4", "numJoints 2000000000"),
         kError + "numJoints 2000000000 is more than the rest of the file can hold.\n"},
        {"more meshes than the text can hold", replaced("numMeshes 2", "numMeshes 50"),
         kError + "numMeshes 50 is more than the rest of the file can hold.\n"},
        {"huge vertices", replaced("numverts 4", "numverts 2000000000"),
         kError + "numverts 2000000000 of mesh 0 is more than the rest of the file can hold.\n"},
        {"huge triangles", replaced("numtris 1", "numtris 2000000000"),
         kError + "numtris 2000000000 of mesh 1 is more than the rest of the file can hold.\n"},
        {"huge weights", replaced("numweights 5", "numweights 2000000000"),
         kError + "numweights 2000000000 of mesh 0 is more than the rest of the file can hold.\n"},

        {"parent past the skeleton", replaced("\"hand\"\t2", "\"hand\"\t4"),
         kError + "joint 3 names parent 4, but the model has 4 joints.\n"},
        {"weight joint past the skeleton", replaced("weight 4 1 1", "weight 4 4 1"),
         kError + "weight 4 of mesh 0 names joint 4, but the model has 4 joints.\n"},
        {"negative weight joint", replaced("weight 0 2 1", "weight 0 -1 1"),
         kError + "weight 0 of mesh 1 names joint -1, but the model has 4 joints.\n"},
        {"weights past the mesh's", replaced("vert 3 ( 1 1 ) 4 1", "vert 3 ( 1 1 ) 4 2"),
         kError + "vertex 3 of mesh 0 has firstWeight 4 and weightCount 2, but the mesh has 5 weights.\n"},
        {"negative first weight", replaced("vert 0 ( 0 0 ) 0 1", "vert 0 ( 0 0 ) -1 1"),
         kError + "vertex 0 of mesh 0 has firstWeight -1 and weightCount 1, but the mesh has 5 weights.\n"},
        {"negative weight count", replaced("vert 2 ( 0.75 0.25 ) 2 1", "vert 2 ( 0.75 0.25 ) 2 -1"),
         kError + "vertex 2 of mesh 1 has firstWeight 2 and weightCount -1, but the mesh has 3 weights.\n"},
        {"weight range that overflows", replaced("vert 1 ( 1 0 ) 1 2", "vert 1 ( 1 0 ) 2147483647 2"),
         kError + "vertex 1 of mesh 0 has firstWeight 2147483647 and weightCount 2, but the mesh has 5 weights.\n"},
        {"triangle vertex past the mesh", replaced("tri 1 1 2 3", "tri 1 1 2 4"),
         kError + "triangle 1 of mesh 0 names vertex 4, but the mesh has 4 vertices.\n"},
        {"negative triangle vertex", replaced("tri 0 2 1 0", "tri 0 2 -1 0"),
         kError + "triangle 0 of mesh 1 names vertex -1, but the mesh has 3 vertices.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Creature c;
        Outcome outcome = read(test.text, c);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(c.readOk, 0);
        // None of these outputs contains kJointCut, although the fixture's short joint is in many
        // of the texts: warnings about cut lines are printed only for a model that loads.
        EXPECT_EQ(outcome.output, test.output);
        // Several causes turn up only in the last mesh, when joints and a whole first mesh are
        // already stored; those have to be gone too.
        EXPECT_TRUE(isEmptyModel(c));
    }
}

TEST(Md5MeshReader, EveryPrefixOfTheModelReadsWithoutHarm)
{
    const std::string whole = fixture();
    // Adding 6, the length of "mesh {", gives the position just behind it. A prefix shorter than
    // this lacks part of that line, so the second mesh has not begun.
    const size_t secondMeshLine = whole.find("mesh {\r\n\tshader \"models/test/eyes\"") + 6;
    // Where each mesh's closing "}" stands.
    const size_t firstMeshEnd = whole.find("\r\n}", whole.find("weight 4 1 1")) + 2;
    // Adding 2 steps over "\r\n" to the brace itself. A prefix contains the character at this
    // position only when its length is greater, which is why the tests below compare with <=.
    const size_t secondMeshEnd = whole.rfind("\r\n}") + 2;
    // The text is cut at every position, so each state the reader can be in meets the end of the
    // file once. The creature is new for each length, so nothing is carried over from a longer or
    // shorter text.
    for (size_t length = 0; length < whole.size(); ++length) {
        Creature c;
        Outcome outcome = read(whole.substr(0, length), c);
        // Two kinds of success are told apart here: one mesh kept although two were promised, and
        // both meshes read. The cut position alone decides which one is expected.
        if (outcome.ok && length < secondMeshLine) {
            // Cut before the second mesh's whole "mesh {": the first is kept, with one warning.
            EXPECT_GT(length, whole.rfind("\tweight 4 1 1")) << length;
            EXPECT_EQ(c.meshCount, 1) << length;
            // The last weight line may be cut inside a value too.
            const std::string kept = kWarning + "numMeshes is 2, but the file holds 1 meshes; those are kept.\n" +
                                     kJointCut;
            // Only the start is compared, because up to two more warnings can follow: one for a
            // cut weight line and one for the missing brace.
            EXPECT_EQ(outcome.output.substr(0, kept.size()), kept) << length;
            // substr throws when its start is past the end, so min turns an output that is too
            // short into an empty rest and a plain test failure.
            std::string rest = outcome.output.substr(std::min(kept.size(), outcome.output.size()));
            const std::string unclosed = "the file ends before the '}' that closes mesh 0";
            // Cut before the first mesh's "}": that is said too, after any cut line.
            EXPECT_EQ(rest.find(unclosed) != std::string::npos, length <= firstMeshEnd) << length << ": " << rest;
            // The message about the brace comes last. Cutting at the last warning prefix removes
            // it, and what is left may only be a cut weight line or nothing.
            if (length <= firstMeshEnd)
                rest = rest.substr(0, rest.rfind(kWarning));
            EXPECT_TRUE(rest.empty() || rest.rfind(kWarning + "line 38: weight 4 of mesh 0 is cut short", 0) == 0)
                << length << ": " << rest;
        } else if (outcome.ok) {
            // Only the closing brace and line ends after the last weight may be missing.
            EXPECT_GT(length, whole.rfind("\tweight 2 3 1")) << length;
            EXPECT_EQ(c.meshCount, 2) << length;
            EXPECT_EQ(outcome.output.substr(0, kJointCut.size()), kJointCut) << length;
            // From here on the steps are the same as for the first mesh, but without the line
            // about the mesh count, as both meshes are present.
            std::string rest = outcome.output.substr(std::min(kJointCut.size(), outcome.output.size()));
            const std::string unclosed = "the file ends before the '}' that closes mesh 1";
            EXPECT_EQ(rest.find(unclosed) != std::string::npos, length <= secondMeshEnd) << length << ": " << rest;
            if (length <= secondMeshEnd)
                rest = rest.substr(0, rest.rfind(kWarning));
            // Only the text behind the line number is looked for, so the check does not depend on
            // which line the last weight is on.
            EXPECT_TRUE(rest.empty() || rest.find(": weight 2 of mesh 1 is cut short") != std::string::npos)
                << length << ": " << rest;
        } else {
            EXPECT_TRUE(isEmptyModel(c)) << length;
            // One line, or a fixed line followed by its cause; never a cut-line warning.
            const std::vector<std::string> lines = splitLines(outcome.output);
            // The size is checked before lines[0] is used, so an output of no lines at all fails
            // the test without reading past the end.
            EXPECT_TRUE((lines.size() == 1 && lines[0].rfind(kError, 0) == 0) || isFixedLineWithItsCause(lines))
                << length << ": " << outcome.output;
        }
    }
    Creature c;
    Outcome outcome = read(whole, c);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, kJointCut);
}

TEST(Md5MeshReader, RealFilesWithFewerMeshesOrLaterParentsLoad)
{
    // The message about the mesh count comes first and the cut joint after it, in the order in
    // which the reader prints them.
    const std::string warning = "Warning: 'models\\test\\twomeshes.md5mesh': numMeshes is 2, but the file holds 1 meshes; "
                                "those are kept.\n" +
                                kJointCut;
    struct Case {
        const char* name;
        std::string text;
        std::string output;
        int meshes;
        std::vector<int> parents;
    };
    // A parent only has to be below the joint count: it may come later, as with 3 for joint 1, or
    // be the joint itself. The animation reader is stricter and refuses both in its hierarchy.
    // Negative parents are stored as written, so code that looks for a root has to test for less
    // than 0 and not for -1.
    const std::vector<Case> cases = {
        {"the header promises one mesh more", cutBefore("mesh {\r\n\tshader \"models/test/eyes\""), warning, 1,
         {-1, 0, 0, 2}},
        {"a comment after the last mesh", cutBefore("mesh {\r\n\tshader \"models/test/eyes\"") + "// the end\r\n",
         warning, 1, {-1, 0, 0, 2}},
        {"a parent after its joint", replaced("\"spine\"\t0", "\"spine\"\t3"), kJointCut, 2, {-1, 3, 0, 2}},
        {"a joint that is its own parent", replaced("\"hand\"\t2", "\"hand\"\t3"), kJointCut, 2, {-1, 0, 0, 3}},
        {"any negative parent is a root", replaced("\"spine\"\t0", "\"spine\"\t-7"), kJointCut, 2, {-1, -7, 0, 2}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Creature c;
        Outcome outcome = read(test.text, c);
        ASSERT_TRUE(outcome.ok) << outcome.output;
        EXPECT_EQ(outcome.output, test.output);
        ASSERT_EQ(c.meshCount, test.meshes);
        std::vector<int> parents;
        for (const Md5Joint& joint : c.joints)
            parents.push_back(joint.parent);
        // The parents are compared as a list, so a joint that is missing or doubled shows up as
        // well as a changed parent.
        EXPECT_EQ(parents, test.parents);
        // Every per-mesh field holds exactly the meshes kept, and the first mesh is whole.
        for (size_t size : {c.meshes.size(), c.meshTangents.size(), c.meshIndices.size(), c.meshPositions.size(),
                            c.meshNormals.size(), c.meshTexCoords.size(), c.positionBuffers.size(),
                            c.normalBuffers.size(), c.texCoordBuffers.size(), c.indexBuffers.size()})
            EXPECT_EQ(size, size_t(test.meshes));
        EXPECT_STREQ(c.meshes[0].shader, "models/test/skin");
        EXPECT_EQ(c.meshes[0].weightCount, 5);
        expectWeight(c.meshes[0].weights[4], 1, 1, {1, 1, -0.25f});
        EXPECT_EQ(c.meshIndices[0], (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));
        // Four vertices with three floats each: dropping the second mesh must not shorten the
        // arrays of the first.
        EXPECT_EQ(c.meshPositions[0].size(), 12u);
    }
}

// A line cut inside a value still counts as its entry, the rest of it 0, as
// the format has it; a file that loads so says which line, once read whole.
TEST(Md5MeshReader, LinesCutInsideAValueAreNamed)
{
    // The numbers count values after the entry's own index: a weight has 5 (joint, bias,
    // position), a vertex 4, a triangle 3 and a joint 8 with its name. So "weight 4 1 1 (" gives 2
    // of 5.
    auto cut = [](int line, const std::string& entry, int given, int of) {
        return kWarning + "line " + std::to_string(line) + ": " + entry + " is cut short: it gives " +
               std::to_string(given) + " of its " + std::to_string(of) + " values, the rest are read as 0; write the "
               "whole line.\n";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"a weight that ends after its (", replaced("weight 4 1 1 ( 1 1 -0.25 )", "weight 4 1 1 ("),
         kJointCut + cut(38, "weight 4 of mesh 0", 2, 5)},
        {"a weight cut inside its position", replaced("weight 1 1 0.5 ( 1 0 0 )", "weight 1 1 0.5 ( 1 0"),
         kJointCut + cut(34, "weight 1 of mesh 0", 4, 5)},
        {"a vertex without its weight count", replaced("vert 2 ( 0 1 ) 3 1", "vert 2 ( 0 1 ) 3"),
         kJointCut + cut(24, "vertex 2 of mesh 0", 3, 4)},
        {"a triangle with two corners", replaced("tri 1 1 2 3", "tri 1 1 2"),
         kJointCut + cut(30, "triangle 1 of mesh 0", 2, 3)},
        {"a joint without its orientation", replaced("\"hand\"\t2 ( 0 0 4 ) ( 0.6 0.8 0.6 )", "\"hand\"\t2 ( 0 0 4 )"),
         kJointCut + cut(12, "joint 3", 5, 8)},
        {"the second mesh's last weight", replaced("weight 2 3 1 ( 0 0 -0.5 )", "weight 2 3 1 ( 0 0"),
         kJointCut + cut(55, "weight 2 of mesh 1", 4, 5)},
        {"more cut lines than are listed",
         replacedIn(replacedIn(replacedIn(replacedIn(replacedIn(fixture(), "weight 0 0 1 ( 0 0 0 )", "weight 0 0 1"),
                                                     "weight 1 1 0.5 ( 1 0 0 )", "weight 1 1"),
                                          "weight 2 3 0.5 ( 1 0 0 )", "weight 2 3"),
                               "weight 3 3 1 ( 0 1 0 )", "weight 3 3"),
                    "weight 4 1 1 ( 1 1 -0.25 )", "weight 4 1"),
         kJointCut + cut(33, "weight 0 of mesh 0", 2, 5) + cut(34, "weight 1 of mesh 0", 1, 5) +
             cut(36, "weight 2 of mesh 0", 1, 5) + cut(37, "weight 3 of mesh 0", 1, 5) + kWarning +
             "line 38: more lines are cut short; they are not listed.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Creature c;
        Outcome outcome = read(test.text, c);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.output, test.output);
    }
}

// shader "" names the material with the empty name: the block whose '{' comes
// before any name line of its material file, as the README tells.
TEST(Md5MeshReader, AnEmptyShaderNameFindsTheMaterialOpenedFirstInItsFile)
{
    Creature c;
    // Both quotes are dropped, which leaves a name with no characters; this must be stored as such
    // and not be treated as a missing shader line.
    Outcome outcome = read(replaced("\"models/test/eyes\"", "\"\""), c);
    ASSERT_TRUE(outcome.ok) << outcome.output;
    EXPECT_STREQ(c.meshes[1].shader, "");

    MaterialLibrary library;
    // The first block opens before any name has been read and so belongs to the empty name.
    // "named" comes after it and gets a block of its own.
    library.readText("// for the meshes with shader \"\"\n\n{\n\tdiffusemap mymodel/skin.tga\n}\nnamed\n{\n}\n");
    const Material* found = library.find(c.meshes[1].shader);
    // The pointer is used in the next line, so a failed lookup has to end the test here.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->diffuseMapFilename, "mymodel/skin.tga");
    EXPECT_NE(library.find("named"), nullptr);
}

// nan, inf or a number beyond a float's range cannot be skinned: each line is
// named with its entry, and the model is refused, never drawn as garbage.
TEST(Md5MeshReader, ValuesThatAreNotFiniteNumbersRefuseTheModel)
{
    // The value is printed as it was parsed, not as it was written: NAN becomes nan, infinity
    // becomes inf, and -1e39, beyond the range of a float, becomes -inf.
    auto bad = [](int line, const std::string& entry, const char* value) {
        return kError + "line " + std::to_string(line) + ": " + entry + " holds " + value +
               ", which is not a finite number; write a number there.\n";
    };
    // The number covers all lines with such values, listed or not, and the word "line" is in the
    // singular only for 1.
    auto refused = [](int lines) {
        return kError + "the model holds values that are not finite numbers (" + std::to_string(lines) +
               (lines == 1 ? " line" : " lines") + ", see above): it cannot be drawn, so it is not loaded.\n";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"a joint position nan", replaced("0 ( 1 2 3 ) ( 0.5 0.5 0.5 )", "0 ( 1 nan 3 ) ( 0.5 0.5 0.5 )"),
         bad(10, "joint 1", "nan") + refused(1)},
        {"a joint orientation inf", replaced("( 0 0 4 ) ( 0.6 0.8 0.6 )", "( 0 0 4 ) ( 0.6 inf 0.6 )"),
         bad(12, "joint 3", "inf") + refused(1)},
        {"a joint orientation beyond a float", replaced("( 0 0 4 ) ( 0.6 0.8 0.6 )", "( 0 0 4 ) ( 0.6 0.8 -1e39 )"),
         bad(12, "joint 3", "-inf") + refused(1)},
        {"a weight bias nan", replaced("weight 1 1 0.5 ( 1 0 0 )", "weight 1 1 NAN ( 1 0 0 )"),
         bad(34, "weight 1 of mesh 0", "nan") + refused(1)},
        {"a weight position inf in the second mesh", replaced("weight 1 2 1 ( 0 0.25 0 )", "weight 1 2 1 ( 0 infinity 0 )"),
         bad(54, "weight 1 of mesh 1", "inf") + refused(1)},
        {"a texture coordinate nan", replaced("vert 1 ( 1 0 ) 1 2", "vert 1 ( nan 0 ) 1 2"),
         bad(22, "vertex 1 of mesh 0", "nan") + refused(1)},
        {"more lines than are listed",
         replacedIn(replacedIn(replacedIn(replacedIn(replacedIn(replacedIn(fixture(), "( 0 0 0 ) ( 0 0 0 )", "( nan 0 0 ) ( 0 0 0 )"),
                                                                "( 1 2 3 )", "( inf 2 3 )"),
                                                     "( 0 0 4 )", "( 0 0 nan )"),
                                          "weight 0 0 1 ( 0 0 0 )", "weight 0 0 nan ( 0 0 0 )"),
                               "weight 1 1 0.5 ( 1 0 0 )", "weight 1 1 nan ( 1 0 0 )"),
                    "weight 2 3 0.5 ( 1 0 0 )", "weight 2 3 nan ( 1 0 0 )"),
         bad(9, "joint 0", "nan") + bad(10, "joint 1", "inf") + bad(12, "joint 3", "nan") +
             bad(33, "weight 0 of mesh 0", "nan") + bad(34, "weight 1 of mesh 0", "nan") + kError +
             "line 36: more lines hold values that are not finite numbers; they are not listed.\n" + refused(6)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Creature c;
        Outcome outcome = read(test.text, c);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(c.readOk);
        // The values stand in otherwise complete models, so the reader has gone through the whole
        // text before it refuses; everything stored up to then must be taken back.
        EXPECT_TRUE(isEmptyModel(c));
        EXPECT_EQ(outcome.output, test.output);
    }
}

// The closing braces are never looked for by the scans, so a block without
// one would load unnoticed: it is named, with the line standing in its place,
// and counted as a fault of the content; the values are read as ever.
TEST(Md5MeshReader, BlocksWithoutTheirClosingBraceAreNamed)
{
    auto unclosed = [](int line, const std::string& block) {
        return kWarning + "line " + std::to_string(line) + ": " + block +
               " has no closing '}': this line comes where it should be; end the block with '}' (or check its "
               "count).\n";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string output;
    };
    const std::string lastBrace = "\t( 0 0 -0.5 )\r\n}\r\n";
    const std::vector<Case> cases = {
        {"the joints block", replaced("\t\"hand\"\t2 ( 0 0 4 ) ( 0.6 0.8 0.6 )\r\n}\r\n",
                                      "\t\"hand\"\t2 ( 0 0 4 ) ( 0.6 0.8 0.6 )\r\n\r\n"),
         kJointCut + unclosed(15, "the joints block")},
        {"the first mesh", replaced("( 1 1 -0.25 )\r\n}\r\n", "( 1 1 -0.25 )\r\n\r\n"),
         kJointCut + unclosed(41, "mesh 0")},
        {"the last mesh, at the end of the file", replaced("( 0 0 -0.5 )\r\n}\r\n", "( 0 0 -0.5 )\r\n"),
         kJointCut + kWarning +
             "line 56: the file ends before the '}' that closes mesh 1; end the block with '}'.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Creature c;
        // The total goes on across reads, so it has to be taken before this one for the difference
        // to mean anything.
        const int faults = contentFaultCount();
        Outcome outcome = read(test.text, c);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.output, test.output);
        // The difference is 1 although two warnings are printed: the missing brace counts as a
        // fault of the content, the cut joint line does not.
        EXPECT_EQ(contentFaultCount(), faults + 1);
        EXPECT_EQ(c.meshCount, 2);
        EXPECT_EQ(c.meshes[1].weightCount, 3);
        // The last weight of the first mesh stands directly before its brace, so this shows that
        // the search for the brace did not use up or change the entry.
        EXPECT_EQ(c.meshes[0].weights[4].position.z, -0.25f);
    }
}
