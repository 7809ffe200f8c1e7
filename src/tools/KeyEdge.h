#pragma once

#include <cstdint>

// A key polled once a frame (SDL_GetKeyState): pressed is true on the first
// frame it is down and not again until it has been let go, so a key acts once
// per press however long it is held.
struct KeyEdge {
    int key;
    bool wasDown = false;

    bool pressed(const uint8_t* keys)
    {
        const bool down = keys && keys[key] != 0;
        const bool edge = down && !wasDown;
        wasDown = down;
        return edge;
    }
};
