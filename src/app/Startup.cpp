#include "app/Startup.h"

#include "engine/Engine.h"

#include "app/KeyboardHandlers.h"
#include "app/ModelViewer.h"
#include "frame/Camera.h"
#include "frame/Light.h"
#include "frame/LightShafts.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"
#include "gl/LightScattering.h"
#include "gl/ShaderProgram.h"
#include "material/TextureRegistry.h"
#include "model/Creature.h"
#include "platform/CurrentStep.h"
#include "platform/DisplayCheck.h"
#include "platform/Messages.h"
#include "scene/ConfigReader.h"
#include "scene/SceneReader.h"
#include "scene/Surface.h"
#include "tools/FrameTools.h"
#include "tools/InspectKeys.h"
#include "tools/KeyPresses.h"
#include "tools/Options.h"
#include "tools/OrbitCamera.h"
#include "tools/Overlay.h"
#include "tools/ToolKeys.h"
#include "tools/ToolPasses.h"
#include "tools/ToolState.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
SDL_Surface* screen = nullptr;
Uint32 videoFlags = 0;
// Until the pointer has once been at the window's centre, its position says
// where the X server put it, not a move of the user's: the start view must
// not turn by it.
bool pointerCentred = false;
}

ToolState& appTools()
{
    static ToolState tools;
    return tools;
}

bool pointerMotionTurns(int x, int y, int width, int height)
{
    if (pointerCentred)
        return true;
    if (x == width / 2 && y == height / 2)
        pointerCentred = true;
    else
        warpPointer(width / 2, height / 2);
    return false;
}

void forgetPointerCentred()
{
    pointerCentred = false;
}

void centrePointerForStart(int width, int height)
{
    // The window has long been mapped at its size by now, so X can warp
    // into it; the motion queued before (the window mapped under the
    // pointer, wherever that was) is dropped.
    SDL_PumpEvents();
    SDL_Event motion[16];
    while (SDL_PeepEvents(motion, 16, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
    forgetPointerCentred();
    warpPointer(width / 2, height / 2);
}

void Engine::assignDefaults()
{
    fboShadowBuffersRatio = 0.5f;
    running = 1;
    Engine::engine = this;
    glslSupported = false;
    paused = 0;
    renderWidth = 1024;
    renderHeight = 768;
    fboLightScatteringRatio = 2;
    lightScatteringActivated = false;
    renderFullScreen = false;
    renderResizable = false;
    appTools().inspect.animationSpeed = 1.0;
    textureMipmaps = false;
    textureAnisotropy = 1;
    levelOfDetail = true;
    levelOfDetailBias = 1.0f;
    shaderFolder = ".\\shaders\\";
    modelFolder = "D:\\downloads\\doom3\\extractedModels\\";
}

void Engine::applyDefaults()
{
    assignDefaults();
    ConfigReader::instance();
    afterConfiguration(*this, runOptions);
    SceneReader::instance();
    addCommandLineModel(*this, runOptions);
}

// Nothing can be drawn without a window, so an SDL failure ends the program.
static void failVideo(const char* format)
{
    std::fprintf(stderr, format, SDL_GetError());
    std::exit(1);
}

void initSDL()
{
    Engine* engine = Engine::engine;
    std::printf("Initiating SDL......");
    // No line feed yet: flushed so it comes before an SDL failure on standard error.
    std::fflush(stdout);
    // With the pointer hidden and grabbed SDL 1.2 would read the mouse in its
    // relative mode, whose pump warps the pointer itself and then waits for
    // that warp's motion event, which a resize can keep from ever coming: the
    // program would stop for good. The cameras re-centre the pointer
    // themselves, without waiting.
    setenv("SDL_MOUSE_RELATIVE", "0", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        failVideo("Video initialization failed: %s\n");
    SDL_WM_SetCaption("Orvane", "Orvane");
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info)
        failVideo("Video query failed: %s\n");

    Uint32 flags = SDL_OPENGL | SDL_HWPALETTE;
    if (engine->renderFullScreen)
        flags |= SDL_FULLSCREEN;
    if (engine->renderResizable)
        flags |= SDL_RESIZABLE;
    if (info->hw_available)
        flags |= SDL_HWSURFACE;
    if (info->blit_hw)
        flags |= SDL_HWACCEL;

    // The configured number of samples where it is more than 1; any other
    // value but 1 asks for a multisample buffer of 1 sample.
    const int samples = antiAliasing > 1 ? antiAliasing : 1;
    if (antiAliasing != 1) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    }

    setCurrentStep("opening the window");
    screen = SDL_SetVideoMode(engine->renderWidth, engine->renderHeight, 32, flags);
    // A driver without multisampled windows of that many samples: the window
    // opens without multisampling, and the user is told after "OK.".
    bool multisamplingDropped = false;
    if (!screen && antiAliasing > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        screen = SDL_SetVideoMode(engine->renderWidth, engine->renderHeight, 32, flags);
        multisamplingDropped = screen != nullptr;
    }
    videoFlags = flags;
    SDL_EnableKeyRepeat(20, 20);
    if (!screen)
        failVideo("Video mode set failed: %s\n");
    // SDL's own connection holds the X server now.
    releaseDisplayProbe();

    SDL_ShowCursor(SDL_DISABLE);
    SDL_WM_GrabInput(SDL_GRAB_ON);
    std::printf("OK.\n");
    if (multisamplingDropped)
        reportWarning(ConfigReader::instancePath,
                      "antiAliasing %d: the driver has no window with %d samples, so it opens without multisampling.",
                      antiAliasing, samples);
}

std::string windowSizeProblem(int width, int height, float shadowRatio, int shaftRatio, const GlSizeLimits& limits)
{
    auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    if (width > kMaxWindowSide || height > kMaxWindowSide)
        return "an X window has at most " + std::to_string(kMaxWindowSide) + " pixels a side";
    if (width > limits.maxViewportWidth || height > limits.maxViewportHeight)
        return "the GL's largest viewport is " + size(limits.maxViewportWidth, limits.maxViewportHeight);
    // The off-screen targets follow the window, each with a texture (and the
    // shafts' a renderbuffer) that the GL must be able to hold.
    const int largest = std::min(limits.maxTextureSize, limits.maxRenderbufferSize);
    const ShadowMapSize map = shadowMapSize(width, height, shadowRatio);
    if (map.width > largest || map.height > largest)
        return "its shadow maps would be " + size(map.width, map.height) + ", beyond the GL's largest texture (" +
               std::to_string(largest) + ")";
    const LightScatteringSize shafts = lightScatteringSize(width, height, shaftRatio);
    if (shafts.width > largest || shafts.height > largest)
        return "its light-shaft image would be " + size(shafts.width, shafts.height) +
               ", beyond the GL's largest texture (" + std::to_string(largest) + ")";
    return std::string();
}

namespace {

GlSizeLimits currentGlSizeLimits(const Engine& engine)
{
    GlSizeLimits limits;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    limits.maxViewportWidth = viewport[0];
    limits.maxViewportHeight = viewport[1];
    GLint texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    limits.maxTextureSize = texture;
    limits.maxRenderbufferSize = texture;
    if (engine.fboSupported) {
        GLint renderbuffer = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
        limits.maxRenderbufferSize = renderbuffer;
    }
    return limits;
}

// The X window already has the size it was dragged to: the video mode set
// again at the size the program keeps sizes it back.
void keepWindowSize(const Engine& engine)
{
    if (SDL_Surface* kept = SDL_SetVideoMode(engine.renderWidth, engine.renderHeight, 32, videoFlags))
        screen = kept;
}

}  // namespace

void resizeWindow(int width, int height)
{
    Engine* engine = Engine::engine;
    if (!engine->renderResizable || width <= 0 || height <= 0 ||
        (width == engine->renderWidth && height == engine->renderHeight))
        return;
    const std::string problem = windowSizeProblem(width, height, engine->fboShadowBuffersRatio,
                                                  engine->fboLightScatteringRatio, currentGlSizeLimits(*engine));
    if (!problem.empty()) {
        reportWarning("", "the window cannot be resized to %dx%d (%s): it keeps %dx%d.", width, height,
                      problem.c_str(), engine->renderWidth, engine->renderHeight);
        keepWindowSize(*engine);
        return;
    }
    // On X11 SDL 1.2 resizes the GL window in place: the context, and every
    // texture and buffer in it, survives (the resize tests draw after it).
    SDL_Surface* resized = SDL_SetVideoMode(width, height, 32, videoFlags);
    if (!resized) {
        reportWarning("", "the window cannot be resized to %dx%d (%s): it keeps %dx%d.", width, height,
                      SDL_GetError(), engine->renderWidth, engine->renderHeight);
        keepWindowSize(*engine);
        return;
    }
    screen = resized;
    engine->renderWidth = width;
    engine->renderHeight = height;
    followWindowSize(*engine);
}

void followWindowSize(Engine& engine)
{
    const float aspect =
        static_cast<float>(static_cast<double>(engine.renderWidth) / static_cast<double>(engine.renderHeight));
    if (engine.camera)
        engine.camera->aspect = aspect;
    if (Camera* firstPerson = appTools().inspect.firstPerson)
        firstPerson->aspect = aspect;
    if (!engine.fboSupported)
        return;
    for (Light* light : engine.lights) {
        light->resizeShadowMap(0);
        if (light->type == 1)
            light->resizeShadowMap(1);
    }
    resizeLightScatteringFbo();
}

void initGL()
{
    std::printf("Initiating openGL...");
    std::fflush(stdout);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    if (antiAliasing != 1)
        glEnable(GL_MULTISAMPLE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    std::printf("OK.\n");
}

void Engine::run()
{
    setCurrentStep("initialising the engine (GL, lights, shaders, models and surfaces)");
    initialise();
    centrePointerForStart(renderWidth, renderHeight);
    ToolState& tools = appTools();
    while (running) {
        tools.frame.startFrame();
        update();
        render();
        tools.frame.beforeSwap(*this, tools.presses);
        SDL_GL_SwapBuffers();
        tools.frame.endFrame();
    }
}

// The frame as the program draws it: the frame's table with the tools'
// passes, walked once, its pass times handed to --stats and F2. While F2
// shows, one frame in ten is timed pass by pass for it; with --stats, every
// frame.
void Engine::render()
{
    ToolState& tools = appTools();
    Overlay& shown = tools.overlay;
    FrameRecord& frame = tools.frame.lastFrame;
    const bool forOverlay = shown.timesPasses();
    frame.number = tools.frame.frame;
    frame.timePasses = forOverlay || tools.frame.timesPasses();
    askOfFrame(frame, tools.inspect);
    walkFrame(*this, framePassesWithTools(tools), frame);
    handPassTimes(frame, tools.frame, shown, forOverlay);
    shown.frameDrawn();
}

void Engine::initialise()
{
    initialiseGl();
    initialiseLights();
    initialiseShaders();
    initialiseControls();
    initialiseModels();
}

void Engine::initialiseGl()
{
    glInfo = new GLInfo();
    glInfo->query();

    // The VBO verdict has no flag: drawingEntryPointsLoaded decides below.
    loadVboEntryPoints(glInfo);
    storeGlslVerdict(loadGlslEntryPoints());
    storeFboVerdict(loadFboEntryPoints());
    // Meshes and surfaces cannot be uploaded or drawn without these; stop
    // with a message rather than crash on the first buffer.
    if (!drawingEntryPointsLoaded()) {
        reportError("", "the GL driver lacks GL_ARB_vertex_buffer_object or GL_ARB_multitexture, which Orvane needs "
                        "to draw: run it on a driver that has both.\n");
        std::exit(1);
    }
}

void Engine::initialiseControls()
{
    camera = new FPSCamera(Float3{112, 75, -122}, Float3{88, 71, -85},
                           renderWidth, renderHeight, 1.0f, 1000.0f);
    registerKeyboardHandlers();
    keepLightScatteringOffWhereUnavailable();
}

void Engine::initialiseModels()
{
    TextureRegistry::instance()->useMipmaps(textureMipmaps, glInfo->extensions, textureAnisotropy);
    std::printf("Loading %d creatures.\n", static_cast<int>(creatures.size()));
    loadCreatures(modelFolder, creatures);
    for (Creature* creature : creatures)
        creature->readClips(modelFolder);
    placeModelStage(*this, appTools().inspect);
    applyStartTools(*this, appTools().inspect, runOptions);

    std::printf("Loading %d surfaces.\n", static_cast<int>(surfaces.size()));
    for (Surface* surface : surfaces)
        surface->build();
}

// Markers of every light, their shadow maps (front, then back), then the
// light-scattering buffer.
void Engine::initialiseLights()
{
    if (lights.empty())
        reportWarning(SceneReader::instancePath, "the scene has no light: drawing with a neutral ambient light, without "
                                          "shadows and without a light marker; add a \"light\" line to light it.\n");
    for (Light* light : lights)
        light->buildMarker();
    if (fboSupported) {
        for (Light* light : lights) {
            light->createShadowMap(0);
            if (light->type == 1)
                light->createShadowMap(1);
        }
        createLightScatteringFbo();
    }
}

void Engine::initialiseShaders()
{
    if (!glslSupported)
        return;
    creatureShader = new CreatureShader();
    if (!creatureShader->linked) {
        // A program that did not build would draw every pixel white: the frame
        // draws as a driver without shaders does instead.
        const ProgramFailure failure =
            programFailure(*creatureShader, shaderFolder, "the creature program",
                           "the scene is drawn lit and textured without shadows. Fix or restore the creature "
                           "shader files.");
        reportWarning(failure.file, "%s", failure.text.c_str());
        deleteProgramObjects(*creatureShader);
        delete creatureShader;
        creatureShader = nullptr;
    }
    envShader = new EnvShader("env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl");
    // The shafts radiate from the first light; without one there are none.
    if (!lights.empty()) {
        lightScatteringShader = new LightScatteringShader(lights.front());
        lightScatteringShader->updateLightPositionOnScreen();
    }
}

void tickFrameTimer()
{
    int32_t now = static_cast<int32_t>(SDL_GetTicks());
    frameTime = now - lastTicks;
    lastTicks = now;
}

void Engine::update()
{
    tickFrameTimer();
    SDL_PumpEvents();
    SDL_Event event;
    // A storm of resizes costs one new video mode a frame: the last size asked for.
    int resizeWidth = 0, resizeHeight = 0;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_MOUSEMOTION:
            if (camera && !inspectTakesMotion(appTools().inspect, event.motion.xrel, event.motion.yrel) &&
                pointerMotionTurns(event.motion.x, event.motion.y, renderWidth, renderHeight))
                camera->onMouseMotion(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            inspectButton(appTools().inspect, event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_KEYDOWN:
            appTools().presses.keyDown(event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            appTools().presses.keyUp(event.key.keysym.sym);
            break;
        case SDL_VIDEORESIZE:
            resizeWidth = event.resize.w;
            resizeHeight = event.resize.h;
            break;
        case SDL_QUIT:
            running = 0;
            break;
        default:
            break;
        }
    }
    if (resizeWidth > 0)
        resizeWindow(resizeWidth, resizeHeight);
    Uint8* keys = SDL_GetKeyState(nullptr);
    if (keys[SDLK_ESCAPE] || keys[SDLK_q])
        running = 0;
    dispatchKeyboardHandlers(keys);
    ToolState& tools = appTools();
    pollToolKeys(*this, tools, SDL_GetTicks());
    pollInspectKeys(*this, tools.inspect, tools.presses);
    if (camera)
        camera->onKeyboard(keys, frameTime);
    // A counted run (--frames) steps by 1/fps, whatever the render speed, so
    // that its frames are the same on every machine.
    const double elapsedSeconds = runOptions.fixedSteps() ? 1.0 / runOptions.fps : frameTime / 1000.0;
    turnTurntable(appTools().inspect, elapsedSeconds);
    if (paused == 0) {
        if (runOptions.fixedSteps())
            updateCreatures(1000, 1.0 / runOptions.fps);
        else
            updateCreatures(frameTime);
    }
}

void Engine::updateCreatures(int32_t elapsedMs, double stepScale)
{
    for (Creature* creature : creatures)
        creature->advanceAnimation(elapsedMs, appTools().inspect.animationSpeed * stepScale);
    // With culling the frame skins what its passes draw (frame/Culling.h).
    // Without, all of them here, together, so that a crowd can be skinned
    // across threads.
    if (!cullingEnabled) {
        skinCreatures(creatures);
        for (Creature* creature : creatures)
            creature->skinPending = false;
    }
}
