/*
 * Rereads a running scene's models, clips, materials and images and puts the results into the live
 * engine objects. watchFiles builds one list from what the engine, the material library and the
 * texture registry hold, and reloadChanged or reloadAll picks indexes from it for reload. Each
 * kind of file has its own helper, which tests the newly read data before replacing what is in
 * use. After every pass the list is built again, so indexes are good for one pass only.
 */
#include "tools/ModelReload.h"

#include "engine/Engine.h"
#include "material/Material.h"
#include "material/TextureRegistry.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "scene/Surface.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

ModelReloader& modelReloader()
{
    static ModelReloader reloader;
    return reloader;
}

// Takes the list from the state at the time of the call, so the engine must have loaded its scene
// by then. Both the list and the watch start empty, which drops files that are no longer in use.
void ModelReloader::watchFiles(const Engine& engine, bool watching_)
{
    started = true;
    watching = watching_;
    files.clear();
    watch = FileWatch();
    // Keys are the kind's number followed by the path: a clip at m/a.md5anim is kept as
    // "1m/a.md5anim". The same path under two kinds therefore gives two entries.
    std::set<std::string> seen;
    auto add = [&](Kind kind, const std::string& path, size_t index, const std::string& name) {
        // A file shared by creatures is one entry: each reload pass serves them all.
        if (path.empty() || !seen.insert(std::to_string(static_cast<int>(kind)) + path).second)
            return;
        // Both lists grow together, because the indexes poll returns are used directly on files.
        files.push_back(Watched{kind, path, index, name});
        watch.add(path);
    };
    for (size_t c = 0; c < engine.creatures.size(); ++c) {
        const Creature& creature = *engine.creatures[c];
        add(Kind::model, modelPath(engine.modelFolder, creature.modelFile), c, creature.modelFile);
        // A creature without a clip list can still play a single animation, which is then watched
        // as its only clip.
        std::vector<std::string> clips = creature.clipFiles;
        if (clips.empty() && !creature.animationFile.empty())
            clips.push_back(creature.animationFile);
        for (const std::string& clip : clips)
            add(Kind::clip, modelPath(engine.modelFolder, clip), c, clip);
    }
    const MaterialLibrary* library = MaterialLibrary::instance();
    for (size_t m = 0; m < library->filesRead.size(); ++m)
        add(Kind::material, modelPath(library->filesRead[m].folder, library->filesRead[m].name), m,
            library->filesRead[m].name);
    // The registry's key is already the path, so it serves as the name too, and the index is
    // unused.
    for (const auto& texture : TextureRegistry::instance()->textures)
        add(Kind::image, texture.first, 0, texture.first);
}

void ModelReloader::reloadChanged(Engine& engine, uint32_t nowMs)
{
    if (!watching)
        return;
    // Until watchFiles has run with watching on, control never gets this far.
    const std::vector<size_t> changed = watch.poll(nowMs);
    if (!changed.empty())
        reload(engine, changed);
}

void ModelReloader::reloadAll(Engine& engine)
{
    std::vector<size_t> all(files.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    reload(engine, all);
}

namespace {

// A fresh creature of the same files and placement, loaded whole; swapped in
// only when its model loaded, keeping the clip and the time.
bool reloadModel(Creature& creature, const std::string& path)
{
    // Loading happens in a separate object, so a half-written export never touches the creature
    // being drawn.
    std::unique_ptr<Creature> fresh(new Creature());
    fresh->modelFile = creature.modelFile;
    fresh->animationFile = creature.animationFile;
    fresh->clipFiles = creature.clipFiles;
    fresh->clip = creature.clip;
    fresh->hiddenMesh = creature.hiddenMesh;
    fresh->hiddenMeshes = creature.hiddenMeshes;
    fresh->position = creature.position;
    fresh->rotation = creature.rotation;
    fresh->uniformScale = creature.uniformScale;
    fresh->load();
    if (fresh->meshCount == 0 || !fresh->readOk) {
        reportWarning(path, "the changed model did not load (see above): the creature keeps the last one that did.");
        return false;
    }
    // Read before the assignment below, which replaces the time along with everything else.
    const float time = creature.animationTime;
    creature = std::move(*fresh);
    creature.poseAtFrame(time);
    std::printf("Reloaded '%s'.\n", path.c_str());
    return true;
}

// The clip read again; the creatures playing it take it only when it loaded
// and fits them, at the time they were at.
void reloadClip(Engine& engine, const std::string& name, const std::string& path)
{
    Creature::forgetClip(path);
    // Shared ownership: one loaded clip can be held by several creatures and lives until the last
    // lets go.
    auto animation = std::make_shared<Md5Animation>();
    animation->load(engine.modelFolder, name);
    if (!animation->loaded) {
        reportWarning(path, "the changed animation did not load (see above): the creatures keep the last one that did.");
        return;
    }
    // The frame skeletons belong to the clip, not the creature, so they are built once, and only
    // if some creature accepts the clip.
    bool built = false;
    for (Creature* creature : engine.creatures) {
        if (creature->animationFile != name || creature->meshCount == 0)
            continue;
        const std::string mismatch = skeletonMismatch(*creature, *animation);
        if (!mismatch.empty()) {
            reportWarning(path, "the changed animation does not fit the model any more (%s): the creature keeps the "
                                "last one that did.",
                          mismatch.c_str());
            continue;
        }
        if (!built) {
            for (int f = 0; f < animation->frameCount; ++f)
                animation->buildFrameSkeleton(f);
            built = true;
        }
        const float time = creature->animationTime;
        // The shared pointer keeps the clip alive, and the raw pointer beside it refers to the
        // same object, so the two must change together.
        creature->heldAnimation = animation;
        creature->animation = animation.get();
        creature->animationFits = true;
        creature->poseAtFrame(time);
    }
    std::printf("Reloaded '%s'.\n", path.c_str());
}

// Materials and their images looked up again by every creature and surface.
void lookUpMaterialsAgain(Engine& engine)
{
    for (Creature* creature : engine.creatures)
        if (creature->meshCount > 0)
            creature->lookUpMaterials();
    for (Surface* surface : engine.surfaces) {
        if (surface->materialName.empty())
            continue;
        // A name no longer found leaves the surface with the material it had.
        if (Material* material = MaterialLibrary::instance()->find(surface->materialName)) {
            surface->material = material;
            material->loadTextures(engine.modelFolder);
        }
    }
}

// The image decoded into a new texture; every material showing the old one
// shows the new one, or, when it cannot be read, keeps the old one.
void reloadImage(const std::string& path)
{
    TextureRegistry* registry = TextureRegistry::instance();
    const auto found = registry->textures.find(path);
    // Remembered before the erase, since it is needed to restore the entry on failure and to find
    // the materials using it. 0 means no texture was registered.
    const uint32_t old = found == registry->textures.end() ? 0 : found->second;
    registry->textures.erase(path);
    const uint32_t fresh = registry->loadTexture(path.c_str());
    if (fresh == 0) {
        registry->textures[path] = old;
        reportWarning(path, "the changed image did not load (see above): the materials keep the last one that did.");
        return;
    }
    // Materials hold texture ids by value, so each slot is compared and rewritten. With old at 0
    // nothing is replaced, otherwise every empty slot would receive this image.
    for (const auto& made : MaterialLibrary::instance()->created) {
        Material& m = *made;
        for (uint32_t* texture : {&m.mapTexture, &m.diffuseMapTexture, &m.specularMapTexture, &m.normalMapTexture,
                                  &m.heightMapTexture, &m.bumpMapTexture})
            if (old != 0 && *texture == old)
                *texture = fresh;
    }
    std::printf("Reloaded '%s'.\n", path.c_str());
}

}  // namespace

void ModelReloader::reload(Engine& engine, const std::vector<size_t>& which)
{
    bool materials = false;
    for (size_t i : which) {
        const Watched& file = files[i];
        switch (file.kind) {
        case Kind::model:
            for (Creature* creature : engine.creatures)
                if (modelPath(engine.modelFolder, creature->modelFile) == file.path)
                    reloadModel(*creature, file.path);
            break;
        case Kind::clip:
            reloadClip(engine, file.name, file.path);
            break;
        case Kind::material: {
            // A copy, so the folder and name stay valid should filesRead change while the file is
            // being read.
            const MaterialLibrary::MaterialFile read = MaterialLibrary::instance()->filesRead[file.index];
            MaterialLibrary::instance()->readFile(read.folder, read.name);
            std::printf("Reloaded '%s'.\n", file.path.c_str());
            materials = true;
            break;
        }
        case Kind::image:
            reloadImage(file.path);
            break;
        }
    }
    // Done once after the loop, however many material files changed, so the lookups see all of
    // them reread.
    if (materials)
        lookUpMaterialsAgain(engine);
    // New images and files (a material naming another image) are watched
    // from now on, from what was just read.
    watchFiles(engine, watching);
}
