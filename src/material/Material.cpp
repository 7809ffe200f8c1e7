/*
 * Loads the images a material names and stores the resulting GL textures back in it. Each
 * non-empty file name is joined to the model folder, expanded into candidate paths and given to
 * the texture registry, whose first non-zero answer wins. A GL context must be current, and the
 * file names must be filled in beforehand.
 */
#include "material/Material.h"

#include "material/TextureRegistry.h"
#include "platform/Paths.h"

#include <cstdio>

void Material::loadTextures(const std::string& modelFolder)
{
    struct Slot {
        // References into this material, so storing to slot.texture below sets the member itself.
        const std::string& filename;
        uint32_t& texture;
        bool retryWithTga;  // even when the name has an extension
        const char* message;
    };
    const Slot slots[] = {
        {mapFilename, mapTexture, false, "Error loading map texture, shader name '%s'\n"},
        {diffuseMapFilename, diffuseMapTexture, false, "Error loading diffuse texture, shader name '%s'\n"},
        {specularMapFilename, specularMapTexture, false, "Error loading specular texture, shader name '%s'\n"},
        {normalMapFilename, normalMapTexture, true, "Error loading normal texture, shader name '%s'\n"},
        {heightMapFilename, heightMapTexture, true, "Error loading heightMap texture, shader name '%s'\n"},
        {bumpFilename, bumpMapTexture, false, "Error loading bumpMap texture, shader name '%s'\n"},
    };
    TextureRegistry* registry = TextureRegistry::instance();
    for (const Slot& slot : slots) {
        if (slot.filename.empty())
            continue;
        const std::string path = modelPath(modelFolder, slot.filename);
        for (const ImageCandidate& candidate : imageCandidates(path, slot.retryWithTga)) {
            // Guessed extensions are passed over silently when absent; the registry would print an
            // error for each.
            if (!candidate.reportMissing && !pathExists(candidate.path))
                continue;
            slot.texture = registry->loadTexture(candidate.path.c_str());
            if (slot.texture != 0)
                break;
        }
        if (slot.texture == 0)
            std::printf(slot.message, name.c_str());
    }
}
