#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Engine;
class Md5Animation;
struct Md5Joint;

// --check: everything the scene names, read by the real readers without a
// window or GL, and reported per creature (model, bind-pose bounds, animation
// and whether it fits the mesh, materials and their images) and per surface
// (its material). The configuration and the scene have been read into engine.
// Returns the exit status: 0 when everything loads and matches, 1 otherwise.
int runModelCheck(Engine& engine);

// What an image file's header says, read without decoding it.
struct ImageHeader {
    const char* format = nullptr;  // "TGA", "PNG", "JPEG", "BMP"; null when none of these
    int width = 0;
    int height = 0;
};
ImageHeader readImageHeader(const unsigned char* data, size_t size);
