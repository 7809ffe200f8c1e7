/*
 * Checks a scene's content without drawing it: models, animations, materials, images and shader
 * files go through the loaders, and a line is printed for what each gave. runModelCheck walks the
 * creatures, then the surfaces, then the shaders, with one ModelCheck object that adds up the
 * faults and remembers the materials already listed. A creature's model is read first, since the
 * animation and the materials are checked against its joints and meshes. Image files end up in
 * checkImage, which decodes them. The result is 0 for a pass and 1 for a failure.
 */
#include "tools/ModelCheck.h"

#include "engine/Engine.h"
#include "material/ImageHeader.h"
#include "material/Material.h"
#include "material/TextureRegistry.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/Md5Scan.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "scene/Surface.h"
#include "tools/ShaderReload.h"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// "1 mesh", "3 meshes".
std::string counted(int count, const char* one, const char* many)
{
    // Only 1 takes the singular, so zero reads "0 meshes".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One object serves the whole check, so that a material shared by creatures and surfaces has its
// images listed and their faults counted once. It keeps a reference to the engine, which must
// outlive it.
class ModelCheck {
public:
    explicit ModelCheck(const Engine& engine_) : engine(engine_) {}

    void creature(int number, Creature& creature);
    void surface(int number, const Surface& surface);
    void shaderFiles();

    // Faults found by this object alone; runModelCheck adds those counted before it started.
    int faults = 0;

private:
    bool model(Creature& creature, const std::string& path);
    void bounds(Creature& creature);
    void animation(const Creature& creature, bool modelRead);
    // alreadyCounted: a missing material was counted when the scene named it.
    void material(const std::string& name, const char* indent, bool alreadyCounted = false);
    bool image(const Material& material, const char* slot, const std::string& file, bool retryWithTga,
               const char* indent);

    const Engine& engine;
    // Names found and described so far. A missing material is not entered, so it is reported again
    // wherever it is used.
    std::set<std::string> listedMaterials;
};

void ModelCheck::creature(int number, Creature& creature)
{
    const std::string path = modelPath(engine.modelFolder, creature.modelFile);
    std::printf("Creature %d: model '%s'\n", number, path.c_str());
    const bool read = model(creature, path);
    // Run even when the model could not be read: the animation file is then checked by itself,
    // without comparing joints.
    animation(creature, read);
    // Each of its materials once, in the order of the meshes, with the lines the run says for them.
    creature.reportSceneOptions();
    // Kept per creature, unlike listedMaterials: meshes sharing a material give one line here,
    // while the next creature using it gets its own short line.
    std::set<std::string> named;
    for (int m = 0; m < creature.meshCount; ++m) {
        const Material* found = creature.findMeshMaterial(m);
        // With the lines a run gives for a material not found, and its hint.
        creature.reportMeshMaterial(m, found, true);
        // Applies only when nothing names a material: no shader line and no -material for this
        // mesh. The fault is counted here and the loop moves on, so that material() does not count
        // the same mesh again.
        if (!found && creature.meshMaterials.count(m) == 0 && creature.meshes[m].shaderLineMissing) {
            std::printf("  mesh %d: no shader line, so no material\n", m);
            ++faults;
            continue;
        }
        const std::string name = creature.materialNameOf(m);
        if (named.insert(name).second)
            material(name, "  ");
    }
}

// Fills the creature from its file and prints its totals and meshes. False means that nothing
// could be read, which counts as one fault; the caller then skips the joint comparison.
bool ModelCheck::model(Creature& creature, const std::string& path)
{
    std::string text;
    // The readers raise this count themselves. Comparing before and after turns however many
    // faults they named in this file into a single one here.
    const int faultsBefore = contentFaultCount();
    if (!readMd5File(path, text) || !readMd5Mesh(text, path, creature)) {
        std::printf("  the model could not be read (see the line above)\n");
        ++faults;
        return false;
    }
    // Read, but with a fault named (a block without its brace).
    faults += contentFaultCount() > faultsBefore ? 1 : 0;
    int vertices = 0, triangles = 0;
    for (const Md5Mesh& mesh : creature.meshes) {
        vertices += mesh.vertexCount;
        triangles += mesh.triangleCount;
    }
    std::printf("  %s, %s, %s, %s\n", counted(creature.jointCount, "joint", "joints").c_str(),
                counted(creature.meshCount, "mesh", "meshes").c_str(), counted(vertices, "vertex", "vertices").c_str(),
                counted(triangles, "triangle", "triangles").c_str());
    bounds(creature);
    for (int m = 0; m < creature.meshCount; ++m) {
        const Md5Mesh& mesh = creature.meshes[m];
        std::printf("  mesh %d: %s, %s, material '%s'%s%s\n", m,
                    counted(mesh.vertexCount, "vertex", "vertices").c_str(),
                    counted(mesh.triangleCount, "triangle", "triangles").c_str(), creature.materialNameOf(m).c_str(),
                    creature.meshMaterials.count(m) ? " (by -material)" : "",
                    creature.hidesMesh(m) ? ", hidden by -nodraw" : "");
    }
    return true;
}

// The bind pose as the frame's skinning computes it, in the model's own
// coordinates (z up; the scene stands the model upright). Meshes a -nodraw
// hides are left out, as the run's height leaves them out.
void ModelCheck::bounds(Creature& creature)
{
    // Comes before skinVertices, whose results are read from meshPositions below.
    creature.prepareMeshes();
    // Starting from the opposite extremes lets the first vertex set both corners. -FLT_MAX is
    // needed for high because FLT_MIN is a small positive number, which would be wrong for a model
    // lying wholly below zero.
    Float3 low{FLT_MAX, FLT_MAX, FLT_MAX};
    Float3 high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    bool anyHidden = false;
    for (int m = 0; m < creature.meshCount; ++m) {
        if (creature.hidesMesh(m)) {
            anyHidden = true;
            continue;
        }
        creature.skinVertices(m);
        const std::vector<float>& positions = creature.meshPositions[m];
        // Three floats to a vertex. Writing i + 2 < size() and not i < size() - 2 matters for an
        // empty mesh, where the unsigned subtraction would wrap to a huge number.
        for (size_t i = 0; i + 2 < positions.size(); i += 3) {
            low = Float3{std::min(low.x, positions[i]), std::min(low.y, positions[i + 1]),
                         std::min(low.z, positions[i + 2])};
            high = Float3{std::max(high.x, positions[i]), std::max(high.y, positions[i + 1]),
                          std::max(high.z, positions[i + 2])};
            any = true;
        }
    }
    if (!any) {
        std::printf(anyHidden ? "  bounds: every mesh with vertices is hidden by -nodraw; height 0.00\n"
                              : "  bounds: the model has no vertices\n");
        return;
    }
    std::printf("  bounds (model space, z up%s): min %.2f %.2f %.2f, max %.2f %.2f %.2f; height %.2f\n",
                anyHidden ? ", hidden meshes left out" : "", low.x, low.y, low.z, high.x, high.y, high.z,
                high.z - low.z);
    // Only the height is scaled; the corners above stay in model units. A height of 60 with Cscale
    // 0.5 is given as 30.00.
    if (creature.uniformScale != 1.0f)
        std::printf("  Cscale %g: height %.2f in the scene\n", static_cast<double>(creature.uniformScale),
                    static_cast<double>((high.z - low.z) * creature.uniformScale));
}

// Loads the clip into a local Md5Animation, so the creature is left as it was. An unreadable file
// or a skeleton that differs counts as a fault; having no animation, or joints that differ only in
// name, does not.
void ModelCheck::animation(const Creature& creature, bool modelRead)
{
    if (creature.animationFile.empty()) {
        std::printf("  animation: none\n");
        return;
    }
    const std::string path = modelPath(engine.modelFolder, creature.animationFile);
    Md5Animation animation;
    const int faultsBefore = contentFaultCount();
    animation.load(engine.modelFolder, creature.animationFile);
    if (!animation.loaded) {
        std::printf("  animation '%s': could not be read (see the line above)\n", path.c_str());
        ++faults;
        return;
    }
    faults += contentFaultCount() > faultsBefore ? 1 : 0;
    // Left without a line end: each of the cases below finishes the line with its own verdict, and
    // a new case must do so too.
    std::printf("  animation '%s': %s, %s at %d frames a second", path.c_str(),
                counted(animation.jointCount, "joint", "joints").c_str(),
                counted(animation.frameCount, "frame", "frames").c_str(), animation.frameRate);
    if (!modelRead) {
        std::printf("; no mesh to match\n");
        return;
    }
    const std::string difference = skeletonMismatch(creature, animation);
    const std::string renamed = skeletonRenamedJoint(creature, animation);
    // Names matter only once the skeletons agree otherwise. The clip is applied by joint index, so
    // a renamed joint is reported but is no fault.
    if (difference.empty() && !renamed.empty()) {
        std::printf("; plays on the mesh by joint index (joint names differ)\n");
        creature.reportRenamedJoints(renamed);
        return;
    }
    if (difference.empty()) {
        std::printf("; matches the mesh\n");
        return;
    }
    std::printf("; does NOT match the mesh: %s\n", difference.c_str());
    ++faults;
}

// Describes a material and checks the images it names. The full listing comes at its first use;
// later uses get one line, and so do not count its missing images again.
void ModelCheck::material(const std::string& name, const char* indent, bool alreadyCounted)
{
    const Material* found = MaterialLibrary::instance()->find(name);
    if (!found) {
        std::printf("%smaterial '%s': NOT found in the material files read\n", indent, name.c_str());
        faults += alreadyCounted ? 0 : 1;
        return;
    }
    if (!listedMaterials.insert(name).second) {
        std::printf("%smaterial '%s': found (its images are listed above)\n", indent, name.c_str());
        return;
    }
    std::printf("%smaterial '%s': found\n", indent, name.c_str());
    // How it draws besides its images: what the keywords set, defaults included.
    std::string alpha = "alphatest off";
    if (found->alphaTests()) {
        char text[96];
        // The text names the side that is discarded: with a threshold of 0.5 and alphaTestBelow
        // unset it reads "alphatest 0.5 (alpha below it discarded)".
        std::snprintf(text, sizeof text, "alphatest %.3g (alpha %s it discarded)",
                      static_cast<double>(found->alphaTest), found->alphaTestBelow ? "at or above" : "below");
        alpha = text;
    }
    std::printf("%s  %s, %s, normal map green %s\n", indent, alpha.c_str(),
                found->twoSided ? "two-sided" : "one-sided (front faces)",
                found->normalGreenUp ? "up the image (normalgreenup)" : "down the image");
    // The slots Material::loadTextures loads, in its order; normal and height
    // maps are also looked for with ".tga" appended.
    const struct {
        const char* slot;
        // A reference into the material and not a copy, so the table is good only while the
        // material stays in place.
        const std::string& file;
        bool retryWithTga;
    } slots[] = {
        {"map", found->mapFilename, false},
        {"diffusemap", found->diffuseMapFilename, false},
        {"specularmap", found->specularMapFilename, false},
        {"normalmap", found->normalMapFilename, true},
        {"heightmap", found->heightMapFilename, true},
        {"bumpmap", found->bumpFilename, false},
    };
    const std::string deeper = std::string(indent) + "  ";
    bool any = false;
    for (const auto& slot : slots) {
        // An unnamed slot is no fault, and neither is a material that names no image at all.
        if (slot.file.empty())
            continue;
        any = true;
        if (!image(*found, slot.slot, slot.file, slot.retryWithTga, deeper.c_str()))
            ++faults;
    }
    if (!any)
        std::printf("%snames no image\n", deeper.c_str());
}

// Picks the folder, then leaves the verdict to checkImage. Once a folder holds the file, its
// result stands: an image there that does not decode is a fault, even if a good one lies in the
// model folder.
bool ModelCheck::image(const Material& material, const char* slot, const std::string& file, bool retryWithTga,
                       const char* indent)
{
    // Where the run looks first (beside a command-line model, beside the
    // material file): the first folder holding a file of that name is checked.
    for (const std::string& folder : material.imageFoldersBefore(engine.modelFolder))
        for (const ImageCandidate& candidate : imageCandidates(modelPath(folder, file), retryWithTga))
            if (pathExists(candidate.path))
                return checkImage(slot, modelPath(folder, file), retryWithTga, indent);
    // Reached when none of the earlier folders has the file, so a missing image is reported with
    // its path in the model folder.
    return checkImage(slot, modelPath(engine.modelFolder, file), retryWithTga, indent);
}

const char* surfaceKindName(SurfaceKind kind)
{
    switch (kind) {
    case SurfaceKind::Wall:
        return "wall";
    case SurfaceKind::Floor:
        return "floor";
    case SurfaceKind::Ceiling:
        return "ceiling";
    }
    // Reached only for a value outside the three kinds above.
    return "surface";
}

void ModelCheck::surface(int number, const Surface& surface)
{
    std::printf("Surface %d (%s):", number, surfaceKindName(surface.kind));
    // A surface without a material is noted but not counted as a fault.
    if (surface.materialName.empty()) {
        std::printf(" no material\n");
        return;
    }
    std::printf("\n");
    material(surface.materialName, "  ", true);
}

// The six files the shader folder must hold, each read whole as the run
// reads it. Without them nothing is shaded: the run draws unshadowed.
void ModelCheck::shaderFiles()
{
    int missing = 0;
    // Each slot has two stages, one file for each. The 6 in the messages below is written out, so
    // it has to change along with kShaderProgramSlots.
    for (int slot = 0; slot < kShaderProgramSlots; ++slot)
        for (int stage = 0; stage < 2; ++stage) {
            const std::string path = engine.shaderFolder + shaderFileOf(slot, stage);
            std::string text;
            const FileRead read = readWholeFile(path, text);
            // An empty file reads without error but holds no shader, so it counts as missing too.
            if (read == FileRead::ok && !text.empty())
                continue;
            ++missing;
            std::printf("  shader '%s': %s\n", path.c_str(),
                        read == FileRead::ok ? "empty"
                        : read == FileRead::notOpened ? (isFolder(path) ? "is a folder" : "missing")
                                                      : "refused (see the line above)");
        }
    if (missing == 0)
        std::printf("Shaders in '%s': all 6 files found and readable\n", engine.shaderFolder.c_str());
    else
        std::printf("Shaders in '%s': %d of the 6 files missing or unreadable (listed above)\n",
                    engine.shaderFolder.c_str(), missing);
    faults += missing;
}

}  // namespace

// Tries the candidate names in turn and returns true at the first that decodes. A refused one is
// reported but does not end the search, so a later name can still succeed; the caller then counts
// no fault.
bool checkImage(const char* slot, const std::string& path, bool retryWithTga, const char* indent)
{
    // The names the loader tries, in its order, each read and decoded by the
    // loader itself: whatever the run refuses (a size, a cut file, a bad
    // checksum, data that does not decode) fails here too.
    bool refused = false;
    const std::vector<ImageCandidate> candidates = imageCandidates(path, retryWithTga);
    for (const ImageCandidate& candidate : candidates) {
        // Alternative names are passed over silently when absent. Names marked reportMissing go on
        // to the loader even then.
        if (!candidate.reportMissing && !pathExists(candidate.path))
            continue;
        FileRead read = FileRead::ok;
        std::string bytes;
        SDL_Surface* image = readImageFile(candidate.path, kCheckedTextureSize, read, bytes);
        // Stays empty when the file was found under the very name asked for; otherwise the line
        // also says which name was used.
        const std::string foundAs = candidate.path == path ? "" : " as '" + candidate.path + "'";
        if (image) {
            const ImageHeader header =
                readImageHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), candidate.path);
            std::printf("%s%s '%s': found%s, %zu bytes, %s %d x %d\n", indent, slot, path.c_str(), foundAs.c_str(),
                        bytes.size(), header.format, image->w, image->h);
            // The decoded image was needed only for its size, which is printed just before, and is
            // freed here on the one path that has it.
            SDL_FreeSurface(image);
            return true;
        }
        if (read == FileRead::notOpened)
            continue;
        std::printf("%s%s '%s': refused%s (see the line above)\n", indent, slot, path.c_str(), foundAs.c_str());
        refused = true;
    }
    // After a refusal the reason has already been printed, and "missing" would contradict it.
    if (!refused) {
        const bool folder = isFolder(path);
        const std::string tried = candidates.size() > 1 && !folder ? " (tried " + triedNames(candidates) + ")" : "";
        std::printf("%s%s '%s': %s%s\n", indent, slot, path.c_str(), folder ? "is a folder" : "missing", tried.c_str());
    }
    return false;
}

// Takes the readers' fault count before any check starts. The checks raise that count as well
// while adding to their own, so reading it later would count the same faults twice.
int runModelCheck(Engine& engine)
{
    // The configuration, scene and material files have had their say.
    const int readFaults = contentFaultCount();
    std::printf("Checking %s and %s.\n",
                counted(static_cast<int>(engine.creatures.size()), "creature", "creatures").c_str(),
                counted(static_cast<int>(engine.surfaces.size()), "surface", "surfaces").c_str());
    ModelCheck check(engine);
    // Numbered from 0, as the run's lines name them ("creature 0", "surface 0").
    for (size_t i = 0; i < engine.creatures.size(); ++i)
        check.creature(static_cast<int>(i), *engine.creatures[i]);
    // Needs all the creatures read, so it follows the loop over them.
    reportSharedEmptyShader(engine.creatures);
    for (size_t i = 0; i < engine.surfaces.size(); ++i)
        check.surface(static_cast<int>(i), *engine.surfaces[i]);
    check.shaderFiles();

    // One fault from the scene files and two from the checks make 3.
    const int faults = readFaults + check.faults;
    // The readers' count is tested once more, since a fault they named during the checks may not
    // have reached the sum. The check then fails with a sum of 0, and the message below raises it
    // to 1.
    if (faults == 0 && contentFaultCount() == 0) {
        std::printf("Check passed: everything loads and matches.\n");
        return 0;
    }
    std::printf("Check failed: %s (see the lines above).\n", counted(std::max(faults, 1), "fault", "faults").c_str());
    return 1;
}
