/*
 * Copies the identity strings, extension names and limits of the current GL context into the
 * record. hasVboExtension searches that stored list without calling GL, so it finds nothing until
 * query has filled it.
 */
#include "gl/GLInfo.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

std::vector<std::string> splitExtensions(const char* text)
{
    std::vector<std::string> names;
    // Leading, trailing and repeated blanks add no entries: " B  A" gives "A", "B" after the sort,
    // and an empty text gives an empty list.
    for (const char* at = text; *at;) {
        if (*at == ' ') {
            ++at;
            continue;
        }
        const char* end = std::strchr(at, ' ');
        if (!end)
            end = at + std::strlen(at);
        names.emplace_back(at, end);
        at = end;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool GLInfo::query()
{
    auto text = [](GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); };
    const char* value = text(GL_VENDOR);
    // glGetString returns null without a current context. Strings are stored as they are read, so
    // a false result can leave earlier fields filled and the limits untouched.
    if (!value)
        return false;
    vendor = value;
    if (!(value = text(GL_RENDERER)))
        return false;
    renderer = value;
    if (!(value = text(GL_VERSION)))
        return false;
    version = value;
    if (!(value = text(GL_EXTENSIONS)))
        return false;
    extensions = splitExtensions(value);

    struct Limit {
        GLenum name;
        int32_t* field;
    };
    const Limit limits[] = {
        {GL_RED_BITS, &redBits},
        {GL_GREEN_BITS, &greenBits},
        {GL_BLUE_BITS, &blueBits},
        {GL_ALPHA_BITS, &alphaBits},
        {GL_DEPTH_BITS, &depthBits},
        {GL_STENCIL_BITS, &stencilBits},
        {GL_MAX_LIGHTS, &maxLights},
        {GL_MAX_TEXTURE_SIZE, &maxTextureSize},
        {GL_MAX_CLIP_PLANES, &maxClipPlanes},
        {GL_MAX_MODELVIEW_STACK_DEPTH, &maxModelviewStackDepth},
        {GL_MAX_PROJECTION_STACK_DEPTH, &maxProjectionStackDepth},
        {GL_MAX_ATTRIB_STACK_DEPTH, &maxAttribStackDepth},
        {GL_MAX_TEXTURE_STACK_DEPTH, &maxTextureStackDepth},
    };
    for (const Limit& limit : limits) {
        // glGetIntegerv writes nothing if the context rejects the name; the field then becomes 0.
        GLint got = 0;
        glGetIntegerv(limit.name, &got);
        *limit.field = got;
    }
    return true;
}

bool GLInfo::hasVboExtension() const
{
    // Compares whole names, so a longer name that merely contains this one does not match.
    for (const std::string& name : extensions)
        if (name == "GL_ARB_vertex_buffer_object")
            return true;
    return false;
}
