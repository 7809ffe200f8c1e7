#pragma once

#include <string>

class Creature;

// Reads MD5 mesh text (version 10) into the creature's model fields: header,
// joints, meshes, then the drawing arrays. Every count, index and range is
// checked here; on any failure readOk is cleared and one line says why.
// path names the file in messages. Returns readOk. When said is not null,
// the lines printed for a model that was read (its warnings) are appended to
// it, so that a copy of the model can say them again.
bool readMd5Mesh(const std::string& text, const std::string& path, Creature& creature,
                 std::string* said = nullptr);

// The drawing arrays of every mesh as a read leaves them: positions, normals
// and tangents zero, three floats a vertex; texture coordinates and indices
// from the mesh's vertices and triangles.
void makeDrawingArrays(Creature& creature);
