#include "frame/DetailLevels.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "model/Creature.h"
#include "model/Placement.h"

#include <algorithm>
#include <cmath>

int chooseDetailLevel(double pixelsHigh, int current, int levelCount)
{
    const int most = std::min(levelCount, 3) - 1;
    if (most <= 0)
        return 0;
    int level = std::max(0, std::min(current, most));
    while (level < most && pixelsHigh < kDetailLevelBelowPixels[level] * (1.0 - kDetailLevelHysteresis))
        ++level;
    while (level > 0 && pixelsHigh > kDetailLevelBelowPixels[level - 1] * (1.0 + kDetailLevelHysteresis))
        --level;
    return level;
}

double creatureHeightOnScreen(const Creature& creature, const Camera& camera, int viewportHeight)
{
    const double height = creature.bindPoseHeight();
    double model[16];
    creatureModelMatrix(creature, model);
    // The middle of its height: the model stands on z = 0, z up.
    const double z = 0.5 * height / std::max(1e-6, static_cast<double>(creature.uniformScale));
    const double centre[3] = {model[8] * z + model[12], model[9] * z + model[13], model[10] * z + model[14]};
    const double view[3] = {static_cast<double>(camera.lookAt.x) - camera.position.x,
                            static_cast<double>(camera.lookAt.y) - camera.position.y,
                            static_cast<double>(camera.lookAt.z) - camera.position.z};
    const double length = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
    const double depth = length > 0.0 ? ((centre[0] - camera.position.x) * view[0] +
                                         (centre[1] - camera.position.y) * view[1] +
                                         (centre[2] - camera.position.z) * view[2]) /
                                            length
                                      : 0.0;
    if (depth <= std::max(1e-6, static_cast<double>(camera.zNear)))
        return 1e30;
    const double halfAngle = 0.5 * static_cast<double>(camera.fovy) * 3.141592653589793 / 180.0;
    return height / depth * 0.5 * viewportHeight / std::tan(halfAngle);
}

std::vector<Creature*> chooseDetailLevels(Engine& engine)
{
    std::vector<Creature*> changed;
    for (Creature* creature : engine.creatures) {
        int level = 0;
        if (engine.levelOfDetail && engine.camera) {
            const double pixels = creatureHeightOnScreen(*creature, *engine.camera, engine.renderHeight) *
                                  static_cast<double>(engine.levelOfDetailBias);
            level = chooseDetailLevel(pixels, creature->detailLevel, creature->detailLevelCount());
        }
        if (level != creature->detailLevel)
            changed.push_back(creature);
        creature->setDetailLevel(level);
    }
    return changed;
}

void countTrianglesByLevel(const std::vector<Creature*>& creatures, long out[3])
{
    out[0] = out[1] = out[2] = 0;
    for (const Creature* creature : creatures)
        for (int mesh = 0; mesh < creature->meshCount; ++mesh)
            if (!creature->hidesMesh(mesh))
                out[std::min(creature->meshLevelOf(mesh), 2)] += creature->drawnTriangleCount(mesh);
}
