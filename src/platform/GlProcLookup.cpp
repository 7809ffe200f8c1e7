/*
 * Decides whether a GL entry point may be used before asking SDL for its address.
 * platformGlProcLookup maps the name to an extension through the table, looks for that extension
 * in the current context's list, and fetches the pointer only when both steps succeed. A GL
 * context must therefore be current when it is called.
 */
#include "platform/GlProcLookup.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstring>

namespace {

struct Provider {
    const char* name;  // an entry point, or a family of them when family is set...
    const char* extension;  // ...that comes with this extension
    bool family = false;
};

// A name with no matching row is refused even when the driver has it, so a newly fetched entry
// point needs a row here, or a family that covers it.
const Provider kProviders[] = {
    {"glActiveTextureARB", "GL_ARB_multitexture"},
    {"glClientActiveTextureARB", "GL_ARB_multitexture"},
    {"glGetAttribLocationARB", "GL_ARB_vertex_shader"},
    {"glVertexAttrib", "GL_ARB_vertex_shader", true},
    {"glEnableVertexAttribArrayARB", "GL_ARB_vertex_shader"},
    {"glDisableVertexAttribArrayARB", "GL_ARB_vertex_shader"},
    {"glGenBuffersARB", "GL_ARB_vertex_buffer_object"},
    {"glBindBufferARB", "GL_ARB_vertex_buffer_object"},
    {"glBufferDataARB", "GL_ARB_vertex_buffer_object"},
    {"glBufferSubDataARB", "GL_ARB_vertex_buffer_object"},
    {"glDeleteBuffersARB", "GL_ARB_vertex_buffer_object"},
    {"glGetBufferParameterivARB", "GL_ARB_vertex_buffer_object"},
    {"glMapBufferARB", "GL_ARB_vertex_buffer_object"},
    {"glUnmapBufferARB", "GL_ARB_vertex_buffer_object"},
    {"glGetBufferSubDataARB", "GL_ARB_vertex_buffer_object"},
    {"glCreateProgramObjectARB", "GL_ARB_shader_objects"},
    {"glDeleteObjectARB", "GL_ARB_shader_objects"},
    {"glUseProgramObjectARB", "GL_ARB_shader_objects"},
    {"glCreateShaderObjectARB", "GL_ARB_shader_objects"},
    {"glShaderSourceARB", "GL_ARB_shader_objects"},
    {"glCompileShaderARB", "GL_ARB_shader_objects"},
    {"glGetObjectParameterivARB", "GL_ARB_shader_objects"},
    {"glAttachObjectARB", "GL_ARB_shader_objects"},
    {"glGetInfoLogARB", "GL_ARB_shader_objects"},
    {"glLinkProgramARB", "GL_ARB_shader_objects"},
    {"glGetUniformLocationARB", "GL_ARB_shader_objects"},
    {"glUniform", "GL_ARB_shader_objects", true},
    {"glGenRenderbuffersEXT", "GL_EXT_framebuffer_object"},
    {"glBindRenderbufferEXT", "GL_EXT_framebuffer_object"},
    {"glRenderbufferStorageEXT", "GL_EXT_framebuffer_object"},
    {"glGenFramebuffersEXT", "GL_EXT_framebuffer_object"},
    {"glBindFramebufferEXT", "GL_EXT_framebuffer_object"},
    {"glFramebufferTexture2DEXT", "GL_EXT_framebuffer_object"},
    {"glFramebufferRenderbufferEXT", "GL_EXT_framebuffer_object"},
    {"glCheckFramebufferStatusEXT", "GL_EXT_framebuffer_object"},
};

bool endsWithArb(const char* name)
{
    size_t n = std::strlen(name);
    // The length test keeps name + n - 3 from pointing before the string when the name is shorter
    // than the suffix.
    return n > 3 && std::strcmp(name + n - 3, "ARB") == 0;
}

}  // namespace

const char* extensionProviding(const char* functionName)
{
    if (!functionName)
        return nullptr;
    for (const Provider& p : kProviders) {
        if (std::strcmp(functionName, p.name) == 0)
            return p.extension;
        // The families cover only their ARB forms; the plain names are core GL.
        if (p.family && std::strncmp(functionName, p.name, std::strlen(p.name)) == 0 &&
            endsWithArb(functionName))
            return p.extension;
    }
    return nullptr;
}

bool extensionListed(const char* extensionText, const char* name)
{
    if (!extensionText || !name || !*name)
        return false;
    size_t length = std::strlen(name);
    for (const char* at = extensionText; *at;) {
        if (*at == ' ') {
            ++at;
            continue;
        }
        // Comparing whole words keeps a longer name from passing for a shorter one: GL_EXT_texture
        // has 14 characters and GL_EXT_texture3D has 16, so the lengths differ and the search goes
        // on. The last word needs no space after it, since strcspn also stops at the terminator.
        size_t word = std::strcspn(at, " ");
        if (word == length && std::strncmp(at, name, length) == 0)
            return true;
        at += word;
    }
    return false;
}

void* platformGlProcLookup(const char* name)
{
    const char* extension = extensionProviding(name);
    if (!extension)
        return nullptr;
    // glGetString can return null, for instance with no current context; extensionListed takes
    // that as an empty list, so the lookup gives null.
    const char* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensionListed(listed, extension))
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}
