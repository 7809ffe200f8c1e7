/*
 * Checks, against a live GL context, that the GLInfo query reports what the driver itself reports,
 * that the platform lookup refuses unlisted names, and that initGL sets its switches. The tests
 * create no context: they need one current before they start, and share it with whatever else runs
 * in the process. Expected values are mostly read straight from GL, so few numbers depend on the
 * driver. Tests that unbind the context or flip GL switches therefore have to put things back
 * before they end.
 */
#include "app/Startup.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"
#include "platform/GlProcLookup.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(GLInfoOnContext, QueryFillsStringsSortedExtensionsAndLimits)
{
    GLInfo info;
    ASSERT_TRUE(info.query());
    EXPECT_FALSE(info.vendor.empty());
    EXPECT_FALSE(info.version.empty());
    ASSERT_FALSE(info.extensions.empty());
    EXPECT_TRUE(std::is_sorted(info.extensions.begin(), info.extensions.end()));
    EXPECT_TRUE(info.hasVboExtension());
    // Eight is the minimum the GL standard sets for fixed-function lights, so a conforming driver
    // passes.
    EXPECT_GE(info.maxLights, 8);
    EXPECT_GE(info.maxTextureSize, 1024);
    EXPECT_GT(info.maxModelviewStackDepth, 0);
}

TEST(GLInfoOnContext, AllThreeGroupsAreSupportedByTheTestDriver)
{
    // The flags were stored when the context was set up; this test loads nothing itself and only
    // reads the outcome.
    EXPECT_TRUE(Engine::engine->glslSupported);
    EXPECT_TRUE(Engine::engine->fboSupported);
    EXPECT_NE(ext::glActiveTextureARB, nullptr);
    EXPECT_NE(ext::glCheckFramebufferStatusEXT, nullptr);
}

TEST(GLInfoOnContext, PlatformLookupRefusesNamesTheDriverDoesNotList)
{
    // Mesa returns a stub for any name; the lookup must not.
    EXPECT_EQ(platformGlProcLookup("glNoSuchFunctionARB"), nullptr);
    // A real name with an unknown suffix: a lookup that matched only the beginning would let this
    // one through.
    EXPECT_EQ(platformGlProcLookup("glGenBuffersXYZ"), nullptr);
    EXPECT_NE(platformGlProcLookup("glGenBuffersARB"), nullptr);
}

#include "TestSupport.h"

#include <GL/glx.h>

#include <cstring>

TEST(GLInfoOnContext, ExtensionsAreTheDriverListSplitAndSorted)
{
    GLInfo info;
    ASSERT_TRUE(info.query());
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(text, nullptr);
    std::vector<std::string> expected;
    std::string word;
    // The loop has no end condition because the terminator must also act as a separator, or the
    // last word would be lost. "A  B" gives "A" and "B": the second space finds an empty word and
    // adds nothing.
    for (const char* at = text;; ++at) {
        if (*at == ' ' || *at == '\0') {
            if (!word.empty())
                expected.push_back(word);
            word.clear();
            if (*at == '\0')
                break;
        } else {
            word += *at;
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(info.extensions, expected);
    EXPECT_EQ(info.vendor, reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(info.renderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(info.version, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

TEST(GLInfoOnContext, EachLimitLandsInItsOwnField)
{
    GLInfo info;
    ASSERT_TRUE(info.query());
    // Pairs each enum with the field meant to hold it, so a swapped pair shows up wherever the
    // driver's two values differ.
    struct Limit {
        GLenum name;
        int32_t value;
    };
    const Limit limits[] = {
        {GL_RED_BITS, info.redBits},
        {GL_GREEN_BITS, info.greenBits},
        {GL_BLUE_BITS, info.blueBits},
        {GL_ALPHA_BITS, info.alphaBits},
        {GL_DEPTH_BITS, info.depthBits},
        {GL_STENCIL_BITS, info.stencilBits},
        {GL_MAX_TEXTURE_SIZE, info.maxTextureSize},
        {GL_MAX_LIGHTS, info.maxLights},
        {GL_MAX_ATTRIB_STACK_DEPTH, info.maxAttribStackDepth},
        {GL_MAX_MODELVIEW_STACK_DEPTH, info.maxModelviewStackDepth},
        {GL_MAX_PROJECTION_STACK_DEPTH, info.maxProjectionStackDepth},
        {GL_MAX_CLIP_PLANES, info.maxClipPlanes},
        {GL_MAX_TEXTURE_STACK_DEPTH, info.maxTextureStackDepth},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(testing::Message() << "GL enum 0x" << std::hex << limit.name);
        // GL leaves the variable untouched when it rejects an enum, so -1 would remain and not
        // match a field holding 0.
        GLint value = -1;
        glGetIntegerv(limit.name, &value);
        EXPECT_EQ(limit.value, value);
    }
}

// With no context current the driver hands back null strings: query stops at
// the first one and every limit stays 0.
TEST(GLInfoOnContext, QueryWithoutCurrentContextStopsAndLeavesLimitsZero)
{
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    GLXContext context = glXGetCurrentContext();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(glXMakeCurrent(display, None, nullptr));

    GLInfo info;
    bool filled = info.query();
    // The context comes back before any check, since a failed ASSERT returns at once and would
    // leave later tests without one.
    bool restored = glXMakeCurrent(display, drawable, context);

    EXPECT_FALSE(filled);
    EXPECT_EQ(info.vendor, "");
    EXPECT_TRUE(info.extensions.empty());
    const int32_t limits[] = {info.redBits, info.greenBits, info.blueBits, info.alphaBits, info.depthBits,
                              info.stencilBits, info.maxTextureSize, info.maxLights, info.maxAttribStackDepth,
                              info.maxModelviewStackDepth, info.maxProjectionStackDepth, info.maxClipPlanes,
                              info.maxTextureStackDepth};
    for (int32_t limit : limits)
        EXPECT_EQ(limit, 0);
    ASSERT_TRUE(restored);
    EXPECT_NE(glGetString(GL_VENDOR), nullptr);
}

TEST(InitGL, SetsTheFixedStateAndMultisamplesOnlyWhenAntiAliasingIsNotOne)
{
    // 0 is tried as well as 4 to show that the rule is "not 1", not "more than 1".
    for (int32_t setting : {1, 0, 4}) {
        SCOPED_TRACE(setting);
        const GLenum caps[] = {GL_CULL_FACE, GL_DEPTH_TEST, GL_MULTISAMPLE};
        const GLenum arrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY};
        // Everything starts switched off, so a switch found on afterwards was set by this call and
        // not by the previous round.
        for (GLenum cap : caps)
            glDisable(cap);
        for (GLenum array : arrays)
            glDisableClientState(array);

        // The setting is a global that must be in place before initGL runs; it returns to 1 before
        // the checks, whatever they find.
        antiAliasing = setting;
        std::string out = captureStdout([] { initGL(); });
        antiAliasing = 1;

        EXPECT_EQ(out, "Initiating openGL...OK.\n");
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(glIsEnabled(GL_MULTISAMPLE) == GL_TRUE, setting != 1);
        for (GLenum array : arrays)
            EXPECT_TRUE(glIsEnabled(array));

        // Switched off again because later tests in the process use the same context.
        for (GLenum cap : caps)
            glDisable(cap);
        for (GLenum array : arrays)
            glDisableClientState(array);
    }
}
