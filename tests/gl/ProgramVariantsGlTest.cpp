// The specular map packed into the bump map's alpha for the creature
// program's variants: what is packed, level by level, and what is refused.
#include "TestSupport.h"
#include "gl/MaterialTextures.h"
#include "material/Material.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A texture of the given levels (4 by 4 halving down), texel t of level l
// coloured by colour(l, t).
template <class Colour>
GLuint levelledTexture(int levels, Colour colour)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A minifying filter that reads mipmaps is set only when there are several levels; a one-level
    // texture gets plain linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // The chain ends at the last level uploaded, so a one-level texture is complete without the 2
    // by 2 and 1 by 1 images.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // Rows are tightly packed RGB: 6 bytes at size 2 and 3 at size 1. The default alignment of 4
    // would make GL expect padding after each row and read past the vector.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int l = 0, size = 4; l < levels; ++l, size /= 2) {
        std::vector<unsigned char> rgb;
        for (int t = 0; t < size * size; ++t)
            for (unsigned char c : colour(l, t))
                rgb.push_back(c);
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Reds tell the levels apart: 10 to 25 at level 0, 50 to 53 at level 1, 90 at level 2. A packing
// that took a texel from the wrong level or channel would therefore not match.
std::vector<unsigned char> bumpTexel(int l, int t)
{
    return {static_cast<unsigned char>(10 + 40 * l + t), static_cast<unsigned char>(200 - t), static_cast<unsigned char>(3 * t + l)};
}
// Stays within a byte for the sizes used: level 0 runs from 255 down to 255 - 17 * 15 = 0, level 1
// from 195 to 144, and level 2 is 135.
unsigned char greyOf(int l, int t)
{
    return static_cast<unsigned char>(255 - 17 * t - 60 * l);
}
std::vector<unsigned char> greyTexel(int l, int t)
{
    return {greyOf(l, t), greyOf(l, t), greyOf(l, t)};
}

// The size must be the level's own width, since GL writes the whole level into a buffer of size *
// size * 4 bytes.
std::vector<unsigned char> levelRgba(GLuint texture, int level, int size)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return rgba;
}

TEST(GlossPackedBumpGl, EachLevelHoldsTheBumpColourAndTheSpecularGrey)
{
    Material m;
    m.bumpMapTexture = levelledTexture(3, bumpTexel);
    m.specularMapTexture = levelledTexture(3, greyTexel);
    const uint32_t packed = glossPackedBump(m);
    ASSERT_NE(0u, packed);
    EXPECT_EQ(packed, m.glossPackedTexture);
    for (int l = 0, size = 4; l < 3; ++l, size /= 2) {
        SCOPED_TRACE(l);
        const std::vector<unsigned char> rgba = levelRgba(packed, l, size);
        for (int t = 0; t < size * size; ++t) {
            const std::vector<unsigned char> bump = bumpTexel(l, t);
            EXPECT_EQ(bump[0], rgba[4 * t]);
            EXPECT_EQ(bump[1], rgba[4 * t + 1]);
            EXPECT_EQ(bump[2], rgba[4 * t + 2]);
            EXPECT_EQ(greyOf(l, t), rgba[4 * t + 3]) << t;
        }
    }
    GLint minFilter = 0, maxLevel = 0;
    glBindTexture(GL_TEXTURE_2D, packed);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, minFilter) << "filtered as the bump map is";
    EXPECT_EQ(2, maxLevel);

    // Asked again, the same texture; for another bump map, a new one in its place.
    EXPECT_EQ(packed, glossPackedBump(m));
    // Kept because the next line overwrites the material's only record of this name, which the
    // test still has to delete.
    const GLuint firstBump = m.bumpMapTexture;
    m.bumpMapTexture = levelledTexture(3, bumpTexel);
    const uint32_t again = glossPackedBump(m);
    EXPECT_NE(0u, again);
    // GL may hand a freed name out again, so the new packing can carry the old number; only a
    // different, still living old texture fails.
    EXPECT_FALSE(glIsTexture(packed) && packed != again) << "the old packing is deleted";
    for (GLuint t : {firstBump, GLuint(m.bumpMapTexture), GLuint(m.specularMapTexture), GLuint(again)})
        glDeleteTextures(1, &t);
}

TEST(GlossPackedBumpGl, IsRefusedUnlessBothMapsHaveTheSameLevelsAndTheSpecularIsGrey)
{
    // Texel 5 of level 0 becomes 170, 170, 171, so even a difference of one in one channel has to
    // be refused.
    auto coloured = [](int l, int t) {
        std::vector<unsigned char> c = greyTexel(l, t);
        if (l == 0 && t == 5)
            c[2] ^= 1;  // one texel a level off grey
        return c;
    };
    struct Case {
        const char* what;
        int bumpLevels, specularLevels;
        bool colouredSpecular, noSpecular;
    };
    // Each case departs from a packable pair in one respect, and the level counts differ in both
    // directions. The specular level count is not read when there is no specular map.
    const Case cases[] = {
        {"a coloured texel", 3, 3, true, false},
        {"fewer specular levels", 3, 1, false, false},
        {"more specular levels", 1, 3, false, false},
        {"no specular map", 3, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Material m;
        m.bumpMapTexture = levelledTexture(c.bumpLevels, bumpTexel);
        if (!c.noSpecular)
            m.specularMapTexture = c.colouredSpecular ? levelledTexture(c.specularLevels, coloured)
                                                      : levelledTexture(c.specularLevels, greyTexel);
        EXPECT_EQ(0u, glossPackedBump(m));
        // A refusal must also leave no packed texture recorded on the material.
        EXPECT_EQ(0u, m.glossPackedTexture);
        for (GLuint t : {GLuint(m.bumpMapTexture), GLuint(m.specularMapTexture)})
            if (t != 0)
                glDeleteTextures(1, &t);
    }
}

}  // namespace
