#include "core/Engine.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"
#include "platform/GlProcLookup.h"

#include <gtest/gtest.h>

TEST(GLInfoOnContext, QueryFillsStringsSortedExtensionsAndLimits)
{
    GLInfo info;
    ASSERT_TRUE(info.query());
    EXPECT_FALSE(info.vendor.empty());
    EXPECT_FALSE(info.version.empty());
    ASSERT_FALSE(info.extensions.empty());
    EXPECT_TRUE(std::is_sorted(info.extensions.begin(), info.extensions.end()));
    EXPECT_TRUE(info.hasVboExtension());
    EXPECT_GE(info.maxLights, 8);
    EXPECT_GE(info.maxTextureSize, 1024);
    EXPECT_GT(info.maxModelviewStackDepth, 0);
}

TEST(GLInfoOnContext, AllThreeGroupsAreSupportedByTheTestDriver)
{
    EXPECT_TRUE(Engine::engine->glslSupported);
    EXPECT_TRUE(Engine::engine->fboSupported);
    EXPECT_NE(ext::glActiveTextureARB, nullptr);
    EXPECT_NE(ext::glCheckFramebufferStatusEXT, nullptr);
}

TEST(GLInfoOnContext, PlatformLookupRefusesNamesTheDriverDoesNotList)
{
    // Mesa returns a stub for any name; the lookup must not.
    EXPECT_EQ(platformGlProcLookup("glNoSuchFunctionARB"), nullptr);
    EXPECT_EQ(platformGlProcLookup("glGenBuffersXYZ"), nullptr);
    EXPECT_NE(platformGlProcLookup("glGenBuffersARB"), nullptr);
}
