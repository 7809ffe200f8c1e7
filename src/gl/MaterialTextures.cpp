#include "gl/MaterialTextures.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/ShaderProgram.h"
#include "material/Material.h"

namespace {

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
    if (texture != 0 && glIsTexture(texture))
        return texture;
    // 8 by 8 squares of magenta and dark grey: nothing a real material looks like.
    constexpr int kSize = 64;
    static unsigned char pixels[kSize * kSize * 3];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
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
            glAlphaFunc(material->alphaTestBelow ? GL_LESS : GL_GEQUAL, material->alphaTest);
        }
    } else {
        ext::glActiveTextureARB(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, material ? material->specularMapTexture : 0);
    }
    if (pass == MaterialPass::shaded) {
        if (const CreatureShader* shader = Engine::engine->creatureShader)
            shader->setMaterial(material);
    }
    ext::glActiveTextureARB(GL_TEXTURE3_ARB);
    glBindTexture(GL_TEXTURE_2D, material ? material->bumpMapTexture : 0);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, diffuseOf(material));
}

void bindNoTextures()
{
    if (currentPass == MaterialPass::shaded) {
        if (const CreatureShader* shader = Engine::engine->creatureShader)
            shader->setMaterial(nullptr);
    }
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
}

void finishMaterialDraw(const Material* material)
{
    if (cullingToRestore)
        glEnable(GL_CULL_FACE);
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
