/*
 * Counts load faults by walking what is in memory: the creatures with their animations and meshes
 * first, then the surfaces. Each failed test adds one to a single sum. Meshes and surfaces share
 * one set of visited materials, so a material used in both places has its images counted once. A
 * named image whose texture is still 0 counts as missing, so the materials' textures must be
 * loaded before the count.
 */
#include "tools/ContentAudit.h"

#include "engine/Engine.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "scene/Surface.h"

#include <set>

namespace {

int missingTextures(const Material& material)
{
    const struct {
        const std::string& file;
        uint32_t texture;
    } slots[] = {
        {material.mapFilename, material.mapTexture},
        {material.diffuseMapFilename, material.diffuseMapTexture},
        {material.specularMapFilename, material.specularMapTexture},
        {material.normalMapFilename, material.normalMapTexture},
        {material.heightMapFilename, material.heightMapTexture},
        {material.bumpFilename, material.bumpMapTexture},
    };
    int missing = 0;
    for (const auto& slot : slots)
        missing += !slot.file.empty() && slot.texture == 0;
    return missing;
}

}  // namespace

int countLoadFaults(const Engine& engine)
{
    int faults = 0;
    std::set<const Material*> seen;
    auto materialFaults = [&seen](const Material* material) {
        // A null material adds nothing, and neither does a repeat, since insert reports true just
        // the first time.
        return material && seen.insert(material).second ? missingTextures(*material) : 0;
    };
    for (const Creature* creature : engine.creatures) {
        faults += creature->meshCount == 0;
        if (!creature->animationFile.empty())
            faults += !creature->animation || !creature->animation->loaded;
        for (const Md5Mesh& mesh : creature->meshes) {
            faults += mesh.material == nullptr;
            faults += materialFaults(mesh.material);
        }
    }
    // A surface's missing material was counted when the scene named it.
    for (const Surface* surface : engine.surfaces)
        faults += materialFaults(surface->material);
    return faults;
}
