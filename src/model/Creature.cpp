#include "model/Creature.h"

#include "core/Engine.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "gl/MeshArrays.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/Md5Scan.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

template <class T>
void release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

}  // namespace

void Creature::load(std::string* modelSaid)
{
    loadGuarded([&] { readModelAndAnimation(modelSaid); });
}

void Creature::loadWithModelOf(const Creature& reader, const std::string& modelSaid)
{
    loadGuarded([&] {
        // The same lines as a read of the file would print, in the same place.
        std::fputs(modelSaid.c_str(), stdout);
        tangentAttribute = shaderTangentLocation();
        copyModelOf(reader);
        lookUpMaterials();
        createBuffers();
        readAnimation();
    });
}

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
    for (Creature* creature : creatures) {
        const std::string path = modelPath(modelFolder, creature->modelFile);
        auto read = reads.find(path);
        // A creature refused before its read (readOk 0) goes through load, which leaves it empty.
        if (read != reads.end() && creature->readOk) {
            creature->loadWithModelOf(*read->second.reader, read->second.said);
            continue;
        }
        std::string said;
        creature->load(&said);
        if (creature->meshCount > 0)
            reads.emplace(path, ModelRead{creature, said});
    }
}

void Creature::makeEmpty()
{
    readOk = 0;
    delete animation;
    animation = nullptr;
    release(joints);
    jointCount = 0;
    sizeMeshArrays(0);
}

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
    size(meshPositions);
    size(meshNormals);
    size(meshTexCoords);
    size(positionBuffers);
    size(normalBuffers);
    size(texCoordBuffers);
    size(indexBuffers);
    size(skinLayouts);
}

void Creature::readModelAndAnimation(std::string* modelSaid)
{
    tangentAttribute = shaderTangentLocation();
    std::string path = modelPath(Engine::engine->modelFolder, modelFile);
    std::string text;
    if (!readMd5File(path, text))
        return;

    if (readMd5Mesh(text, path, *this, modelSaid)) {
        lookUpMaterials();
        prepareMeshes();
        createBuffers();
    }
    // The animation is read even when the model was not.
    readAnimation();
}

void Creature::lookUpMaterials()
{
    Engine* engine = Engine::engine;
    for (int i = 0; i < meshCount; ++i) {
        Md5Mesh& mesh = meshes[i];
        mesh.material = MaterialLibrary::instance()->find(mesh.shader);
        if (!mesh.material)
            std::printf("Shader '%s'was NOT found in the library:\n", mesh.shader);
        else
            mesh.material->loadTextures(engine->modelFolder);
    }
}

void Creature::copyModelOf(const Creature& reader)
{
    formatVersion = reader.formatVersion;
    std::memcpy(commandLine, reader.commandLine, sizeof commandLine);
    std::memcpy(lineBuffer, reader.lineBuffer, sizeof lineBuffer);
    joints = reader.joints;
    jointCount = reader.jointCount;
    // Buffers are the creature's own, made after the copy: sized afresh, all 0.
    sizeMeshArrays(0);
    sizeMeshArrays(reader.meshCount);
    meshes = reader.meshes;
    meshTangents = reader.meshTangents;
    meshIndices = reader.meshIndices;
    meshPositions = reader.meshPositions;
    meshNormals = reader.meshNormals;
    meshTexCoords = reader.meshTexCoords;
    skinLayouts = reader.skinLayouts;
    skinJointRows = reader.skinJointRows;
}

void Creature::readAnimation()
{
    if (animationFile.empty())
        return;
    animation = new Md5Animation();
    animation->load(Engine::engine->modelFolder, animationFile);
    if (animation->loaded) {
        for (int f = 0; f < animation->frameCount; ++f)
            animation->buildFrameSkeleton(f);
    }
}

void Creature::drawMesh(int meshIndex)
{
    const Md5Mesh& mesh = meshes[meshIndex];
    bindMaterialTextures(mesh.material);

    MeshArrays arrays;
    arrays.positionBuffer = positionBuffers[meshIndex];
    arrays.normalBuffer = normalBuffers[meshIndex];
    arrays.texCoordBuffer = texCoordBuffers[meshIndex];
    // The tangents are read from the creature's memory, not from a buffer.
    arrays.tangents = meshTangents[meshIndex].data();
    arrays.tangentLocation = tangentAttribute;
    arrays.indexBuffer = indexBuffers[meshIndex];
    arrays.mode = GL_TRIANGLES;
    arrays.indexCount = mesh.triangleCount * 3;
    drawMeshArrays(arrays);
    finishMaterialDraw(mesh.material);
}
