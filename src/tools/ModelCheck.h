#pragma once

#include <string>

class Engine;

// --check: everything the scene names, read by the real readers without a
// window or GL, and reported per creature (model, bind-pose bounds, animation
// and whether it fits the mesh, materials and their images) and per surface
// (its material). The configuration and the scene have been read into engine.
// Returns the exit status: 0 when everything loads and matches, 1 otherwise.
int runModelCheck(Engine& engine);


// Without a window the GL's largest texture is not known: --check takes
// llvmpipe's and most drivers' (16384).
constexpr int kCheckedTextureSize = 16384;

// --check's verdict on one image a material names (path: the model folder and
// the name), with retryWithTga for the normal and height maps: one line
// "<indent><slot> '<path>': ..." after the loader's own, true when the run
// would load it.
bool checkImage(const char* slot, const std::string& path, bool retryWithTga, const char* indent);
