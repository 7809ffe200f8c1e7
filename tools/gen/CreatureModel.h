#pragma once

#include "GenMath.h"

#include <array>
#include <string>
#include <vector>

// The sample creature: a horned, long-tailed biped, z up, facing +x.

struct GenJoint {
    std::string name;
    int parent = -1;
    Vec3 position; // model space, bind pose
    Quat orientation; // model space, bind pose, w <= 0
};

struct GenWeight {
    int joint = 0;
    double bias = 0.0;
    Vec3 position; // in the joint's frame
};

struct GenVertex {
    double s = 0.0, t = 0.0;
    int firstWeight = 0;
    int weightCount = 0;
};

struct GenMesh {
    std::string name; // for the comment line only
    std::string shader; // material name
    std::vector<GenVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<GenWeight> weights;
};

struct CreatureModel {
    std::vector<GenJoint> joints;
    std::vector<GenMesh> meshes;
};

// Material names the meshes use; the material file defines them.
extern const char* const kCreatureSkinMaterial;
extern const char* const kCreatureHeadMaterial;

// Skeleton and meshes, with joint values already rounded as the file stores them.
CreatureModel buildCreatureModel();

int jointIndex(const CreatureModel& model, const std::string& name);

// The ".md5mesh" text.
std::string writeMd5Mesh(const CreatureModel& model);

// Skinned positions of every vertex of every mesh for the given model-space
// joints (mesh after mesh, in vertex order).
std::vector<Vec3> skinAll(const CreatureModel& model, const std::vector<Vec3>& jointPositions,
    const std::vector<Quat>& jointOrientations);
