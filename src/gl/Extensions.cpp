/*
 * Defines the process-wide GL extension pointers and fills them in three groups. Each loader
 * passes its names through a Fetcher, which stores what the lookup returns and notes a miss, then
 * prints and returns the group's verdict. A false verdict does not clear the pointers that were
 * found, so single entries can be set in a group reported as unsupported. A pointer may be called
 * only once it has been fetched and is not null.
 */
#include "gl/Extensions.h"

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
// The multitexturing pair belongs to another extension than the buffer functions above, but
// loadVboEntryPoints is what fetches it. If that loader stops early, both stay null.
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;

// Shader and program objects share one handle type in this extension, so a single delete function
// and a single parameter query serve both.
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

// readWindowPixels tests glBindFramebufferEXT on its own, without asking for the verdict of the
// whole group.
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

// Fetches entry points one by one and remembers whether any came back null;
// every entry of a group is fetched even after one is missing.
class Fetcher {
public:
    explicit Fetcher(GlProcLookup lookup) : lookup_(lookup) {}

    // A template because each GL function has its own pointer type; the lookup's result is cast to
    // the type of the variable passed in.
    template <typename Pointer>
    bool operator()(Pointer& pointer, const char* name)
    {
        // Stored even when null, so loading a group again with a lookup that fails resets pointers
        // that were set before.
        pointer = reinterpret_cast<Pointer>(lookup_(name));
        if (!pointer)
            all = false;
        return pointer != nullptr;
    }

    // Starts true and can only turn false, so each group needs a Fetcher of its own.
    bool all = true;

private:
    GlProcLookup lookup_;
};

}  // namespace

// Uses the name both as the variable in ext and as the string looked up, so the two cannot differ.
// It expects a local Fetcher called fetch.
#define FETCH(name) fetch(ext::name, #name)

bool loadVboEntryPoints(const GLInfo* info, GlProcLookup lookup)
{
    // The extension list is asked first because a lookup such as glXGetProcAddress may return an
    // address even for a function the driver does not support.
    if (!info || !info->hasVboExtension()) {
        std::printf("Video card does NOT support GL_ARB_vertex_buffer_object.\n");
        return false;
    }
    Fetcher fetch(lookup);
    FETCH(glGenBuffersARB);
    FETCH(glBindBufferARB);
    FETCH(glBufferDataARB);
    FETCH(glBufferSubDataARB);
    FETCH(glDeleteBuffersARB);
    FETCH(glGetBufferParameterivARB);
    FETCH(glMapBufferARB);
    FETCH(glUnmapBufferARB);
    // Copied at this point because a miss in the next two fetches would turn fetch.all false. With
    // the eight buffer functions found and glClientActiveTextureARB missing, the result is still
    // true.
    bool all = fetch.all;
    FETCH(glActiveTextureARB);  // fetched with the group, takes no part in its verdict
    FETCH(glClientActiveTextureARB);
    if (all)
        std::printf("Video card supports GL_ARB_vertex_buffer_object.\n");
    else
        std::printf("Video card does NOT support GL_ARB_vertex_buffer_object.\n");
    return all;
}

bool loadGlslEntryPoints(GlProcLookup lookup)
{
    // No extension list is consulted here: the verdict rests on the pointers alone, and one null
    // among the 21 makes it false.
    Fetcher fetch(lookup);
    FETCH(glCreateProgramObjectARB);
    FETCH(glDeleteObjectARB);
    FETCH(glUseProgramObjectARB);
    FETCH(glCreateShaderObjectARB);
    FETCH(glShaderSourceARB);
    FETCH(glCompileShaderARB);
    FETCH(glGetObjectParameterivARB);
    FETCH(glAttachObjectARB);
    FETCH(glGetInfoLogARB);
    FETCH(glLinkProgramARB);
    FETCH(glGetUniformLocationARB);
    FETCH(glUniform4fARB);
    FETCH(glUniform3fARB);
    FETCH(glUniform2fARB);
    FETCH(glUniform1fARB);
    FETCH(glUniform1iARB);
    FETCH(glGetAttribLocationARB);
    FETCH(glVertexAttrib3fARB);
    FETCH(glVertexAttribPointerARB);
    FETCH(glEnableVertexAttribArrayARB);
    FETCH(glDisableVertexAttribArrayARB);
    if (fetch.all)
        std::printf("Video card supports GL_ARB_shading_language.\n");
    else
        std::printf("Video card does NOT support GL_ARB_shading_language.\n");
    return fetch.all;
}

bool loadFboEntryPoints(GlProcLookup lookup)
{
    // Judged by its pointers alone, like the GLSL group. True means that the functions were found,
    // not that a particular framebuffer is complete; makeLightScatteringTarget asks that for its
    // own target.
    Fetcher fetch(lookup);
    FETCH(glGenRenderbuffersEXT);
    FETCH(glBindRenderbufferEXT);
    FETCH(glRenderbufferStorageEXT);
    FETCH(glGenFramebuffersEXT);
    FETCH(glBindFramebufferEXT);
    FETCH(glFramebufferTexture2DEXT);
    FETCH(glFramebufferRenderbufferEXT);
    FETCH(glCheckFramebufferStatusEXT);
    if (fetch.all)
        std::printf("Video card supports GL_EXT_framebuffer_object.\n");
    else
        std::printf("Video card DOES NOT supports FBO.\n");
    return fetch.all;
}

bool drawingEntryPointsLoaded()
{
    // Differs from the VBO verdict in both directions: glMapBufferARB, for one, may be missing,
    // but both multitexturing functions must be present. It reads the pointers as they stand, so
    // it is false until loadVboEntryPoints has fetched them.
    return ext::glGenBuffersARB && ext::glBindBufferARB && ext::glBufferDataARB &&
           ext::glActiveTextureARB && ext::glClientActiveTextureARB;
}
