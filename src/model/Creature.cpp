/*
 * Loads creatures, shares what they have in common and draws their meshes. loadCreatures takes
 * them in order: the first to name a model reads it, and later ones copy from it and repeat the
 * lines that read printed. A load goes from model to materials, prepared meshes, detail levels and
 * buffers, then to the animation, which must match the model's skeleton to play. Drawing picks a
 * level for each mesh from detailLevel and, for a pass that allows it, a coarser index list.
 * Engine::engine must be set, as folder, shader and creature names come from it.
 */
#include "model/Creature.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "gl/MeshArrays.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "math/Quaternion.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/Md5Scan.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <string>

namespace {

template <class T>
void release(std::vector<T>& v)
{
    // clear() would keep the capacity; the temporary takes the old storage and frees it at the end
    // of the statement.
    std::vector<T>().swap(v);
}

// The same call for shared arrays, so that sizeMeshArrays can treat both kinds alike.
template <class T>
void release(SharedArray<T>& shared)
{
    shared.resize(0);
}

}  // namespace

void Creature::load(std::string* modelSaid, AnimationReads* reads)
{
    loadGuarded([&] {
        readModelAndAnimation(modelSaid, reads);
        reportLoaded();
    });
}

// The reader must be loaded already. prepareMeshes and makeDetailLevels are left out because the
// copied arrays already hold the reader's results; materials, buffers and the animation are
// settled for this creature.
void Creature::loadWithModelOf(const Creature& reader, const std::string& modelSaid, AnimationReads* reads)
{
    loadGuarded([&] {
        // The same lines as a read of the file would print, in the same place.
        std::fputs(modelSaid.c_str(), stdout);
        tangentAttribute = shaderTangentLocation();
        copyModelOf(reader);
        // Printed afresh rather than repeated from modelSaid, because -nodraw and -material belong
        // to the creature and not to the model.
        reportSceneOptions();
        lookUpMaterials();
        createBuffers();
        readAnimation(reads);
        reportLoaded();
    });
}

// Gives -1 when there is no creature shader; drawMesh passes the value on as the tangent
// attribute's location.
int32_t Creature::shaderTangentLocation()
{
    const CreatureShader* shader = Engine::engine->creatureShader;
    return shader ? shader->tangentLocation : -1;
}

template <class Load>
void Creature::loadGuarded(Load load)
{
    // A model too large for the memory there is costs this creature only.
    try {
        load();
    } catch (const std::bad_alloc&) {
        // The exception can come halfway, with some arrays sized and others not, so all go back to
        // empty before anything uses them.
        makeEmpty();
        reportError(modelPath(Engine::engine->modelFolder, modelFile), "there is not enough memory to load it: the "
                                                                       "creature is left empty.\n");
    }
}

void loadCreatures(const std::string& modelFolder, const std::vector<Creature*>& creatures)
{
    struct ModelRead {
        const Creature* reader;
        std::string said;
    };
    std::map<std::string, ModelRead> reads;
    // Lives for this call only; the animations outlast it because each creature holds its own in
    // heldAnimation.
    AnimationReads animationReads;
    for (Creature* creature : creatures) {
        const std::string path = modelPath(modelFolder, creature->modelFile);
        auto read = reads.find(path);
        // A creature refused before its read (readOk 0) goes through load, which leaves it empty.
        if (read != reads.end() && creature->readOk) {
            creature->loadWithModelOf(*read->second.reader, read->second.said, &animationReads);
            continue;
        }
        std::string said;
        creature->load(&said, &animationReads);
        // A model that failed is not recorded, so the next creature that names it reads the file
        // again and prints its own messages.
        if (creature->meshCount > 0 && creature->readOk)
            reads.emplace(path, ModelRead{creature, said});
    }
    // Comes last because it compares meshes across all the creatures, which must have their shader
    // names by then.
    reportSharedEmptyShader(creatures);
}

void reportSharedEmptyShader(const std::vector<Creature*>& creatures)
{
    // One model named by several creatures shares its material as it should.
    std::set<std::pair<std::string, int>> meshes;
    std::string listed;
    for (size_t c = 0; c < creatures.size(); ++c) {
        const Creature& creature = *creatures[c];
        for (int m = 0; m < creature.meshCount; ++m) {
            // Counts a mesh whose shader line is there but empty. One with a -material choice no
            // longer uses the empty name, and one without a shader line is reported by
            // reportMeshMaterial.
            if (creature.meshes[m].shaderLineMissing || creature.meshMaterials.count(m) ||
                creature.meshes[m].shader[0] != '\0')
                continue;
            if (meshes.insert({creature.modelFile, m}).second)
                listed += (listed.empty() ? "" : ", ") + ("creature " + std::to_string(c)) + " mesh " +
                          std::to_string(m) + " ('" + creature.modelFile + "')";
        }
    }
    // A single such mesh has the empty name to itself; it takes two different ones to clash.
    if (meshes.size() < 2)
        return;
    reportWarning("",
                  "%zu meshes say shader \"\" (%s): they all take the one material with an empty name, or none. "
                  "Give each mesh its own with the creature option -material N NAME (N the mesh's index, from 0), "
                  "such as: creature -model flag.md5mesh -material 0 flag_cloth -material 1 flag_pole.",
                  meshes.size(), listed.c_str());
}

// Leaves a creature that the other methods can still be called on: with meshCount 0 their loops do
// nothing, and without an animation there is nothing to advance. readOk 0 also keeps loadCreatures
// from using it as a reader.
void Creature::makeEmpty()
{
    readOk = 0;
    // Cleared along with heldAnimation, which owns the object it points to; left alone, it could
    // dangle.
    animation = nullptr;
    heldAnimation.reset();
    release(joints);
    jointCount = 0;
    sizeMeshArrays(0);
}

// Gives the arrays listed here one common length, so that a mesh index below meshCount is valid in
// each. A new array indexed by mesh belongs in this list. A count of 0 also gives the storage back
// instead of keeping the capacity.
void Creature::sizeMeshArrays(int32_t count)
{
    auto size = [count](auto& array) {
        if (count == 0)
            release(array);
        else
            array.resize(static_cast<size_t>(count));
    };
    meshCount = count;
    size(meshes);
    size(meshTangents);
    size(meshIndices);
    size(meshLevels);
    size(meshPositions);
    size(meshNormals);
    size(meshTexCoords);
    size(positionBuffers);
    size(normalBuffers);
    size(tangentBuffers);
    size(skinStoreVertices);
    size(texCoordBuffers);
    size(indexBuffers);
    size(skinLayouts);
    size(bindPoseZ);
}

void Creature::readModelAndAnimation(std::string* modelSaid, AnimationReads* reads)
{
    tangentAttribute = shaderTangentLocation();
    std::string path = modelPath(Engine::engine->modelFolder, modelFile);
    std::string text;
    // A file that cannot be read ends the load here, without the animation; one that is read but
    // refused by readMd5Mesh still goes on to it.
    if (!readMd5File(path, text))
        return;

    if (readMd5Mesh(text, path, *this, modelSaid)) {
        reportSceneOptions();
        lookUpMaterials();
        prepareMeshes();
        makeDetailLevels();
        createBuffers();
    }
    // The animation is read even when the model was not.
    readAnimation(reads);
}

// Settles each mesh's material, reports a choice that leads nowhere and loads the textures of one
// that was found. A null result is stored too: a creature with a copied model would otherwise keep
// the material its reader chose.
void Creature::lookUpMaterials()
{
    for (int i = 0; i < meshCount; ++i) {
        Material* material = findMeshMaterial(i);
        // A shared model already holds the same material: edited, it would be copied.
        if (meshes[i].material != material)
            meshes.edit()[i].material = material;
        reportMeshMaterial(i, material, true);
        if (material)
            material->loadTextures(Engine::engine->modelFolder);
    }
}

// Returns null without a search when neither -material nor a shader line names anything; looking
// up the empty name instead could find the material that really is called that.
Material* Creature::findMeshMaterial(int meshIndex) const
{
    if (meshMaterials.count(meshIndex) == 0 && meshes[meshIndex].shaderLineMissing)
        return nullptr;
    return MaterialLibrary::instance()->find(materialNameOf(meshIndex));
}

// Reports at most one of three lookup cases: a -material name nobody defines, a missing shader
// line, or a shader name not found. notFoundLines silences only the last. The remark on a name cut
// at a blank is separate and is dropped when -material replaces that name.
void Creature::reportMeshMaterial(int i, const Material* material, bool notFoundLines) const
{
    const std::string path = modelPath(Engine::engine->modelFolder, modelFile);
    const Md5Mesh& mesh = meshes[i];
    const auto chosen = meshMaterials.find(i);
    const bool byScene = chosen != meshMaterials.end();
    if (byScene && !material) {
        reportWarning(path,
                      "%s, -material %d '%s': no material file defines it; mesh %d is drawn without its material. "
                      "Name a material exactly as its material file does.",
                      sceneName().c_str(), i, chosen->second.c_str(), i);
    } else if (!byScene && mesh.shaderLineMissing) {
        reportWarning(path,
                      "%s, mesh %d has no shader line, so it has no material and is drawn without one. Write its "
                      "shader line, or give the creature the option -material %d NAME.",
                      sceneName().c_str(), i, i);
    } else if (!material && notFoundLines) {
        std::printf("Shader '%s'was NOT found in the library:\n", mesh.shader);
        reportMissingMaterial(i);
    }
    if (!byScene && mesh.shaderCutAtBlank)
        reportWarning(path,
                      "the shader name of mesh %d has a blank in it: names end at the first blank, so it is looked "
                      "up as '%s'; name the material without blanks.",
                      i, mesh.shader);
}

// The creature's -material option goes before the model's shader name, as it does in
// findMeshMaterial and reportMeshMaterial.
std::string Creature::materialNameOf(int meshIndex) const
{
    const auto chosen = meshMaterials.find(meshIndex);
    return chosen != meshMaterials.end() ? chosen->second : meshes[meshIndex].shader;
}

void Creature::reportSceneOptions() const
{
    const std::string path = modelPath(Engine::engine->modelFolder, modelFile);
    const std::string had = std::to_string(meshCount) + (meshCount == 1 ? " mesh" : " meshes");
    // Indices start at 0: with 2 meshes, -nodraw 1 is the last that hides something and -nodraw 2
    // is reported. The loop below applies the same limit to -material.
    for (int32_t hidden : hiddenMeshes)
        if (hidden >= meshCount)
            reportWarning(path, "%s, -nodraw %d: the model has %s (0 to %d), so it hides nothing.",
                          sceneName().c_str(), hidden, had.c_str(), meshCount - 1);
    for (const auto& chosen : meshMaterials)
        if (chosen.first >= meshCount)
            reportWarning(path, "%s, -material %d '%s': the model has %s (0 to %d), so it gives no mesh a material.",
                          sceneName().c_str(), chosen.first, chosen.second.c_str(), had.c_str(), meshCount - 1);
}

// The number is the creature's place in Engine's list, searched by address on each call. The
// result is never empty, which callers rely on when they capitalise its first letter.
std::string Creature::sceneName() const
{
    const std::vector<Creature*>& creatures = Engine::engine->creatures;
    const auto found = std::find(creatures.begin(), creatures.end(), this);
    return found == creatures.end() ? "a creature" : "creature " + std::to_string(found - creatures.begin());
}

void Creature::reportMissingMaterial(int meshIndex) const
{
    const MaterialLibrary* library = MaterialLibrary::instance();
    const std::string name = meshes[meshIndex].shader;
    // Every material file of the scene has been read by now, so the order of
    // the scene's lines is never the cause here, unlike for a surface.
    std::string read;
    constexpr size_t kNamesListed = 6;
    size_t listed = 0;
    for (const auto& entry : library->materials) {
        // Stops after six names: with 9 materials, six are listed and "and 3 more" follows.
        if (listed == kNamesListed)
            break;
        // listed++ yields the count before this name, so the first gets a colon and the rest a
        // comma.
        read += (listed++ ? ", '" : ": '") + entry.first + "'";
    }
    if (library->materials.size() > kNamesListed)
        read += " and " + std::to_string(library->materials.size() - kNamesListed) + " more";
    const size_t count = library->materials.size();
    const std::string materialsRead = count == 0 ? "the scene's material files define none"
                                                 : std::to_string(count) + " material" + (count == 1 ? "" : "s") +
                                                       " read" + read;

    // The causes are tried from the most specific to general advice, and the first that applies is
    // told. Every branch must set some text, because the warning below reads hint[0] and prints
    // the rest from hint.c_str() + 1.
    std::string hint;
    if (name.empty())
        hint = "its shader line is shader \"\": the material for it is a block whose '{' comes before any name line "
               "of its material file";
    else if (const Material* cut = library->findCutAtBlank(name))
        hint = "names end at the first blank, and '" + cut->sourceFile + "' defines '" + cut->name +
               "': rename the material without blanks";
    else if (const Material* cased = library->findIgnoringCase(name))
        hint = "'" + cased->sourceFile + "' defines '" + cased->name +
               "', which differs in letter case only: names must match exactly";
    else
        hint = "name a material exactly as the shader line does (letter case and folders included), in a material "
               "file the scene lists";
    reportWarning(modelPath(Engine::engine->modelFolder, modelFile),
                  "%s, mesh %d looks for the material '%s', which no material file defines (%s); the mesh is drawn "
                  "without its material. %c%s.",
                  sceneName().c_str(), meshIndex, name.c_str(), materialsRead.c_str(),
                  static_cast<char>(std::toupper(static_cast<unsigned char>(hint[0]))), hint.c_str() + 1);
}

// Measures the visible meshes along z and applies uniformScale. Where no range is stored, it skins
// with the current joints, so the result is the bind pose's only as long as no animation has moved
// them.
float Creature::bindPoseHeight() const
{
    // The limits start reversed, so the first range or vertex sets both. If nothing visible is
    // found, high stays below low and the result is 0.
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (int m = 0; m < meshCount; ++m) {
        if (hidesMesh(m))
            continue;
        // A range worked out earlier spares the walk over this mesh's vertices and weights.
        if (bindPoseZ[m].made) {
            low = std::min(low, bindPoseZ[m].low);
            high = std::max(high, bindPoseZ[m].high);
            continue;
        }
        const Md5Mesh& mesh = meshes[m];
        for (const Md5Vertex& vertex : mesh.vertices) {
            float z = 0.0f;
            for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
                const Md5Weight& weight = mesh.weights[k];
                const Md5Joint& joint = joints[weight.jointIndex];
                // The usual skinning sum, reduced to z: two weights with bias 0.5 that place the
                // vertex at heights 10 and 20 give 15.
                z += weight.bias * (joint.position.z + rotate(joint.orientation, weight.position).z);
            }
            low = std::min(low, z);
            high = std::max(high, z);
        }
    }
    return high >= low ? (high - low) * uniformScale : 0.0f;
}

void Creature::reportLoaded() const
{
    // An empty creature gets no summary line.
    if (meshCount == 0)
        return;
    int64_t vertices = 0;
    int32_t hidden = 0;
    for (int m = 0; m < meshCount; ++m) {
        vertices += meshes[m].vertexCount;
        hidden += hidesMesh(m) ? 1 : 0;
    }
    std::string hiddenSaid = hidden ? " (" + std::to_string(hidden) + " hidden)" : "";
    // Stays as it is when no animation is held. One that is held but did not load, or does not fit
    // the skeleton, is named as not played.
    std::string animationSaid = "no animation";
    if (animation && animation->loaded && animationFits)
        animationSaid = "animation '" + animationFile + "': " + std::to_string(animation->frameCount) + " frame" +
                        (animation->frameCount == 1 ? "" : "s") + " at " + std::to_string(animation->frameRate) +
                        " fps";
    else if (animation)
        animationSaid = "animation '" + animationFile + "' not played (see above)";
    std::string name = sceneName();
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    std::printf("%s '%s': %d mesh%s%s, %d joints, %lld vertices, %.1f units high; %s.\n", name.c_str(),
                modelPath(Engine::engine->modelFolder, modelFile).c_str(), meshCount, meshCount == 1 ? "" : "es",
                hiddenSaid.c_str(), jointCount, static_cast<long long>(vertices),
                static_cast<double>(bindPoseHeight()), animationSaid.c_str());
}

// Takes over the reader's model as its load left it. Nothing is read or prepared again, so a field
// that a model read fills in has to be copied here as well.
void Creature::copyModelOf(const Creature& reader)
{
    formatVersion = reader.formatVersion;
    std::memcpy(commandLine, reader.commandLine, sizeof commandLine);
    std::memcpy(lineBuffer, reader.lineBuffer, sizeof lineBuffer);
    // A plain vector, so this creature gets joints of its own to pose. They are copied in the
    // reader's current pose, which is why the copy has to come before the reader is animated.
    joints = reader.joints;
    jointCount = reader.jointCount;
    // Buffers are the creature's own, made after the copy: sized afresh, all 0.
    sizeMeshArrays(0);
    // Going through 0 drops any old values, so that buffer names start at 0 and none is taken over
    // from the reader.
    sizeMeshArrays(reader.meshCount);
    // The read-only model is shared; the skinned arrays are this creature's.
    meshes = reader.meshes;
    meshIndices = reader.meshIndices;
    meshLevels = reader.meshLevels;
    modelBuffers = reader.modelBuffers;
    meshTexCoords = reader.meshTexCoords;
    skinLayouts = reader.skinLayouts;
    meshTangents = reader.meshTangents;
    meshPositions = reader.meshPositions;
    meshNormals = reader.meshNormals;
    skinJointRows = reader.skinJointRows;
    bindPoseZ = reader.bindPoseZ;
}

// With reads, creatures that name the same file share one loaded animation; without it, the result
// belongs to this creature's load alone. Whether the animation fits is still decided per creature,
// as the models can differ.
void Creature::readAnimation(AnimationReads* reads)
{
    if (animationFile.empty())
        return;
    const std::string& folder = Engine::engine->modelFolder;
    const std::string path = modelPath(folder, animationFile);
    AnimationReads::Read* known = nullptr;
    if (reads) {
        auto found = reads->byPath.find(path);
        known = found == reads->byPath.end() ? nullptr : &found->second;
    }
    AnimationReads::Read own;
    if (known) {
        // The same lines as a read of the file would print.
        std::fputs(known->said.c_str(), stdout);
    } else {
        own.animation = std::make_shared<Md5Animation>();
        own.animation->load(folder, animationFile, reads ? &own.said : nullptr);
        // Only an animation that loaded is recorded. A failed one is loaded again by the next
        // creature that names it.
        if (reads && own.animation->loaded)
            known = &reads->byPath.emplace(path, own).first->second;
    }
    // A reference and not a copy, so that setting skeletonsBuilt below reaches the shared entry
    // and later creatures skip the build.
    AnimationReads::Read& read = known ? *known : own;
    // Held even when the load failed, so that reportLoaded can tell an animation that is not
    // played from none at all.
    heldAnimation = read.animation;
    animation = read.animation.get();
    if (!animation->loaded)
        return;
    // A model that was not read has no skeleton to match, and draws nothing.
    if (meshCount > 0) {
        // Has to come before the skeletons are built: on a mismatch the method returns with
        // animationFits false, and the methods that pose the creature then leave its joints alone.
        const std::string mismatch = skeletonMismatch(*this, *animation);
        if (!mismatch.empty()) {
            animationFits = false;
            reportError(modelPath(Engine::engine->modelFolder, animationFile),
                        "%s ('%s') does not play it, its joints do not match: %s. The creature stands in its bind "
                        "pose; give it an animation made for its own skeleton.",
                        sceneName().c_str(), modelFile.c_str(), mismatch.c_str());
            return;
        }
        // Count and parents match by now, so a differing name is only worth a warning: joints are
        // paired by index.
        const std::string renamed = skeletonRenamedJoint(*this, *animation);
        if (!renamed.empty())
            reportRenamedJoints(renamed);
    }
    // Built from the animation alone, so once serves every creature it fits.
    if (read.skeletonsBuilt)
        return;
    for (int f = 0; f < read.animation->frameCount; ++f)
        read.animation->buildFrameSkeleton(f);
    read.skeletonsBuilt = true;
}

// Makes the levels, or clears old ones when levels are switched off. A mesh that has none is then
// skipped, since edit() would copy a shared array for no change.
void Creature::makeDetailLevels()
{
    const bool levels = Engine::engine->levelOfDetail;
    for (int i = 0; i < meshCount; ++i)
        if (levels || !meshLevels[i].coarser.empty())
            meshLevels.edit()[i] = levels ? makeMeshLevels(meshes[i], joints) : MeshLevels();
}

// Holds the level within 0 to kDetailLevels - 1. A change calls for new skinning because a coarser
// level has its own vertex count and skin layout, so arrays skinned for the old level do not match
// the new one.
void Creature::setDetailLevel(int32_t level)
{
    level = std::max(0, std::min(level, kDetailLevels - 1));
    if (level != detailLevel)
        skinPending = true;
    detailLevel = level;
}

// One for the full mesh plus the coarser levels of the visible mesh that has the most, so the
// count is at least 1.
int32_t Creature::detailLevelCount() const
{
    int32_t count = 1;
    for (int m = 0; m < static_cast<int>(meshLevels.size()) && m < meshCount; ++m)
        if (!hidesMesh(m))
            count = std::max(count, 1 + static_cast<int32_t>(meshLevels[m].coarser.size()));
    return count;
}

// detailLevel is the level asked for, and a mesh with fewer stops at its coarsest: at detailLevel
// 2, a mesh with one coarser level is drawn at 1. Level 0 is the mesh itself and level n is
// coarser[n - 1], hence the - 1 in the methods below.
int32_t Creature::meshLevelOf(int mesh) const
{
    if (detailLevel <= 0 || mesh >= static_cast<int>(meshLevels.size()))
        return 0;
    return std::min(detailLevel, static_cast<int32_t>(meshLevels[mesh].coarser.size()));
}

int32_t Creature::drawnVertexCount(int mesh) const
{
    const int32_t level = meshLevelOf(mesh);
    return level == 0 ? meshes[mesh].vertexCount : meshLevels[mesh].coarser[level - 1].vertexCount;
}

// Clamps the level to those the mesh has, so callers may pass one that is too high or negative.
int32_t Creature::triangleCountAtLevel(int mesh, int32_t level) const
{
    const int32_t coarser =
        mesh < static_cast<int>(meshLevels.size()) ? static_cast<int32_t>(meshLevels[mesh].coarser.size()) : 0;
    level = std::max(0, std::min(level, coarser));
    return level == 0 ? meshes[mesh].triangleCount : meshLevels[mesh].coarser[level - 1].triangleCount;
}

int32_t Creature::drawnTriangleCount(int mesh) const
{
    return triangleCountAtLevel(mesh, meshLevelOf(mesh));
}

// Chooses the index list for a pass that accepts less detail. The vertices remain those skinned
// for the mesh's own level, so a coarser list can be used only where one was made for that level's
// vertices. The answer is never finer than the mesh's own level.
int32_t Creature::passLevelOf(int mesh, int32_t passLevel) const
{
    const int32_t level = meshLevelOf(mesh);
    if (passLevel <= level || !modelBuffers || mesh >= static_cast<int>(modelBuffers->meshes.size()) ||
        level >= static_cast<int>(modelBuffers->meshes[mesh].size()))
        return level;
    // With three levels in the buffers, a passLevel of 5 becomes 2, the last valid index.
    const int32_t coarsest = std::min(passLevel, static_cast<int32_t>(modelBuffers->meshes[mesh].size()) - 1);
    // A zero entry means that no such list exists for this level's vertices; the mesh's own level
    // is drawn then.
    return coarsest > level && modelBuffers->meshes[mesh][level].coarserIndices[coarsest] ? coarsest : level;
}

int32_t Creature::passTriangleCount(int mesh, int32_t passLevel) const
{
    return triangleCountAtLevel(mesh, passLevelOf(mesh, passLevel));
}

const SkinLayout& Creature::drawnSkinLayout(int mesh) const
{
    const int32_t level = meshLevelOf(mesh);
    return level == 0 ? skinLayouts[mesh] : meshLevels[mesh].coarser[level - 1].layout;
}

// Draws one mesh between binding its material's textures and finishing that material. Positions,
// normals and tangents come from this creature's own buffers because they follow its pose; texture
// coordinates and indices do not, so they come from the shared model buffers where those hold this
// mesh and level.
void Creature::drawMesh(int meshIndex, int32_t passLevel)
{
    const Md5Mesh& mesh = meshes[meshIndex];
    bindMaterialTextures(mesh.material);

    const int32_t level = meshLevelOf(meshIndex);
    const int32_t drawn = passLevelOf(meshIndex, passLevel);
    const bool shared = modelBuffers && meshIndex < static_cast<int>(modelBuffers->meshes.size()) &&
                        level < static_cast<int>(modelBuffers->meshes[meshIndex].size());
    MeshArrays arrays;
    arrays.positionBuffer = positionBuffers[meshIndex];
    arrays.normalBuffer = normalBuffers[meshIndex];
    arrays.texCoordBuffer = shared ? modelBuffers->meshes[meshIndex][level].texCoords : texCoordBuffers[meshIndex];
    arrays.tangentBuffer = tangentBuffers[meshIndex];
    arrays.tangentLocation = tangentAttribute;
    // Without shared buffers the creature's own index buffer is used. With them, coarserIndices is
    // read only when the pass draws coarser than the mesh's level.
    arrays.indexBuffer = !shared          ? indexBuffers[meshIndex]
                         : drawn == level ? modelBuffers->meshes[meshIndex][level].indices
                                          : modelBuffers->meshes[meshIndex][level].coarserIndices[drawn];
    arrays.mode = GL_TRIANGLES;
    // Must agree with the index buffer chosen above: a count from a finer level would read past
    // the end of a coarser list.
    arrays.indexCount = (shared ? passTriangleCount(meshIndex, passLevel) : mesh.triangleCount) * 3;
    drawMeshArrays(arrays);
    finishMaterialDraw(mesh.material);
}

namespace {

std::string quotedFile(const std::string& file, const char* otherwise)
{
    return file.empty() ? otherwise : "'" + file + "'";
}

}  // namespace

// Returns the first difference in words, or an empty string when the animation fits; readAnimation
// and switchClip take emptiness as the test. Joints are paired by index, so count and parents must
// agree, while names are left to skeletonRenamedJoint.
std::string skeletonMismatch(const Creature& mesh, const Md5Animation& anim)
{
    const std::string model = quotedFile(mesh.modelFile, "the model");
    const std::string animation = quotedFile(mesh.animationFile, "the animation");
    const int32_t meshJoints = static_cast<int32_t>(mesh.joints.size());
    const int32_t animJoints = static_cast<int32_t>(anim.hierarchy.size());
    // Compared first, so that the loop below can index both lists with one j.
    if (animJoints != meshJoints)
        return animation + " has " + std::to_string(animJoints) + (animJoints == 1 ? " joint, " : " joints, ") +
               model + " has " + std::to_string(meshJoints);
    for (int32_t j = 0; j < meshJoints; ++j) {
        const Md5Joint& joint = mesh.joints[j];
        const Md5HierarchyEntry& entry = anim.hierarchy[j];
        if (joint.parent != entry.parent)
            return "joint " + std::to_string(j) + " (" + joint.name + ") has parent " + std::to_string(entry.parent) +
                   " in " + animation + " and " + std::to_string(joint.parent) + " in " + model;
    }
    return "";
}

std::string skeletonRenamedJoint(const Creature& mesh, const Md5Animation& anim)
{
    // Takes the shorter list, so the function does not depend on skeletonMismatch having been
    // called before.
    const size_t count = std::min(mesh.joints.size(), anim.hierarchy.size());
    for (size_t j = 0; j < count; ++j) {
        const Md5Joint& joint = mesh.joints[j];
        const Md5HierarchyEntry& entry = anim.hierarchy[j];
        // The size bounds the comparison to the joint's name array. Only the first difference is
        // returned, which is enough for one warning.
        if (std::strncmp(joint.name, entry.name, sizeof joint.name) != 0)
            return "joint " + std::to_string(j) + " is " + entry.name + " in " +
                   quotedFile(mesh.animationFile, "the animation") + " and " + joint.name + " in " +
                   quotedFile(mesh.modelFile, "the model");
    }
    return "";
}

void Creature::reportRenamedJoints(const std::string& renamed) const
{
    reportWarning(modelPath(Engine::engine->modelFolder, animationFile),
                  "%s ('%s') plays it by joint index, although joint names differ: %s. The joints have the same "
                  "parents, so the pose holds; rename the joints if another joint was meant.",
                  sceneName().c_str(), modelFile.c_str(), renamed.c_str());
}
