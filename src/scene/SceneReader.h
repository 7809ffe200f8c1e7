#pragma once

#include "scene/KeywordLineReader.h"
#include "scene/Surface.h"

#include <string>

class Light;
class Creature;

// Reads ".\cfg\scene.txt": lights, material files, creatures and the surfaces
// of the room, appended to the Engine's lists in file order. Makes no GL call.
class SceneReader {
public:
    static constexpr const char* kPath = ".\\cfg\\scene.txt";

    // The one reader; created (and the scene file at instancePath read) on the first request.
    static SceneReader& instance();
    // kPath unless the command line named another file.
    static inline std::string instancePath = kPath;

    // Registers the seventeen keywords; reads nothing yet.
    SceneReader();

    // Reads the file at path; a missing file prints the open message.
    void readFile(const std::string& path = kPath);
    // Reads scene text already in memory, as readFile does after opening.
    void readText(const std::string& text);

    Light* currentLight = nullptr;
    Creature* currentCreature = nullptr;
    Surface* currentSurface = nullptr;

    KeywordLineReader reader;

private:
    void registerKeywords();
    void readLight();
    void readColour(float* rgba);
    void readCreature();
    void readSurface(SurfaceKind kind);
};
