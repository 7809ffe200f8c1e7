/*
 * Turns scene text into lights, creatures and surfaces appended to the Engine's lists. The
 * constructor registers a handler for each keyword, and the line reader calls them in file order.
 * A light or creature line makes the object current, and the property lines after it change that
 * object, so line order carries meaning. Material lines load into the shared library at once; a
 * surface that finds no material by its line is remembered until finishScene, which can explain
 * the miss. Engine::engine has to be set, with its render size, before text is read.
 */
#include "scene/SceneReader.h"

#include "engine/Engine.h"
#include "scene/Light.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Carriage return and line feed are blanks and end words alike, so CRLF and
// LF files read the same.
SceneReader::SceneReader() : reader(" \t\r\n", " \t\r\n")
{
    // Gives messages a name before anything is read; readFile and readText put their own path in
    // its place.
    reader.fileName = kPath;
    registerKeywords();
}

SceneReader& SceneReader::instance()
{
    // The lambda runs once, on the first call, and the file is read inside it. A handler must not
    // call instance(): entering a static's initialisation again from within itself is undefined.
    static SceneReader* the = [] {
        SceneReader* created = new SceneReader();
        // A model named on the command line stands on its own stage: no file.
        if (!instancePath.empty())
            created->readFile(instancePath);
        return created;
    }();
    return *the;
}

void SceneReader::readFile(const std::string& path)
{
    // Only notOpened returns early; for another result finishScene still runs over whatever was
    // read.
    if (reader.readFile(path) == FileRead::notOpened) {
        // The default file keeps its fixed line; one the command line named is called what it is.
        std::printf("Error: could not open %s file '%s'!\n", path == kPath ? "config" : "scene", path.c_str());
        // Nothing was read, so there are no misses to explain and finishScene is not needed.
        noteContentFault();
        return;
    }
    finishScene();
}

// Takes the text directly, with path serving just to name it in messages, and ends with the same
// checks as a file.
void SceneReader::readText(const std::string& text, const std::string& path)
{
    reader.fileName = path;
    reader.readText(text);
    finishScene();
}

namespace {

std::string realText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

// The handlers hold this object and its reader by reference, so they are valid only while the
// SceneReader stays where it was built; a copy's handlers would still act on the first one.
void SceneReader::registerKeywords()
{
    KeywordLineReader& r = reader;
    // Each light property applies to the latest light; before the first it is
    // dropped unread. A value that is not a number keeps what the light had.
    auto lightFloat = [this, &r](float Light::*member) {
        // The field is fixed at registration but currentLight is looked at when the line is read,
        // so one lambda serves whichever light is latest.
        return [this, &r, member]() {
            if (currentLight)
                r.readFloat(currentLight->*member);
        };
    };
    auto lightPoint = [this, &r](Float3 Light::*member) {
        return [this, &r, member]() {
            if (currentLight)
                r.readFloat3(currentLight->*member);
        };
    };
    // All four components are always written: a missing one, alpha included, is 0.
    auto lightColour = [this, &r](float (Light::*member)[4]) {
        return [this, &r, member]() {
            if (currentLight)
                r.readFloats(currentLight->*member, 4);
        };
    };

    r.registerKeyword("light", [this]() { readLight(); });
    // 0: the front shadow map only; 1: front and back.
    r.registerKeyword("type", [this, &r]() {
        if (!currentLight)
            return;
        // Not readInt, which would turn a missing value into 0, a real type; here a missing value
        // keeps the old type. "1x" warns, passes as 1 and is stored, while "2x" warns and is then
        // refused by the test for 0 or 1.
        const NumberWord word = r.nextWholeNumber();
        if (word.missing)
            r.warn("type has no value: use 0 (front shadow map only) or 1 (front and back); the light keeps type %d.",
                   currentLight->type);
        else if (!word.wellFormed &&
                 !r.takeOrKeep(word, true, "type", std::to_string(word.intValue), std::to_string(currentLight->type)))
            return;
        else if (word.intValue != 0 && word.intValue != 1)
            r.warn("type %s is not a light type: use 0 (front shadow map only) or 1 (front and back); the light "
                   "keeps type %d.",
                   word.text.c_str(), currentLight->type);
        else
            currentLight->type = word.intValue;
    });
    r.registerKeyword("ambient", lightColour(&Light::ambient));
    r.registerKeyword("diffuse", lightColour(&Light::diffuse));
    r.registerKeyword("specular", lightColour(&Light::specular));
    r.registerKeyword("constantAttenuation", lightFloat(&Light::constantAttenuation));
    r.registerKeyword("linearAttenuation", lightFloat(&Light::linearAttenuation));
    r.registerKeyword("quadraticAttenuation", lightFloat(&Light::quadraticAttenuation));
    r.registerKeyword("lightPosition", lightPoint(&Light::position));
    r.registerKeyword("lightLookAt", lightPoint(&Light::lookAt));
    r.registerKeyword("material", [this, &r]() {
        const std::string path = r.nextWord();
        // emplace keeps the first line when a path is listed twice. finishScene looks the path up
        // here to say where the file was named.
        materialLines.emplace(path, r.lineNumber);
        // Loaded on the spot, so surfaces on later lines can find these materials and earlier ones
        // could not.
        MaterialLibrary::instance()->readFile(Engine::engine->modelFolder, path);
    });
    r.registerKeyword("creature", [this]() { readCreature(); });
    r.registerKeyword("Cposition", [this, &r]() {
        // A position before the first creature line is dropped unread.
        if (currentCreature)
            r.readFloat3(currentCreature->position);
    });
    r.registerKeyword("Crotation", [this, &r]() {
        if (currentCreature)
            r.readFloat(currentCreature->rotation);
    });
    // A uniform scale about the creature's origin; it must be a positive number.
    r.registerKeyword("Cscale", [this, &r]() {
        if (!currentCreature)
            return;
        const NumberWord word = r.nextReal();
        // Taken before any change, for both warnings below to quote the scale that stays.
        const std::string kept = realText(currentCreature->uniformScale);
        if (!word.missing && !word.wellFormed && !r.takeOrKeep(word, false, "Cscale", realText(word.floatValue), kept))
            return;
        // Written as a negated comparison so that NaN fails as well as zero and negatives. A
        // missing value reads as 0 and is refused here too, so "Cscale" alone leaves the scale as
        // it was.
        if (!(word.floatValue > 0.0f))
            r.warn("Cscale %s is out of range: give it a value greater than 0; it stays %s.",
                   word.missing ? "(no value)" : word.text.c_str(), kept.c_str());
        else
            currentCreature->uniformScale = word.floatValue;
    });
    r.registerKeyword("wall", [this]() { readSurface(SurfaceKind::Wall); });
    r.registerKeyword("floor", [this]() { readSurface(SurfaceKind::Floor); });
    r.registerKeyword("ceiling", [this]() { readSurface(SurfaceKind::Ceiling); });
}

// The id defaults to 0 when it is missing or refused. The light starts at the origin and looks at
// the origin until lightPosition and lightLookAt lines move it.
void SceneReader::readLight()
{
    Engine* engine = Engine::engine;
    int32_t id = 0;
    reader.readInt(id);
    // The constructor derives the aspect from the render size at this moment; 1280 by 720 gives
    // about 1.78.
    Light* light = new Light(Float3{0, 0, 0}, Float3{0, 0, 0}, engine->renderWidth,
                             engine->renderHeight, 1.0f, 1000.0f);
    light->id = id;
    // The engine's list and currentLight hold the same pointer, so later property lines change the
    // listed light.
    engine->lights.push_back(light);
    currentLight = light;
}

// Collects the options of one line in local variables and makes the creature after the last word,
// so even a line with no valid option adds a creature.
void SceneReader::readCreature()
{
    std::string modelFile;
    std::string animationFile;
    std::vector<std::string> clipFiles;
    int32_t hiddenMesh = -1;
    std::vector<int32_t> hiddenMeshes;
    std::map<int32_t, std::string> meshMaterials;
    bool unknownSaid = false;
    // Drops negative indices and repeats, so the list holds each mesh once, in the order written.
    auto hide = [&hiddenMeshes](int32_t mesh) {
        if (mesh >= 0 && std::find(hiddenMeshes.begin(), hiddenMeshes.end(), mesh) == hiddenMeshes.end())
            hiddenMeshes.push_back(mesh);
    };
    // Words go strictly in pairs; an empty value means the line has ended.
    for (;;) {
        // These are two statements because the order of the reads matters: the option comes first.
        // An option at the end of the line still runs its branch with an empty value before the
        // loop stops.
        const std::string option = reader.nextWord();
        const std::string value = reader.nextWord();
        if (option == "-model") {
            modelFile = value;
        } else if (option == "-anim") {
            // Each -anim is a clip of its own; the first one plays.
            if (clipFiles.empty())
                animationFile = value;
            // An -anim without a file adds no clip, so the next -anim still counts as the first.
            if (!value.empty())
                clipFiles.push_back(value);
        } else if (option == "-nodraw") {
            int32_t mesh = -1;
            if (parseWholeNumber(value, mesh)) {
                // hiddenMesh holds the first number of the latest -nodraw and hiddenMeshes gathers
                // them all: "-nodraw 1 3 5" gives 1 and the list 1, 3, 5.
                hiddenMesh = mesh;
                hide(mesh);
                // More numbers after the first hide more meshes: -nodraw 1 3 5.
                for (;;) {
                    // The word that ends the list is usually the next option, so position goes
                    // back to let the outer loop read it as one. The end of the line stops the
                    // list as well, because an empty word is not a number.
                    const size_t before = reader.position;
                    if (!parseWholeNumber(reader.nextWord(), mesh)) {
                        reader.position = before;
                        break;
                    }
                    hide(mesh);
                }
            } else {
                reader.warn("-nodraw '%s' is not a mesh number: write the index of a mesh, counting from 0; no "
                            "mesh is hidden by it.",
                            value.c_str());
            }
        } else if (option == "-material") {
            // Three words: the mesh's index, then the material's name.
            int32_t mesh = -1;
            // The pair is already consumed, and this third word may belong to the next pair, so
            // the place before it is kept.
            const size_t before = reader.position;
            const std::string name = reader.nextWord();
            // An option where the name should be: the name is missing, the option is read as one.
            const bool named = !name.empty() && name[0] != '-';
            // In "-material 2 -anim walk" the name would be "-anim"; going back lets that option
            // be read with its value after the warning.
            if (!named)
                reader.position = before;
            // The index is judged before the name, so a line wrong in both gets one warning. When
            // a mesh is named twice, the later material replaces the earlier one.
            if (!parseWholeNumber(value, mesh) || mesh < 0)
                reader.warn("-material '%s' is not a mesh number: write -material, the index of a mesh (counting "
                            "from 0) and a material name; it is ignored.",
                            value.c_str());
            else if (!named)
                reader.warn("-material %d has no material name: write -material, the index of a mesh and a "
                            "material name; it is ignored.",
                            mesh);
            else
                meshMaterials[mesh] = name;
        } else if (!option.empty() && !unknownSaid) {
            // Once a line: a stray word shifts every pair after it.
            warnUnknownCreatureOption(option, value);
            unknownSaid = true;
        }
        // Tested after the branches, so a final option without its value is still handled or
        // warned about.
        if (value.empty())
            break;
    }

    Creature* creature = new Creature();
    creature->modelFile = modelFile;
    creature->animationFile = animationFile;
    creature->clipFiles = clipFiles;
    creature->hiddenMesh = hiddenMesh;
    creature->hiddenMeshes = hiddenMeshes;
    creature->meshMaterials = meshMaterials;
    // Placed at the origin, unrotated; Cposition and Crotation lines change this after the line is
    // done.
    creature->position = Float3{0, 0, 0};
    creature->rotation = 0.0f;
    // From here the engine's list and currentCreature share the pointer, and the following C lines
    // apply to this creature until the next one.
    Engine::engine->creatures.push_back(creature);
    currentCreature = creature;
}

void SceneReader::warnUnknownCreatureOption(const std::string& option, const std::string& value)
{
    KeywordLineReader::KeywordTable options;
    // nearestKeyword takes a keyword table but looks at the words alone, so the handlers can be
    // empty. A new option in readCreature needs its name here and in the message below.
    for (const char* known : {"-model", "-anim", "-nodraw", "-material"})
        options[known] = nullptr;
    const std::string near = nearestKeyword(option, options);
    // Begins with a blank or is empty, so it fits straight after "ignored" in either message.
    const std::string what = value.empty() ? "" : " with its value '" + value + "'";
    if (!near.empty())
        reader.warn("unknown creature option '%s' (did you mean '%s'?); it is ignored%s.", option.c_str(),
                    near.c_str(), what.c_str());
    else
        reader.warn("unknown creature option '%s' (the options are -model, -anim, -nodraw and -material); it is "
                    "ignored%s, and the words after it are paired from there.",
                    option.c_str(), what.c_str());
}

// The surface reads the rest of its line itself through the shared reader and is listed whether or
// not a material was found.
void SceneReader::readSurface(SurfaceKind kind)
{
    Surface* surface = new Surface(kind);
    currentSurface = surface;
    surface->readOptions(reader);
    Engine::engine->surfaces.push_back(surface);
    // No name at all is a different case from a name that was not found, which goes on to the
    // hints below. The surface is already in the list, so its index is the size less one.
    if (!surface->material && surface->materialName.empty()) {
        reader.warn("%s (surface %zu) has no -material: it is drawn with no texture of its own, with whatever the draw before "
                    "it left bound; give it -material NAME.",
                    reader.keyword.c_str(), Engine::engine->surfaces.size() - 1);
        return;
    }
    // The material's error line is out; a hint follows it now or at the end.
    if (surface->material || surface->materialName.empty())
        return;
    // A name cut at a blank can be explained at once if the material is already loaded. Otherwise
    // the miss waits with its line number, since a later material file may still define it.
    if (const Material* cut = MaterialLibrary::instance()->findCutAtBlank(surface->materialName))
        hintCutMaterialName(reader.lineNumber, surface->materialName, *cut);
    else
        missedMaterials.push_back(MissedMaterial{reader.lineNumber, surface->materialName});
}

void SceneReader::hintCutMaterialName(int32_t line, const std::string& name, const Material& cut)
{
    // The line is passed in and reader.warn is not used: at the end of the file the reader's own
    // line number no longer points at the surface.
    reportWarning(reader.fileName,
                  "line %d: material names end at the first blank: the line names '%s', and '%s' defines '%s'; "
                  "rename the material without blanks.",
                  line, name.c_str(), cut.sourceFile.c_str(), cut.name.c_str());
}

// Runs after the text has been read, when the library holds the materials of the whole file, and
// explains the misses that were left open.
void SceneReader::finishScene()
{
    MaterialLibrary* library = MaterialLibrary::instance();
    // Surfaces find only the materials read before their line: group the
    // misses a later material file would have served by that file.
    std::map<std::string, std::vector<int32_t>> servedLater;
    for (const MissedMaterial& missed : missedMaterials) {
        // Found now but not at its line means the file was loaded later. An exact name is tried
        // before a cut one, and a miss that matches neither gets no further hint.
        if (const Material* later = library->find(missed.name))
            servedLater[later->sourceFile].push_back(missed.line);
        else if (const Material* cut = library->findCutAtBlank(missed.name))
            hintCutMaterialName(missed.line, missed.name, *cut);
    }
    for (const auto& entry : servedLater) {
        std::string lines;
        for (int32_t line : entry.second)
            lines += (lines.empty() ? "" : ", ") + std::to_string(line);
        // Paths are compared as text; when the material's source file matches no material line,
        // the warning leaves the line number out.
        auto found = materialLines.find(entry.first);
        const std::string where = found == materialLines.end() ? "" : " (line " + std::to_string(found->second) + ")";
        reportWarning(reader.fileName,
                      "material file '%s'%s defines materials that %zu surface line%s before it name%s (line%s %s): "
                      "material files must be listed before the surfaces that use them; move its material line up.",
                      entry.first.c_str(), where.c_str(), entry.second.size(), entry.second.size() == 1 ? "" : "s",
                      entry.second.size() == 1 ? "s" : "", entry.second.size() == 1 ? "" : "s", lines.c_str());
    }
    // Emptied so that reading another text with this reader does not report the same misses again.
    missedMaterials.clear();

    // Counts the engine's whole list, which includes lights that were there before this text was
    // read.
    const size_t lights = Engine::engine->lights.size();
    if (lights > 1)
        reportWarning(reader.fileName,
                      "%zu lights: only the first lights the frame and casts the shadows of the main pass; each "
                      "further light still renders its shadow maps (two passes for type 1, one for type 0).",
                      lights);
}
