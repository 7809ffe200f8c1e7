#pragma once

#include <string>
#include <vector>

// The bundled sample content: the creature's mesh and animations, the
// material file and its textures, written into one folder.

extern const char* const kCreatureMeshFile;
extern const char* const kCreatureWalkFile;
extern const char* const kCreatureIdleFile;
extern const char* const kMaterialFile;
constexpr int kTextureSize = 256;

// Writes every file into outDir (made if missing). Returns the file names
// written, in order; on failure returns what was written so far and sets error.
std::vector<std::string> generateSampleContent(const std::string& outDir, std::string& error);
