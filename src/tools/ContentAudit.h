#pragma once

class Engine;

// After initialisation: the creatures whose model or animation did not load,
// meshes without their material, and material images that gave no texture.
// Their messages came from the readers; --strict counts them here from what
// was loaded, so no message needs to be traced.
int countLoadFaults(const Engine& engine);
