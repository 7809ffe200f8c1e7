#include "material/TextureRegistry.h"

#include "platform/Paths.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <vector>

TextureRegistry* TextureRegistry::instance()
{
    static TextureRegistry* registry = new TextureRegistry();
    return registry;
}

namespace {

// Byte order of the pixels SDL delivers with red first in memory.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
const Uint32 redFirst = 0x000000ff, greenSecond = 0x0000ff00, blueThird = 0x00ff0000, alphaFourth = 0xff000000;
#else
const Uint32 redFirst = 0xff000000, greenSecond = 0x00ff0000, blueThird = 0x0000ff00, alphaFourth = 0x000000ff;
#endif

// Palette, grey and 16-bit images become RGB, or RGBA when some pixels are
// transparent, so that they upload with a format GL understands.
SDL_Surface* toTrueColor(SDL_Surface* image)
{
    const bool transparent = image->format->Amask != 0 || (image->flags & SDL_SRCCOLORKEY) != 0;
    SDL_PixelFormat format;
    std::memset(&format, 0, sizeof format);
    format.alpha = SDL_ALPHA_OPAQUE;
    if (transparent) {
        format.BitsPerPixel = 32;
        format.BytesPerPixel = 4;
        format.Rmask = redFirst;
        format.Gmask = greenSecond;
        format.Bmask = blueThird;
        format.Amask = alphaFourth;
    } else {
        format.BitsPerPixel = 24;
        format.BytesPerPixel = 3;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        format.Rmask = 0x0000ff;
        format.Gmask = 0x00ff00;
        format.Bmask = 0xff0000;
#else
        format.Rmask = 0xff0000;
        format.Gmask = 0x00ff00;
        format.Bmask = 0x0000ff;
#endif
    }
    // SDL_ConvertSurface needs the shifts and losses of every channel.
    Uint32* masks[] = {&format.Rmask, &format.Gmask, &format.Bmask, &format.Amask};
    Uint8* shifts[] = {&format.Rshift, &format.Gshift, &format.Bshift, &format.Ashift};
    Uint8* losses[] = {&format.Rloss, &format.Gloss, &format.Bloss, &format.Aloss};
    for (int channel = 0; channel < 4; ++channel) {
        Uint32 mask = *masks[channel];
        Uint8 shift = 0;
        if (mask == 0) {
            *losses[channel] = 8;
            continue;
        }
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        *shifts[channel] = shift;
        *losses[channel] = 0;
    }
    return SDL_ConvertSurface(image, &format, SDL_SWSURFACE);
}

}  // namespace

// SDL pads rows to 4 bytes too, but a decoder may hand rows packed otherwise.
const void* rowsAlignedForGl(const void* pixels, int width, int height, int pitch, int bytesPerPixel,
                             std::vector<unsigned char>& repacked)
{
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    const size_t glPitch = (rowBytes + 3) & ~static_cast<size_t>(3);
    if (pitch >= 0 && static_cast<size_t>(pitch) == glPitch)
        return pixels;
    repacked.assign(glPitch * height, 0);
    const unsigned char* source = static_cast<const unsigned char*>(pixels);
    for (int row = 0; row < height; ++row)
        std::memcpy(&repacked[row * glPitch], source + static_cast<ptrdiff_t>(row) * pitch, rowBytes);
    return repacked.data();
}

uint32_t pixelFormatFor(int bytesPerPixel, uint32_t redMask)
{
    if (bytesPerPixel == 4)
        return redMask == 0x000000ff ? GL_RGBA : GL_BGRA;
    if (bytesPerPixel == 3)
        return redMask == 0x000000ff ? GL_RGB : GL_BGR;
    return 0;
}

uint32_t TextureRegistry::loadTexture(const char* path)
{
    uint32_t& entry = textures[path];
    if (entry != 0)
        return entry;

    SDL_Surface* image = IMG_Load(nativePath(path).c_str());
    if (!image) {
        std::printf("'%s' .\n", SDL_GetError());
        return 0;
    }
    if (image->w & (image->w - 1))
        std::printf("warning: %s's width is not a power of 2\n", path);
    if (image->h & (image->h - 1))
        std::printf("warning: %s's height is not a power of 2\n", path);

    GLenum format = pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask);
    if (format == 0) {
        std::printf("warning: the image is not truecolor..  this will probably break\n");
        SDL_Surface* converted = toTrueColor(image);
        if (converted) {
            SDL_FreeSurface(image);
            image = converted;
            format = pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask);
        }
    }
    const int bytesPerPixel = image->format->BytesPerPixel;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (format != 0) {
        if (SDL_MUSTLOCK(image))
            SDL_LockSurface(image);
        std::vector<unsigned char> repacked;
        const void* rows =
            rowsAlignedForGl(image->pixels, image->w, image->h, image->pitch, bytesPerPixel, repacked);
        glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel, image->w, image->h, 0, format, GL_UNSIGNED_BYTE, rows);
        if (SDL_MUSTLOCK(image))
            SDL_UnlockSurface(image);
    }

    entry = texture;
    SDL_FreeSurface(image);
    return texture;
}
