// Frame time of the sample scene at its configured size, on the real window:
// medians over a few hundred frames after a warm-up, split into the skinning
// update and the frame's passes, walked from the frame's own table (each
// ended with glFinish, so a threaded rasteriser's work is counted where it
// is queued), with light scattering off and on, each with culling forced off
// and on; the overlay hidden and shown; the mipmaps on and off. Then how the
// frame grows with the number of creatures and with the shadow-map ratio, and a crowd of 150 creatures around the camera, two
// thirds of them out of its view, with culling off and on in alternate rounds,
// pass by pass and as whole frames.
// Runs from the source folder, where cfg/, shaders/ and models/ are.
#include "app/Startup.h"
#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Culling.h"
#include "frame/DetailLevels.h"
#include "frame/Light.h"
#include "frame/Render.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "platform/HeapReuse.h"
#include "tools/DebugViews.h"
#include "tools/InspectKeys.h"
#include "tools/FrameTools.h"
#include "tools/Overlay.h"
#include "tools/ToolPasses.h"
#include "tools/ToolState.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Medians in milliseconds: the update, then each pass of the frame's table
// (0 for a pass that did not run), then the whole.
struct FrameTimes {
    double update = 0.0;
    std::vector<double> passes;
    double total = 0.0;
    // The last frame's creature triangles by level: the main pass's, the
    // shadow maps' and the occlusion image's.
    long triangles[3][3] = {};
};

// The update and the passes of the program's frame, timed one by one by the
// frame walk's own timer.
FrameTimes measure(Engine& engine, int warmUp, int frames)
{
    const std::vector<FramePass> passes = framePassesWithTools(appTools());
    const int passCount = static_cast<int>(passes.size());
    std::vector<std::vector<double>> stages(passCount + 2);
    const int32_t frameMs = 16;
    FrameRecord frame;
    frame.timePasses = true;
    for (int i = 0; i < warmUp + frames; ++i) {
        const Clock::time_point start = Clock::now();
        engine.updateCreatures(frameMs);
        const double update = millisecondsSince(start);
        walkFrame(engine, passes, frame);
        const double total = millisecondsSince(start);
        SDL_GL_SwapBuffers();
        if (i < warmUp)
            continue;
        stages[0].push_back(update);
        for (int p = 0; p < passCount; ++p)
            stages[p + 1].push_back(frame.passes[p].ms);
        stages[passCount + 1].push_back(total);
    }
    FrameTimes times;
    times.update = median(stages[0]);
    for (int p = 0; p < passCount; ++p)
        times.passes.push_back(median(stages[p + 1]));
    times.total = median(stages[passCount + 1]);
    const long* counts[3] = {frame.creatureTrianglesByLevel, frame.shadowTrianglesByLevel,
                             frame.occlusionTrianglesByLevel};
    for (int pass = 0; pass < 3; ++pass)
        std::copy(counts[pass], counts[pass] + 3, times.triangles[pass]);
    return times;
}

// Whole frames as the program draws them, in four ways taken in turns, ten
// frames at a time, so that the machine's noise falls on all four alike: the
// pass table walked with no overlay code at all, Engine::render with the
// overlay hidden, Engine::render with the F2 overlay shown as F2 shows it
// (the first frame and then one in ten timed pass by pass, the text redrawn
// when shown and then twice a second), and with h's help alone (its image
// drawn once, then blended on).
struct OverlayCost {
    double bare = 0.0;
    double hidden = 0.0;
    double shown = 0.0;
    double help = 0.0;  // h alone: its image blended on, no pass timed
};

OverlayCost measureOverlay(Engine& engine, int warmUp, int frames)
{
    std::vector<double> times[4];
    const std::vector<FramePass> passes = framePassesWithTools(appTools());
    FrameRecord frame;
    const FrameWalk noOverlay{[](const FramePass& pass) { return std::string(pass.name) == "overlay"; }, nullptr};
    const int block = Overlay::kTimedFrameInterval;
    const int blocks = (warmUp + frames + block - 1) / block;
    for (int b = 0; b < 4 * blocks; ++b) {
        const int way = b % 4;
        if (way == 2)
            appTools().overlay.toggleStats();
        if (way == 3)
            appTools().overlay.toggleHelp();
        for (int i = 0; i < block; ++i) {
            const Clock::time_point start = Clock::now();
            if (way == 0) {
                walkFrame(engine, passes, frame, noOverlay);
            } else {
                engine.render();
            }
            glFinish();
            SDL_GL_SwapBuffers();
            if (b / 4 * block >= warmUp)
                times[way].push_back(millisecondsSince(start));
        }
        if (way == 2)
            appTools().overlay.toggleStats();
        if (way == 3)
            appTools().overlay.toggleHelp();
    }
    return OverlayCost{median(times[0]), median(times[1]), median(times[2]), median(times[3])};
}

// Whole frames in six ways taken in turns, ten frames at a time: the pass
// table walked without the debug views' pass at all, with all four off, and
// with each one on alone.
bool isDebugViewPass(const FramePass& pass)
{
    return std::string(pass.name) == "debug views";
}

std::vector<double> measureDebugViews(Engine& engine, int warmUp, int frames)
{
    const int ways = 2 + debugViewCount;
    std::vector<std::vector<double>> times(ways);
    const int block = 10;
    const int blocks = (warmUp + frames + block - 1) / block;
    bool* views = appTools().inspect.views;
    const std::vector<FramePass> passes = framePassesWithTools(appTools());
    FrameRecord frame;
    const FrameWalk noViews{isDebugViewPass, nullptr};
    for (int b = 0; b < ways * blocks; ++b) {
        const int way = b % ways;
        for (int v = 0; v < debugViewCount; ++v)
            views[v] = way == v + 2;
        for (int i = 0; i < block; ++i) {
            const Clock::time_point start = Clock::now();
            engine.updateCreatures(16);
            walkFrame(engine, passes, frame, way == 0 ? noViews : FrameWalk{});
            glFinish();
            SDL_GL_SwapBuffers();
            if (b / ways * block >= warmUp)
                times[way].push_back(millisecondsSince(start));
        }
    }
    for (int v = 0; v < debugViewCount; ++v)
        views[v] = false;
    std::vector<double> medians;
    for (const std::vector<double>& t : times)
        medians.push_back(median(t));
    return medians;
}

// Every material texture's minification: trilinear over the mipmaps that
// textureMipmaps 1 loaded, or bilinear from level 0 as textureMipmaps 0 draws.
void setMaterialMipmaps(bool on)
{
    for (const auto& entry : MaterialLibrary::instance()->materials) {
        const Material* m = entry.second;
        for (uint32_t texture : {m->mapTexture, m->diffuseMapTexture, m->specularMapTexture, m->bumpMapTexture}) {
            if (texture == 0)
                continue;
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, on ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Whole frames with the mipmaps on and off, ten frames each in turns, so the
// machine's noise falls on both alike: {on, off}.
std::vector<double> measureMipmaps(Engine& engine, int warmUp, int frames)
{
    std::vector<double> times[2];
    const int block = 10;
    const int blocks = (warmUp + frames + block - 1) / block;
    for (int b = 0; b < 2 * blocks; ++b) {
        const int way = b % 2;
        setMaterialMipmaps(way == 0);
        for (int i = 0; i < block; ++i) {
            const Clock::time_point start = Clock::now();
            engine.updateCreatures(16);
            engine.render();
            glFinish();
            SDL_GL_SwapBuffers();
            if (b / 2 * block >= warmUp)
                times[way].push_back(millisecondsSince(start));
        }
    }
    setMaterialMipmaps(true);
    return {median(times[0]), median(times[1])};
}

// The overlay's pass alone, finished before and after: drawing its text into
// its image (as on F2 and twice a second after), and blending that image onto
// the frame (every other frame).
void measureOverlayPass(Engine& engine, int frames)
{
    std::vector<double> redrawn, blended;
    appTools().overlay.toggleStats();
    for (int i = 0; i < frames; ++i) {
        engine.render();
        appTools().overlay.imageStale = i % 2 == 0;
        glFinish();
        const Clock::time_point start = Clock::now();
        renderOverlayPass(engine, appTools().overlay, appTools().inspect, appTools().frame.lastFrame);
        glFinish();
        (i % 2 == 0 ? redrawn : blended).push_back(millisecondsSince(start));
        SDL_GL_SwapBuffers();
    }
    appTools().overlay.toggleStats();
    std::printf("overlay pass alone: text drawn into its image %.3f ms, image blended onto the frame %.3f ms\n",
                median(redrawn), median(blended));
}

void report(const char* label, const FrameTimes& t)
{
    std::printf("%-30s frame %6.2f ms  update %5.2f", label, t.total, t.update);
    const std::vector<FramePass> passes = framePassesWithTools(appTools());
    for (size_t p = 0; p < passes.size(); ++p)
        std::printf("  %s %5.2f", passes[p].name, t.passes[p]);
    std::printf("\n");
    std::fflush(stdout);
}

// Runs fn with standard output dropped: the loaders' lines would bury the figures.
template <typename Function>
void quietly(Function fn)
{
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null)
        dup2(fileno(null), 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (null)
        std::fclose(null);
}

// Copies of the scene's first creature, spread over the floor.
void setCreatureCount(Engine& engine, const std::vector<Creature*>& originals, size_t count)
{
    engine.creatures.assign(originals.begin(), originals.begin() + std::min(count, originals.size()));
    for (size_t i = engine.creatures.size(); i < count; ++i) {
        Creature* copy = new Creature();
        copy->modelFile = originals[0]->modelFile;
        copy->animationFile = originals[i % originals.size()]->animationFile;
        copy->position = Float3{-120.0f + 40.0f * static_cast<float>(i % 7), 0.0f,
                                -60.0f + 50.0f * static_cast<float>(i / 7)};
        copy->rotation = 30.0f * static_cast<float>(i);
        quietly([copy] { copy->load(); });
        engine.creatures.push_back(copy);
    }
}

// Culling off, then on, in rounds, so that both meet the same noise: the
// medians of each round's frame, and the median of the rounds' ratios.
void compareCulling(Engine& engine, const char* label, int rounds, int warmUp, int frames)
{
    std::vector<double> off, on, ratios;
    FrameTimes lastOff, lastOn;
    for (int round = 0; round < rounds; ++round) {
        engine.cullingEnabled = false;
        lastOff = measure(engine, warmUp, frames);
        engine.cullingEnabled = true;
        lastOn = measure(engine, warmUp, frames);
        off.push_back(lastOff.total);
        on.push_back(lastOn.total);
        ratios.push_back(lastOn.total / lastOff.total);
    }
    const std::string offLabel = std::string(label) + ", culling off";
    const std::string onLabel = std::string(label) + ", culling on";
    report(offLabel.c_str(), lastOff);
    report(onLabel.c_str(), lastOn);
    std::printf("%s: culling off %.2f ms, on %.2f ms (medians of %d rounds of %d frames); on/off %.3f "
                "(rounds %.3f to %.3f)\n",
                label, median(off), median(on), rounds, frames, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
}

// Whole frames as the program draws them: the update, Engine::render with no
// wait between its passes (the driver overlaps them), the swap; finished.
double wholeFrameMedian(Engine& engine, int warmUp, int frames)
{
    std::vector<double> times;
    for (int i = 0; i < warmUp + frames; ++i) {
        const Clock::time_point start = Clock::now();
        engine.updateCreatures(16);
        engine.render();
        SDL_GL_SwapBuffers();
        glFinish();
        if (i >= warmUp)
            times.push_back(millisecondsSince(start));
    }
    return median(times);
}

// The same comparison of culling off and on over whole frames.
void compareCullingWholeFrames(Engine& engine, const char* label, int rounds, int warmUp, int frames)
{
    std::vector<double> off, on, ratios;
    for (int round = 0; round < rounds; ++round) {
        engine.cullingEnabled = false;
        off.push_back(wholeFrameMedian(engine, warmUp, frames));
        engine.cullingEnabled = true;
        on.push_back(wholeFrameMedian(engine, warmUp, frames));
        ratios.push_back(on.back() / off.back());
    }
    std::printf("%s, whole frames: culling off %.2f ms, on %.2f ms (medians of %d rounds of %d frames); on/off %.3f "
                "(rounds %.3f to %.3f)\n",
                label, median(off), median(on), rounds, frames, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
}

// count creatures of the sample model on rings round the camera, on the
// floor: a third of them within 25 degrees of its view direction, the rest
// more than 60 degrees off it, so out of its view (the light's front map
// still holds most of them).
std::vector<Creature*> crowdAroundTheCamera(const Engine& engine, const std::vector<Creature*>& originals, int count)
{
    const Camera& camera = *engine.camera;
    const double pi = 3.141592653589793;
    const double ahead = std::atan2(camera.lookAt.z - camera.position.z, camera.lookAt.x - camera.position.x);
    std::vector<Creature*> crowd;
    for (int i = 0; i < count; ++i) {
        const bool inView = i % 3 == 0;
        const int k = inView ? i / 3 : i - i / 3 - 1;
        const double radius = 60.0 + 25.0 * (k % 8);
        const double spread = inView ? (k % 5 - 2) * (25.0 / 2.0) : 65.0 + (k * 37) % 230;
        const double angle = ahead + spread * pi / 180.0;
        Creature* creature = new Creature();
        creature->modelFile = originals[0]->modelFile;
        creature->animationFile = originals[i % originals.size()]->animationFile;
        creature->position = Float3{camera.position.x + static_cast<float>(radius * std::cos(angle)), 0.0f,
                                    camera.position.z + static_cast<float>(radius * std::sin(angle))};
        creature->rotation = 37.0f * static_cast<float>(i);
        crowd.push_back(creature);
    }
    quietly([&] { loadCreatures(engine.modelFolder, crowd); });
    return crowd;
}

// Levels of detail off, then on, in rounds: pass by pass (each finished)
// and as whole frames, the median of each round and of the rounds' ratios.
void compareLevels(Engine& engine, const char* label, int rounds, int warmUp, int frames)
{
    std::vector<double> off, on, ratios, wholeOff, wholeOn, wholeRatios;
    FrameTimes lastOff, lastOn;
    for (int round = 0; round < rounds; ++round) {
        engine.levelOfDetail = false;
        lastOff = measure(engine, warmUp, frames);
        engine.levelOfDetail = true;
        lastOn = measure(engine, warmUp, frames);
        off.push_back(lastOff.total);
        on.push_back(lastOn.total);
        ratios.push_back(lastOn.total / lastOff.total);
        engine.levelOfDetail = false;
        wholeOff.push_back(wholeFrameMedian(engine, warmUp, frames));
        engine.levelOfDetail = true;
        wholeOn.push_back(wholeFrameMedian(engine, warmUp, frames));
        wholeRatios.push_back(wholeOn.back() / wholeOff.back());
    }
    report((std::string(label) + ", levels off").c_str(), lastOff);
    report((std::string(label) + ", levels on").c_str(), lastOn);
    const long(&byLevel)[3][3] = lastOn.triangles;
    std::printf("%s: levels off %.2f ms, on %.2f ms, on/off %.3f (rounds %.3f to %.3f); whole frames off %.2f ms, "
                "on %.2f ms, on/off %.3f (rounds %.3f to %.3f); in view: %ld triangles full, %ld at 1/2, %ld at 1/4; "
                "shadow maps: %ld, %ld, %ld; occlusion: %ld, %ld, %ld (levels off: shadow maps %ld, occlusion %ld)\n",
                label, median(off), median(on), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median(wholeOff), median(wholeOn),
                median(wholeRatios), *std::min_element(wholeRatios.begin(), wholeRatios.end()),
                *std::max_element(wholeRatios.begin(), wholeRatios.end()), byLevel[0][0], byLevel[0][1],
                byLevel[0][2], byLevel[1][0], byLevel[1][1], byLevel[1][2], byLevel[2][0], byLevel[2][1],
                byLevel[2][2], lastOff.triangles[1][0], lastOff.triangles[2][0]);
    std::fflush(stdout);
}

// count creatures in staggered rows of ten, 450 to 990 units ahead of the
// camera, all in its view (about 130 to 60 pixels high), over the floor.
std::vector<Creature*> rowsAhead(const Engine& engine, const std::vector<Creature*>& originals, int count)
{
    const Camera& camera = *engine.camera;
    const double dx = camera.lookAt.x - camera.position.x, dz = camera.lookAt.z - camera.position.z;
    const double length = std::hypot(dx, dz);
    const double fx = dx / length, fz = dz / length;
    std::vector<Creature*> rows;
    for (int i = 0; i < count; ++i) {
        const int row = i / 10, place = i % 10;
        const double distance = 450.0 + 135.0 * row;
        const double side = (place - 4.5 + (row % 2 ? 0.5 : 0.0)) / 4.5 * 0.55 * distance;
        Creature* creature = new Creature();
        creature->modelFile = originals[0]->modelFile;
        creature->animationFile = originals[i % originals.size()]->animationFile;
        creature->position = Float3{static_cast<float>(camera.position.x + fx * distance - fz * side), 0.0f,
                                    static_cast<float>(camera.position.z + fz * distance + fx * side)};
        creature->rotation = 23.0f * static_cast<float>(i);
        rows.push_back(creature);
    }
    quietly([&] { loadCreatures(engine.modelFolder, rows); });
    return rows;
}

// What each level costs the picture: the first creature alone, stood 80 and
// 200 pixels high before the camera, at each level (forced by the bias), its
// shadows off; the share of its full mesh's silhouette that changes, and of
// its pixels that change by more than 8 levels.
void pictureCostOfLevels(Engine& engine, const std::vector<Creature*>& originals)
{
    const std::vector<Creature*> kept = engine.creatures;
    Creature& creature = *originals[0];
    engine.creatures = {&creature};
    const Camera saved = *engine.camera;
    for (Light* light : engine.lights)
        light->shadowMaps[0].state = light->shadowMaps[1].state = TargetState::incomplete;
    const int w = engine.renderWidth, h = engine.renderHeight;
    auto frame = [&] {
        engine.render();
        engine.render();
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        SDL_GL_SwapBuffers();
        return pixels;
    };
    auto differs = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t p, int by) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[4 * p + c]) - int(b[4 * p + c])) > by)
                return true;
        return false;
    };
    const double height = creature.bindPoseHeight();
    const double tanHalf = std::tan(0.5 * engine.camera->fovy * 3.141592653589793 / 180.0);
    for (double pixelsHigh : {80.0, 200.0}) {
        const float distance = static_cast<float>(height * 0.5 * h / tanHalf / pixelsHigh);
        const Float3 middle{creature.position.x, static_cast<float>(0.5 * height), creature.position.z};
        engine.camera->position = Float3{middle.x - 0.6f * distance, middle.y, middle.z - 0.8f * distance};
        engine.camera->lookAt = middle;
        // Far below every threshold or above them all: the bias picks the level.
        const float forLevel[3] = {static_cast<float>(1e4 / pixelsHigh), static_cast<float>(120.0 / pixelsHigh),
                                   static_cast<float>(30.0 / pixelsHigh)};
        std::vector<uint8_t> levels[3];
        for (int l = 0; l < 3; ++l) {
            engine.levelOfDetailBias = forLevel[l];
            levels[l] = frame();
            if (creature.detailLevel != l)
                std::printf("picture cost: level %d asked, %d drawn\n", l, creature.detailLevel);
        }
        engine.levelOfDetailBias = 1.0f;
        const float y = creature.position.y;
        creature.position.y = -1000.0f;
        const std::vector<uint8_t> empty = frame();
        creature.position.y = y;
        for (int l = 1; l < 3; ++l) {
            long silhouette = 0, outline = 0, pixels = 0;
            for (size_t p = 0; p < empty.size() / 4; ++p) {
                const bool full = differs(levels[0], empty, p, 6), coarse = differs(levels[l], empty, p, 6);
                silhouette += full;
                outline += full != coarse;
                pixels += full && differs(levels[0], levels[l], p, 8);
            }
            std::printf("picture cost: %3.0f px high, level %d: %.2f%% of the %ld silhouette pixels change, %.2f%% "
                        "of its pixels by more than 8 levels\n",
                        pixelsHigh, l, 100.0 * outline / std::max(1L, silhouette), silhouette,
                        100.0 * pixels / std::max(1L, silhouette));
        }
    }
    *engine.camera = saved;
    for (Light* light : engine.lights)
        quietly([light] {
            light->createShadowMap(0);
            if (light->type == 1)
                light->createShadowMap(1);
        });
    engine.creatures = kept;
    std::fflush(stdout);
}

// What a coarser silhouette costs the shadows: the sample scene from its
// start camera, every creature skinned at its full meshes and its shadow
// drawn at level 1, then 2 (the culling pass skipped, so the levels stay as
// set), against its full meshes' shadows: the share of the shadowed pixels
// (darker than without shadows by a sixth or more) whose brightness
// changes by more than a tenth of their unshadowed brightness.
void shadowCostOfLevels(Engine& engine, const std::vector<Creature*>& originals)
{
    const std::vector<Creature*> kept = engine.creatures;
    engine.creatures = originals;
    const int w = engine.renderWidth, h = engine.renderHeight;
    const std::vector<FramePass> passes = framePasses();
    FrameWalk noCulling;
    noCulling.skip = [](const FramePass& pass) { return std::string(pass.name) == "culling"; };
    for (Creature* creature : originals) {
        creature->setDetailLevel(0);
        creature->update(0);
    }
    auto frame = [&](int level) {
        for (Creature* creature : originals)
            creature->shadowLevel = level;
        FrameRecord record;
        walkFrame(engine, passes, record, noCulling);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        SDL_GL_SwapBuffers();
        return pixels;
    };
    const std::vector<uint8_t> full = frame(0);
    std::vector<uint8_t> coarse[3];
    for (int l = 1; l < 3; ++l)
        coarse[l] = frame(l);
    for (Light* light : engine.lights)
        light->shadowMaps[0].state = light->shadowMaps[1].state = TargetState::incomplete;
    const std::vector<uint8_t> lit = frame(0);
    for (Light* light : engine.lights)
        light->shadowMaps[0].state = light->shadowMaps[1].state = TargetState::complete;
    auto brightness = [](const std::vector<uint8_t>& f, size_t p) { return f[4 * p] + f[4 * p + 1] + f[4 * p + 2]; };
    for (int l = 1; l < 3; ++l) {
        long shadowed = 0, changed = 0;
        for (size_t p = 0; p < lit.size() / 4; ++p) {
            const double unshadowed = std::max(brightness(lit, p), 24);
            if (brightness(full, p) / unshadowed > 5.0 / 6.0)
                continue;
            ++shadowed;
            changed += std::abs(brightness(full, p) - brightness(coarse[l], p)) / unshadowed > 0.1;
        }
        std::printf("shadow cost: sample start frame, shadows at level %d: %.2f%% of the %ld shadowed pixels change\n",
                    l, 100.0 * changed / std::max(1L, shadowed), shadowed);
    }
    engine.creatures = kept;
    std::fflush(stdout);
}

}  // namespace

int main()
{
    if (chdir(ORVANE_SOURCE_DIR) != 0) {
        std::perror("chdir");
        return 1;
    }
    const int frames = std::getenv("ORVANE_BENCH_FRAMES") ? std::atoi(std::getenv("ORVANE_BENCH_FRAMES")) : 300;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    atexit(SDL_Quit);
    // As the demo's main does.
    keepFreedHeapForReuse();

    Engine engine;
    quietly([&engine] {
        engine.applyDefaults();
        initSDL();
        initGL();
        engine.initialise();
    });
    std::printf("\n%ld cores; %d frames after 30 of warm-up; %dx%d, light scattering %s\n", cores, frames,
                engine.renderWidth, engine.renderHeight, engine.lightScatteringActivated ? "on" : "off");

    const bool configuredScattering = engine.lightScatteringActivated;
    // ORVANE_BENCH_CROWD_ONLY=1: the crowd alone, for quick comparisons.
    const bool crowdOnly = std::getenv("ORVANE_BENCH_CROWD_ONLY") != nullptr;
    // ORVANE_BENCH_LEVELS_ONLY=1: the crowd and the rows with levels of detail off and on, and the picture cost.
    const bool levelsOnly = std::getenv("ORVANE_BENCH_LEVELS_ONLY") != nullptr;
    const std::vector<Creature*> originals = engine.creatures;
    if (!crowdOnly && !levelsOnly) {
    // A first round warms the driver's shader variants and caches for both.
    engine.lightScatteringActivated = true;
    measure(engine, 30, 30);
    engine.lightScatteringActivated = false;
    const FrameTimes off = measure(engine, 30, frames);
    report("sample scene, scattering off", off);
    engine.lightScatteringActivated = true;
    const FrameTimes on = measure(engine, 30, frames);
    report("sample scene, scattering on", on);
    std::printf("light scattering adds %.0f%% to the frame\n", 100.0 * (on.total / off.total - 1.0));
    const int rounds = 5;
    engine.lightScatteringActivated = false;
    compareCulling(engine, "sample scene, scattering off", rounds, 10, frames / rounds);
    engine.lightScatteringActivated = true;
    compareCulling(engine, "sample scene, scattering on", rounds, 10, frames / rounds);

    const OverlayCost cost = measureOverlay(engine, 30, frames);
    std::printf("overlay, scattering on, ten frames each in turns: no overlay code %.2f ms, hidden %.2f ms (%+.2f), "
                "F2 shown %.2f ms (%+.2f), h shown %.2f ms (%+.2f)\n",
                cost.bare, cost.hidden, cost.hidden - cost.bare, cost.shown, cost.shown - cost.bare, cost.help,
                cost.help - cost.bare);
    measureOverlayPass(engine, 100);
    std::fflush(stdout);

    if (engine.textureMipmaps) {
        const std::vector<double> mipmaps = measureMipmaps(engine, 30, frames);
        std::printf("mipmaps, scattering on, ten frames each in turns: on (trilinear) %.2f ms, off (bilinear, level "
                    "0) %.2f ms (%+.2f)\n",
                    mipmaps[0], mipmaps[1], mipmaps[1] - mipmaps[0]);
    } else {
        std::printf("mipmaps: the configuration loads none (textureMipmaps 0), so no comparison\n");
    }
    std::fflush(stdout);

    const std::vector<double> views = measureDebugViews(engine, 30, frames);
    std::printf("debug views, scattering on, ten frames each in turns: no view code %.2f ms, all off %.2f ms (%+.2f)\n",
                views[0], views[1], views[1] - views[0]);
    const char* viewNames[debugViewCount] = {"wireframe", "normals and tangents", "insets", "skeleton"};
    for (int v = 0; v < debugViewCount; ++v)
        std::printf("  %-22s on: %.2f ms (%+.2f)\n", viewNames[v], views[2 + v], views[2 + v] - views[1]);
    std::fflush(stdout);

    for (size_t count : {1, 2, 4, 8}) {
        setCreatureCount(engine, originals, count);
        const std::string label = std::to_string(count) + " creature(s)";
        report(label.c_str(), measure(engine, 30, frames));
    }
    setCreatureCount(engine, originals, originals.size());
    }

    // The crowd, with the configured light shafts.
    engine.lightScatteringActivated = configuredScattering;
    const int crowdFrames = std::getenv("ORVANE_BENCH_CROWD_FRAMES") ? std::atoi(std::getenv("ORVANE_BENCH_CROWD_FRAMES")) : 6;
    engine.creatures = crowdAroundTheCamera(engine, originals, 150);
    engine.updateCreatures(16);
    FrameRecord crowdFrame;
    cullCreatures(engine, crowdFrame);
    std::printf("crowd: %zu creatures, %zu in the camera's view (%zu within the shafts' reach), %zu in the light's "
                "front map, %zu in its back map\n",
                engine.creatures.size(), crowdFrame.creaturesInView.size(), crowdFrame.creaturesInShafts.size(),
                engine.lights.front()->shadowCasters[0].size(), engine.lights.front()->shadowCasters[1].size());
    if (!levelsOnly) {
        compareCulling(engine, "crowd of 150", 5, 2, crowdFrames);
        compareCullingWholeFrames(engine, "crowd of 150", 5, 2, crowdFrames);
    }
    compareLevels(engine, "crowd of 150", 5, 2, crowdFrames);
    engine.creatures = rowsAhead(engine, originals, 50);
    compareLevels(engine, "50 in rows 450 to 990 ahead", 5, 2, crowdFrames);
    engine.creatures = originals;
    pictureCostOfLevels(engine, originals);
    shadowCostOfLevels(engine, originals);
    if (crowdOnly || levelsOnly)
        return 0;

    for (float ratio : {0.5f, 1.0f, 2.0f}) {
        engine.fboShadowBuffersRatio = ratio;
        quietly([&engine] {
            for (Light* light : engine.lights) {
                light->createShadowMap(0);
                if (light->type == 1)
                    light->createShadowMap(1);
            }
        });
        const ShadowMapSize size = shadowMapSize(engine.renderWidth, engine.renderHeight, ratio);
        const std::string label = "shadow ratio " + std::to_string(ratio).substr(0, 3) + " (" +
                                  std::to_string(size.width) + "x" + std::to_string(size.height) + ")";
        report(label.c_str(), measure(engine, 30, frames));
    }
    return 0;
}
