#include "gl/MaterialTextures.h"

#include "gl/Extensions.h"
#include "material/Material.h"

void bindMaterialTextures(const Material* material)
{
    ext::glActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, material ? material->specularMapTexture : 0);
    ext::glActiveTextureARB(GL_TEXTURE3_ARB);
    glBindTexture(GL_TEXTURE_2D, material ? material->bumpMapTexture : 0);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, material ? material->diffuseMapTexture : 0);
}
