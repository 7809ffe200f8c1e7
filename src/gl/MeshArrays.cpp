#include "gl/MeshArrays.h"

#include "gl/Extensions.h"

void drawMeshArrays(const MeshArrays& arrays)
{
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, arrays.positionBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, arrays.normalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, arrays.texCoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    // Unit 2 reads the same coordinates where a pass without a program
    // textures from it (its array is enabled by the material binding).
    ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);

    const bool tangents = arrays.tangentLocation >= 0 && ext::glVertexAttribPointerARB &&
                          (arrays.tangentBuffer != 0 || arrays.tangents != nullptr);
    const GLuint location = static_cast<GLuint>(arrays.tangentLocation);
    if (tangents) {
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, arrays.tangentBuffer);
        ext::glVertexAttribPointerARB(location, 3, GL_FLOAT, GL_FALSE, 0,
                                      arrays.tangentBuffer != 0 ? nullptr : arrays.tangents);
        ext::glEnableVertexAttribArrayARB(location);
    }

    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, arrays.indexBuffer);
    glDrawElements(arrays.mode, arrays.indexCount, GL_UNSIGNED_INT, nullptr);

    // Later draws from client memory must not read through these buffers.
    if (tangents)
        ext::glDisableVertexAttribArrayARB(location);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}
