/*
 * Reads GL state back so that a test can compare what the driver holds with what it expects. Entry
 * points beyond the basic ones are looked up through SDL on first use and kept in function
 * statics, so a context must be current by the first call of such a probe.
 */
#include "GlProbes.h"

#include "gl/Extensions.h"

#include <SDL.h>

namespace {

// Fetched on first use, once the context exists.
struct ReadBacks {
    PFNGLGETHANDLEARBPROC getHandle =
        reinterpret_cast<PFNGLGETHANDLEARBPROC>(SDL_GL_GetProcAddress("glGetHandleARB"));
    PFNGLGETUNIFORMIVARBPROC getUniformiv =
        reinterpret_cast<PFNGLGETUNIFORMIVARBPROC>(SDL_GL_GetProcAddress("glGetUniformivARB"));
    PFNGLGETUNIFORMFVARBPROC getUniformfv =
        reinterpret_cast<PFNGLGETUNIFORMFVARBPROC>(SDL_GL_GetProcAddress("glGetUniformfvARB"));
};

const ReadBacks& readBacks()
{
    static const ReadBacks fetched;
    return fetched;
}

}  // namespace

GLint glInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

GLint textureOnUnit(GLenum unit)
{
    ext::glActiveTextureARB(unit);
    return glInteger(GL_TEXTURE_BINDING_2D);
}

bool uniformReadBacksFetched()
{
    const ReadBacks& r = readBacks();
    return r.getHandle && r.getUniformiv && r.getUniformfv;
}

GLhandleARB currentProgram()
{
    // Called unchecked, here and in the two uniform probes, so a test asks uniformReadBacksFetched
    // first.
    return readBacks().getHandle(GL_PROGRAM_OBJECT_ARB);
}

GLint uniformInt(GLhandleARB program, GLint location)
{
    // -1 stays when GL rejects the program or the location, since a failed query writes nothing.
    GLint value = -1;
    readBacks().getUniformiv(program, location, &value);
    return value;
}

// values needs room for the uniform's whole type: 16 floats for a mat4.
void uniformFloats(GLhandleARB program, GLint location, GLfloat* values)
{
    readBacks().getUniformfv(program, location, values);
}

std::vector<float> bufferFloats(uint32_t buffer)
{
    static auto getBufferSubData =
        reinterpret_cast<PFNGLGETBUFFERSUBDATAARBPROC>(SDL_GL_GetProcAddress("glGetBufferSubDataARB"));
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    GLint size = 0;
    ext::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    // GL gives the size in bytes: 48 bytes make 12 floats.
    std::vector<float> data(static_cast<size_t>(size) / sizeof(float));
    if (size > 0)
        getBufferSubData(GL_ARRAY_BUFFER_ARB, 0, size, data.data());
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return data;
}
