#pragma once

#include "model/Creature.h"
#include "model/Md5Animation.h"

#include <string>

// The MD5 readers as they were before the in-memory scanner, for benchmarks only.
namespace baseline {

bool readMd5Mesh(const std::string& text, const std::string& path, Creature& creature);
void readMd5Animation(const std::string& text, const std::string& path, Md5Animation& animation);

} // namespace baseline
