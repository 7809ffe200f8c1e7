#pragma once

#include "scene/KeywordLineReader.h"
#include "scene/Surface.h"

#include <map>
#include <string>
#include <vector>

class Light;
class Creature;
class Material;

// Reads ".\cfg\scene.txt": lights, material files, creatures and the surfaces
// of the room, appended to the Engine's lists in file order. Makes no GL call.
class SceneReader {
public:
    static constexpr const char* kPath = ".\\cfg\\scene.txt";

    // The one reader; created (and the scene file at instancePath read) on the first request.
    static SceneReader& instance();
    // kPath unless the command line named another file.
    static inline std::string instancePath = kPath;

    // Registers the keywords; reads nothing yet.
    SceneReader();

    // Reads the file at path; a missing file prints the open message.
    void readFile(const std::string& path = kPath);
    // Reads scene text already in memory, as readFile does after opening;
    // path names the file in warnings.
    void readText(const std::string& text, const std::string& path = kPath);

    Light* currentLight = nullptr;
    Creature* currentCreature = nullptr;
    Surface* currentSurface = nullptr;

    KeywordLineReader reader;

private:
    // A surface line whose material no file read so far defined.
    struct MissedMaterial {
        int32_t line;
        std::string name;
    };

    void registerKeywords();
    // What only the whole scene can tell: materials defined after the
    // surfaces that name them, and the cost of lights past the first.
    void finishScene();
    void hintCutMaterialName(int32_t line, const std::string& name, const Material& cut);

    std::vector<MissedMaterial> missedMaterials;
    // The scene line of the first material entry naming each file.
    std::map<std::string, int32_t> materialLines;
    void readLight();
    void readCreature();
    // A creature option that is none of the four, named with the nearest one.
    void warnUnknownCreatureOption(const std::string& option, const std::string& value);
    void readSurface(SurfaceKind kind);
};
