#include "platform/GlProcLookup.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstring>

namespace {

struct Provider {
    const char* prefix;  // entry points whose names start with this...
    const char* extension;  // ...come with this extension
};

// Ordered: the more specific prefixes first.
const Provider kProviders[] = {
    {"glActiveTextureARB", "GL_ARB_multitexture"},
    {"glGetAttribLocationARB", "GL_ARB_vertex_shader"},
    {"glVertexAttrib", "GL_ARB_vertex_shader"},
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
    {"glUniform", "GL_ARB_shader_objects"},
    {"glGenRenderbuffersEXT", "GL_EXT_framebuffer_object"},
    {"glBindRenderbufferEXT", "GL_EXT_framebuffer_object"},
    {"glRenderbufferStorageEXT", "GL_EXT_framebuffer_object"},
    {"glGenFramebuffersEXT", "GL_EXT_framebuffer_object"},
    {"glBindFramebufferEXT", "GL_EXT_framebuffer_object"},
    {"glFramebufferTexture2DEXT", "GL_EXT_framebuffer_object"},
    {"glFramebufferRenderbufferEXT", "GL_EXT_framebuffer_object"},
    {"glCheckFramebufferStatusEXT", "GL_EXT_framebuffer_object"},
};

bool suffixIs(const char* name, const char* suffix)
{
    size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

}  // namespace

const char* extensionProviding(const char* functionName)
{
    for (const Provider& p : kProviders) {
        if (std::strncmp(functionName, p.prefix, std::strlen(p.prefix)) == 0) {
            // glUniform / glVertexAttrib prefixes cover only the ARB forms.
            if (!suffixIs(functionName, "ARB") && !suffixIs(functionName, "EXT"))
                return nullptr;
            return p.extension;
        }
    }
    return nullptr;
}

bool extensionListed(const char* extensionText, const char* name)
{
    if (!extensionText || !name || !*name)
        return false;
    size_t length = std::strlen(name);
    for (const char* at = extensionText; (at = std::strstr(at, name)) != nullptr; at += length) {
        bool startsWord = at == extensionText || at[-1] == ' ';
        bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

void* platformGlProcLookup(const char* name)
{
    const char* extension = extensionProviding(name);
    if (!extension)
        return nullptr;
    const char* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensionListed(listed, extension))
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}
