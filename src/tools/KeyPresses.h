#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Presses of the keys that act once per press, counted from the key-down
// events of SDL's queue: a press and its release within one frame, however
// slow the frame, still count, and so does each of two quick presses. SDL's
// key repeat (a key-down with no key-up since the last) adds none.
class KeyPresses {
public:
    void keyDown(int key)
    {
        if (!known(key) || down_[static_cast<std::size_t>(key)])
            return;
        down_[static_cast<std::size_t>(key)] = true;
        ++pending_[static_cast<std::size_t>(key)];
    }
    void keyUp(int key)
    {
        if (known(key))
            down_[static_cast<std::size_t>(key)] = false;
    }
    // The presses since the last take of that key.
    int take(int key)
    {
        if (!known(key))
            return 0;
        const int presses = pending_[static_cast<std::size_t>(key)];
        pending_[static_cast<std::size_t>(key)] = 0;
        return presses;
    }

private:
    // SDL 1.2's key symbols are below SDLK_LAST (323).
    static constexpr int kKeys = 512;
    static bool known(int key) { return key >= 0 && key < kKeys; }
    std::array<bool, kKeys> down_{};
    std::array<int, kKeys> pending_{};
};

// The program's record of presses is the tools' (tools/ToolState.h): the
// frame update's event loop feeds it, the tool and inspection keys and F12
// take from it.
