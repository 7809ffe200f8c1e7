// MD5 parse throughput, two readers side by side on the same text in one run:
// the engine's reader and a plain loop that hands every line to sscanf with the
// entry patterns and checks nothing. Files: a generated mesh of about 2 MB and
// the sample creature's mesh and walk animation (made by the build).
// The reader before its in-memory scanner, last measured against this one on
// 57183f0, is in bench/README.md.
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The header text in generatedModel spells these two counts out as 32 and 4, so a change here must
// be made there too.
constexpr int kJoints = 32;
constexpr int kMeshes = 4;
constexpr int kGridSide = 50; // 2,500 vertices per mesh, about 2 MB in all

// Builds the text in the order mesh files use: header counts, joints, then for each mesh its
// vertices, triangles and weights. No random input is used, so each run parses the same bytes.
std::string generatedModel()
{
    std::string text = "MD5Version 10\ncommandline \"generated\"\n\nnumJoints 32\nnumMeshes 4\n\njoints {\n";
    char line[256];
    for (int j = 0; j < kJoints; ++j) {
        // The joints form one chain: joint 0 has parent -1 and each later joint hangs from the one
        // before it. Only x, y and z of the orientation are written; at j = 31 they are 0.31,
        // -0.62 and 0.465, whose squares sum to about 0.70, so a unit quaternion's w can still be
        // derived.
        std::snprintf(line, sizeof line, "\t\"joint%d\"\t%d ( %.6f %.6f %.6f ) ( %.6f %.6f %.6f )\t\t// j%d\n", j, j - 1,
                      j * 0.5, j * 0.25, j * 1.5, 0.01 * j, -0.02 * j, 0.015 * j, j);
        text += line;
    }
    text += "}\n";
    const int vertices = kGridSide * kGridSide;
    for (int m = 0; m < kMeshes; ++m) {
        std::snprintf(line, sizeof line, "\nmesh {\n\tshader \"models/generated/skin%d\"\n\n\tnumverts %d\n", m,
                      vertices);
        text += line;
        for (int v = 0; v < vertices; ++v) {
            // Vertex v owns two weights starting at 2 * v, which fixes the number and order of the
            // weight lines written below.
            std::snprintf(line, sizeof line, "\tvert %d ( %.6f %.6f ) %d 2\n", v, (v % kGridSide) / double(kGridSide),
                          (v / kGridSide) / double(kGridSide), 2 * v);
            text += line;
        }
        // 49 by 49 cells give 2,401, and two triangles each make 4,802; the loops below must write
        // exactly that many.
        const int cells = (kGridSide - 1) * (kGridSide - 1);
        std::snprintf(line, sizeof line, "\n\tnumtris %d\n", 2 * cells);
        text += line;
        int t = 0;
        for (int y = 0; y + 1 < kGridSide; ++y)
            for (int x = 0; x + 1 < kGridSide; ++x) {
                // a is the cell's first corner. Cell 0 gives triangles 0 50 1 and 1 50 51, which
                // share the edge from 1 to 50.
                int a = y * kGridSide + x;
                std::snprintf(line, sizeof line, "\ttri %d %d %d %d\n\ttri %d %d %d %d\n", t, a, a + kGridSide, a + 1,
                              t + 1, a + 1, a + kGridSide, a + kGridSide + 1);
                text += line;
                t += 2;
            }
        std::snprintf(line, sizeof line, "\n\tnumweights %d\n", 2 * vertices);
        text += line;
        for (int w = 0; w < 2 * vertices; ++w) {
            // Weights 2v and 2v + 1 both go to joint v % 32, with biases 0.75 and 0.25, so each
            // vertex's biases sum to 1.
            std::snprintf(line, sizeof line, "\tweight %d %d %.6f ( %.6f %.6f %.6f )\n", w, (w / 2) % kJoints,
                          w % 2 ? 0.25 : 0.75, (w % 97) * 0.125, (w % 89) * -0.0625, (w % 13) * 2.5);
            text += line;
        }
        text += "}\n";
    }
    return text;
}

// A failed read gives an empty string instead of ending the run.
std::string sampleFile(const char* name)
{
    std::string text;
    if (readWholeFile(std::string(ORVANE_SOURCE_DIR) + "/models/sample/" + name, text) != FileRead::ok)
        return std::string();
    return text;
}

// Both texts are made on the first call, whichever is asked for, and kept until exit. The
// benchmarks call this before their timed loops, so neither generation nor file reading is
// measured.
const std::string& meshText(int which)
{
    static const std::string generated = generatedModel();
    static const std::string creature = sampleFile("creature.md5mesh");
    return which == 0 ? generated : creature;
}

const std::string& animationText()
{
    static const std::string walk = sampleFile("creature_walk.md5anim");
    return walk;
}

// One sscanf per line with the entry pattern its first word asks for.
size_t plainSscanfMesh(const std::string& text)
{
    TextLines lines(text);
    char line[1024];
    char word[1024];
    size_t assigned = 0;
    bool inJoints = false;
    std::vector<Md5Vertex> vertices;
    std::vector<Md5Triangle> triangles;
    std::vector<Md5Weight> weights;
    std::vector<Md5Joint> joints;
    while (lines.next(line, sizeof line)) {
        const char* at = line;
        while (*at == ' ' || *at == '\t')
            ++at;
        if (std::strncmp(at, "vert ", 5) == 0) {
            Md5Vertex v;
            assigned += std::sscanf(at, " vert %*s ( %f %f ) %d %d", &v.s, &v.t, &v.firstWeight, &v.weightCount);
            vertices.push_back(v);
        } else if (std::strncmp(at, "tri ", 4) == 0) {
            Md5Triangle t;
            assigned += std::sscanf(at, " tri %*s %d %d %d", &t.index[0], &t.index[1], &t.index[2]);
            triangles.push_back(t);
        } else if (std::strncmp(at, "weight ", 7) == 0) {
            Md5Weight w;
            assigned += std::sscanf(at, " weight %*s %d %f ( %f %f %f )", &w.jointIndex, &w.bias, &w.position.x,
                                    &w.position.y, &w.position.z);
            weights.push_back(w);
        } else if (std::strncmp(line, "joints {", 8) == 0) {
            // Joint lines have no keyword, only a quoted name, so this flag tells them from other
            // quoted lines. The first line that fits no pattern, such as the closing brace, clears
            // it.
            inJoints = true;
        } else if (inJoints && *at == '"') {
            Md5Joint j;
            assigned += std::sscanf(line, "%1023s %d ( %f %f %f ) ( %f %f %f )", word, &j.parent, &j.position.x,
                                    &j.position.y, &j.position.z, &j.orientation.x, &j.orientation.y, &j.orientation.z);
            joints.push_back(j);
        } else {
            inJoints = false;
        }
    }
    // The result depends on every entry read, so the caller can keep the parsing from being
    // optimised away.
    return assigned + vertices.size() + triangles.size() + weights.size() + joints.size();
}

// The header lines skipped; frame values read with "%f" one after another.
size_t plainSscanfAnimation(const std::string& text)
{
    size_t assigned = 0;
    std::vector<float> values;
    const char* at = text.c_str();
    // The newline and the trailing space keep baseframe and frameRate lines from matching.
    while ((at = std::strstr(at, "\nframe ")) != nullptr) {
        at = std::strchr(at, '{');
        if (!at)
            break;
        ++at;
        float value;
        int used = 0;
        // %n stores the characters consumed without adding to the return value, so 1 means a
        // number was read. The closing brace fails %f and ends the frame; the outer search goes on
        // from there.
        while (std::sscanf(at, "%f%n", &value, &used) == 1) {
            values.push_back(value);
            at += used;
        }
        ++assigned;
    }
    return assigned + values.size();
}

// Call it after the timed loop, when iterations() holds the final count.
void setCounters(benchmark::State& state, const std::string& text)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}

void BM_MeshEngine(benchmark::State& state)
{
    const std::string& text = meshText(int(state.range(0)));
    {
        // One untimed parse first, so that a refused text is reported as an error instead of being
        // timed.
        Creature creature;
        if (!readMd5Mesh(text, "bench.md5mesh", creature))
            state.SkipWithError("the engine's reader refuses this file (is the sample content built?)");
    }
    for (auto _ : state) {
        // A new Creature each time keeps storage from being reused between parses; its
        // construction and destruction are part of the time.
        Creature creature;
        benchmark::DoNotOptimize(readMd5Mesh(text, "bench.md5mesh", creature));
        benchmark::DoNotOptimize(creature.meshes.data());
    }
    setCounters(state, text);
}

void BM_MeshPlainSscanf(benchmark::State& state)
{
    const std::string& text = meshText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSscanfMesh(text));
    setCounters(state, text);
}

void BM_AnimationEngine(benchmark::State& state)
{
    const std::string& text = animationText();
    {
        Md5Animation animation;
        animation.readText(text, "bench.md5anim");
        // The outcome is read from the loaded flag, where the mesh reader returns it.
        if (!animation.loaded)
            state.SkipWithError("the engine's reader refuses this file (is the sample content built?)");
    }
    for (auto _ : state) {
        Md5Animation animation;
        animation.readText(text, "bench.md5anim");
        benchmark::DoNotOptimize(animation.frameComponents.data());
    }
    setCounters(state, text);
}

void BM_AnimationPlainSscanf(benchmark::State& state)
{
    const std::string& text = animationText();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSscanfAnimation(text));
    setCounters(state, text);
}

} // namespace

// Argument 0: the generated 2 MB mesh; 1: the sample creature's mesh.
BENCHMARK(BM_MeshEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The same arguments as BM_MeshEngine, so the two readers' rows can be compared text by text.
BENCHMARK(BM_MeshPlainSscanf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationPlainSscanf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
