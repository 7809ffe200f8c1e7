/*
 * Turns MD5 mesh text into a creature's joints and meshes, then lays out flat per-mesh arrays for
 * drawing. readMd5Mesh drives it: readHeader checks the counts and sizes the arrays, readJoints
 * fills the skeleton, and readMesh runs once for each mesh block. Indices are stored as read and
 * checked by validateModel only once all blocks are in, before makeDrawingArrays copies them. A
 * failure leaves the creature with no joints or meshes and with readOk cleared.
 */
#include "model/Md5Mesh.h"

#include "math/Quaternion.h"
#include "model/Creature.h"
#include "model/Md5Scan.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The fewest characters an entry can be written in, so that a count can be
// weighed against the text left before anything is allocated for it.
constexpr int64_t kMinJointBytes = 1;   // one line of the joints block
constexpr int64_t kMinMeshBytes = 42;   // "mesh {", shader, numverts, numtris, numweights lines
constexpr int64_t kMinVertexBytes = 8;  // "vert0 (1"
// One number is enough in these shortest forms, because an entry may be cut short after it. By
// this figure 100 triangles need at least 600 characters.
constexpr int64_t kMinTriangleBytes = 6; // "tri0 1"
constexpr int64_t kMinWeightBytes = 9;  // "weight0 1"

const std::string kNowhere;

// Starts with a blank so that it can be appended to a phrase, as in "the numverts line of mesh 2".
std::string ofMesh(int mesh)
{
    return " of mesh " + std::to_string(mesh);
}

bool readHeader(Md5Scanner& scan, Creature& c)
{
    // A missing commandline reads as empty.
    c.commandLine[0] = '\0';
    // The rows are addressed by position below: 0 is the version, 2 numJoints and 3 numMeshes. Row
    // 1, the commandline, may be missing.
    Md5Scanner::HeaderLine lines[] = {
        {"MD5Version", " MD5Version %d", &c.formatVersion, nullptr, false},
        {"commandline", " commandline %1023s", nullptr, c.commandLine, false},
        {"numJoints", " numJoints %d", &c.jointCount, nullptr, false},
        {"numMeshes", " numMeshes %d", &c.meshCount, nullptr, false},
    };
    const char* const blocks[] = {"joints {", "mesh {"};
    scan.headerLines(lines, 4, blocks, 2);
    if (!lines[0].found && !lines[2].found && !lines[3].found) {
        scan.error("the file has no MD5 header (no MD5Version, numJoints or numMeshes line): it is not an MD5 mesh "
                   "file.\n");
        return false;
    }
    if (!scan.checkVersion(lines[0], c.formatVersion))
        return false;
    for (int k = 2; k <= 3; ++k)
        if (!lines[k].found)
            return scan.missingLine(lines[k].keyword, "the joints block");
    if (c.jointCount == 0) {
        std::printf("Error: Could not find the number of joints in the model.\n");
        scan.error("numJoints is 0: a model needs at least one joint; write the number of lines of its joints "
                   "block.\n");
        return false;
    }
    // Comes before the assign, so a count larger than the remaining text could hold is refused
    // without allocating for it.
    if (!scan.countFits("numJoints", c.jointCount, kMinJointBytes))
        return false;
    c.joints.assign(c.jointCount, Md5Joint());

    if (c.meshCount == 0) {
        std::printf("Error: Could not find the number of meshes in the model.\n");
        scan.error("numMeshes is 0: a model needs at least one mesh; write the number of its mesh blocks.\n");
        return false;
    }
    if (!scan.countFits("numMeshes", c.meshCount, kMinMeshBytes))
        return false;
    // Nothing kept from an earlier read.
    const int32_t meshCount = c.meshCount;
    // The new count is kept in a local so that it outlives this call with 0.
    c.sizeMeshArrays(0);
    c.sizeMeshArrays(meshCount);
    return true;
}

bool readJoints(Md5Scanner& scan, Creature& c)
{
    if (!scan.block("joints {", 8, "its joints block",
                    "joints block (no line after the header lines begins with \"joints {\"); write it after the "
                    "header lines, before the meshes"))
        return false;
    if (!scan.fixedBlock(
        c.jointCount,
        [&](const char* line, int i) {
            Md5Joint& joint = c.joints[i];
            // The whole word is read, so a long name still leaves the rest of the line in place.
            char name[Md5Scanner::kLineSize] = {};
            // A complete line gives 8 values, as in "hip 0 ( 1 2 3 ) ( 0 0 0 )". Scanning stops at
            // the first mismatch, so a missing parenthesis before the position leaves only 2.
            const int assigned = scanLine(line, "%1023s %d ( %f %f %f ) ( %f %f %f )", name, &joint.parent,
                                          &joint.position.x, &joint.position.y, &joint.position.z,
                                          &joint.orientation.x, &joint.orientation.y, &joint.orientation.z);
            scan.cutShort({"joint", i, kNowhere}, assigned, 8);
            scan.finite({"joint", i, kNowhere}, {joint.position.x, joint.position.y, joint.position.z,
                                                 joint.orientation.x, joint.orientation.y, joint.orientation.z});
            copyName(joint.name, sizeof joint.name, name);
            // The file gives three orientation components; the fourth is worked out from them, so
            // this has to follow the scan.
            computeW(joint.orientation);
        },
        "the end of its joints block"))
        return false;
    scan.closingBrace("the joints block", true);
    return true;
}

// Reads one mesh block in file order: shader, vertices, triangles, weights. Each list has its
// count read and weighed against the remaining text before its array is sized. Vertices refer to
// weights that come later in the block, so no index can be checked here.
bool readMesh(Md5Scanner& scan, Creature& c, int index)
{
    // This reference is used to the end of the function, so nothing in between may resize
    // c.meshes.
    Md5Mesh& mesh = c.meshes.edit()[index];
    std::string where = ofMesh(index);

    char word[Md5Scanner::kLineSize] = {};
    std::string shaderLine;
    bool shaderFound = false;
    // Exporters leave the shader line out: the mesh then has no material.
    if (!scan.header(
            [&](const char* line) {
                // %s runs up to the next blank and so takes the closing quote too: shader "skin/a"
                // puts skin/a" into word. The quote is removed below.
                if (scanLine(line, " shader \"%1023s\" ", word) == 1) {
                    // A copy, because the line buffer is overwritten by the next line while the
                    // text after the word is still needed.
                    shaderLine = line;
                    shaderFound = true;
                    return 1;
                }
                int32_t count = 0;
                // Stops the search at numverts when no shader line comes first. The count is
                // thrown away, since the next header call reads it into the mesh.
                return scanLine(line, " numverts %d", &count);
            },
            "the numverts line" + where))
        return false;
    mesh.shaderLineMissing = !shaderFound;
    // The word ends with the closing quote, unless the name holds a blank:
    // then the word ends there, and so does the name looked up.
    const size_t length = std::strlen(word);
    // Searching starts after the opening quote, so the word cannot match inside the keyword.
    // Without a shader line both strings are empty, next becomes '\0' and neither branch below
    // runs.
    const size_t at = shaderLine.find(word, shaderLine.find('"') + 1);
    const char next = at == std::string::npos || at + length >= shaderLine.size() ? '\0' : shaderLine[at + length];
    // For "skin/a" the word ends in the quote, which is cut off. For "skin/a b" the word is skin/a
    // and a blank follows, so its last letter must stay and shaderCutAtBlank records that the name
    // was shortened.
    if (length > 0 && (word[length - 1] == '"' || (next != ' ' && next != '\t')))
        word[length - 1] = '\0';
    else if (length > 0)
        mesh.shaderCutAtBlank = true;
    copyName(mesh.shader, sizeof mesh.shader, word);

    if (!scan.header([&](const char* line) { return scanLine(line, " numverts %d", &mesh.vertexCount); },
                     "the numverts line" + where))
        return false;
    if (!scan.countFits("numverts", mesh.vertexCount, kMinVertexBytes, where))
        return false;
    mesh.vertices.assign(mesh.vertexCount, Md5Vertex());
    if (!scan.counted(
            mesh.vertexCount,
            [&](const char* line, int i) {
                Md5Vertex& v = mesh.vertices[i];
                const int assigned =
                    scanLine(line, " vert %*s ( %f %f ) %d %d", &v.s, &v.t, &v.firstWeight, &v.weightCount);
                scan.cutShortEntry("vert", {"vertex", i, where}, assigned, 4);
                scan.finite({"vertex", i, where}, {v.s, v.t});
                // Unlike the joints callback, this one reports how many values it read, so that
                // counted can judge the line by it.
                return assigned;
            },
            "the end of the vertices" + where))
        return false;

    if (!scan.header([&](const char* line) { return scanLine(line, " numtris %d", &mesh.triangleCount); },
                     "the numtris line" + where))
        return false;
    if (!scan.countFits("numtris", mesh.triangleCount, kMinTriangleBytes, where))
        return false;
    mesh.triangles.assign(mesh.triangleCount, Md5Triangle());
    if (!scan.counted(
            mesh.triangleCount,
            [&](const char* line, int i) {
                Md5Triangle& t = mesh.triangles[i];
                // The number after "tri" is skipped as well; a complete entry gives 3 values, the
                // three corners.
                const int assigned = scanLine(line, " tri %*s %d %d %d", &t.index[0], &t.index[1], &t.index[2]);
                scan.cutShortEntry("tri", {"triangle", i, where}, assigned, 3);
                return assigned;
            },
            "the end of the triangles" + where))
        return false;

    if (!scan.header([&](const char* line) { return scanLine(line, " numweights %d", &mesh.weightCount); },
                     "the numweights line" + where))
        return false;
    if (!scan.countFits("numweights", mesh.weightCount, kMinWeightBytes, where))
        return false;
    mesh.weights.assign(mesh.weightCount, Md5Weight());
    if (!scan.counted(
        mesh.weightCount,
        [&](const char* line, int i) {
            Md5Weight& w = mesh.weights[i];
            // A complete entry gives 5 values: the joint, the bias and a position of three floats.
            const int assigned = scanLine(line, " weight %*s %d %f ( %f %f %f )", &w.jointIndex, &w.bias,
                                          &w.position.x, &w.position.y, &w.position.z);
            scan.cutShortEntry("weight", {"weight", i, where}, assigned, 5);
            scan.finite({"weight", i, where}, {w.bias, w.position.x, w.position.y, w.position.z});
            return assigned;
        },
        "the end of the weights" + where))
        return false;
    // Without weights the numweights line itself is still current.
    scan.closingBrace("mesh " + std::to_string(index), mesh.weightCount == 0);
    return true;
}

// Every index the skinning and drawing code will follow, checked once here.
bool validateModel(Md5Scanner& scan, const Creature& c)
{
    // The mesh file's parents are kept but never followed, so any order is fine.
    for (int j = 0; j < c.jointCount; ++j) {
        int parent = c.joints[j].parent;
        // Only the upper end is checked, so a negative parent such as -1 passes as a root.
        if (parent >= c.jointCount) {
            scan.error("joint %d names parent %d, but the model has %d joints.\n", j, parent, c.jointCount);
            return false;
        }
    }
    for (int m = 0; m < c.meshCount; ++m) {
        const Md5Mesh& mesh = c.meshes[m];
        for (int w = 0; w < mesh.weightCount; ++w) {
            int joint = mesh.weights[w].jointIndex;
            if (joint < 0 || joint >= c.jointCount) {
                scan.error("weight %d of mesh %d names joint %d, but the model has %d joints.\n", w, m, joint,
                           c.jointCount);
                return false;
            }
        }
        for (int v = 0; v < mesh.vertexCount; ++v) {
            const Md5Vertex& vertex = mesh.vertices[v];
            // Added in 64 bits, as two large counts from the file could overflow 32. In a mesh of
            // 13 weights, firstWeight 10 with weightCount 3 ends at 13 and passes, while
            // weightCount 4 is refused. An empty range may start right at the end.
            int64_t end = static_cast<int64_t>(vertex.firstWeight) + vertex.weightCount;
            if (vertex.firstWeight < 0 || vertex.weightCount < 0 || end > mesh.weightCount) {
                scan.error("vertex %d of mesh %d has firstWeight %d and weightCount %d, but the mesh has %d weights.\n",
                           v, m, vertex.firstWeight, vertex.weightCount, mesh.weightCount);
                return false;
            }
        }
        for (int t = 0; t < mesh.triangleCount; ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                int vertex = mesh.triangles[t].index[corner];
                // The lower bound matters for drawing as well: makeDrawingArrays converts indices
                // to unsigned, where -1 would become 4294967295.
                if (vertex < 0 || vertex >= mesh.vertexCount) {
                    scan.error("triangle %d of mesh %d names vertex %d, but the mesh has %d vertices.\n", t, m,
                               vertex, mesh.vertexCount);
                    return false;
                }
            }
        }
    }
    return true;
}

// A model that cannot be used is no model at all: nothing to skin or draw.
void clearModel(Creature& c)
{
    // Without joints or meshes, loops over the model do nothing. The version and command line stay
    // as read.
    c.joints.clear();
    c.jointCount = 0;
    c.sizeMeshArrays(0);
}

} // namespace

// The outer arrays must already have an entry for each mesh, because this function indexes them by
// mesh and sizes only the inner ones. It can be run again on the same creature, as old contents
// are replaced, not added to.
void makeDrawingArrays(Creature& c)
{
    for (int m = 0; m < c.meshCount; ++m) {
        const Md5Mesh& mesh = c.meshes[m];
        // The count is widened before the multiplication, so that three times a large vertexCount
        // cannot overflow 32 bits. A mesh of 100 vertices gets 300 floats.
        c.meshPositions[m].assign(3 * static_cast<size_t>(mesh.vertexCount), 0.0f);
        c.meshNormals[m].assign(3 * static_cast<size_t>(mesh.vertexCount), 0.0f);
        c.meshTangents[m].assign(3 * static_cast<size_t>(mesh.vertexCount), 0.0f);
        std::vector<uint32_t>& indices = c.meshIndices.edit()[m];
        indices.clear();
        indices.reserve(3 * static_cast<size_t>(mesh.triangleCount));
        // Flattens the corners in file order: triangle t takes places 3t to 3t + 2.
        for (const Md5Triangle& triangle : mesh.triangles)
            for (int32_t index : triangle.index)
                indices.push_back(static_cast<uint32_t>(index));
        std::vector<float>& texCoords = c.meshTexCoords.edit()[m];
        texCoords.clear();
        texCoords.reserve(2 * static_cast<size_t>(mesh.vertexCount));
        for (const Md5Vertex& vertex : mesh.vertices) {
            // Vertex v ends up with s at 2v and t at 2v + 1, the same vertex order that the
            // indices refer to.
            texCoords.push_back(vertex.s);
            texCoords.push_back(vertex.t);
        }
    }
}

bool readMd5Mesh(const std::string& text, const std::string& path, Creature& creature, std::string* said)
{
    Md5Scanner scan(text, creature.lineBuffer, path);
    std::string lines;
    // Messages are gathered in a local string and handed to the caller only on success, so said is
    // left unchanged by a failed read.
    scan.recordSaid(said ? &lines : nullptr);
    // A creature whose readOk is already 0 is refused before any text is read, and this function
    // does not set it back.
    bool ok = creature.readOk && readHeader(scan, creature) && readJoints(scan, creature);
    for (int m = 0; ok && m < creature.meshCount; ++m) {
        // Real files promise more meshes than they hold: the complete ones are kept.
        if (!scan.findBlock("mesh {", 6)) {
            // Having no mesh at all is a failure, while running out after the first one is only a
            // warning.
            if (m == 0) {
                scan.blockNotFound("mesh 0", "mesh block (no line after the joints block begins with \"mesh {\"); "
                                             "write each mesh after the joints block");
                ok = false;
                break;
            }
            scan.warning("numMeshes is %d, but the file holds %d meshes; those are kept.\n", creature.meshCount, m);
            // If numMeshes is 5 and the search fails at m = 3, meshes 0 to 2 remain. This has to
            // happen before validation and drawing setup, which both loop up to meshCount.
            creature.sizeMeshArrays(m);
            break;
        }
        // A mesh block that begins but cannot be read ends the loop and fails the whole model;
        // only blocks that are absent are tolerated.
        ok = readMesh(scan, creature, m);
    }
    ok = ok && validateModel(scan, creature) && scan.allFinite("the model");
    if (ok) {
        scan.sayCutLines();
        // Runs only after validateModel has accepted the indices, since they are copied without
        // another check.
        makeDrawingArrays(creature);
        if (said)
            *said += lines;
        return true;
    }
    creature.readOk = 0;
    clearModel(creature);
    return false;
}
