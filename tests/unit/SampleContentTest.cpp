/*
 * Generates the sample creature, materials and textures into a temporary folder and checks that
 * they are consistent with each other and with the checked-in config and scene. The parse
 * functions turn the text files into plain structs; frameSkeleton and skin then rebuild vertex
 * positions from them, and the tests measure those. The fixture generates once per test suite and
 * shares the folder, the file list and the parsed mesh through static members, which the tests
 * only read. The scene tests derive from that fixture, and the config test needs no generated
 * content.
 */
#include "SampleContent.h"

#include "TestSupport.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The generated files are read here with small scanners of their own, so the
// content is checked independently of the engine's readers.

namespace {

// Binary mode keeps carriage returns and image bytes as they are. A file that cannot be opened
// gives an empty string and no error, so it is for the callers to notice missing content.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drops one carriage return per line, so CR LF and LF files parse alike. The config test calls
// splitLines directly because it has to see that character.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines = splitLines(text);
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    return lines;
}

// Splits on runs of white space, tabs and carriage returns included; a blank line gives an empty
// list.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Serves three stages. Joints of a mesh file and of a built skeleton are in model space, while
// those of a base frame are relative to their parent. Base frame entries leave parent and the
// orientation's w unread; frameSkeleton fills them in.
struct MeshJoint {
    int parent = 0;
    Float3 position;
    Quaternion orientation;
};

// Holds no position: that is the blend of the weights from firstWeight to firstWeight +
// weightCount - 1, which skin computes.
struct MeshVertex {
    float s = 0, t = 0;
    int firstWeight = 0, weightCount = 0;
};

// The position is an offset in the space of its joint, and bias is the share this weight has in
// the vertex.
struct MeshWeight {
    int joint = 0;
    float bias = 0;
    Float3 position;
};

// Entries are stored in file order and the number written on each line is skipped, so indices are
// right only if the file counts up from 0 without gaps.
struct Mesh {
    std::string shader;
    std::vector<MeshVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<MeshWeight> weights;
};

// The two counts are what the header claims and the vectors are what was read. Tests compare them
// to catch a file that is cut short.
struct Model {
    int numJoints = 0, numMeshes = 0;
    std::vector<MeshJoint> joints;
    std::vector<Mesh> meshes;
};

// Fails the calling test (through ADD_FAILURE) on anything out of place.
Model parseMesh(const std::string& text)
{
    Model model;
    std::vector<std::string> lines = linesOf(text);
    size_t i = 0;
    EXPECT_EQ(lines.at(0), "MD5Version 10");
    // Both patterns are tried on each header line, and one that does not match leaves its field
    // alone. The loop stops on the opening line of the joints block, so the ++i of the next loop
    // lands on the first joint.
    for (; i < lines.size(); ++i) {
        const char* l = lines[i].c_str();
        sscanf(l, " numJoints %d", &model.numJoints);
        sscanf(l, " numMeshes %d", &model.numMeshes);
        if (lines[i].rfind("joints {", 0) == 0)
            break;
    }
    // The joint count is tested before ++i, so i stays on the last joint line when the count is
    // reached. The mesh loop then begins one line further on, at the closing brace.
    for (int j = 0; j < model.numJoints && ++i < lines.size(); ++j) {
        MeshJoint joint;
        char name[64];
        int n = sscanf(lines[i].c_str(), "%63s %d ( %f %f %f ) ( %f %f %f )", name, &joint.parent,
            &joint.position.x, &joint.position.y, &joint.position.z, &joint.orientation.x,
            &joint.orientation.y, &joint.orientation.z);
        // Eight conversions are the name, the parent and six numbers. The closing bracket does not
        // count, and a joint name with a space in it would break the match.
        EXPECT_EQ(n, 8) << "joint line: " << lines[i];
        // The file stores only x, y and z of the unit quaternion; w follows from them and is never
        // positive.
        computeW(joint.orientation);
        model.joints.push_back(joint);
    }
    // Points into model.meshes. Adding a mesh may move the vector's storage, so the pointer is
    // taken again after each emplace_back.
    Mesh* mesh = nullptr;
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const char* l = line.c_str();
        char word[256];
        // The order and the blanks in the search words matter. "vert " with its blank does not
        // match a "numverts" line, and the shader line is tried first so that a material name
        // cannot be taken for another keyword.
        if (line.rfind("mesh {", 0) == 0) {
            model.meshes.emplace_back();
            mesh = &model.meshes.back();
        } else if (!mesh) {
            continue;
        } else if (sscanf(l, " shader \"%255[^\"]\"", word) == 1) {
            mesh->shader = word;
        } else if (line.find("vert ") != std::string::npos) {
            MeshVertex v;
            // The vertex's own number is read with %*d, which is not counted, so a full match is 4
            // and not 5.
            EXPECT_EQ(sscanf(l, " vert %*d ( %f %f ) %d %d", &v.s, &v.t, &v.firstWeight, &v.weightCount), 4)
                << line;
            mesh->vertices.push_back(v);
        } else if (line.find("tri ") != std::string::npos) {
            std::array<int, 3> t{};
            EXPECT_EQ(sscanf(l, " tri %*d %d %d %d", &t[0], &t[1], &t[2]), 3) << line;
            mesh->triangles.push_back(t);
        } else if (line.find("weight ") != std::string::npos) {
            MeshWeight w;
            EXPECT_EQ(sscanf(l, " weight %*d %d %f ( %f %f %f )", &w.joint, &w.bias, &w.position.x,
                          &w.position.y, &w.position.z),
                5)
                << line;
            mesh->weights.push_back(w);
        } else {
            // The count only reserves memory. Other lines, such as closing braces, end up here and
            // are ignored.
            int count = 0;
            if (sscanf(l, " numverts %d", &count) == 1)
                mesh->vertices.reserve(count);
        }
    }
    return model;
}

// A box in model space when it belongs to an animation frame, before the creature is placed in the
// room.
struct Bounds {
    Float3 min, max;
};

// The header's counts stand beside what was actually read. Each entry of frames is the flat list
// of one frame's animated values, and a joint finds its own through firstComponent.
struct Animation {
    int numFrames = 0, numJoints = 0, frameRate = 0, numAnimatedComponents = 0;
    std::vector<std::array<int, 3>> hierarchy; // parent, flags, firstComponent
    std::vector<Bounds> bounds;
    std::vector<MeshJoint> baseFrame;
    std::vector<std::vector<float>> frames;
};

// Goes through the file once with a single index, so the blocks must come in the order hierarchy,
// bounds, baseframe, frames. A missing block runs the index to the end and leaves the later
// vectors short, which the tests see when they compare sizes.
Animation parseAnim(const std::string& text)
{
    Animation anim;
    std::vector<std::string> lines = linesOf(text);
    EXPECT_EQ(lines.at(0), "MD5Version 10");
    size_t i = 0;
    // Searches forwards from the current line and matches only at the start of a line. If that
    // line already matches, the index does not move.
    auto block = [&](const char* prefix) {
        while (i < lines.size() && lines[i].rfind(prefix, 0) != 0)
            ++i;
    };
    for (; i < lines.size() && lines[i].rfind("hierarchy {", 0) != 0; ++i) {
        const char* l = lines[i].c_str();
        sscanf(l, " numFrames %d", &anim.numFrames);
        sscanf(l, " numJoints %d", &anim.numJoints);
        sscanf(l, " frameRate %d", &anim.frameRate);
        sscanf(l, " numAnimatedComponents %d", &anim.numAnimatedComponents);
    }
    for (int j = 0; j < anim.numJoints && ++i < lines.size(); ++j) {
        std::array<int, 3> h{};
        // The joint's name is skipped with %*s, leaving parent, flags and first component.
        EXPECT_EQ(sscanf(lines[i].c_str(), "%*s %d %d %d", &h[0], &h[1], &h[2]), 3) << lines[i];
        anim.hierarchy.push_back(h);
    }
    block("bounds {");
    for (int f = 0; f < anim.numFrames && ++i < lines.size(); ++f) {
        Bounds b;
        EXPECT_EQ(sscanf(lines[i].c_str(), " ( %f %f %f ) ( %f %f %f )", &b.min.x, &b.min.y, &b.min.z,
                      &b.max.x, &b.max.y, &b.max.z),
            6)
            << lines[i];
        anim.bounds.push_back(b);
    }
    block("baseframe {");
    for (int j = 0; j < anim.numJoints && ++i < lines.size(); ++j) {
        MeshJoint b;
        EXPECT_EQ(sscanf(lines[i].c_str(), " ( %f %f %f ) ( %f %f %f )", &b.position.x, &b.position.y,
                      &b.position.z, &b.orientation.x, &b.orientation.y, &b.orientation.z),
            6)
            << lines[i];
        // w is still unset here. It can be computed only once a frame has replaced its animated
        // components, so frameSkeleton does it.
        anim.baseFrame.push_back(b);
    }
    for (int f = 0; f < anim.numFrames; ++f) {
        block("frame ");
        int number = -1;
        // Frames have to be numbered 0, 1, 2 and so on in file order. When no frame header is
        // left, number stays -1 and both checks fail.
        EXPECT_EQ(i < lines.size() ? sscanf(lines[i].c_str(), "frame %d {", &number) : 0, 1);
        EXPECT_EQ(number, f);
        std::vector<float> values;
        // Values may be spread over any number of lines; the block ends at a brace in the first
        // column. The index stays on that brace, from where the search for the next frame goes on.
        for (++i; i < lines.size() && lines[i].rfind("}", 0) != 0; ++i)
            for (const std::string& w : wordsOf(lines[i]))
                values.push_back(std::strtof(w.c_str(), nullptr));
        anim.frames.push_back(values);
    }
    return anim;
}

// Model-space skeleton of one frame, built the way the engine builds it.
std::vector<MeshJoint> frameSkeleton(const Animation& anim, int frame)
{
    std::vector<MeshJoint> skeleton(anim.numJoints);
    for (int j = 0; j < anim.numJoints; ++j) {
        MeshJoint joint = anim.baseFrame[j];
        // Bit 0 to bit 5 of a joint's flags select these components in this order: position x, y,
        // z, then orientation x, y, z.
        float* slots[6] = {&joint.position.x, &joint.position.y, &joint.position.z, &joint.orientation.x,
            &joint.orientation.y, &joint.orientation.z};
        // The index advances only for set bits. With flags 5 and first component 10, position x
        // takes value 10 and z takes value 11, while y keeps its base value.
        int k = anim.hierarchy[j][2];
        for (int bit = 0; bit < 6; ++bit)
            if (anim.hierarchy[j][1] & (1 << bit))
                *slots[bit] = anim.frames[frame][k++];
        // Has to follow the loop above, because w depends on the x, y and z that the frame may
        // just have replaced.
        computeW(joint.orientation);
        int parent = anim.hierarchy[j][0];
        if (parent >= 0) {
            // The parent's entry must be finished already, which holds as long as parents come
            // before their children. The local offset is turned by the parent's orientation and
            // added to its position.
            const MeshJoint& p = skeleton[parent];
            Float3 r = rotate(p.orientation, joint.position);
            joint.position = {p.position.x + r.x, p.position.y + r.y, p.position.z + r.z};
            joint.orientation = multiply(p.orientation, joint.orientation);
            // Rounding would otherwise build up along the chain of joints, and rotate scales by
            // the squared length, so the limbs would slowly change size.
            normalize(joint.orientation);
        }
        joint.parent = parent;
        skeleton[j] = joint;
    }
    return skeleton;
}

// Sums bias * (joint position + rotated weight offset) over a vertex's weights: two halves that
// land at x = 10 and x = 12 give 11. The vertices of all meshes follow one another in one list, so
// callers add a running base to a mesh's own indices.
std::vector<Float3> skin(const Model& model, const std::vector<MeshJoint>& joints)
{
    std::vector<Float3> out;
    for (const Mesh& mesh : model.meshes)
        for (const MeshVertex& v : mesh.vertices) {
            Float3 p;
            for (int k = 0; k < v.weightCount; ++k) {
                const MeshWeight& w = mesh.weights[v.firstWeight + k];
                const MeshJoint& j = joints[w.joint];
                Float3 r = rotate(j.orientation, w.position);
                p.x += w.bias * (j.position.x + r.x);
                p.y += w.bias * (j.position.y + r.y);
                p.z += w.bias * (j.position.z + r.z);
            }
            out.push_back(p);
        }
    return out;
}

// Pixels are three bytes each, blue first, so pixel (x, y) of a 24-bit image starts at 3 * (y *
// width + x).
struct Tga {
    int type = 0, width = 0, height = 0, bits = 0;
    size_t bytes = 0;
    std::vector<unsigned char> bgr; // as stored
};

// A missing file or one shorter than the 18-byte header comes back with type 0 and no pixels, so
// the type check in the material test fails for it.
Tga readTga(const std::string& path)
{
    std::string data = readFile(path);
    Tga tga;
    tga.bytes = data.size();
    if (data.size() < 18)
        return tga;
    // Without the cast, a byte above 127 would turn negative where char is signed and spoil the
    // sizes put together below.
    auto u8 = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    tga.type = u8(2);
    // Low byte first: the bytes 0 and 1 mean 256.
    tga.width = u8(12) | (u8(13) << 8);
    tga.height = u8(14) | (u8(15) << 8);
    tga.bits = u8(16);
    // Byte 0 is the length of an optional text between the header and the pixels, which is
    // skipped.
    tga.bgr.assign(data.begin() + 18 + u8(0), data.end());
    return tga;
}

// File names relative to the generated folder. A stage that the material lacks leaves its name
// empty.
struct MaterialEntry {
    std::string diffuse, specular, normal, height;
};

// Material names and their stage files, read with the separators of the material files.
std::map<std::string, MaterialEntry> parseMaterials(const std::string& text)
{
    std::map<std::string, MaterialEntry> materials;
    // A material's name stands on the line before its opening brace, so the last line that was
    // neither blank nor a comment is remembered. The whole line becomes the key, trailing blanks
    // included.
    std::string previous, current;
    int depth = 0;
    for (const std::string& line : linesOf(text)) {
        // Skipped before braces are counted, so that braces within a table line neither change the
        // depth nor start a material.
        if (line.rfind("table ", 0) == 0) {
            previous = line;
            continue;
        }
        // Only the outermost brace takes the remembered name. A stage's brace, at depth 1, leaves
        // the current material as it is.
        if (line.find('{') != std::string::npos) {
            if (depth++ == 0)
                current = previous;
        }
        if (line.find('}') != std::string::npos)
            --depth;
        // Without a comment, find returns npos and substr keeps the whole line.
        std::string spaced = line.substr(0, line.find("//"));
        for (char& c : spaced)
            if (c == ',' || c == '(' || c == ')' || c == '\t')
                c = ' ';
        std::vector<std::string> w = wordsOf(spaced);
        // Written as k + 1 < size because size - 1 would wrap around to a huge number on a blank
        // line.
        for (size_t k = 0; k + 1 < w.size(); ++k) {
            if (w[k] == "diffusemap")
                materials[current].diffuse = w[k + 1];
            if (w[k] == "specularmap")
                materials[current].specular = w[k + 1];
            // With brackets and commas turned into blanks, the words are bumpmap, addnormals, the
            // normal map, one more keyword and the height map. That is why the two files sit at k
            // + 2 and k + 4.
            if (w[k] == "bumpmap" && w[k + 1] == "addnormals" && k + 4 < w.size()) {
                materials[current].normal = w[k + 2];
                materials[current].height = w[k + 4];
            }
        }
        if (!line.empty() && line.rfind("// ", 0) != 0)
            previous = line;
    }
    return materials;
}

// The static members are filled once per suite and not once per test, so a test that wrote to the
// folder or the model would affect the ones after it.
class SampleContentTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "orvane-sample-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the pattern may be
        // copied to dir_ only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::string error;
        files_ = generateSampleContent(dir_, error);
        // A fatal check, so that the mesh is not parsed after a failed generation.
        ASSERT_EQ(error, "");
        model_ = parseMesh(readFile(dir_ + "/" + kCreatureMeshFile));
    }
    static void TearDownTestSuite()
    {
        // With an error code, remove_all reports trouble there and does not throw, so a failed
        // clean-up does not fail the suite.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    static std::string file(const std::string& name) { return dir_ + "/" + name; }

    static std::string dir_;
    static std::vector<std::string> files_;
    static Model model_;
};

std::string SampleContentTest::dir_;
std::vector<std::string> SampleContentTest::files_;
Model SampleContentTest::model_;

// Any dependence on time, addresses or unseeded random numbers would show up as differing bytes
// between the folders.
TEST_F(SampleContentTest, TwoRunsWriteTheSameBytes)
{
    TempWorkDir other;
    std::string error;
    std::vector<std::string> again = generateSampleContent(other.path() + "/out", error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(again, files_);
    // Keeps the loop from passing on a short or empty list: at least 20 files must be there.
    ASSERT_GE(files_.size(), 4u + 4u * 4u);
    for (const std::string& name : files_) {
        std::string first = readFile(file(name));
        EXPECT_FALSE(first.empty()) << name;
        // Inside EXPECT_TRUE a mismatch prints just the file name; EXPECT_EQ would print the
        // contents of both files.
        EXPECT_TRUE(first == readFile(other.path() + "/out/" + name)) << name << " differs between runs";
    }
}

// A plain file stands where a parent folder is needed, so creating the folder fails whatever
// rights the user has. Taking away write permission would not stop root.
TEST_F(SampleContentTest, UnwritableFolderIsReported)
{
    TempWorkDir dir;
    writeFile(dir.path() + "/blocker", "a file where the folder should go");
    std::string error;
    std::vector<std::string> written = generateSampleContent(dir.path() + "/blocker/out", error);
    EXPECT_NE(error, "");
    EXPECT_TRUE(written.empty());
}

TEST_F(SampleContentTest, SkeletonIsARealHierarchy)
{
    ASSERT_GE(model_.numJoints, 15);
    ASSERT_EQ(static_cast<int>(model_.joints.size()), model_.numJoints);
    int roots = 0, deepest = 0;
    for (int j = 0; j < model_.numJoints; ++j) {
        int parent = model_.joints[j].parent;
        if (parent < 0) {
            ++roots;
            continue;
        }
        EXPECT_LT(parent, j) << "parents come before their children";
        // Counts the joints from this one up to and including the root, so a child of the root has
        // depth 2. A deepest value of 5 therefore means a chain of five joints.
        int depth = 0;
        for (int p = j; p >= 0; p = model_.joints[p].parent)
            ++depth;
        deepest = std::max(deepest, depth);
        const Quaternion& q = model_.joints[j].orientation;
        // Beyond 1, computeW would clamp w to 0 and the quaternion would no longer have unit
        // length, so rotate would stretch the limb.
        EXPECT_LE(q.x * q.x + q.y * q.y + q.z * q.z, 1.0f) << "joint " << j;
    }
    EXPECT_EQ(roots, 1);
    EXPECT_GE(deepest, 5);
}

TEST_F(SampleContentTest, MeshesVerticesAndWeightsAreSound)
{
    ASSERT_GE(model_.numMeshes, 2);
    ASSERT_EQ(static_cast<int>(model_.meshes.size()), model_.numMeshes);
    size_t vertices = 0;
    int blended = 0;
    for (const Mesh& mesh : model_.meshes) {
        vertices += mesh.vertices.size();
        EXPECT_FALSE(mesh.triangles.empty());
        for (const MeshVertex& v : mesh.vertices) {
            // These range checks are fatal because the weights are indexed with the numbers right
            // below, and skin uses them without checks of its own.
            ASSERT_GE(v.weightCount, 1);
            ASSERT_LE(v.weightCount, 4);
            ASSERT_GE(v.firstWeight, 0);
            ASSERT_LE(static_cast<size_t>(v.firstWeight + v.weightCount), mesh.weights.size());
            double sum = 0;
            for (int k = 0; k < v.weightCount; ++k) {
                const MeshWeight& w = mesh.weights[v.firstWeight + k];
                EXPECT_GT(w.bias, 0.0f);
                ASSERT_GE(w.joint, 0);
                ASSERT_LT(w.joint, model_.numJoints);
                sum += w.bias;
            }
            // A sum other than 1 would pull the vertex towards the origin or push it away: with
            // 0.9, a point at height 100 would land at 90. The small tolerance allows for bias
            // values rounded in the text.
            EXPECT_NEAR(sum, 1.0, 1e-5);
            blended += v.weightCount > 1;
        }
        for (const auto& t : mesh.triangles)
            for (int index : t) {
                // The volume and tangent tests use these indices unchecked.
                ASSERT_GE(index, 0);
                ASSERT_LT(static_cast<size_t>(index), mesh.vertices.size());
            }
    }
    EXPECT_GE(vertices, 2000u);
    EXPECT_LE(vertices, 10000u);
    EXPECT_GT(blended, 0) << "joints are blended into their neighbours";
}

TEST_F(SampleContentTest, BindPoseStandsOnTheGroundWithOutwardFaces)
{
    std::vector<Float3> positions = skin(model_, model_.joints);
    // Starts beyond the expected range on both sides, so the first vertex replaces both values.
    float lowest = 1e9f, highest = -1e9f;
    for (const Float3& p : positions) {
        lowest = std::min(lowest, p.z);
        highest = std::max(highest, p.z);
    }
    EXPECT_NEAR(lowest, 0.0f, 0.01f);
    EXPECT_GT(highest, 50.0f);

    // With the engine's face normal (p2 - p0) x (p1 - p0), a closed mesh whose
    // faces point outwards has a positive signed volume.
    size_t base = 0;
    for (const Mesh& mesh : model_.meshes) {
        double volume = 0;
        for (const auto& t : mesh.triangles) {
            // The second and third corners are swapped to follow that normal. Each term is a · (b
            // × c) / 6, the signed volume of the tetrahedron between the triangle and the origin;
            // over a closed mesh the parts outside it cancel.
            const Float3& a = positions[base + t[0]];
            const Float3& b = positions[base + t[2]];
            const Float3& c = positions[base + t[1]];
            volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x)
                          + a.z * (b.x * c.y - b.y * c.x))
                / 6.0;
        }
        EXPECT_GT(volume, 0.0) << mesh.shader;
        // Triangle indices start again at 0 in each mesh, whereas positions runs on through all of
        // them.
        base += mesh.vertices.size();
    }
}

TEST_F(SampleContentTest, TextureCoordinatesGiveEveryTriangleATangent)
{
    std::vector<Float3> positions = skin(model_, model_.joints);
    size_t base = 0;
    for (const Mesh& mesh : model_.meshes) {
        for (const auto& t : mesh.triangles) {
            const MeshVertex &v0 = mesh.vertices[t[0]], &v1 = mesh.vertices[t[1]], &v2 = mesh.vertices[t[2]];
            // The determinant of the two texture-space edges. It is 0 when the three corners lie
            // on one line in the texture, and then no tangent direction can be solved for.
            // Mirrored mappings give the other sign, so only its size is checked.
            float det = (v1.t - v0.t) * (v2.s - v0.s) - (v2.t - v0.t) * (v1.s - v0.s);
            ASSERT_GT(std::fabs(det), 1e-7f)
                << mesh.shader << " triangle " << t[0] << " " << t[1] << " " << t[2];
            const Float3 &p0 = positions[base + t[0]], &p1 = positions[base + t[1]],
                         &p2 = positions[base + t[2]];
            Float3 e1{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z}, e2{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
            // The cross product of two edges has twice the triangle's area as its length, so a
            // zero here means the corners coincide or lie on one line.
            Float3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            EXPECT_GT(n.x * n.x + n.y * n.y + n.z * n.z, 0.0f)
                << "degenerate triangle in " << mesh.shader << " triangle " << t[0] << " " << t[1] << " "
                << t[2];
        }
        base += mesh.vertices.size();
    }
}

TEST_F(SampleContentTest, AnimationsLoopOverTheCreatureSkeleton)
{
    for (const char* name : {kCreatureWalkFile, kCreatureIdleFile}) {
        SCOPED_TRACE(name);
        Animation anim = parseAnim(readFile(file(name)));
        // The length check below asks for slightly more: 48 frames play for 47 / 24 = 1.96
        // seconds, so at this rate 49 frames are needed to reach 2.
        EXPECT_GE(anim.numFrames, 48);
        EXPECT_EQ(anim.frameRate, 24);
        // Playback restarts at the last frame, so the cycle lasts numFrames - 1 frames.
        EXPECT_GE((anim.numFrames - 1) / static_cast<double>(anim.frameRate), 2.0);
        // Fatal, because the loops below index the hierarchy, the joints and the frames by these
        // counts.
        ASSERT_EQ(anim.numJoints, model_.numJoints);
        ASSERT_EQ(static_cast<int>(anim.hierarchy.size()), anim.numJoints);
        ASSERT_EQ(static_cast<int>(anim.baseFrame.size()), anim.numJoints);
        ASSERT_EQ(static_cast<int>(anim.bounds.size()), anim.numFrames);
        ASSERT_EQ(static_cast<int>(anim.frames.size()), anim.numFrames);

        int components = 0, positionFlags = 0, orientationFlags = 0;
        for (int j = 0; j < anim.numJoints; ++j) {
            EXPECT_EQ(anim.hierarchy[j][0], model_.joints[j].parent) << "joint " << j;
            // The low three bits (7) are position and the next three (56) orientation. They are
            // gathered over all joints, so each of the six components has to move in at least one
            // joint, not in every one.
            int flags = anim.hierarchy[j][1];
            positionFlags |= flags & 7;
            orientationFlags |= flags & 56;
            // A joint without flags reads no values, so its first component does not matter. For
            // the others the values must be packed without gaps: flags 63 and then 56 start at 0
            // and 6 and make 9 in all.
            if (flags) {
                EXPECT_EQ(anim.hierarchy[j][2], components) << "joint " << j;
            }
            for (int bit = 0; bit < 6; ++bit)
                components += (flags >> bit) & 1;
        }
        EXPECT_EQ(positionFlags, 7);
        EXPECT_EQ(orientationFlags, 56);
        EXPECT_EQ(components, anim.numAnimatedComponents);
        for (const auto& values : anim.frames)
            ASSERT_EQ(static_cast<int>(values.size()), anim.numAnimatedComponents);
        // Compared exactly: playback jumps from the last frame to the first, and identical poses
        // keep that jump from showing.
        EXPECT_EQ(anim.frames.front(), anim.frames.back()) << "the last frame closes the loop";
        EXPECT_NE(anim.frames[0], anim.frames[anim.numFrames / 2]) << "the pose moves";
    }
}

// The base frame stores joints relative to their parents and the mesh stores them in model space,
// so going through frameSkeleton shows that the two files describe the same pose.
TEST_F(SampleContentTest, BaseFrameRebuildsTheBindPose)
{
    Animation anim = parseAnim(readFile(file(kCreatureWalkFile)));
    ASSERT_EQ(anim.numJoints, model_.numJoints);
    // A frame of base values only: every flag off.
    Animation still = anim;
    // With no flag set, frameSkeleton takes no value from the frame, so the frame number passed
    // below makes no difference.
    for (auto& h : still.hierarchy)
        h[1] = 0;
    std::vector<MeshJoint> skeleton = frameSkeleton(still, 0);
    for (int j = 0; j < anim.numJoints; ++j) {
        EXPECT_NEAR(skeleton[j].position.x, model_.joints[j].position.x, 1e-3) << j;
        EXPECT_NEAR(skeleton[j].position.y, model_.joints[j].position.y, 1e-3) << j;
        EXPECT_NEAR(skeleton[j].position.z, model_.joints[j].position.z, 1e-3) << j;
        const Quaternion &a = skeleton[j].orientation, &b = model_.joints[j].orientation;
        // q and -q are the same rotation, and multiplying down the chain may end on either, so the
        // size of the dot product is compared with 1 and not the components.
        EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0, 1e-4) << j;
    }
}

TEST_F(SampleContentTest, BoundsHoldEverySkinnedFrameAndFeetTouchTheFloor)
{
    for (const char* name : {kCreatureWalkFile, kCreatureIdleFile}) {
        SCOPED_TRACE(name);
        Animation anim = parseAnim(readFile(file(name)));
        ASSERT_EQ(anim.numJoints, model_.numJoints);
        for (int f = 0; f < anim.numFrames; ++f) {
            // Combines the mesh file's weights with the animation file's joints, which works only
            // because both number the joints alike.
            std::vector<Float3> positions = skin(model_, frameSkeleton(anim, f));
            const Bounds& b = anim.bounds[f];
            float lowest = 1e9f;
            for (const Float3& p : positions) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                ASSERT_TRUE(p.x >= b.min.x && p.y >= b.min.y && p.z >= b.min.z && p.x <= b.max.x
                    && p.y <= b.max.y && p.z <= b.max.z)
                    << "frame " << f << " vertex at " << p.x << " " << p.y << " " << p.z;
                lowest = std::min(lowest, p.z);
            }
            // Checked per frame over all meshes: some vertex has to reach the floor at z = 0 and
            // none may sink more than 0.01 below it.
            EXPECT_NEAR(lowest, 0.0f, 0.01f) << "frame " << f;
            // Without an upper limit, a huge box would pass the containment check above.
            EXPECT_LT(b.max.z - b.min.z, 100.0f) << "frame " << f << " bounds are tight";
        }
    }
}

TEST_F(SampleContentTest, MaterialsNameTheirTexturesAndMeshesFindThem)
{
    std::map<std::string, MaterialEntry> materials = parseMaterials(readFile(file(kMaterialFile)));
    for (const char* name : {"creature/skin", "creature/head", "room/floor", "room/wall", "room/ceiling"}) {
        SCOPED_TRACE(name);
        // Checked before the [] below, which would insert an empty entry for a missing name.
        ASSERT_EQ(materials.count(name), 1u);
        const MaterialEntry& m = materials[name];
        for (const std::string& image : {m.diffuse, m.specular, m.normal, m.height}) {
            ASSERT_FALSE(image.empty());
            Tga tga = readTga(file(image));
            // Type 2 is uncompressed true colour, the layout that the byte arithmetic of the
            // normal map test relies on.
            EXPECT_EQ(tga.type, 2) << image;
            EXPECT_EQ(tga.bits, 24) << image;
            EXPECT_GE(tga.width, 64) << image;
            // Clears the lowest set bit, which leaves 0 only for a power of two: 64 & 63 is 0, but
            // 96 & 95 is 64.
            EXPECT_EQ(tga.width & (tga.width - 1), 0) << image;
            EXPECT_EQ(tga.height & (tga.height - 1), 0) << image;
            // Header and pixels and nothing else: a 64 by 64 image has 18 + 12288 = 12306 bytes.
            EXPECT_EQ(tga.bytes, 18u + 3u * tga.width * tga.height) << image;
        }
    }
    for (const Mesh& mesh : model_.meshes)
        EXPECT_EQ(materials.count(mesh.shader), 1u) << mesh.shader;
}

TEST_F(SampleContentTest, NormalMapsFollowTheirHeightMaps)
{
    std::map<std::string, MaterialEntry> materials = parseMaterials(readFile(file(kMaterialFile)));
    for (const auto& [name, m] : materials) {
        SCOPED_TRACE(name);
        Tga normal = readTga(file(m.normal)), height = readTga(file(m.height));
        ASSERT_EQ(normal.width, height.width);
        ASSERT_EQ(normal.height, height.height);
        int w = height.width, h = height.height, slopes = 0;
        // Stored rows run bottom to top; x runs left to right in both files.
        auto heightAt = [&](int x, int y) {
            // Adding the size before the remainder turns -1 into the last column or row, so the
            // slope at an edge is taken across the seam of a repeating texture. One channel is
            // enough to read the height.
            return static_cast<int>(height.bgr[3 * (((y + h) % h) * w + (x + w) % w)]);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = &normal.bgr[3 * (y * w + x)];
                // Maps bytes 0 to 255 onto -1 to 1. Blue comes first in the file, so z is px[0]
                // and x is px[2].
                double nx = px[2] / 127.5 - 1, ny = px[1] / 127.5 - 1, nz = px[0] / 127.5 - 1;
                // Rounding to 8 bits moves a component by up to 0.004 and the squared length by up
                // to about 0.014, so 0.03 leaves some room.
                ASSERT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 0.03);
                ASSERT_GT(nz, 0.0);
                int dx = heightAt(x + 1, y) - heightAt(x - 1, y);
                // Only clear slopes are judged. No byte maps to exactly 0, as 127 and 128 give
                // about -0.004 and +0.004, so on nearly flat ground the sign of nx means nothing.
                if (std::abs(dx) >= 8) {
                    ++slopes;
                    ASSERT_LT(nx * dx, 0.0) << "normal leans away from rising height at " << x << "," << y;
                }
            }
        // A flat height map would skip the sign check everywhere and pass; more sloping pixels
        // than one row holds must be found.
        EXPECT_GT(slopes, w) << "the height map has relief";
    }
}

// Options are keyed by their flag with the dash, as in "-model". Position and rotation come from
// separate lines after the creature's own.
struct SceneCreature {
    std::map<std::string, std::string> options;
    Float3 position;
    float rotation = 0;
};

struct SceneSurface {
    std::string kind, material;
    Float3 min, max, normal;
};

// The two line numbers count from 1, so that 0 can mean that no such line was seen.
struct Scene {
    Float3 lightPosition;
    int lights = 0;
    std::vector<std::string> materialFiles;
    size_t firstMaterialLine = 0, firstSurfaceLine = 0;
    std::vector<SceneCreature> creatures;
    std::vector<SceneSurface> surfaces;
};

Scene parseScene(const std::string& text)
{
    Scene scene;
    std::vector<std::string> lines = linesOf(text);
    // Reads three words from index i on. A line with too few makes at() throw, which fails the
    // test instead of leaving a partly read vector.
    auto f3 = [](const std::vector<std::string>& w, size_t i) {
        return Float3{std::strtof(w.at(i).c_str(), nullptr), std::strtof(w.at(i + 1).c_str(), nullptr),
            std::strtof(w.at(i + 2).c_str(), nullptr)};
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> w = wordsOf(lines[n].substr(0, lines[n].find("//")));
        if (w.empty())
            continue;
        if (w[0] == "light")
            ++scene.lights;
        else if (w[0] == "lightPosition")
            scene.lightPosition = f3(w, 1);
        else if (w[0] == "material") {
            scene.materialFiles.push_back(w.at(1));
            if (!scene.firstMaterialLine)
                scene.firstMaterialLine = n + 1;
        } else if (w[0] == "creature") {
            SceneCreature c;
            // Takes flag and value in pairs, so "creature -model a -anim b" gives two options. A
            // last flag without a value is dropped.
            for (size_t i = 1; i + 1 < w.size(); i += 2)
                c.options[w[i]] = w[i + 1];
            // The position and rotation lines handled next apply to the creature added last, so
            // they have to come after its line.
            scene.creatures.push_back(c);
        } else if (w[0] == "Cposition")
            scene.creatures.back().position = f3(w, 1);
        else if (w[0] == "Crotation")
            scene.creatures.back().rotation = std::strtof(w.at(1).c_str(), nullptr);
        else if (w[0] == "wall" || w[0] == "floor" || w[0] == "ceiling") {
            SceneSurface s;
            s.kind = w[0];
            // Looks at each word in turn and not at pairs, because these flags take different
            // numbers of values: three for a vector, one for the material.
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "-min")
                    s.min = f3(w, i + 1);
                if (w[i] == "-max")
                    s.max = f3(w, i + 1);
                if (w[i] == "-normal")
                    s.normal = f3(w, i + 1);
                if (w[i] == "-material")
                    s.material = w.at(i + 1);
            }
            scene.surfaces.push_back(s);
            if (!scene.firstSurfaceLine)
                scene.firstSurfaceLine = n + 1;
        }
    }
    return scene;
}

TEST(SampleConfig, PointsAtTheSampleContentWithLightScatteringOn)
{
    std::string text = readFile(std::string(ORVANE_SOURCE_DIR) + "/cfg/config.txt");
    ASSERT_FALSE(text.empty());
    std::map<std::string, std::string> values;
    // Uses splitLines and not linesOf, so that the carriage return is still there to be checked.
    // wordsOf then drops it from the values as white space.
    for (const std::string& line : splitLines(text)) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r')
            << "line ends are CR LF, so a folder value ends at the CR: " << line;
        std::vector<std::string> w = wordsOf(line);
        if (w.size() >= 2 && w[0].rfind("//", 0) != 0)
            values[w[0]] = w[1];
    }
    // A key that is missing reads as an empty string through [] and so fails its comparison.
    EXPECT_EQ(values["modelFolder"], ".\\models\\sample\\");
    EXPECT_EQ(values["lightScatteringActivated"], "1");
    EXPECT_EQ(values["renderWidth"], "1024");
    EXPECT_EQ(values["renderHeight"], "768");
    EXPECT_EQ(values["textureMipmaps"], "1") << "the sample scene is shown with mipmapped textures";
}

// A suite of its own, so the inherited set-up runs again and generates a fresh folder for these
// tests.
class SampleSceneTest : public SampleContentTest { };

TEST_F(SampleSceneTest, NamesOnlyGeneratedFilesAndKnownMaterials)
{
    Scene scene = parseScene(readFile(std::string(ORVANE_SOURCE_DIR) + "/cfg/scene.txt"));
    EXPECT_EQ(scene.lights, 1);
    ASSERT_EQ(scene.materialFiles, std::vector<std::string>{kMaterialFile});
    EXPECT_LT(scene.firstMaterialLine, scene.firstSurfaceLine) << "materials are read before the surfaces";
    std::map<std::string, MaterialEntry> materials = parseMaterials(readFile(file(kMaterialFile)));

    ASSERT_GE(scene.creatures.size(), 2u);
    ASSERT_LE(scene.creatures.size(), 3u);
    int hiding = 0;
    for (const SceneCreature& c : scene.creatures) {
        // Compares with the names that the generator returned, so the scene has to spell them
        // exactly the same way, folder part included.
        auto has = [&](const std::string& f) {
            return std::find(files_.begin(), files_.end(), f) != files_.end();
        };
        EXPECT_TRUE(has(c.options.at("-model"))) << c.options.at("-model");
        EXPECT_TRUE(has(c.options.at("-anim"))) << c.options.at("-anim");
        if (c.options.count("-nodraw")) {
            int mesh = std::atoi(c.options.at("-nodraw").c_str());
            EXPECT_GE(mesh, 0);
            EXPECT_LT(mesh, model_.numMeshes);
            ++hiding;
        }
    }
    EXPECT_EQ(hiding, 1);

    std::map<std::string, int> kinds;
    for (const SceneSurface& s : scene.surfaces) {
        ++kinds[s.kind];
        EXPECT_EQ(materials.count(s.material), 1u) << s.material;
    }
    EXPECT_EQ(kinds["floor"], 1);
    EXPECT_EQ(kinds["ceiling"], 1);
    EXPECT_EQ(kinds["wall"], 4);
}

// Corners of a model-space box after the creature's placement: stood upright
// by -90 degrees about x, turned by its rotation about the model's z, moved.
std::vector<Float3> placedBox(const Bounds& b, const SceneCreature& c)
{
    std::vector<Float3> corners;
    double a = c.rotation * 3.141592653589793 / 180.0;
    for (float x : {b.min.x, b.max.x})
        for (float y : {b.min.y, b.max.y})
            for (float z : {b.min.z, b.max.z}) {
                // With a rotation of 90, the model point (10, 0, 5) gives tx = 0 and ty = 10 and
                // lands 5 above the creature's position and 10 towards negative z. Model z becomes
                // world y, and model y becomes negative world z.
                double tx = x * std::cos(a) - y * std::sin(a), ty = x * std::sin(a) + y * std::cos(a);
                corners.push_back(Float3{static_cast<float>(c.position.x + tx), c.position.y + z,
                    static_cast<float>(c.position.z - ty)});
            }
    return corners;
}

TEST_F(SampleSceneTest, CreaturesAndLightAreInViewAndInsideTheRoom)
{
    Scene scene = parseScene(readFile(std::string(ORVANE_SOURCE_DIR) + "/cfg/scene.txt"));
    ASSERT_FALSE(scene.creatures.empty());
    const SceneSurface* floor = nullptr;
    // Starts inside out, so the first surface sets both corners. The room is the smallest box
    // around all surfaces.
    Float3 roomMin{1e9f, 1e9f, 1e9f}, roomMax{-1e9f, -1e9f, -1e9f};
    for (const SceneSurface& s : scene.surfaces) {
        if (s.kind == "floor")
            floor = &s;
        roomMin = {std::min(roomMin.x, s.min.x), std::min(roomMin.y, s.min.y), std::min(roomMin.z, s.min.z)};
        roomMax = {std::max(roomMax.x, s.max.x), std::max(roomMax.y, s.max.y), std::max(roomMax.z, s.max.z)};
    }
    ASSERT_NE(floor, nullptr);

    // The camera's start placement: eye, look-at point, 55 degrees, 1024 x 768.
    const double eye[3] = {112, 75, -122}, at[3] = {88, 71, -85};
    double f[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f)
        v /= fl;
    // The camera looks slightly downwards, so this product is shorter than 1 and is scaled to unit
    // length. The up vector below then needs no scaling, as it comes from two perpendicular unit
    // vectors.
    double s[3] = {-f[2], 0, f[0]}; // f x (0, 1, 0)
    double sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sl;
    s[2] /= sl;
    double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    // The 55 degrees are the vertical angle. Half of it has a tangent of about 0.52, so at depth
    // 100 the view reaches 52 up and, times 4 / 3, about 69 to the side.
    const double tanHalf = std::tan(55.0 / 2 * 3.141592653589793 / 180.0), aspect = 1024.0 / 768.0;
    // x and y are fractions of the half width and half height at the point's depth, so 1 is the
    // edge of the picture. The depth test is needed as well, because dividing by a negative depth
    // can give small values for points behind the camera.
    auto inView = [&](const Float3& p) {
        double d[3] = {p.x - eye[0], p.y - eye[1], p.z - eye[2]};
        double depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
        double x = (d[0] * s[0] + d[1] * s[1] + d[2] * s[2]) / (depth * tanHalf * aspect);
        double y = (d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / (depth * tanHalf);
        return depth > 1.0 && depth < 1000.0 && std::fabs(x) < 1.0 && std::fabs(y) < 1.0;
    };
    // The floor itself counts as inside, because creatures stand on it; the other sides must not
    // be touched.
    auto inRoom = [&](const Float3& p) {
        return p.x > roomMin.x && p.x < roomMax.x && p.y >= roomMin.y && p.y < roomMax.y && p.z > roomMin.z
            && p.z < roomMax.z;
    };
    EXPECT_TRUE(inRoom(Float3{112, 75, -122})) << "the camera starts inside the room";

    for (size_t i = 0; i < scene.creatures.size(); ++i) {
        const SceneCreature& c = scene.creatures[i];
        SCOPED_TRACE("creature " + std::to_string(i));
        EXPECT_EQ(c.position.y, floor->min.y) << "stands on the floor";
        Animation anim = parseAnim(readFile(file(c.options.at("-anim"))));
        // The view volume and the room are convex, so a box whose eight corners are inside is
        // inside as a whole, and with it the skinned creature that the bounds hold.
        for (const Bounds& b : anim.bounds)
            for (const Float3& p : placedBox(b, c)) {
                ASSERT_TRUE(inView(p)) << p.x << " " << p.y << " " << p.z;
                // The margin of the bounds may dip below the floor.
                ASSERT_TRUE(inRoom(Float3{p.x, std::max(p.y, floor->min.y), p.z}))
                    << p.x << " " << p.y << " " << p.z;
            }
    }
    // Tests the corners of a cube 10 units wide around the light, so there is room for a marker
    // and not just for the point.
    for (float dx : {-5.0f, 5.0f})
        for (float dy : {-5.0f, 5.0f})
            for (float dz : {-5.0f, 5.0f}) {
                Float3 p{scene.lightPosition.x + dx, scene.lightPosition.y + dy, scene.lightPosition.z + dz};
                EXPECT_TRUE(inView(p)) << "light marker";
                EXPECT_TRUE(inRoom(p)) << "light marker";
            }
}

} // namespace
