/*
 * Sizes and builds the render targets for light shafts and feeds the shaft program. The light's
 * point goes through the current GL matrices to window coordinates, then to a fraction of the
 * render size; a fade follows from that place and from the side of the camera the point lies on.
 * projectLight stores place and fade in the shader object and use sends them, so projectLight has
 * to run first, with the camera's matrices still loaded. Until it has, the fade is 0 and so is the
 * exposure sent.
 */
#include "gl/LightScattering.h"

#include "engine/Engine.h"
#include "gl/Extensions.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

LightScatteringSize lightScatteringSize(int32_t renderWidth, int32_t renderHeight, int32_t ratio)
{
    if (ratio <= 0)
        return LightScatteringSize{};
    return LightScatteringSize{std::max(renderWidth / ratio, 0), std::max(renderHeight / ratio, 0)};
}

LightScreenPosition lightScreenPosition(double windowX, double windowY, int32_t renderWidth,
                                        int32_t renderHeight)
{
    return LightScreenPosition{static_cast<float>(windowX / renderWidth),
                               static_cast<float>(windowY / renderHeight)};
}

bool inFrontOfCamera(const double modelview[16], const double projection[16], Float3 point)
{
    const double p[4] = {point.x, point.y, point.z, 1.0};
    double eye[4];
    for (int row = 0; row < 4; ++row)
        eye[row] = modelview[row] * p[0] + modelview[4 + row] * p[1] + modelview[8 + row] * p[2] +
                   modelview[12 + row] * p[3];
    // Fourth row of the column-major projection. In a gluPerspective matrix it is 0, 0, -1, 0, so
    // w is minus the eye-space z: a point 5 units ahead has z = -5 and w = 5.
    const double w = projection[3] * eye[0] + projection[7] * eye[1] + projection[11] * eye[2] +
                     projection[15] * eye[3];
    return w > 0.0;
}

float lightScatteringFade(float screenX, float screenY, bool inFront)
{
    // A render size of 0 makes the position infinite or NaN, and a NaN would not compare as
    // outside below.
    if (!inFront || !std::isfinite(screenX) || !std::isfinite(screenY))
        return 0.0f;
    constexpr float kMargin = 0.25f;
    // Distance past the edge crossed furthest, 0 inside the picture. For x = 1.125 and y = 0.5 it
    // is 0.125, so t is 0.5 and the fade is 1 - 0.25 * 2 = 0.5.
    const float outside = std::max({0.0f, -screenX, screenX - 1.0f, -screenY, screenY - 1.0f});
    if (outside >= kMargin)
        return 0.0f;
    const float t = outside / kMargin;
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

LightScatteringTarget makeLightScatteringTarget(int32_t width, int32_t height, LightScatteringTarget made,
                                                bool withDepth)
{
    LightScatteringTarget target = made;
    const bool remade = made.framebuffer != 0;
    if (!remade) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        target.texture = texture;
    }
    glBindTexture(GL_TEXTURE_2D, target.texture);
    if (!remade) {
        // Neither filter reads mipmaps; GL's default minifying filter does, and would leave this
        // one-level texture incomplete.
        const GLfloat filter = withDepth ? GL_NEAREST : GL_LINEAR;
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        if (!withDepth) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    // New storage under the same texture name, so the framebuffer attachment from the first call
    // still holds after a resize.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (!remade) {
        GLuint fbo = 0;
        ext::glGenFramebuffersEXT(1, &fbo);
        target.framebuffer = fbo;
    }
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
    if (!remade) {
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target.texture,
                                       0);
    }
    // Depth, cleared with the colour: the marker hides what stands behind the
    // light, and what stands in front still covers it.
    if (withDepth && width > 0 && height > 0) {
        // Attached once; later calls just give the attached renderbuffer new storage.
        const bool attach = target.depthRenderbuffer == 0;
        if (attach) {
            GLuint depth = 0;
            ext::glGenRenderbuffersEXT(1, &depth);
            target.depthRenderbuffer = depth;
        }
        ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, target.depthRenderbuffer);
        ext::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
        ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        if (attach)
            ext::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                              target.depthRenderbuffer);
    }

    // A texture of no size is an incomplete attachment: a ratio that is not
    // positive ends here too.
    target.width = width;
    target.height = height;
    // The check looks at the bound framebuffer, so it comes before the unbinding.
    target.state = ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT
                       ? TargetState::complete
                       : TargetState::incomplete;
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return target;
}

LightScatteringShader::LightScatteringShader(Light* light_)
    : ShaderProgram("lightScattering_vertexShader.glsl", "lightScattering_fragmentShader.glsl"), light(light_)
{
    lightPositionLocation = uniformLocation("lightPositionOnScreen");
    exposureLocation = uniformLocation("exposure");
    decayLocation = uniformLocation("decay");
    densityLocation = uniformLocation("density");
    weightLocation = uniformLocation("weight");
    myTextureLocation = uniformLocation("myTexture");
    haloRadiusLocation = uniformLocation("haloRadius");
}

void LightScatteringShader::projectLight(const Float3* position)
{
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    GLdouble x = 0.0, y = 0.0, z = 0.0;
    bool inFront = false;
    if (position) {
        // gluProject fails when the clip w is 0; such a point also fails the w > 0 test, so the
        // fade comes out 0 whatever the position.
        if (gluProject(position->x, position->y, position->z, modelview, projection, viewport, &x, &y, &z) !=
            GL_TRUE) {
            x = 0.0;
            y = 0.0;
        }
        inFront = inFrontOfCamera(modelview, projection, *position);
    }
    const Engine* engine = Engine::engine;
    // The window coordinates depend on the viewport, so it has to span the render size for the
    // quotients to run from 0 to 1 across the picture.
    const LightScreenPosition screen = lightScreenPosition(x, y, engine->renderWidth, engine->renderHeight);
    lightScreenX = screen.x;
    lightScreenY = screen.y;
    fade = lightScatteringFade(lightScreenX, lightScreenY, inFront);
}

void LightScatteringShader::use()
{
    // Uniform calls act on the current program, so this comes first. GL ignores a location of -1.
    ext::glUseProgramObjectARB(program);
    ext::glUniform1fARB(exposureLocation, uniformExposure * fade);
    ext::glUniform1fARB(decayLocation, uniformDecay);
    ext::glUniform1fARB(densityLocation, uniformDensity);
    ext::glUniform1fARB(weightLocation, uniformWeight);
    ext::glUniform1iARB(myTextureLocation, 0);
    ext::glUniform2fARB(lightPositionLocation, lightScreenX, lightScreenY);
    ext::glUniform1fARB(haloRadiusLocation, kLightShaftHaloRadius);
}
