#pragma once

#include <cstdint>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

// Read-backs of GL state for the GL tests, on the current context.

// glGetIntegerv of one value; -1 when nothing was written.
GLint glInteger(GLenum name);
// A buffer object's whole store read back as floats (GL_ARRAY_BUFFER left unbound).
std::vector<float> bufferFloats(uint32_t buffer);
// The 2D texture bound on a unit; leaves that unit active.
GLint textureOnUnit(GLenum unit);

// The program in use, and uniform values of a program, through read-back
// functions the engine never calls; every driver the tests run on has them.
// uniformReadBacksFetched: all three were found.
bool uniformReadBacksFetched();
GLhandleARB currentProgram();
GLint uniformInt(GLhandleARB program, GLint location);
void uniformFloats(GLhandleARB program, GLint location, GLfloat* values);
