#include "frame/LightShafts.h"

#include "engine/Engine.h"
#include "frame/Light.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"

#include <cstdio>

const char* lightScatteringUnavailable(const Engine& engine)
{
    const LightScatteringShader* shader = engine.lightScatteringShader;
    if (engine.lights.empty())
        return "Light scattering cannot be switched on: the scene has no light.\n";
    if (!engine.glslSupported)
        return "Light scattering cannot be switched on: the driver has no GLSL shaders.\n";
    if (!shader || !shader->linked)
        return "Light scattering cannot be switched on: its shader did not build.\n";
    if (!engine.fboSupported)
        return "Light scattering cannot be switched on: the driver has no framebuffer objects.\n";
    if (!engine.lightScatteringFboComplete || engine.lightScatteringFbo == 0)
        return "Light scattering cannot be switched on: its framebuffer is not complete.\n";
    return nullptr;
}

bool lightScatteringRuns(const Engine& engine)
{
    return engine.lightScatteringActivated && lightScatteringUnavailable(engine) == nullptr;
}

void keepLightScatteringOffWhereUnavailable()
{
    Engine* engine = Engine::engine;
    if (!engine->lightScatteringActivated)
        return;
    if (const char* reason = lightScatteringUnavailable(*engine)) {
        std::printf("%s", reason);
        engine->lightScatteringActivated = false;
    }
}

void createLightScatteringFbo()
{
    Engine* engine = Engine::engine;
    const LightScatteringSize size =
        lightScatteringSize(engine->renderWidth, engine->renderHeight, engine->fboLightScatteringRatio);
    const LightScatteringTarget target = makeLightScatteringTarget(size.width, size.height);
    engine->lightScatteringTexture = target.texture;
    engine->lightScatteringFbo = target.framebuffer;
    engine->lightScatteringFboComplete = target.complete;
    if (!target.complete)
        std::printf("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO for light scattering\n");
}

void resizeLightScatteringFbo()
{
    Engine* engine = Engine::engine;
    if (engine->lightScatteringTexture == 0)
        return;
    const LightScatteringSize size =
        lightScatteringSize(engine->renderWidth, engine->renderHeight, engine->fboLightScatteringRatio);
    glBindTexture(GL_TEXTURE_2D, engine->lightScatteringTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size.width, size.height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, engine->lightScatteringFbo);
    engine->lightScatteringFboComplete =
        ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!engine->lightScatteringFboComplete)
        std::printf("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO for light scattering\n");
}

void LightScatteringShader::updateLightPositionOnScreen()
{
    projectLight(light ? &light->position : nullptr);
}
