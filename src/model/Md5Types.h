#pragma once

#include "math/Types.h"

#include <cstdint>
#include <vector>

class Material;

// Records of the MD5 mesh and animation files (version 10).

struct Md5Joint {
    char name[64] = {};
    int32_t parent = 0;
    Float3 position;
    Quaternion orientation;
};

// The zero defaults agree with the scanner's rule that values missing from a short line read as 0.
struct Md5Vertex {
    float s = 0.0f;
    float t = 0.0f;
    int32_t firstWeight = 0;
    int32_t weightCount = 0;
};

struct Md5Triangle {
    int32_t index[3] = {};
};

struct Md5Weight {
    int32_t jointIndex = 0;
    float bias = 0.0f;
    Float3 normal;
    Float3 tangent;
    Float3 position;
};

struct Md5Mesh {
    char shader[256] = {};
    // The mesh block has no shader line: it has no material.
    bool shaderLineMissing = false;
    // The quoted name held a blank, so shader keeps only its first word.
    bool shaderCutAtBlank = false;
    Material* material = nullptr;
    std::vector<Md5Vertex> vertices;
    int32_t vertexCount = 0;
    std::vector<Md5Triangle> triangles;
    int32_t triangleCount = 0;
    std::vector<Md5Weight> weights;
    int32_t weightCount = 0;
};

struct Md5HierarchyEntry {
    char name[64] = {};
    int32_t parent = 0;
    int32_t flags = 0;
    int32_t firstComponent = 0;
};

struct Md5Bounds {
    Float3 min;
    Float3 max;
};
