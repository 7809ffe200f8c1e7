#include "material/TextureRegistry.h"

#include "platform/Messages.h"
#include "platform/Paths.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

TextureRegistry* TextureRegistry::instance()
{
    static TextureRegistry* registry = new TextureRegistry();
    return registry;
}

namespace {

// Palette, grey and 16-bit images become RGB, or RGBA when some pixels are
// transparent, so that they upload with a format GL understands.
SDL_Surface* toTrueColor(SDL_Surface* image)
{
    const bool transparent = image->format->Amask != 0 || (image->flags & SDL_SRCCOLORKEY) != 0;
    // Red in the low byte: the upload then takes GL_RGB or GL_RGBA.
    SDL_Surface* target = transparent
        ? SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000)
        : SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0x0000ff, 0x00ff00, 0xff0000, 0);
    if (!target)
        return nullptr;
    SDL_Surface* converted = SDL_ConvertSurface(image, target->format, SDL_SWSURFACE);
    SDL_FreeSurface(target);
    return converted;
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

bool tgaDataComplete(const unsigned char* data, size_t size)
{
    if (size < 18)
        return false;
    auto word = [data](size_t at) { return static_cast<uint64_t>(data[at] | (data[at + 1] << 8)); };
    const uint64_t imageType = data[2];
    const uint64_t pixelCount = word(12) * word(14);
    const uint64_t bytesPerPixel = (data[16] + 7u) / 8u;
    uint64_t at = 18 + uint64_t(data[0]);
    if (data[1] != 0)
        at += word(5) * ((data[7] + 7u) / 8u);
    if (at > size)
        return false;
    if ((imageType & 8) == 0)
        return size - at >= pixelCount * bytesPerPixel;
    // Run-length packets: a count byte, then one pixel for a run or count pixels raw.
    for (uint64_t done = 0; done < pixelCount;) {
        if (at >= size)
            return false;
        const unsigned packet = data[at++];
        const uint64_t count = (packet & 0x7f) + 1u;
        const uint64_t bytes = (packet & 0x80) ? bytesPerPixel : count * bytesPerPixel;
        if (size - at < bytes)
            return false;
        at += bytes;
        done += count;
    }
    return true;
}

namespace {

// The image library names the decoder by what follows the path's last dot, as IMG_Load does.
std::string decoderType(const std::string& path)
{
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool isTga(const std::string& type)
{
    return type.size() == 3 && std::tolower(static_cast<unsigned char>(type[0])) == 't' &&
           std::tolower(static_cast<unsigned char>(type[1])) == 'g' &&
           std::tolower(static_cast<unsigned char>(type[2])) == 'a';
}

// Decodes the image through the one file reader, so a device, a FIFO or a huge
// file is refused instead of read; a file that cannot be opened goes to the
// library, whose error text then says so.
SDL_Surface* decodeImage(const char* path)
{
    const std::string native = nativePath(path);
    std::string bytes;
    FileRead read = readWholeFile(path, bytes);
    if (read == FileRead::refused)
        return nullptr;
    if (read == FileRead::notOpened) {
        SDL_Surface* image = IMG_Load(native.c_str());
        if (!image)
            std::printf("'%s' .\n", SDL_GetError());
        return image;
    }
    std::string type = decoderType(native);
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* image = source ? IMG_LoadTyped_RW(source, 1, type.empty() ? nullptr : &type[0]) : nullptr;
    if (!image) {
        std::printf("'%s' .\n", SDL_GetError());
        return nullptr;
    }
    // The library fills what is missing with black and reports nothing.
    if (isTga(type) && !tgaDataComplete(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        reportWarning(path, "the image is truncated: its missing part is drawn black; write the file again whole.\n");
    return image;
}

}  // namespace

uint32_t TextureRegistry::loadTexture(const char* path)
{
    uint32_t& entry = textures[path];
    if (entry != 0)
        return entry;

    SDL_Surface* image = decodeImage(path);
    if (!image)
        return 0;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (image->w > maxSize || image->h > maxSize)) {
        reportError(path, "it is %d by %d pixels, larger than the maximum texture size of %d: scale it down.\n",
                    image->w, image->h, maxSize);
        SDL_FreeSurface(image);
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
