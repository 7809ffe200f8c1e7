#pragma once

#include "model/Md5Types.h"
#include "model/Skinning.h"

#include <cstdint>
#include <vector>

// Coarser levels of detail of a mesh, made once at load for far creatures:
// the simplifier removes triangles, keeping texture seams and the mesh's open
// borders in place, and each level keeps only the vertices its triangles use,
// with their prepared weights unchanged, so it skins and uploads those alone
// and each of its vertices skins to the very bits of the full mesh's.
struct MeshLevel {
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    // The level's vertex i is the full mesh's vertex fullVertex[i], in the
    // full mesh's order.
    std::vector<int32_t> fullVertex;
    std::vector<uint32_t> indices;  // three a triangle, over the level's vertices
    std::vector<float> texCoords;   // two a vertex
    SkinLayout layout;
};

// Levels 1 and up of one mesh, each with fewer triangles than the one before;
// empty when the mesh cannot be made coarser.
struct MeshLevels {
    std::vector<MeshLevel> coarser;
};

// The full mesh is level 0; at most this many levels in all.
constexpr int kDetailLevels = 3;
// The share of the full mesh's triangles that level 1, 2 aim at.
constexpr float kDetailLevelShare[kDetailLevels] = {1.0f, 0.5f, 0.25f};
// The largest displacement the simplifier may make, as a share of the
// mesh's extent; a level that cannot reach its share within it keeps what it
// reached.
constexpr float kDetailLevelError = 0.02f;

// The coarser levels of a mesh whose weights prepareMeshes has prepared, placed
// in the bind pose of joints, each simplified from the level before it (so
// each uses some of that level's vertices). A level is kept only when it has
// at most 90% of the triangles of the level before it. Indices are trusted:
// the reader checked them.
MeshLevels makeMeshLevels(const Md5Mesh& mesh, const std::vector<Md5Joint>& joints);

// A level's vertices as a mesh of their own: their weights copied in order,
// their triangles renumbered (what makeMeshLevels builds the layout from).
Md5Mesh levelMesh(const Md5Mesh& mesh, const std::vector<int32_t>& fullVertex, const std::vector<uint32_t>& indices);

// Level drawn's triangles over the vertices of level skinned (0: the full
// mesh), for a pass that draws a creature coarser than it is skinned; empty
// when drawn is not a coarser level than skinned or uses a vertex skinned lacks.
std::vector<uint32_t> indicesOverLevel(const MeshLevels& levels, int drawn, int skinned);
