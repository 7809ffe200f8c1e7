#pragma once

#include <cstdint>

// What one indexed draw of a mesh or a surface reads: three buffer objects
// for the fixed-function arrays, the tangents for the shader's attribute
// (from a buffer, or from client memory when the buffer is 0) and the indices.
struct MeshArrays {
    uint32_t positionBuffer = 0;
    uint32_t normalBuffer = 0;
    uint32_t texCoordBuffer = 0;
    uint32_t tangentBuffer = 0;
    const float* tangents = nullptr;
    int32_t tangentLocation = -1;  // -1: no tangent attribute
    uint32_t indexBuffer = 0;
    uint32_t mode = 0;  // GL_TRIANGLES, GL_QUADS
    int32_t indexCount = 0;
};

// Points the arrays at the buffers, draws, and leaves no attribute array
// enabled, no buffer bound and texture unit 0 active.
void drawMeshArrays(const MeshArrays& arrays);
