/*
 * Turns a creature's projected height into a level of detail, first for the skinned mesh and then
 * for the silhouettes drawn over it. Both choices measure a height, scale it by the configured
 * bias, divide it by a load taken from triangle counts, and pass it through the same threshold
 * chooser. Levels are kept on the creatures and read back as the starting point of the next
 * choice, which makes the hysteresis work. The silhouette step counts triangles at the main
 * levels, so chooseDetailLevels has to come first.
 */
#include "frame/DetailLevels.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/FrameRecord.h"
#include "gl/LightScattering.h"
#include "scene/Light.h"
#include "model/Creature.h"
#include "model/Placement.h"

#include <algorithm>
#include <cmath>

int chooseLevel(double pixelsHigh, int current, int levelCount, const double below[2])
{
    // Two thresholds separate at most three levels, so further levels are never chosen here; with
    // one level or none the answer is 0.
    const int most = std::min(levelCount, 3) - 1;
    if (most <= 0)
        return 0;
    int level = std::max(0, std::min(current, most));
    // With a threshold of 300, level 0 is left only below 270 and regained only above 330, so 280
    // keeps either level. Being loops, these can cross both thresholds at once: from level 0, a
    // height of 100 passes 270 and then 108, giving level 2.
    while (level < most && pixelsHigh < below[level] * (1.0 - kDetailLevelHysteresis))
        ++level;
    while (level > 0 && pixelsHigh > below[level - 1] * (1.0 + kDetailLevelHysteresis))
        --level;
    return level;
}

int chooseDetailLevel(double pixelsHigh, int current, int levelCount)
{
    return chooseLevel(pixelsHigh, current, levelCount, kDetailLevelBelowPixels);
}

int chooseSilhouetteLevel(double pixelsHigh, int current, int levelCount)
{
    return chooseLevel(pixelsHigh, current, levelCount, kSilhouetteLevelBelowPixels);
}

double creatureHeightInView(const Creature& creature, Float3 eye, Float3 centre, double fovy, double zNear, int rows)
{
    const double height = creature.bindPoseHeight();
    double model[16];
    creatureModelMatrix(creature, model);
    // The middle of its height: the model stands on z = 0, z up.
    const double z = 0.5 * height / std::max(1e-6, static_cast<double>(creature.uniformScale));
    // The point is (0, 0, z) in model space, so only the matrix's third column and translation
    // count. The matrix applies the creature's scale, hence the division by it above.
    const double middle[3] = {model[8] * z + model[12], model[9] * z + model[13], model[10] * z + model[14]};
    const double view[3] = {static_cast<double>(centre.x) - eye.x, static_cast<double>(centre.y) - eye.y,
                            static_cast<double>(centre.z) - eye.z};
    const double length = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
    // Depth is measured along the view direction, not as straight distance. If eye and centre
    // coincide there is no direction, and depth 0 takes the early return below.
    const double depth = length > 0.0 ? ((middle[0] - eye.x) * view[0] + (middle[1] - eye.y) * view[1] +
                                         (middle[2] - eye.z) * view[2]) /
                                            length
                                      : 0.0;
    if (depth <= std::max(1e-6, zNear))
        return 1e30;
    const double halfAngle = 0.5 * fovy * 3.141592653589793 / 180.0;
    // For example, a height of 2 at depth 10 with a 90 degree field and 600 rows gives 0.2 * 300 /
    // tan(45°) = 60 pixels.
    return height / depth * 0.5 * rows / std::tan(halfAngle);
}

double creatureHeightOnScreen(const Creature& creature, const Camera& camera, int viewportHeight)
{
    return creatureHeightInView(creature, camera.position, camera.lookAt, camera.fovy, camera.zNear, viewportHeight);
}

double creatureHeightInShadowMaps(const Creature& creature, const std::vector<Light*>& lights)
{
    // The largest is kept because one shadowLevel serves all the maps, so the map showing the
    // creature biggest decides.
    double largest = 0.0;
    for (const Light* light : lights)
        for (int slot = 0; slot < 2; ++slot) {
            if (!light->shadowMapUsable(slot))
                continue;
            const LightView view = light->shadowView(slot);
            const double texels = creatureHeightInView(creature, view.eye, view.centre, light->fovy, light->zNear,
                                                       light->shadowMaps[slot].height);
            // Behind this map's eye (at or past its near plane): the other map holds it.
            if (texels < 1e30)
                largest = std::max(largest, texels);
        }
    return largest;
}

namespace {

double triangleLoad(long triangles, long budget)
{
    // The floor of 1 means a light load never enlarges heights: 50000 triangles on a budget of
    // 200000 give 1, while 400000 give 2.
    return std::max(1.0, static_cast<double>(triangles) / static_cast<double>(budget));
}

// The triangles the creature's drawn meshes have at level.
long trianglesAtLevel(const Creature& creature, int level)
{
    long triangles = 0;
    for (int mesh = 0; mesh < creature.meshCount; ++mesh)
        if (!creature.hidesMesh(mesh))
            triangles += creature.triangleCountAtLevel(mesh, level);
    return triangles;
}

}  // namespace

double detailLoad(long triangles)
{
    return triangleLoad(triangles, kDetailTriangleBudget);
}

std::vector<Creature*> chooseDetailLevels(Engine& engine, const std::vector<Creature*>& inView)
{
    std::vector<Creature*> changed;
    if (!engine.levelOfDetail || !engine.camera) {
        for (Creature* creature : engine.creatures) {
            if (creature->detailLevel != 0)
                changed.push_back(creature);
            creature->setDetailLevel(0);
        }
        return changed;
    }
    auto pixelsOf = [&engine](const Creature& creature) {
        return creatureHeightOnScreen(creature, *engine.camera, engine.renderHeight) *
               static_cast<double>(engine.levelOfDetailBias);
    };
    // This first round only sums triangles and stores no level, so the second round applies its
    // hysteresis from the same starting levels.
    long triangles = 0;
    for (const Creature* creature : inView)
        triangles += trianglesAtLevel(
            *creature, chooseDetailLevel(pixelsOf(*creature), creature->detailLevel, creature->detailLevelCount()));
    const double load = detailLoad(triangles);
    // Creatures out of view get a level too, under the load of those in view. At load 2, a
    // creature 500 pixels high counts as 250 and leaves level 0.
    for (Creature* creature : engine.creatures) {
        const int level = chooseDetailLevel(pixelsOf(*creature) / load, creature->detailLevel, creature->detailLevelCount());
        // The comparison must precede setDetailLevel, which replaces the old level.
        if (level != creature->detailLevel)
            changed.push_back(creature);
        creature->setDetailLevel(level);
    }
    return changed;
}

double silhouetteLoad(long triangles)
{
    return triangleLoad(triangles, kSilhouetteTriangleBudget);
}

void chooseSilhouetteLevels(const Engine& engine, const FrameRecord& frame, const std::vector<Creature*>& occluders)
{
    if (!engine.levelOfDetail || !engine.camera) {
        for (Creature* creature : engine.creatures)
            creature->shadowLevel = creature->occlusionLevel = 0;
        return;
    }
    const double bias = static_cast<double>(engine.levelOfDetailBias);
    auto load = [](const std::vector<Creature*>& creatures) {
        long triangles[3] = {};
        // Without a pass argument the count uses the main pass, so the load reflects the
        // creatures' own levels rather than last frame's silhouette levels.
        countTrianglesByLevel(creatures, triangles);
        return silhouetteLoad(triangles[0] + triangles[1] + triangles[2]);
    };

    const LightScatteringSize image =
        lightScatteringSize(engine.renderWidth, engine.renderHeight, engine.fboLightScatteringRatio);
    const double occlusionScale = bias / load(occluders);
    for (Creature* creature : occluders)
        creature->occlusionLevel =
            chooseSilhouetteLevel(creatureHeightOnScreen(*creature, *engine.camera, image.height) * occlusionScale,
                                  creature->occlusionLevel, creature->detailLevelCount());

    // Each creature once, however many maps it casts into.
    std::vector<Creature*> casters;
    for (const Light* light : engine.lights)
        for (int slot = 0; slot < 2; ++slot)
            if (light->shadowMapDrawn(slot, frame.cullingDecided))
                for (Creature* creature : light->shadowMapCreatures(slot, frame.cullingDecided))
                    casters.push_back(creature);
    // Counted before duplicates are removed, since a creature in three maps is drawn three times
    // and should weigh three times in the load.
    long triangles[3] = {};
    countTrianglesByLevel(casters, triangles);
    const double shadowScale = bias / silhouetteLoad(triangles[0] + triangles[1] + triangles[2]);
    // std::unique drops only neighbouring duplicates, so the pointers are sorted first; their
    // order has no other use.
    std::sort(casters.begin(), casters.end());
    casters.erase(std::unique(casters.begin(), casters.end()), casters.end());
    for (Creature* creature : casters)
        creature->shadowLevel =
            chooseSilhouetteLevel(creatureHeightInShadowMaps(*creature, engine.lights) * shadowScale,
                                  creature->shadowLevel, creature->detailLevelCount());
}

int32_t levelAskedBy(const Creature& creature, CreaturePass pass)
{
    switch (pass) {
    case CreaturePass::shadow:
        return creature.shadowLevel;
    case CreaturePass::occlusion:
        return creature.occlusionLevel;
    case CreaturePass::main:
        break;
    }
    // The main pass asks for 0, the finest, which leaves the creature's own level to decide.
    return 0;
}

void countTrianglesByLevel(const std::vector<Creature*>& creatures, long out[3], CreaturePass pass)
{
    for (const Creature* creature : creatures) {
        const int32_t asked = levelAskedBy(*creature, pass);
        // Adds to out without clearing it, so callers start from zeros or accumulate over several
        // lists. Levels above 2 are counted in the last slot.
        for (int mesh = 0; mesh < creature->meshCount; ++mesh)
            if (!creature->hidesMesh(mesh))
                out[std::min(creature->passLevelOf(mesh, asked), 2)] += creature->passTriangleCount(mesh, asked);
    }
}
