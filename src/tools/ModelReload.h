#pragma once

#include "platform/FileWatch.h"

#include <cstdint>
#include <string>
#include <vector>

class Engine;

// The re-export loop: every creature's model and clip files, the material
// files read and the images loaded, watched as the shader files are (state
// looked at no more than once a second; --no-watch: on F5 only) and read
// again when they change. What fails to load leaves the last good one in
// place and says why; a creature keeps its place, clip and time.
class ModelReloader {
public:
    // Every watched file, from its state now; watching false: F5 only.
    void watchFiles(const Engine& engine, bool watching);
    // The files that changed since the last look; nothing when not due.
    void reloadChanged(Engine& engine, uint32_t nowMs);
    // F5: everything, changed or not.
    void reloadAll(Engine& engine);

    bool watching = false;
    bool started = false;

private:
    enum class Kind { model, clip, material, image };
    struct Watched {
        Kind kind;
        std::string path;
        size_t index;  // creature, material file or nothing
        std::string name;  // a clip's or a material file's name as given
    };
    void reload(Engine& engine, const std::vector<size_t>& which);

    std::vector<Watched> files;
    FileWatch watch;
};

ModelReloader& modelReloader();
