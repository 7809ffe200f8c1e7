// Milliseconds per frame of the sample scene (1024 x 768, as shipped) with light
// scattering on and off in the same run, and its two stages alone: the
// occlusion pass and the composite. Each iteration ends with glFinish, so the
// time is the rasteriser's, not the queue's. Runs from the source tree, on the
// X display of `make bench`.
#include "core/Camera.h"
#include "core/Engine.h"
#include "core/Render.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "model/Creature.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

Engine* gEngine = nullptr;

void finishFrame() { glFinish(); }

void BM_Frame(benchmark::State& state)
{
    gEngine->lightScatteringActivated = state.range(0) != 0;
    for (auto _ : state) {
        for (Creature* creature : gEngine->creatures)
            creature->update();
        gEngine->render();
        finishFrame();
    }
    state.SetLabel(state.range(0) ? "scattering on" : "scattering off");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OcclusionPass(benchmark::State& state)
{
    gEngine->lightScatteringActivated = true;
    for (auto _ : state) {
        renderOcclusionPass();
        finishFrame();
    }
}
BENCHMARK(BM_OcclusionPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Composite(benchmark::State& state)
{
    gEngine->lightScatteringActivated = true;
    LightScatteringShader* shader = gEngine->lightScatteringShader;
    glViewport(0, 0, gEngine->renderWidth, gEngine->renderHeight);
    for (auto _ : state) {
        setCameraView(*gEngine->camera);
        shader->updateLightPositionOnScreen();
        shader->use();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-gEngine->renderWidth / 2, gEngine->renderWidth / 2, -gEngine->renderHeight / 2,
                gEngine->renderHeight / 2, 0, 500);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        drawLightScatteringQuad(gEngine->renderWidth, gEngine->renderHeight);
        finishFrame();
    }
}
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (chdir(ORVANE_SOURCE_DIR) != 0) {
        std::fprintf(stderr, "bench_frame: cannot enter %s\n", ORVANE_SOURCE_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    static Engine engine;
    gEngine = &engine;
    engine.applyDefaults();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(engine.renderWidth, engine.renderHeight, 32, SDL_OPENGL)) {
        std::fprintf(stderr, "bench_frame: no GL window: %s\n", SDL_GetError());
        return 1;
    }
    initGL();
    engine.initialise();
    if (!engine.lightScatteringShader || !engine.lightScatteringFboComplete) {
        std::fprintf(stderr, "bench_frame: light scattering cannot run here\n");
        return 1;
    }
    frameTime = 16;
    std::printf("cores: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
