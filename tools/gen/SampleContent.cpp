/*
 * Builds the creature, its two animations and the five materials in memory and writes them into
 * one folder as 24 files: mesh, walk, idle, material text, then four images for each material. The
 * first failure fills error and turns the later writes into no-ops, while the list keeps the names
 * already written.
 */
#include "SampleContent.h"

#include "CreatureAnimation.h"
#include "CreatureModel.h"
#include "Materials.h"
#include "TextOut.h"
#include "Textures.h"

#include <filesystem>
#include <system_error>

const char* const kCreatureMeshFile = "creature.md5mesh";
const char* const kCreatureWalkFile = "creature_walk.md5anim";
const char* const kCreatureIdleFile = "creature_idle.md5anim";
const char* const kMaterialFile = "sample.mtr";

std::vector<std::string> generateSampleContent(const std::string& outDir, std::string& error)
{
    std::vector<std::string> written;
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        error = "could not make folder '" + outDir + "': " + ec.message();
        return written;
    }
    std::string folder = outDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    // error must be empty when the function is called, since a leftover message would stop every
    // write. Arguments are still evaluated after a failure, so the remaining images are drawn and
    // then dropped.
    auto put = [&](const std::string& name, const std::string& bytes) {
        if (!error.empty())
            return;
        if (!writeBytes(folder + name, bytes)) {
            error = "could not write '" + folder + name + "'";
            return;
        }
        written.push_back(name);
    };

    // One model feeds the mesh and both animations, so they share the same joints.
    CreatureModel model = buildCreatureModel();
    put(kCreatureMeshFile, writeMd5Mesh(model));
    put(kCreatureWalkFile, writeMd5Anim(model, buildCreatureAnimation(model, CreatureMotion::Walk)));
    put(kCreatureIdleFile, writeMd5Anim(model, buildCreatureAnimation(model, CreatureMotion::Idle)));

    const auto& materials = sampleMaterials();
    put(kMaterialFile, writeMaterialFile(materials));
    for (const MaterialDesign& m : materials) {
        MaterialImages images = drawMaterialImages(m, kTextureSize);
        put(diffuseFile(m), encodeTga(images.diffuse));
        put(specularFile(m), encodeTga(images.specular));
        put(normalFile(m), encodeTga(images.normal));
        put(heightFile(m), encodeTga(images.height));
    }
    return written;
}
