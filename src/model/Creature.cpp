#include "model/Creature.h"

#include "core/Engine.h"
#include "gl/Extensions.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "model/Md5Animation.h"
#include "model/Md5Mesh.h"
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
                    (Engine::engine->modelFolder + modelFile).c_str());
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

    std::string path = engine->modelFolder + modelFile;
    std::string text;
    FileRead result = readWholeFile(path, text);
    if (result == FileRead::notOpened)
        std::printf("Error: could not open file '%s'!\n", path.c_str());
    if (result != FileRead::ok)
        return;

    if (readMd5Mesh(text, path, *this)) {
        for (int i = 0; i < meshCount; ++i) {
            Md5Mesh& mesh = meshes[i];
            mesh.material = MaterialLibrary::instance()->find(mesh.shader);
            if (!mesh.material)
                std::printf("Shader '%s'was NOT found in the library:\n", mesh.shader);
            else
                mesh.material->loadTextures();
        }
        prepareMeshes();
        createBuffers();
    }

    // The animation is read even when the model was not.
    if (!animationFile.empty()) {
        animation = new Md5Animation();
        animation->load(animationFile);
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

    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, positionBuffers[meshIndex]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, normalBuffers[meshIndex]);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, texCoordBuffers[meshIndex]);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);

    bool tangents = tangentAttribute >= 0;
    if (tangents) {
        // The tangents are read from the creature's memory, not from a buffer.
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        ext::glVertexAttribPointerARB(static_cast<GLuint>(tangentAttribute), 3, GL_FLOAT,
                                      GL_FALSE, 0, meshTangents[meshIndex].data());
        ext::glEnableVertexAttribArrayARB(static_cast<GLuint>(tangentAttribute));
    }

    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffers[meshIndex]);
    glDrawElements(GL_TRIANGLES, mesh.triangleCount * 3, GL_UNSIGNED_INT, nullptr);

    if (tangents)
        ext::glDisableVertexAttribArrayARB(static_cast<GLuint>(tangentAttribute));
    // Later draws from client memory must not read through this mesh's buffers.
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}
