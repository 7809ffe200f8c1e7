/*
 * Sets the GL texture and fixed-function state a mesh or surface draw needs from its material, and
 * takes it back afterwards. setMaterialPass picks the pass, a bind function runs before the draw
 * and finishMaterialDraw after it. The pass and the note that culling must come back on are
 * file-wide state, so one draw has to be finished before the next bind. In the shaded pass a bump
 * and a specular map may be merged into one texture, read back from GL and cached in the material
 * with the pair it came from.
 */
#include "gl/MaterialTextures.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/ProgramVariants.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"
#include "material/TextureRegistry.h"

#include <vector>

namespace {

struct Level {
    GLint width = 0, height = 0;
};

// The texture's levels as far as they are defined (level 0 first).
std::vector<Level> levelsOf(GLuint texture)
{
    std::vector<Level> levels;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Sixteen levels take a 32768-texel side down to 1. A level that was not defined reports a
    // width of 0, which ends the list.
    for (GLint l = 0; l < 16; ++l) {
        Level level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_HEIGHT, &level.height);
        if (level.width <= 0 || level.height <= 0)
            break;
        levels.push_back(level);
    }
    return levels;
}

// Rows are expected without padding, so the caller sets GL_PACK_ALIGNMENT to 1 first: at 4, a
// level 1 wide and 2 high would take 4 + 3 = 7 bytes in a buffer of 6.
std::vector<unsigned char> levelRgb(GLuint texture, GLint level, const Level& size)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(size.width) * size.height * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

uint32_t packGloss(GLuint bump, GLuint specular)
{
    const std::vector<Level> levels = levelsOf(bump);
    const std::vector<Level> specularLevels = levelsOf(specular);
    if (levels.empty() || levels.size() != specularLevels.size())
        return 0;
    for (size_t l = 0; l < levels.size(); ++l)
        if (levels[l].width != specularLevels[l].width || levels[l].height != specularLevels[l].height)
            return 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::vector<unsigned char>> packed(levels.size());
    bool grey = true;
    for (size_t l = 0; l < levels.size() && grey; ++l) {
        const GLint level = static_cast<GLint>(l);
        const std::vector<unsigned char> colour = levelRgb(bump, level, levels[l]);
        const std::vector<unsigned char> gloss = levelRgb(specular, level, levels[l]);
        std::vector<unsigned char>& rgba = packed[l];
        rgba.resize(colour.size() / 3 * 4);
        for (size_t t = 0, i = 0; i < colour.size(); i += 3, t += 4) {
            // One texel with unequal channels turns grey off for good; the level is still
            // finished, but no further one is read back.
            grey = grey && gloss[i] == gloss[i + 1] && gloss[i] == gloss[i + 2];
            rgba[t] = colour[i];
            rgba[t + 1] = colour[i + 1];
            rgba[t + 2] = colour[i + 2];
            // Red stands for all three channels, which are equal in a result that is kept.
            rgba[t + 3] = gloss[i];
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (!grey)
        return 0;

    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR, wrapS = GL_REPEAT, wrapT = GL_REPEAT;
    glBindTexture(GL_TEXTURE_2D, bump);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    GLfloat anisotropy = 1.0f;
    // Set where the registry sets it: only then does the GL have the parameter.
    const bool anisotropic = TextureRegistry::instance()->anisotropy > 0.0f;
    if (anisotropic)
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    // The copied chain may stop before 1 by 1; capping it at the last level copied keeps a
    // mipmapped filter complete. Ten levels give a cap of 9.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    if (anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t l = 0; l < levels.size(); ++l)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, levels[l].width, levels[l].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, packed[l].data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return texture;
}

MaterialPass currentPass = MaterialPass::shaded;
// Set when a two-sided material turned culling off: only then is it turned
// back on, so a pass drawing with culling off (the wireframe) keeps it off.
bool cullingToRestore = false;

bool alphaTested(const Material* material)
{
    return material && material->alphaTests();
}

// A missing material, or a diffuse image named that could not be had, draws
// the checker, lit with the material's other maps.
GLuint diffuseOf(const Material* material)
{
    // A material with neither a diffuse filename nor a texture falls through and gives 0, not the
    // checker.
    if (!material || (material->diffuseMapTexture == 0 && !material->diffuseMapFilename.empty()))
        return placeholderTexture();
    return material->diffuseMapTexture;
}

// Unit 2 textured from texture-coordinate set 0, for the passes without a program.
void enableFixedFunctionTexture(GLuint texture)
{
    ext::glActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

}  // namespace

uint32_t glossPackedBump(const Material& m)
{
    const uint32_t from[2] = {m.bumpMapTexture, m.specularMapTexture};
    // A pair that gave 0 is remembered too, so an unusable pair is not read back at every draw.
    // The key is the two texture names alone: new contents under the same names do not cause a
    // rebuild.
    if (m.glossPackTried && m.glossPackedFrom[0] == from[0] && m.glossPackedFrom[1] == from[1])
        return m.glossPackedTexture;
    if (m.glossPackedTexture != 0) {
        const GLuint old = m.glossPackedTexture;
        glDeleteTextures(1, &old);
    }
    m.glossPackTried = true;
    m.glossPackedFrom[0] = from[0];
    m.glossPackedFrom[1] = from[1];
    m.glossPackedTexture = 0;
    if (from[0] == 0 || from[1] == 0 || !glIsTexture(from[0]) || !glIsTexture(from[1]))
        return 0;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    m.glossPackedTexture = packGloss(from[0], from[1]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return m.glossPackedTexture;
}

void setMaterialPass(MaterialPass pass)
{
    currentPass = pass;
}

MaterialPass materialPass()
{
    return currentPass;
}

uint32_t placeholderTexture()
{
    static GLuint texture = 0;
    // A name that was deleted, or that the current context does not know, fails glIsTexture, and
    // the checker is made again.
    if (texture != 0 && glIsTexture(texture))
        return texture;
    // 8 by 8 squares of magenta and dark grey: nothing a real material looks like.
    constexpr int kSize = 64;
    static unsigned char pixels[kSize * kSize * 3];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel (0, 0) gives 0 and is magenta, (8, 0) gives 1 and is dark, (8, 8) gives 2 and
            // is magenta again.
            const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            unsigned char* p = pixels + (y * kSize + x) * 3;
            p[0] = magenta ? 255 : 40;
            p[1] = magenta ? 0 : 40;
            p[2] = magenta ? 255 : 40;
        }
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSize, kSize, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

void bindMaterialTextures(const Material* material)
{
    const MaterialPass pass = currentPass;
    cullingToRestore = material && material->twoSided && glIsEnabled(GL_CULL_FACE);
    if (cullingToRestore)
        glDisable(GL_CULL_FACE);
    if (pass == MaterialPass::fixedFunction || (pass == MaterialPass::depthOnly && alphaTested(material))) {
        enableFixedFunctionTexture(diffuseOf(material));
        if (alphaTested(material)) {
            glEnable(GL_ALPHA_TEST);
            // alphaTestBelow keeps fragments under the threshold, otherwise those at or above it
            // stay: with a threshold of 0.5, an alpha of 0.5 passes only in the second case.
            glAlphaFunc(material->alphaTestBelow ? GL_LESS : GL_GEQUAL, material->alphaTest);
        }
    } else {
        ext::glActiveTextureARB(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, material ? material->specularMapTexture : 0);
    }
    // The packed bump map only for a variant that reads the specular grey from it.
    uint32_t packed = 0;
    if (pass == MaterialPass::shaded) {
        // Runs before the field is read below, so that it matches the material's present textures.
        // Unit 2 is active here, and the specular map just bound to it stays because
        // glossPackedBump restores the binding.
        if (material && creatureProgramVariantsOn())
            glossPackedBump(*material);
        const CreatureShader* variant = creatureProgramFor(material);
        // Without a variant for the material, the engine's own creature shader takes the settings;
        // when that is null too, nothing is sent.
        if (const CreatureShader* shader = variant ? variant : Engine::engine->creatureShader)
            shader->setMaterial(material);
        if (material && (creatureProgramCutsInUse() & kGlossInBumpAlpha))
            packed = material->glossPackedTexture;
    }
    ext::glActiveTextureARB(GL_TEXTURE3_ARB);
    glBindTexture(GL_TEXTURE_2D, packed != 0 ? packed : material ? material->bumpMapTexture : 0);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, diffuseOf(material));
}

void bindNoTextures()
{
    if (currentPass == MaterialPass::shaded) {
        if (const CreatureShader* shader = Engine::engine->creatureShader)
            shader->setMaterial(nullptr);
    }
    // Ends on unit 1 as bindMaterialTextures does, so the drawing code finds the same active unit
    // either way.
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
}

// Needs the material the bind was given, since that decides whether the alpha test is switched
// off. The unit 2 switches are turned off after every pass; where they were not on, this changes
// nothing.
void finishMaterialDraw(const Material* material)
{
    if (cullingToRestore)
        glEnable(GL_CULL_FACE);
    // Cleared so that a finish after bindNoTextures, which does not set the flag, cannot turn
    // culling on for an earlier draw.
    cullingToRestore = false;
    if (alphaTested(material))
        glDisable(GL_ALPHA_TEST);
    ext::glActiveTextureARB(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);
    ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}
