#include "model/Creature.h"

#include "core/Engine.h"
#include "gl/Extensions.h"
#include "gl/MeshArrays.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
#include "model/Md5Scan.h"
#include "platform/Paths.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

template <class T>
void release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

}  // namespace

void Creature::load()
{
    // A model too large for the memory there is costs this creature only.
    try {
        readModelAndAnimation();
    } catch (const std::bad_alloc&) {
        makeEmpty();
        std::printf("Error: not enough memory to load '%s', the creature is left empty!\n",
                    modelPath(Engine::engine->modelFolder, modelFile).c_str());
    }
}

void Creature::makeEmpty()
{
    readOk = 0;
    delete animation;
    animation = nullptr;
    release(joints);
    jointCount = 0;
    release(meshes);
    meshCount = 0;
    release(meshTangents);
    release(meshIndices);
    release(meshPositions);
    release(meshNormals);
    release(meshTexCoords);
    release(positionBuffers);
    release(normalBuffers);
    release(texCoordBuffers);
    release(indexBuffers);
}

void Creature::readModelAndAnimation()
{
    Engine* engine = Engine::engine;
    tangentAttribute = engine->creatureShader ? engine->creatureShader->tangentLocation : -1;

    std::string path = modelPath(engine->modelFolder, modelFile);
    std::string text;
    if (!readMd5File(path, text))
        return;

    if (readMd5Mesh(text, path, *this)) {
        for (int i = 0; i < meshCount; ++i) {
            Md5Mesh& mesh = meshes[i];
            mesh.material = MaterialLibrary::instance()->find(mesh.shader);
            if (!mesh.material)
                std::printf("Shader '%s'was NOT found in the library:\n", mesh.shader);
            else
                mesh.material->loadTextures(engine->modelFolder);
        }
        prepareMeshes();
        createBuffers();
    }

    // The animation is read even when the model was not.
    if (!animationFile.empty()) {
        animation = new Md5Animation();
        animation->load(engine->modelFolder, animationFile);
        if (animation->loaded) {
            for (int f = 0; f < animation->frameCount; ++f)
                animation->buildFrameSkeleton(f);
        }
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
}
