// MD5 mesh parse throughput: a generated model of 10,000 vertices in four meshes
// (two weights per vertex, two triangles per grid cell) read from memory.
#include "model/Creature.h"
#include "model/Md5Mesh.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kJoints = 32;
constexpr int kMeshes = 4;
constexpr int kGridSide = 50; // 2,500 vertices per mesh

std::string generatedModel()
{
    std::string text = "MD5Version 10\ncommandline \"generated\"\n\nnumJoints 32\nnumMeshes 4\n\njoints {\n";
    char line[256];
    for (int j = 0; j < kJoints; ++j) {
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
            std::snprintf(line, sizeof line, "\tvert %d ( %.6f %.6f ) %d 2\n", v, (v % kGridSide) / double(kGridSide),
                          (v / kGridSide) / double(kGridSide), 2 * v);
            text += line;
        }
        const int cells = (kGridSide - 1) * (kGridSide - 1);
        std::snprintf(line, sizeof line, "\n\tnumtris %d\n", 2 * cells);
        text += line;
        int t = 0;
        for (int y = 0; y + 1 < kGridSide; ++y)
            for (int x = 0; x + 1 < kGridSide; ++x) {
                int a = y * kGridSide + x;
                std::snprintf(line, sizeof line, "\ttri %d %d %d %d\n\ttri %d %d %d %d\n", t, a, a + kGridSide, a + 1,
                              t + 1, a + 1, a + kGridSide, a + kGridSide + 1);
                text += line;
                t += 2;
            }
        std::snprintf(line, sizeof line, "\n\tnumweights %d\n", 2 * vertices);
        text += line;
        for (int w = 0; w < 2 * vertices; ++w) {
            std::snprintf(line, sizeof line, "\tweight %d %d %.6f ( %.6f %.6f %.6f )\n", w, (w / 2) % kJoints,
                          w % 2 ? 0.25 : 0.75, (w % 97) * 0.125, (w % 89) * -0.0625, (w % 13) * 2.5);
            text += line;
        }
        text += "}\n";
    }
    return text;
}

void BM_ReadMd5Mesh(benchmark::State& state)
{
    const std::string text = generatedModel();
    for (auto _ : state) {
        Creature creature;
        bool ok = readMd5Mesh(text, "generated.md5mesh", creature);
        if (!ok)
            state.SkipWithError("the generated model did not read");
        benchmark::DoNotOptimize(creature.meshes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["vertices"] = double(kMeshes * kGridSide * kGridSide);
    state.counters["bytes"] = double(text.size());
}

} // namespace

BENCHMARK(BM_ReadMd5Mesh)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
