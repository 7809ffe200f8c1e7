#pragma once

#include <string>

class TempWorkDir;

// The sample creature (tools/gen) and its walk, every length times scale:
// joint and weight positions, base-frame positions, the animated position
// components and the frame bounds. Written to dir as meshFile and animFile.
void writeScaledCreature(const TempWorkDir& dir, double scale, const std::string& meshFile,
                         const std::string& animFile, bool idleToo = false);
