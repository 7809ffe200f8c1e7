/*
 * Fills a light from its arguments, with width over height as the aspect: 1024 by 512 gives 2.
 */
#include "core/Light.h"

Light::Light(Float3 position_, Float3 lookAt_, int32_t width, int32_t height, float zNear_, float zFar_)
    : aspect(static_cast<float>(static_cast<double>(width) / static_cast<double>(height))),
      zNear(zNear_),
      zFar(zFar_),
      position(position_),
      lookAt(lookAt_)
{
}
