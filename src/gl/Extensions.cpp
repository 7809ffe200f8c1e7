#include "gl/Extensions.h"

#include "core/Engine.h"
#include "gl/GLInfo.h"

#include <cstdio>

namespace ext {
PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
PFNGLGETBUFFERPARAMETERIVARBPROC glGetBufferParameterivARB = nullptr;
PFNGLMAPBUFFERARBPROC glMapBufferARB = nullptr;
PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB = nullptr;
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;

PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = nullptr;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
PFNGLSHADERSOURCEARBPROC glShaderSourceARB = nullptr;
PFNGLCOMPILESHADERARBPROC glCompileShaderARB = nullptr;
PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = nullptr;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
PFNGLGETINFOLOGARBPROC glGetInfoLogARB = nullptr;
PFNGLLINKPROGRAMARBPROC glLinkProgramARB = nullptr;
PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = nullptr;
PFNGLUNIFORM4FARBPROC glUniform4fARB = nullptr;
PFNGLUNIFORM3FARBPROC glUniform3fARB = nullptr;
PFNGLUNIFORM2FARBPROC glUniform2fARB = nullptr;
PFNGLUNIFORM1FARBPROC glUniform1fARB = nullptr;
PFNGLUNIFORM1IARBPROC glUniform1iARB = nullptr;
PFNGLGETATTRIBLOCATIONARBPROC glGetAttribLocationARB = nullptr;
PFNGLVERTEXATTRIB3FARBPROC glVertexAttrib3fARB = nullptr;
PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB = nullptr;

PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
}  // namespace ext

namespace {

// Fetches one entry point into its pointer; true when it is present.
template <typename Pointer>
bool fetch(GlProcLookup lookup, Pointer& pointer, const char* name)
{
    pointer = reinterpret_cast<Pointer>(lookup(name));
    return pointer != nullptr;
}

}  // namespace

#define FETCH(name) fetch(lookup, ext::name, #name)

void loadVboEntryPoints(GlProcLookup lookup)
{
    if (!Engine::engine->glInfo || !Engine::engine->glInfo->hasVboExtension()) {
        std::printf("Video card does NOT support GL_ARB_vertex_buffer_object.\n");
        return;
    }
    // Every entry is fetched, so '&' and not '&&'.
    bool all = FETCH(glGenBuffersARB) & FETCH(glBindBufferARB) & FETCH(glBufferDataARB) &
               FETCH(glBufferSubDataARB) & FETCH(glDeleteBuffersARB) &
               FETCH(glGetBufferParameterivARB) & FETCH(glMapBufferARB) & FETCH(glUnmapBufferARB);
    FETCH(glActiveTextureARB);  // fetched with the group, takes no part in its verdict
    if (all)
        std::printf("Video card supports GL_ARB_vertex_buffer_object.\n");
    else
        std::printf("Video card does NOT support GL_ARB_vertex_buffer_object.\n");
}

void loadGlslEntryPoints(GlProcLookup lookup)
{
    bool all = FETCH(glCreateProgramObjectARB) & FETCH(glDeleteObjectARB) &
               FETCH(glUseProgramObjectARB) & FETCH(glCreateShaderObjectARB) &
               FETCH(glShaderSourceARB) & FETCH(glCompileShaderARB) &
               FETCH(glGetObjectParameterivARB) & FETCH(glAttachObjectARB) &
               FETCH(glGetInfoLogARB) & FETCH(glLinkProgramARB) &
               FETCH(glGetUniformLocationARB) & FETCH(glUniform4fARB) & FETCH(glUniform3fARB) &
               FETCH(glUniform2fARB) & FETCH(glUniform1fARB) & FETCH(glUniform1iARB) &
               FETCH(glGetAttribLocationARB) & FETCH(glVertexAttrib3fARB) &
               FETCH(glVertexAttribPointerARB) & FETCH(glEnableVertexAttribArrayARB) &
               FETCH(glDisableVertexAttribArrayARB);
    if (all) {
        std::printf("Video card supports GL_ARB_shading_language.\n");
        Engine::engine->glslSupported = true;
    } else {
        std::printf("Video card does NOT support GL_ARB_shading_language.\n");
    }
}

void loadFboEntryPoints(GlProcLookup lookup)
{
    bool all = FETCH(glGenRenderbuffersEXT) & FETCH(glBindRenderbufferEXT) &
               FETCH(glRenderbufferStorageEXT) & FETCH(glGenFramebuffersEXT) &
               FETCH(glBindFramebufferEXT) & FETCH(glFramebufferTexture2DEXT) &
               FETCH(glFramebufferRenderbufferEXT) & FETCH(glCheckFramebufferStatusEXT);
    if (all) {
        std::printf("Video card supports GL_EXT_framebuffer_object.\n");
        Engine::engine->fboSupported = true;
    } else {
        Engine::engine->fboSupported = false;
        std::printf("Video card DOES NOT supports FBO.\n");
    }
}
