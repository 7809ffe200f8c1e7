#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Camera;
class Light;
class GLInfo;
class CreatureShader;
class EnvShader;
class LightScatteringShader;
class Creature;
class Surface;
class KeyboardKeyHander;

// The one engine-wide record of settings, flags, lists and GL objects.
class Engine {
public:
    static Engine* engine;

    Camera* camera = nullptr;
    std::vector<Light*> lights;
    GLInfo* glInfo = nullptr;
    bool glslSupported = false;
    bool fboSupported = false;
    bool lightScatteringFboComplete = false;
    CreatureShader* creatureShader = nullptr;
    EnvShader* envShader = nullptr;
    LightScatteringShader* lightScatteringShader = nullptr;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    int32_t fboLightScatteringRatio = 0;
    float fboShadowBuffersRatio = 0.0f;
    bool lightScatteringActivated = false;
    bool renderFullScreen = false;
    bool textureMipmaps = false;  // mipmapped, trilinear material textures
    // Anisotropic samples of mipmapped textures; 1: none. Costly on a CPU
    // rasterizer, so off unless asked for.
    int32_t textureAnisotropy = 1;
    std::string shaderFolder;
    std::string modelFolder;
    std::vector<Creature*> creatures;
    std::vector<Surface*> surfaces;
    int16_t running = 0;
    std::vector<KeyboardKeyHander*>* keyboardHandlers = nullptr;
    double lightModelview[16] = {};
    double lightProjection[16] = {};
    uint32_t lightScatteringTexture = 0;
    uint32_t lightScatteringFbo = 0;
    // The depth attached to it, given new storage with the texture on a resize.
    uint32_t lightScatteringDepth = 0;
    // The shafts summed at the occlusion image's size, then drawn over the
    // frame with bilinear filtering; without it they are summed per pixel.
    uint32_t lightShaftsTexture = 0;
    uint32_t lightShaftsFbo = 0;
    bool lightShaftsFboComplete = false;
    // Its size when last given storage: used only while it is the occlusion image's.
    int32_t lightShaftsWidth = 0;
    int32_t lightShaftsHeight = 0;
    // Culling (frame/Culling.h): on, unless a test or a benchmark turns it off
    // to compare. What it decides each frame is the frame's record
    // (frame/FrameRecord.h), not a setting.
    bool cullingEnabled = true;
    // Far creatures drawn with coarser meshes (configuration's levelOfDetail),
    // and the factor their height on screen is multiplied by before the
    // level is chosen (levelOfDetailBias: above 1 keeps the full meshes further).
    bool levelOfDetail = true;
    float levelOfDetailBias = 1.0f;
    // renderResizable: the window may be resized, and the frame follows it.
    bool renderResizable = false;

    // Defaults, then the configuration file, then the scene file.
    void applyDefaults();
    // Only the default values of applyDefaults: tests read files on top of them.
    void assignDefaults();

    void run();
    void initialise();
    // The extension loaders' verdicts, stored as initialise stores them: a
    // complete GLSL group sets glslSupported and a failed one leaves it as it
    // was; fboSupported takes the FBO verdict either way.
    void storeGlslVerdict(bool complete);
    void storeFboVerdict(bool complete);
    // The steps of initialise, in its order: the GL snapshot and entry points
    // (the program ends when it cannot draw); light markers, shadow maps and
    // the light-scattering buffer; the scene shaders; the camera and keyboard
    // handlers; the creatures' models and the surfaces' buffers.
    void initialiseGl();
    void initialiseLights();
    void initialiseShaders();
    void initialiseControls();
    void initialiseModels();
    void update();
    // The creatures' part of update: each animated by the frame time and,
    // unless the frame culls (frame/Culling.h), skinned; stepScale scales
    // the step (a fixed step of 1/fps is 1000 ms scaled by 1/fps).
    void updateCreatures(int32_t elapsedMs, double stepScale = 1.0);
    void render();
};

// Process-wide values of the start-up sequence and the frame clock.
extern int32_t antiAliasing;
extern int32_t frameTime;
extern int32_t lastTicks;
extern int32_t paused;
