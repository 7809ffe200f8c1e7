#pragma once

// Hand-built creatures for the unit tests, the GL tests and the benchmarks.
// Linked without GoogleTest (orvane_synthetic), so the Release benchmarks use it too.

#include "model/Creature.h"
#include "model/Md5Animation.h"

#include <vector>

// The records of one hand-built mesh.
struct MeshData {
    std::vector<Md5Vertex> vertices;
    std::vector<Md5Triangle> triangles;
    std::vector<Md5Weight> weights;
};

Md5Joint makeJoint(Float3 position, Quaternion orientation, int32_t parent = -1);
Md5Weight makeWeight(int32_t jointIndex, float bias, Float3 position);

// A creature as the mesh reader leaves it: counts, per-mesh arrays sized by
// sizeMeshArrays, texture coordinates and indices, buffer names 0; not yet
// prepared. Every value that preparation and skinning compute (the weights'
// normals and tangents, the skinned arrays) starts as unwritten, so a test
// can poison them.
Creature buildCreature(const std::vector<Md5Joint>& joints, const std::vector<MeshData>& meshes,
                       float unwritten = 0.0f);

// A side × side grid of vertices on kGridJoints pseudo-random joints, with
// 1 + (x + y) % 4 weights a vertex, or four each; prepared, ready to skin.
// The same bytes on every run.
constexpr int kGridJoints = 20;
Creature buildGridCreature(int side, bool fourWeights = false);

// The sample creature of models/sample (made by the build), read and
// prepared; an empty creature when it cannot be read. With walk, its walk is
// read too, every frame skeleton built.
Creature readSampleCreature(Md5Animation* walk = nullptr);

// Ten frames in which every joint of the grid creature's skeleton turns, its
// frame skeletons built.
Md5Animation buildGridAnimation();
