/*
 * Turns counted key presses and file changes into overlay toggles and reloads of shaders and
 * models. pollToolKeys starts the watches on its first call, then handles presses, then asks for
 * changed files. Both ways of reloading shaders end in afterReload, which brings the creatures up
 * to date with the new program.
 */
#include "tools/ToolKeys.h"

#include "engine/Engine.h"
#include "gl/ShaderProgram.h"
#include "model/Creature.h"
#include "platform/Messages.h"
#include "tools/KeyPresses.h"
#include "tools/Options.h"
#include "tools/ModelReload.h"
#include "tools/Overlay.h"
#include "tools/ShaderReload.h"
#include "tools/ToolState.h"

#include <SDL.h>

namespace {

ShaderPrograms enginePrograms(const Engine& engine)
{
    ShaderPrograms programs;
    programs.creature = engine.creatureShader;
    programs.env = engine.envShader;
    programs.lightScattering = engine.lightScatteringShader;
    return programs;
}

// A rebuilt creature program may place its tangent attribute elsewhere.
void afterReload(Engine& engine, int replaced)
{
    if (replaced == 0 || !engine.creatureShader)
        return;
    // Each creature keeps its own copy of the location, which would otherwise still be the old
    // program's.
    for (Creature* creature : engine.creatures)
        creature->tangentAttribute = engine.creatureShader->tangentLocation;
}

}  // namespace

void reloadShadersNow(Engine& engine, ShaderReloader& reloader)
{
    if (!engine.creatureShader && !engine.envShader && !engine.lightScatteringShader) {
        reportWarning("", "F5 has no shader to reload: the GL driver runs no GLSL programs here.");
        return;
    }
    afterReload(engine, reloader.reloadAll(enginePrograms(engine)));
}

void pollToolKeys(Engine& engine, ToolState& tools, uint32_t nowMs)
{
    if (!tools.watchStarted) {
        tools.watchStarted = true;
        // Shader files are watched only if a creature program exists; the model watch below does
        // not depend on it.
        tools.reloader.watchFolder(engine.shaderFolder, !runOptions.noWatch && engine.creatureShader);
        modelReloader().watchFiles(engine, !runOptions.noWatch);
    }
    KeyPresses& presses = tools.presses;
    // take gives a count, so two presses between calls toggle twice and leave the overlay as it
    // was.
    for (int n = presses.take(SDLK_F2); n > 0; --n)
        tools.overlay.toggleStats();
    for (int n = presses.take(SDLK_h); n > 0; --n)
        tools.overlay.toggleHelp();
    for (int n = presses.take(SDLK_F5); n > 0; --n) {
        reloadShadersNow(engine, tools.reloader);
        modelReloader().reloadAll(engine);
    }
    modelReloader().reloadChanged(engine, nowMs);
    afterReload(engine, tools.reloader.reloadChanged(enginePrograms(engine), nowMs));
}
