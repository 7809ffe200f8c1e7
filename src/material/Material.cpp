/*
 * Finds the image files a material names and loads them as textures. For each named image
 * loadTextures goes through the folders of imageFoldersBefore and then the model folder, trying
 * the candidates for the name until one loads. The early folders are passed over without a message
 * of its own; only the model folder leads to the list from triedNames and the line naming the
 * material.
 */
#include "material/Material.h"

#include "material/TextureRegistry.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <cstdio>
#include <vector>

std::string triedNames(const std::vector<ImageCandidate>& candidates)
{
    std::string names;
    // Three names give 'a', 'b' and 'c'. A single name is both first and last, and the test for
    // the first comes before the one for the last, so it gets no "and".
    for (size_t i = 0; i < candidates.size(); ++i)
        names += (i == 0 ? "'" : i + 1 == candidates.size() ? " and '" : ", '") + candidates[i].path + "'";
    return names;
}

namespace {

std::string folderOfFile(const std::string& path)
{
    const std::string native = nativePath(path);
    const size_t slash = native.find_last_of('/');
    // The slash is looked for in the native form but the cut is made in path, so nativePath has to
    // keep every character in its place. The slash stays on the result; a bare file name gives an
    // empty folder.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> Material::imageFoldersBefore(const std::string& modelFolder) const
{
    // A copy, so adding a folder below leaves the library's list as it was.
    std::vector<std::string> before = MaterialLibrary::instance()->imageFolders;
    const std::string own = folderOfFile(modelPath(modelFolder, sourceFile));
    // The model folder is not added, since loadTextures searches it last anyway.
    if (!sourceFile.empty() && own != modelFolder)
        before.push_back(own);
    return before;
}

void Material::loadTextures(const std::string& modelFolder)
{
    struct Slot {
        // References, so that a slot reads and writes the material's own fields.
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
    const std::vector<std::string> before = imageFoldersBefore(modelFolder);
    for (const Slot& slot : slots) {
        if (slot.filename.empty())
            continue;
        for (const std::string& folder : before) {
            for (const ImageCandidate& candidate : imageCandidates(modelPath(folder, slot.filename), slot.retryWithTga)) {
                if (!pathExists(candidate.path))
                    continue;
                slot.texture = registry->loadTexture(candidate.path.c_str());
                if (slot.texture != 0)
                    break;
            }
            // The break above leaves only the candidates; this one leaves the folders. A file that
            // exists but does not load lets the search go on.
            if (slot.texture != 0)
                break;
        }
        if (slot.texture != 0)
            continue;
        const std::string path = modelPath(modelFolder, slot.filename);
        // The names tried are quiet while one of them is found; when none is,
        // the loader's line is said for the name as written, then every name tried.
        const std::vector<ImageCandidate> candidates = imageCandidates(path, slot.retryWithTga);
        bool found = false;
        for (const ImageCandidate& candidate : candidates) {
            if (!pathExists(candidate.path))
                continue;
            // Set even when the file then fails to load: the name was right, so the list of tried
            // names is not reported.
            found = true;
            slot.texture = registry->loadTexture(candidate.path.c_str());
            if (slot.texture != 0)
                break;
        }
        if (!found) {
            slot.texture = registry->loadTexture(path.c_str());
            if (slot.texture == 0 && candidates.size() > 1)
                reportWarning(path, "no image file of this name was found; tried %s.",
                              triedNames(candidates).c_str());
        }
        if (slot.texture == 0)
            std::printf(slot.message, name.c_str());
    }
}
