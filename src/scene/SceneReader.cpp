#include "scene/SceneReader.h"

#include "core/Engine.h"
#include "core/Light.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "platform/Messages.h"

#include <cstdio>
#include <cstdlib>

// Carriage return and line feed are blanks and end words alike, so CRLF and
// LF files read the same.
SceneReader::SceneReader() : reader(" \t\r\n", " \t\r\n")
{
    registerKeywords();
}

SceneReader& SceneReader::instance()
{
    static SceneReader* the = [] {
        SceneReader* created = new SceneReader();
        created->readFile(instancePath);
        return created;
    }();
    return *the;
}

void SceneReader::readFile(const std::string& path)
{
    if (reader.readFile(path) == FileRead::notOpened) {
        std::printf("Error: could not open config file '%s'!\n", path.c_str());
        noteContentFault();
    }
}

void SceneReader::readText(const std::string& text)
{
    reader.readText(text);
}

void SceneReader::registerKeywords()
{
    KeywordLineReader& r = reader;
    // Each light property applies to the latest light; before the first it is dropped.
    auto lightFloat = [this, &r](float Light::*member) {
        return [this, &r, member]() {
            float value = r.nextFloat();
            if (currentLight)
                currentLight->*member = value;
        };
    };
    auto lightPoint = [this, &r](Float3 Light::*member) {
        return [this, &r, member]() {
            Float3 point = r.nextFloat3();
            if (currentLight)
                currentLight->*member = point;
        };
    };
    auto lightColour = [this](float (Light::*member)[4]) {
        return [this, member]() {
            float rgba[4];
            readColour(rgba);
            if (currentLight)
                for (int i = 0; i < 4; ++i)
                    (currentLight->*member)[i] = rgba[i];
        };
    };

    r.registerKeyword("light", [this]() { readLight(); });
    r.registerKeyword("type", []() {});
    r.registerKeyword("ambient", lightColour(&Light::ambient));
    r.registerKeyword("diffuse", lightColour(&Light::diffuse));
    r.registerKeyword("specular", lightColour(&Light::specular));
    r.registerKeyword("constantAttenuation", lightFloat(&Light::constantAttenuation));
    r.registerKeyword("linearAttenuation", lightFloat(&Light::linearAttenuation));
    r.registerKeyword("quadraticAttenuation", lightFloat(&Light::quadraticAttenuation));
    r.registerKeyword("lightPosition", lightPoint(&Light::position));
    r.registerKeyword("lightLookAt", lightPoint(&Light::lookAt));
    r.registerKeyword("material", [&r]() {
        MaterialLibrary::instance()->readFile(Engine::engine->modelFolder, r.nextWord());
    });
    r.registerKeyword("creature", [this]() { readCreature(); });
    r.registerKeyword("Cposition", [this, &r]() {
        Float3 point = r.nextFloat3();
        if (currentCreature)
            currentCreature->position = point;
    });
    r.registerKeyword("Crotation", [this, &r]() {
        float degrees = r.nextFloat();
        if (currentCreature)
            currentCreature->rotation = degrees;
    });
    r.registerKeyword("wall", [this]() { readSurface(SurfaceKind::Wall); });
    r.registerKeyword("floor", [this]() { readSurface(SurfaceKind::Floor); });
    r.registerKeyword("ceiling", [this]() { readSurface(SurfaceKind::Ceiling); });
}

void SceneReader::readLight()
{
    Engine* engine = Engine::engine;
    int id = reader.nextInt();
    Light* light = new Light(Float3{0, 0, 0}, Float3{0, 0, 0}, engine->renderWidth,
                             engine->renderHeight, 1.0f, 1000.0f);
    light->id = id;
    engine->lights.push_back(light);
    currentLight = light;
}

// All four components are always written: a missing one, alpha included, is 0.
void SceneReader::readColour(float* rgba)
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = reader.nextFloat();
}

void SceneReader::readCreature()
{
    std::string modelFile;
    std::string animationFile;
    int32_t hiddenMesh = -1;
    // Words go strictly in pairs; an empty value means the line has ended.
    for (;;) {
        const std::string option = reader.nextWord();
        const std::string value = reader.nextWord();
        if (option == "-model")
            modelFile = value;
        else if (option == "-anim")
            animationFile = value;
        else if (option == "-nodraw")
            hiddenMesh = std::atoi(value.c_str());
        if (value.empty())
            break;
    }

    Creature* creature = new Creature();
    creature->modelFile = modelFile;
    creature->animationFile = animationFile;
    creature->hiddenMesh = hiddenMesh;
    creature->position = Float3{0, 0, 0};
    creature->rotation = 0.0f;
    Engine::engine->creatures.push_back(creature);
    currentCreature = creature;
}

void SceneReader::readSurface(SurfaceKind kind)
{
    Surface* surface = new Surface(kind);
    currentSurface = surface;
    surface->readOptions(reader);
    Engine::engine->surfaces.push_back(surface);
}
