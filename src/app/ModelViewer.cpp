/*
 * Prepares a run that views one model or falls back on the data folder's files. chooseStartFiles,
 * afterConfiguration and addCommandLineModel run inside Engine::applyDefaults, around the reading
 * of the configuration and the scene. placeModelStage and applyStartTools wait until the creatures
 * have loaded, because they need the model's box and the animations' frame rates. The static
 * ModelStage carries the creature, light, floor and configuration choice from one step to the
 * next.
 */
#include "app/ModelViewer.h"

#include "engine/Engine.h"
#include "frame/Camera.h"
#include "frame/Light.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "platform/DataFolder.h"
#include "platform/Paths.h"
#include "scene/ConfigReader.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"
#include "tools/InspectKeys.h"
#include "tools/Options.h"
#include "tools/OrbitCamera.h"
#include "tools/Recorder.h"
#include "tools/Stage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// Material files as MD5 art ships them.
bool isMaterialFile(const std::string& name)
{
    // Compared in lower case, so Hero.MTR counts; a file named just .mtr does not, since something
    // must stand before the extension.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* extension : {".mtr", ".shader", ".material"}) {
        const std::string e = extension;
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

// The material files of a folder, by name, so the order is the same everywhere.
std::vector<std::string> materialFilesIn(const std::string& folder)
{
    // Names are appended to folder as it is, so a non-empty folder must end in a separator. An
    // empty one reads the working directory, and one that cannot be opened gives an empty list.
    std::vector<std::string> files;
    DIR* dir = opendir(nativePath(folder.empty() ? "." : folder).c_str());
    if (!dir)
        return files;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (isMaterialFile(name) && !isFolder(folder + name))
            files.push_back(folder + name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

const char* const kFloorMaterial = "room/floor";

}  // namespace

ModelStage& modelStage()
{
    static ModelStage stage;
    return stage;
}

void chooseStartFiles(const Options& options)
{
    const std::string& data = dataFolder();
    ConfigReader::instancePath = options.configPath;
    SceneReader::instancePath = options.scenePath;
    // A configuration named on the command line counts as the user's own even if the file is
    // missing, so the bundled one does not replace it.
    const bool ownConfig = options.configGiven || pathExists(ConfigReader::kPath);
    if (!ownConfig && !data.empty() && pathExists(data + "cfg/config.txt")) {
        ConfigReader::instancePath = data + "cfg/config.txt";
        modelStage().configFromData = true;
    }
    // Viewing comes first: without a named scene the path is emptied, whatever files exist. The
    // bundled scene is taken only together with the bundled configuration, so a user's own
    // configuration is not paired with it.
    if (options.viewing() && !options.sceneGiven)
        SceneReader::instancePath = "";
    else if (!options.sceneGiven && modelStage().configFromData && !pathExists(SceneReader::kPath) &&
             pathExists(data + "cfg/scene.txt"))
        SceneReader::instancePath = data + "cfg/scene.txt";
}

void afterConfiguration(Engine& engine, const Options& options)
{
    const std::string& data = dataFolder();
    // The backslash path compared below is the default from assignDefaults, so a configuration
    // that names another shader folder keeps it, even when that folder is absent.
    if (modelStage().configFromData) {
        engine.shaderFolder = underFolder(data, engine.shaderFolder);
        engine.modelFolder = underFolder(data, engine.modelFolder);
    } else if (options.viewing() && !data.empty() && engine.shaderFolder == ".\\shaders\\" &&
               !isFolder(engine.shaderFolder)) {
        // A model looked at from its own folder: the bundled shaders.
        engine.shaderFolder = data + "shaders/";
    }
    // Set before initSDL opens the window and before addCommandLineModel builds the stage's light
    // from the same size.
    if (options.width > 0) {
        engine.renderWidth = options.width;
        engine.renderHeight = options.height;
    }
    if (options.viewing() && !options.sceneGiven)
        engine.lightScatteringActivated = false;
    // Tested last, so it turns the shafts on even for a viewed model without a scene.
    if (options.shafts)
        engine.lightScatteringActivated = true;
}

void addCommandLineModel(Engine& engine, const Options& options)
{
    if (!options.viewing())
        return;
    ModelStage& stage = modelStage();
    MaterialLibrary* library = MaterialLibrary::instance();
    const std::string model = absolutePath(options.modelFile);
    const std::string modelFolder = folderOf(model);
    // Read first, so the model's own files win over a bundled name.
    const std::string& data = dataFolder();
    if (!data.empty())
        for (const std::string& file : materialFilesIn(data + "models/sample/"))
            library->readFile("", file);
    for (const std::string& file : materialFilesIn(modelFolder))
        library->readFile("", file);
    library->imageFolders.push_back(modelFolder);

    Creature* creature = new Creature();
    creature->modelFile = model;
    for (const std::string& anim : options.animFiles)
        creature->clipFiles.push_back(absolutePath(anim));
    // The first clip doubles as the creature's animation, which loads with the model;
    // initialiseModels calls readClips afterwards.
    if (!creature->clipFiles.empty())
        creature->animationFile = creature->clipFiles.front();
    // Appended, so the scene's own creatures keep their numbers for --orbit.
    engine.creatures.push_back(creature);
    stage.model = creature;
    if (options.sceneGiven)
        return;

    // Placed once the model's size is known (placeModelStage).
    Light* light = new Light(Float3{0, 1, 0}, Float3{0, 0, 0}, engine.renderWidth, engine.renderHeight, 0.1f, 100.0f);
    light->type = 0;
    const float ambient[4] = {0.22f, 0.22f, 0.24f, 1.0f}, diffuse[4] = {1.0f, 0.95f, 0.88f, 1.0f},
                specular[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    std::copy(ambient, ambient + 4, light->ambient);
    std::copy(diffuse, diffuse + 4, light->diffuse);
    std::copy(specular, specular + 4, light->specular);
    // No fall-off: the light stands as far off as the model is large.
    light->constantAttenuation = 1.0f;
    // Put at the front because initialiseShaders hands lights.front() to the light-scattering
    // shader.
    engine.lights.insert(engine.lights.begin(), light);
    stage.light = light;

    Surface* floor = new Surface(SurfaceKind::Floor);
    floor->normal = Float3{0, 1, 0};
    floor->material = library->find(kFloorMaterial);
    floor->materialName = floor->material ? kFloorMaterial : "";
    engine.surfaces.push_back(floor);
    stage.floor = floor;
}

void placeModelStage(Engine& engine, InspectState& inspect)
{
    ModelStage& stage = modelStage();
    if (!stage.model)
        return;
    const StagePlacement place = placeStage(creatureWorldBox(*stage.model));
    if (stage.light) {
        Light& light = *stage.light;
        light.position = place.lightPosition;
        light.lookAt = place.lightLookAt;
        light.zNear = place.lightNear;
        light.zFar = place.lightFar;
        light.fovy = place.lightFovy;
        light.markerRadius = place.markerRadius;
        // The marker was made at the default size, before the model was read.
        light.buildMarker();
    }
    // The extent and tiling must be set before initialiseModels calls build on the surfaces.
    if (stage.floor) {
        stage.floor->min = place.floorMin;
        stage.floor->max = place.floorMax;
        stage.floor->densityX = stage.floor->densityY = place.floorTiles;
    }
    // A null stage.light means a scene was read; the camera is then not moved to the stage's
    // place, and only the orbit below is set.
    if (engine.camera && stage.light) {
        Camera& camera = *engine.camera;
        camera.position = place.cameraPosition;
        camera.lookAt = place.target;
        camera.zNear = place.cameraNear;
        camera.zFar = place.cameraFar;
    }
    // The orbit takes an index, not a pointer: behind a scene with three creatures the model is
    // number 3.
    const auto found = std::find(engine.creatures.begin(), engine.creatures.end(), stage.model);
    frameOrbitOn(engine, inspect, static_cast<int>(found - engine.creatures.begin()));
}

void applyStartTools(Engine& engine, InspectState& inspect, const Options& options)
{
    // A negative number means no creature was asked for. A valid one is framed after
    // placeModelStage has framed the model, so the command line has the last word.
    if (options.orbitCreature >= 0) {
        if (options.orbitCreature < static_cast<int>(engine.creatures.size()))
            frameOrbitOn(engine, inspect, options.orbitCreature);
        else
            std::printf("Warning: --orbit %d: the scene has %d creature%s, counted from 0; the camera stays as "
                        "it is.\n",
                        options.orbitCreature, static_cast<int>(engine.creatures.size()),
                        engine.creatures.size() == 1 ? "" : "s");
    }
    for (int view = 0; view < debugViewCount; ++view)
        if (options.views[view])
            inspect.views[view] = true;
    // Seconds win over a frame number when both are given, and each creature converts them at its
    // own rate: 2 s at 24 frames a second is frame 48. Given seconds, a creature without an
    // animation gets frame 0.
    if (options.poseFrame >= 0 || options.poseSeconds >= 0.0) {
        for (Creature* creature : engine.creatures) {
            double frame = options.poseFrame;
            if (options.poseSeconds >= 0.0)
                frame = creature->animation ? options.poseSeconds * creature->animation->frameRate : 0.0;
            creature->poseAtFrame(frame);
        }
        // The pose asked for is the one drawn.
        paused = 1;
    }
    if (options.turntable)
        inspect.turntable = true;
    if (!options.recordFolder.empty())
        recorder().start(options.recordFolder);
}
