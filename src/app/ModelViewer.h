#pragma once

#include <string>

class Creature;
class Engine;
struct InspectState;
class Light;
class Surface;
struct Options;

// What `orvane MODEL.md5mesh [ANIM.md5anim ...]` and the data folder add to
// start-up, in its order.

// Before the configuration: which configuration and scene files are read.
// Named ones are; else those of the working directory; else, where it has
// no configuration, the bundled ones of the data folder. A model on the
// command line reads no scene unless one is named.
void chooseStartFiles(const Options& options);

// After the configuration: the folders of a bundled configuration taken
// below the data folder, the window size of --size, the shafts of the
// model's stage, and the bundled shaders where nothing else has them.
void afterConfiguration(Engine& engine, const Options& options);

// After the scene: the model's creature with its clips, its material files
// (the bundled ones, then those beside it, which win), and, without a scene,
// its stage's light and floor, placed once the model has loaded.
void addCommandLineModel(Engine& engine, const Options& options);

// After the creatures have loaded, before the surfaces are built: the stage
// placed from the model's box, the orbit camera on it; then what the command
// line asks of the tools (--orbit, --view, --frame, --time, --turntable).
void placeModelStage(Engine& engine, InspectState& inspect);
void applyStartTools(Engine& engine, InspectState& inspect, const Options& options);

struct ModelStage {
    Creature* model = nullptr;
    Light* light = nullptr;     // null when a scene was read
    Surface* floor = nullptr;
    bool configFromData = false;
};
ModelStage& modelStage();
