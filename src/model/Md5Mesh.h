#pragma once

#include <string>

class Creature;

// Reads MD5 mesh text (version 10) into the creature's model fields: header,
// joints, meshes, then the drawing arrays. Every count, index and range is
// checked here; on any failure readOk is cleared and one line says why.
// path names the file in messages. Returns readOk.
bool readMd5Mesh(const std::string& text, const std::string& path, Creature& creature);
