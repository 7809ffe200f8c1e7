#pragma once

class Engine;

// --check: everything the scene names, read by the real readers without a
// window or GL, and reported per creature (model, bind-pose bounds, animation
// and whether it fits the mesh, materials and their images) and per surface
// (its material). The configuration and the scene have been read into engine.
// Returns the exit status: 0 when everything loads and matches, 1 otherwise.
int runModelCheck(Engine& engine);

