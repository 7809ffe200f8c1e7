/*
 * Rebuilds GLSL programs from their files while the program runs, and swaps a new one in only
 * after it has compiled and linked. ShaderReloader decides which slots to rebuild, all of them or
 * those whose files changed, and reloadShaderPrograms calls rebuild for each slot that has a
 * program. The caller's shader objects are overwritten in place, so pointers to them stay valid
 * while the GL names inside change. watchFolder must come first, as it sets the folder that both
 * reload methods use.
 */
#include "tools/ShaderReload.h"

#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "gl/ShaderProgram.h"
#include "platform/Messages.h"

#include <cstdio>
#include <vector>

namespace {

// Rows follow ShaderProgramSlot and columns are the stage, vertex then fragment. The watch numbers
// its files in this same order, so a new program needs its row, its enum value and its place in
// the reload code to agree.
const char* const kShaderFiles[kShaderProgramSlots][2] = {
    {"creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl"},
    {"env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl"},
    {"lightScattering_vertexShader.glsl", "lightScattering_fragmentShader.glsl"},
};

std::string infoLog(uint32_t object)
{
    GLint length = 0;
    ext::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0)
        return "";
    // One zeroed byte more than the driver's length keeps the text terminated whatever the driver
    // counts.
    std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    ext::glGetInfoLogARB(object, length, &written, log.data());
    return std::string(log.data());
}

// Says which file to mend; the compiler has printed its log already.
void reportFailure(const ShaderProgram& fresh, const std::string& folder, int slot, const std::string& linkLog)
{
    // Same order as the stage argument of shaderFileOf, so the index of a failed shader also finds
    // its file. Both files are named when both fail; the link message is for when both compiled.
    const uint32_t shaders[2] = {fresh.vertexShader, fresh.fragmentShader};
    bool named = false;
    for (int stage = 0; stage < 2; ++stage) {
        if (shaderCompiled(shaders[stage]))
            continue;
        named = true;
        reportError(folder + shaderFileOf(slot, stage),
                    "%s; the last good program is kept: fix the file and press F5 (or save it again).",
                    shaders[stage] == 0 ? "the shader could not be read" : "the shader did not compile");
    }
    if (named)
        return;
    if (!linkLog.empty())
        std::printf("%s\n", linkLog.c_str());
    reportError(folder + shaderFileOf(slot, 0),
                "the program of this file and '%s' did not link; the last good program is kept: fix the files "
                "and press F5 (or save them again).",
                shaderFileOf(slot, 1));
}

// Builds a new program of the target's type; on success it takes the
// target's place (keep() carries over what a rebuild must not reset).
template <class Shader, class Build, class Keep>
bool rebuild(Shader* target, const std::string& folder, int slot, Build build, Keep keep)
{
    // Built beside the old program, which stays usable until the new one has passed. On failure
    // only the new objects are deleted.
    Shader fresh = build();
    std::string linkLog;
    if (!shaderProgramBuilt(fresh, linkLog)) {
        reportFailure(fresh, folder, slot, linkLog);
        deleteProgramObjects(fresh);
        return false;
    }
    // The old GL objects are deleted while *target still holds their names, since the assignment
    // below overwrites them.
    deleteProgramObjects(*target);
    // Must run before the assignment too: it copies from the old *target into fresh, and the
    // assignment then brings those values back.
    keep(fresh, *target);
    *target = fresh;
    std::printf("Shader program reloaded: '%s' and '%s'.\n", shaderFileOf(slot, 0), shaderFileOf(slot, 1));
    return true;
}

}  // namespace

const char* shaderFileOf(int slot, int stage)
{
    return kShaderFiles[slot][stage];
}

bool shaderProgramBuilt(const ShaderProgram& program, std::string& linkLog)
{
    linkLog.clear();
    // A compile failure returns with linkLog empty, and the link status is asked only of a program
    // that is not 0.
    if (!shaderCompiled(program.vertexShader) || !shaderCompiled(program.fragmentShader) || program.program == 0)
        return false;
    GLint status = 0;
    ext::glGetObjectParameterivARB(program.program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status != 0)
        return true;
    linkLog = infoLog(program.program);
    return false;
}

int reloadShaderPrograms(const ShaderPrograms& programs, const std::string& shaderFolder, const bool slots[3])
{
    int replaced = 0;
    auto keepNothing = [](auto&, auto&) {};
    if (slots[kCreatureProgram] && programs.creature)
        replaced += rebuild(programs.creature, shaderFolder, kCreatureProgram, [] { return CreatureShader(); },
                            keepNothing);
    if (slots[kEnvProgram] && programs.env)
        replaced += rebuild(
            programs.env, shaderFolder, kEnvProgram,
            [] { return EnvShader(shaderFileOf(kEnvProgram, 0), shaderFileOf(kEnvProgram, 1)); }, keepNothing);
    if (slots[kLightScatteringProgram] && programs.lightScattering) {
        LightScatteringShader* target = programs.lightScattering;
        // Without this copy, a reload would put these values back to what the constructor sets.
        // The light is not copied here, as it is passed to the constructor.
        auto keepTuning = [](LightScatteringShader& fresh, const LightScatteringShader& old) {
            fresh.uniformExposure = old.uniformExposure;
            fresh.uniformDecay = old.uniformDecay;
            fresh.uniformDensity = old.uniformDensity;
            fresh.uniformWeight = old.uniformWeight;
            fresh.lightScreenX = old.lightScreenX;
            fresh.lightScreenY = old.lightScreenY;
            fresh.fade = old.fade;
        };
        replaced += rebuild(target, shaderFolder, kLightScatteringProgram,
                            [target] { return LightScatteringShader(target->light); }, keepTuning);
    }
    return replaced;
}

void ShaderReloader::watchFolder(const std::string& shaderFolder, bool watching_)
{
    folder = shaderFolder;
    watching = watching_;
    // A new FileWatch drops earlier entries, so the files added below are numbered from 0 again.
    watch = FileWatch();
    for (int slot = 0; slot < kShaderProgramSlots; ++slot)
        for (int stage = 0; stage < 2; ++stage)
            watch.add(folder + shaderFileOf(slot, stage));
}

int ShaderReloader::reloadAll(const ShaderPrograms& programs)
{
    const bool all[3] = {true, true, true};
    // What F5 read is what the watch compares with from now on.
    watch.rebase();
    return reloadShaderPrograms(programs, folder, all);
}

int ShaderReloader::reloadChanged(const ShaderPrograms& programs, uint32_t nowMs)
{
    if (!watching)
        return 0;
    bool slots[3] = {false, false, false};
    bool any = false;
    for (size_t index : watch.poll(nowMs)) {
        // Files were added two to a slot, so indices 0 and 1 give slot 0, and 4 and 5 give slot 2.
        // Saving both files of a program between polls marks its slot once and rebuilds it once.
        slots[index / 2] = true;
        any = true;
    }
    return any ? reloadShaderPrograms(programs, folder, slots) : 0;
}
