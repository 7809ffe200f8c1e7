#pragma once

#include "platform/FileWatch.h"

#include <cstdint>
#include <string>

class CreatureShader;
class EnvShader;
class LightScatteringShader;
class ShaderProgram;

// The programs the frame uses; null where none was built.
struct ShaderPrograms {
    CreatureShader* creature = nullptr;
    EnvShader* env = nullptr;
    LightScatteringShader* lightScattering = nullptr;
};

// The three programs in this order, each from two of the six shader files.
enum ShaderProgramSlot { kCreatureProgram = 0, kEnvProgram = 1, kLightScatteringProgram = 2, kShaderProgramSlots = 3 };
// The vertex (stage 0) and fragment (stage 1) file of a program slot.
const char* shaderFileOf(int slot, int stage);

// Both shaders compiled and the program linked. On a failed link, linkLog
// holds the driver's log.
bool shaderProgramBuilt(const ShaderProgram& program, std::string& linkLog);

// Rebuilds the programs of the slots set in `slots` from their files. A
// program that does not build leaves the one in use as it is: its compile
// log is printed by the compiler's own lines, a link log here, and one error
// line says what to do. The tuned light-scattering values survive a rebuild.
// Returns how many programs were replaced.
int reloadShaderPrograms(const ShaderPrograms& programs, const std::string& shaderFolder, const bool slots[3]);

// F5 and the file watch: the six files of the shader folder, stat-ed at most
// once a second while watching is on.
class ShaderReloader {
public:
    void watchFolder(const std::string& shaderFolder, bool watching);
    // Every program, now.
    int reloadAll(const ShaderPrograms& programs);
    // The programs one of whose files changed since the last look; 0 when
    // not watching, not yet due, or nothing changed.
    int reloadChanged(const ShaderPrograms& programs, uint32_t nowMs);

    bool watching = false;

private:
    std::string folder;
    FileWatch watch;
};
