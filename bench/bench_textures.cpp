// Texture loading with and without mipmaps: the sample scene's 20 material
// images read, decoded and uploaded through the registry (what start-up
// pays), and the GL's part alone (glTexImage2D, then the mipmap chain made
// by the registry or by glGenerateMipmap) for one decoded image of 256 and of
// 1024 pixels a side. Each ends with glFinish,
// so work a threaded driver queues is counted. Needs a display.
#include "gl/GLInfo.h"
#include "material/TextureRegistry.h"

#include <SDL.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times texture loading with the benchmark library against a real GL context. main opens a small
// SDL window first, because every GL call needs a current context, then fills this shared pointer
// and runs the registered benchmarks. The pointer must be set before they run: the load and upload
// benchmarks dereference it for the extensions and version strings. Each GL benchmark creates its
// textures while the clock runs and deletes them while it is paused; the last one measures the CPU
// filter alone and makes no GL call.
GLInfo* info = nullptr;

// Gives an empty list when the folder can't be opened, which the caller turns into a skipped
// benchmark. The order is whatever readdir returns.
std::vector<std::string> sampleImages()
{
    const std::string folder = std::string(ORVANE_SOURCE_DIR) + "/models/sample/";
    std::vector<std::string> paths;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The size test comes first so that size() - 4 can't wrap below zero; it also drops a
            // file named just ".tga". For "a.tga" the comparison starts at index 1.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tga") == 0)
                paths.push_back(folder + name);
        }
        closedir(dir);
    }
    return paths;
}

void deleteTextures(TextureRegistry& registry)
{
    for (auto& entry : registry.textures) {
        GLuint name = entry.second;
        glDeleteTextures(1, &name);
    }
    // Without this the map would go on holding names that GL has already deleted.
    registry.textures.clear();
}

void BM_LoadSampleTextures(benchmark::State& state)
{
    const std::vector<std::string> paths = sampleImages();
    if (paths.empty()) {
        state.SkipWithError("no sample images: build the sample_content target");
        return;
    }
    TextureRegistry registry;
    registry.useMipmaps(state.range(0) != 0, info->extensions);
    for (auto _ : state) {
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(registry.loadTexture(path.c_str()));
        glFinish();
        state.PauseTiming();
        deleteTextures(registry);
        // Waits for the deletions while the clock is stopped, so they don't spill into the next
        // iteration's time.
        glFinish();
        state.ResumeTiming();
    }
    state.counters["images"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_LoadSampleTextures)->ArgName("mipmaps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// mipmaps: 0 none, 1 the chain the registry makes (halveLevel), 2 glGenerateMipmap.
void BM_UploadOnly(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const int mipmaps = static_cast<int>(state.range(1));
    // Rows are packed tightly: 256 * 3 = 768 and 1024 * 3 = 3072 bytes are both multiples of 4, so
    // they suit GL's default unpack alignment.
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 3);
    // The i / 1024 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 1024 is
    // (7168 + 1) mod 256 = 1.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + i / 1024);
    using GenerateMipmap = void (*)(GLenum);
    int major = 0;
    // Reads only the leading integer; if the text doesn't start with one, major stays 0 and mode 2
    // is skipped.
    std::sscanf(info->version.c_str(), "%d", &major);
    // The version is tested first because SDL_GL_GetProcAddress can return a non-null pointer for
    // a function the context doesn't support.
    const auto generate =
        major >= 3 ? reinterpret_cast<GenerateMipmap>(SDL_GL_GetProcAddress("glGenerateMipmap")) : nullptr;
    if (mipmaps == 2 && !generate) {
        state.SkipWithError("this GL has no glGenerateMipmap");
        return;
    }
    // Every level below the base, built before timing so that mode 3 uploads them without paying
    // for the filter. For side 256 it holds 8 images, from 128 by 128 down to 1 by 1.
    std::vector<std::vector<unsigned char>> chain;
    {
        std::vector<unsigned char> level = pixels;
        int width = side, height = side;
        while (width > 1 || height > 1) {
            // Sized before the call below, which overwrites width and height with the halved size;
            // that update is also what ends the loop.
            std::vector<unsigned char> half(levelBytes(std::max(width / 2, 1), std::max(height / 2, 1), 3));
            halveLevel(level.data(), width, height, 3, half.data(), width, height);
            level = half;
            chain.push_back(level);
        }
    }
    for (auto _ : state) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A mipmap filter needs the whole chain down to 1 by 1, or the texture is incomplete; mode
        // 0 has just the base level, hence GL_LINEAR.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, side, side, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
        if (mipmaps == 1) {
            // Two buffers of level 1's size are enough, since later levels are smaller. They are
            // allocated inside the timed region, so mode 1 includes that cost.
            std::vector<unsigned char> buffers[2] = {std::vector<unsigned char>(levelBytes(side / 2, side / 2, 3)),
                                                     std::vector<unsigned char>(levelBytes(side / 2, side / 2, 3))};
            const unsigned char* source = pixels.data();
            int width = side, height = side;
            for (int index = 1; width > 1 || height > 1; ++index) {
                // The parity of index alternates the buffers, so the source is never the
                // destination: level 1 goes to buffers[1], level 2 is read from there and written
                // to buffers[0].
                halveLevel(source, width, height, 3, buffers[index % 2].data(), width, height);
                glTexImage2D(GL_TEXTURE_2D, index, 3, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE,
                             buffers[index % 2].data());
                source = buffers[index % 2].data();
            }
        } else if (mipmaps == 2) {
            generate(GL_TEXTURE_2D);
        } else if (mipmaps == 3) {
            // Mode 3 times the uploads alone. chain[0] is GL level 1, so the size is halved before
            // each upload and the level is index + 1.
            int width = side, height = side;
            for (size_t index = 0; index < chain.size(); ++index) {
                width = width > 1 ? width / 2 : 1;
                height = height > 1 ? height / 2 : 1;
                glTexImage2D(GL_TEXTURE_2D, int(index + 1), 3, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE,
                             chain[index].data());
            }
        }
        glFinish();
        state.PauseTiming();
        glDeleteTextures(1, &texture);
        glFinish();
        state.ResumeTiming();
    }
}
// Wall time is used because a driver may do its work on other threads, which the calling thread's
// CPU time would miss.
BENCHMARK(BM_UploadOnly)
    ->ArgNames({"side", "mipmaps"})
    ->ArgsProduct({{256, 1024}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The registry's filter alone: the chain below a decoded 256 or 1024 RGB image.
void BM_HalvedChain(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 3, 100);
    std::vector<unsigned char> buffers[2] = {std::vector<unsigned char>(levelBytes(side / 2, side / 2, 3)),
                                             std::vector<unsigned char>(levelBytes(side / 2, side / 2, 3))};
    for (auto _ : state) {
        const unsigned char* source = pixels.data();
        int width = side, height = side;
        for (int index = 1; width > 1 || height > 1; ++index) {
            halveLevel(source, width, height, 3, buffers[index % 2].data(), width, height);
            source = buffers[index % 2].data();
        }
        // Keeps the result in use, so the compiler can't discard the filtering.
        benchmark::DoNotOptimize(source);
    }
}
BENCHMARK(BM_HalvedChain)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    SDL_Init(SDL_INIT_NOPARACHUTE);
    atexit(SDL_Quit);
    // The tests short-circuit in order: DISPLAY, then the video subsystem, then the GL window.
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) < 0 ||
        !SDL_SetVideoMode(64, 64, 0, SDL_OPENGL)) {
        std::fprintf(stderr, "bench_textures needs a display with GL: %s\n", SDL_GetError());
        return 1;
    }
    info = new GLInfo();
    info->query();
    std::printf("%s, %s\n", info->renderer.c_str(), info->version.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
