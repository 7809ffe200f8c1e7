#pragma once

#include "Materials.h"

#include <string>
#include <vector>

// Square texture fields, tiling seamlessly in both directions.
struct Field {
    int size = 0;
    std::vector<double> values; // row by row, row 0 at texture coordinate t = 0
    double& at(int x, int y) { return values[static_cast<size_t>(wrap(y) * size + wrap(x))]; }
    double at(int x, int y) const { return values[static_cast<size_t>(wrap(y) * size + wrap(x))]; }
    int wrap(int i) const { return ((i % size) + size) % size; }
};

struct ColourImage {
    int size = 0;
    std::vector<unsigned char> rgb; // row by row, row 0 at t = 0
};

struct MaterialImages {
    ColourImage diffuse, specular, normal, height;
};

// All four images of a material, drawn from its pattern.
MaterialImages drawMaterialImages(const MaterialDesign& material, int size);

// Tangent-space normals from a height field (x along s, y along t).
ColourImage normalsFromHeight(const Field& height, double strength);

// Uncompressed 24-bit TGA, bottom-left origin.
std::string encodeTga(const ColourImage& image);
