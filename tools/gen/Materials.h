#pragma once

#include <string>
#include <vector>

// The sample materials: what each is called, its texture files and the
// procedural pattern drawn into them.
enum class Pattern { ScaledSkin, BonyPlates, FloorTiles, StoneBricks, CeilingPanels };

struct MaterialDesign {
    std::string name; // the material name meshes and surfaces ask for
    std::string fileBase; // texture files are fileBase + "_diffuse.tga" etc.
    std::string description;
    Pattern pattern;
};

const std::vector<MaterialDesign>& sampleMaterials();

std::string diffuseFile(const MaterialDesign& m);
std::string specularFile(const MaterialDesign& m);
std::string normalFile(const MaterialDesign& m);
std::string heightFile(const MaterialDesign& m);

// The material file text.
std::string writeMaterialFile(const std::vector<MaterialDesign>& materials);
