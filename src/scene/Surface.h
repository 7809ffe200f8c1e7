#pragma once

#include "math/Types.h"

#include <cstdint>
#include <string>

class KeywordLineReader;
class Material;

enum class SurfaceKind : int32_t { Wall = 0, Ceiling = 1, Floor = 2 };

// One textured quad of the room: a wall, a floor or a ceiling.
class Surface {
public:
    explicit Surface(SurfaceKind kind_) : kind(kind_) {}

    // Reads the options of the rest of the surface's scene line.
    void readOptions(KeywordLineReader& reader);

    // Corners, normals, tangents, texture coordinates and corner order; no GL.
    void computeGeometry();
    // Loads the material's textures, computes the geometry and uploads it.
    void build();
    // Draws the quad with the material's textures on units 2, 3 and 1.
    void draw() const;

    Float3 min;
    Float3 max;
    Float3 normal;  // used as given, not normalised
    Material* material = nullptr;
    // The name the line gave after -material, found or not.
    std::string materialName;
    // A line without the option repeats the texture once along that edge.
    int32_t densityX = 1;
    int32_t densityY = 1;
    SurfaceKind kind;
    uint32_t vertexBuffer = 0;
    uint32_t normalBuffer = 0;
    uint32_t texCoordBuffer = 0;
    uint32_t tangentBuffer = 0;
    uint32_t indexBuffer = 0;
    Float3 vertices[4];
    float texCoords[4][2] = {};
    Float3 normals[4];
    Float3 tangents[4];
    uint32_t indices[4] = {};

private:
    void uploadBuffers();
};
