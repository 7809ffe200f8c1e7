#include "scene/Surface.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/MaterialTextures.h"
#include "gl/MeshArrays.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "platform/Messages.h"
#include "scene/KeywordLineReader.h"

#include <cmath>
#include <cstdio>
#include <string>

static_assert(sizeof(Float3) == 12, "vertex arrays are read as packed floats");

void Surface::readOptions(KeywordLineReader& r)
{
    // One word per pass: an unknown option is dropped, then its values one by one.
    while (!r.atLineEnd()) {
        // The line feed left after the last value causes one more pass: it is skipped as a blank,
        // the option comes out empty and matches no branch, and the loop ends.
        r.clearToken();
        r.skipBlanks();
        r.readWord();
        const std::string option = r.token;
        r.clearToken();
        // A value that is not a number is reported and the option keeps its value.
        const std::string what = r.keyword + " " + option;
        if (option == "-min") {
            r.readFloat3(min, what.c_str());
        } else if (option == "-max") {
            r.readFloat3(max, what.c_str());
        } else if (option == "-normal") {
            r.readFloat3(normal, what.c_str());
        } else if (option == "-densityX") {
            r.readInt(densityX, what.c_str());
        } else if (option == "-densityY") {
            r.readInt(densityY, what.c_str());
        } else if (option == "-material") {
            const std::string name = r.nextWord();
            // Kept even when the lookup fails, so that the scene reader can tell an unknown
            // material from a surface without one.
            materialName = name;
            material = MaterialLibrary::instance()->find(name);
            if (!material) {
                std::printf("Error could not load material '%s'.\n", name.c_str());
                noteContentFault();
            }
        }
    }
}

void Surface::computeGeometry()
{
    const Float3 m = min;
    const Float3 M = max;
    const Float3 n = normal;
    const bool wall = kind == SurfaceKind::Wall;

    // A wall spans two points in plan and rises from min.y to max.y, so it may stand diagonally. A
    // floor or ceiling has its min.z edge at min.y and its max.z edge at max.y, so it may slope
    // along z.
    vertices[0] = {m.x, m.y, m.z};
    vertices[1] = wall ? Float3{m.x, M.y, m.z} : Float3{m.x, M.y, M.z};
    vertices[2] = {M.x, M.y, M.z};
    vertices[3] = wall ? Float3{M.x, m.y, M.z} : Float3{M.x, m.y, m.z};

    // The normal turned a quarter turn: about the vertical for walls, about z
    // for floors and ceilings (the other way round for ceilings).
    const double a = kind == SurfaceKind::Ceiling ? -kPi / 2.0 : kPi / 2.0;
    // Wall normal (0, 0, 1) gives tangent (-1, 0, 0); floor normal (0, 1, 0) and ceiling normal
    // (0, -1, 0) both give (1, 0, 0), up to rounding.
    const double c = std::cos(a);
    const double s = std::sin(a);
    Float3 t;
    if (wall) {
        t.x = static_cast<float>(n.x * c - n.z * s);
        t.y = n.y;
        t.z = static_cast<float>(n.x * s + n.z * c);
    } else {
        t.x = static_cast<float>(n.x * c + n.y * s);
        t.y = static_cast<float>(n.y * c - n.x * s);
        t.z = n.z;
    }
    for (int i = 0; i < 4; ++i) {
        normals[i] = n;
        tangents[i] = t;
    }

    const float dx = static_cast<float>(densityX);
    const float dy = static_cast<float>(densityY);
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, dy}, {dx, dy}, {dx, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        texCoords[i][0] = uv[i][0];
        texCoords[i][1] = uv[i][1];
    }

    // Reversed so that the side the normal points to is the one left after
    // front-face culling; the threshold is the float 0.9 widened to double.
    const double threshold = static_cast<double>(0.9f);
    // Wall normals (0, 0, -1) and (1, 0, 0) reverse the order; (0, 0, 1) and (-1, 0, 0) keep it.
    // Exactly -0.9f in z reverses, exactly 0.9f in x does not.
    const bool reversed = static_cast<double>(n.z) <= -threshold ||
                          static_cast<double>(n.x) > threshold || kind == SurfaceKind::Floor;
    const uint32_t forward[4] = {0, 1, 2, 3};
    const uint32_t backward[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        indices[i] = reversed ? backward[i] : forward[i];
}

void Surface::build()
{
    if (material)
        material->loadTextures(Engine::engine->modelFolder);
    computeGeometry();
    uploadBuffers();
}

static uint32_t uploadArray(const void* data, GLsizeiptrARB size)
{
    GLuint name = 0;
    ext::glGenBuffersARB(1, &name);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, data, GL_STATIC_DRAW_ARB);
    return name;
}

void Surface::uploadBuffers()
{
    vertexBuffer = uploadArray(vertices, sizeof vertices);
    normalBuffer = uploadArray(normals, sizeof normals);
    texCoordBuffer = uploadArray(texCoords, sizeof texCoords);
    tangentBuffer = uploadArray(tangents, sizeof tangents);
    // The indices go through the array target too; a buffer object may be bound to another target
    // later.
    indexBuffer = uploadArray(indices, sizeof indices);
    // Left bound, the last buffer would turn later client array pointers into offsets within it.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void Surface::draw() const
{
    // Without -material nothing is bound, as the surface was always drawn;
    // a name no material bears gets the missing-material checker.
    if (!material && materialName.empty())
        bindNoTextures();
    else
        bindMaterialTextures(material);

    const CreatureShader* shader = Engine::engine->creatureShader;
    MeshArrays arrays;
    arrays.positionBuffer = vertexBuffer;
    arrays.normalBuffer = normalBuffer;
    arrays.texCoordBuffer = texCoordBuffer;
    arrays.tangentBuffer = tangentBuffer;
    arrays.tangentLocation = shader ? shader->tangentLocation : -1;
    arrays.indexBuffer = indexBuffer;
    arrays.mode = GL_QUADS;
    arrays.indexCount = 4;
    drawMeshArrays(arrays);
    finishMaterialDraw(material);
}
