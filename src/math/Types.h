#pragma once

// Positions, directions, look-at points, normals and tangents.
struct Float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Rotation quaternion, w stored last as in the model files.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

constexpr double kPi = 3.141592653589793;
