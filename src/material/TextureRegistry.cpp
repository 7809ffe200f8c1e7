#include "material/TextureRegistry.h"

#include "gl/GLInfo.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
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

// Unsupported or hostile formats never reach the image library: each format
// goes to its own loader, chosen by readImageHeader.
SDL_Surface* decodeWith(ImageKind kind, SDL_RWops* source)
{
    switch (kind) {
    case ImageKind::tga:
        return IMG_LoadTGA_RW(source);
    case ImageKind::png:
        return IMG_LoadPNG_RW(source);
    case ImageKind::jpeg:
        return IMG_LoadJPG_RW(source);
    default:
        return nullptr;
    }
}

const char* kindName(const SDL_Surface* image)
{
    if (image->format->palette)
        return image->format->BitsPerPixel == 8 ? "an 8-bit colour-mapped (or grey) image" : "a colour-mapped image";
    return image->format->BytesPerPixel == 2 ? "a 16-bit image" : "an image of neither 24 nor 32 bits";
}

}  // namespace

SDL_Surface* decodeImage(const std::string& bytes, const std::string& path, const ImageLimits& limits)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const ImageHeader header = readImageHeader(data, bytes.size(), path);
    switch (header.kind) {
    case ImageKind::otherFormat:
        reportError(path, "is an image in %s format: only TGA, PNG and JPEG are read; convert it to one of these",
                    header.format);
        return nullptr;
    case ImageKind::unknown:
        reportError(path, "is not a TGA, PNG or JPEG image (no signature of theirs, no TGA header): only these are "
                          "read");
        return nullptr;
    case ImageKind::broken:
        reportError(path, "is not a %s image that can be read: %s", header.format, header.problem.c_str());
        return nullptr;
    default:
        break;
    }
    if (header.width == 0 || header.height == 0) {
        reportWarning(path, "is %lldx%lld pixels, an empty %s image: nothing is drawn from it",
                      static_cast<long long>(header.width), static_cast<long long>(header.height), header.format);
        return nullptr;
    }
    const std::string refusal = imageSizeRefusal(header.width, header.height, limits);
    if (!refusal.empty()) {
        reportError(path, "%s", refusal.c_str());
        return nullptr;
    }

    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* image = source ? decodeWith(header.kind, source) : nullptr;
    if (source)
        SDL_FreeRW(source);
    const bool complete = header.kind == ImageKind::tga    ? tgaDataComplete(data, bytes.size())
                          : header.kind == ImageKind::jpeg ? jpegDataComplete(data, bytes.size())
                                                           : true;
    if (!image) {
        std::printf("'%s' .\n", SDL_GetError());
        reportError(path, "its %s data could not be decoded%s", header.format,
                    complete ? "" : ": the file is cut short");
        return nullptr;
    }
    if (image->w != header.width || image->h != header.height) {
        reportError(path, "decoded as %dx%d pixels, though its header says %lldx%lld", image->w, image->h,
                    static_cast<long long>(header.width), static_cast<long long>(header.height));
        SDL_FreeSurface(image);
        return nullptr;
    }
    // The decoders fill what is missing (TGA with black, JPEG with grey) and report nothing.
    if (header.kind == ImageKind::tga && !complete)
        std::printf("warning: %s is truncated, part of the image is missing\n", path.c_str());
    if (header.kind == ImageKind::jpeg && !complete)
        reportWarning(path, "is truncated: the JPEG data ends before its end marker, part of the image is missing");
    return image;
}

MipmapMaker mipmapMakerFor(const std::string& version, const std::vector<std::string>& extensions)
{
    auto has = [&extensions](const char* name) {
        return std::binary_search(extensions.begin(), extensions.end(), std::string(name));
    };
    int major = 0, minor = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2)
        major = minor = 0;
    if (major >= 3 || has("GL_ARB_framebuffer_object"))
        return MipmapMaker::generateMipmap;
    if (has("GL_EXT_framebuffer_object"))
        return MipmapMaker::generateMipmapExt;
    if (major > 1 || (major == 1 && minor >= 4) || has("GL_SGIS_generate_mipmap"))
        return MipmapMaker::generateMipmapParameter;
    return MipmapMaker::none;
}

float anisotropyFor(const std::vector<std::string>& extensions, float driverMaximum)
{
    const bool offered =
        std::binary_search(extensions.begin(), extensions.end(), std::string("GL_EXT_texture_filter_anisotropic")) ||
        std::binary_search(extensions.begin(), extensions.end(), std::string("GL_ARB_texture_filter_anisotropic"));
    if (!offered || !(driverMaximum >= 1.0f))
        return 0.0f;
    return std::min(8.0f, driverMaximum);
}

namespace {

using GenerateMipmapProc = void (*)(GLenum target);
GenerateMipmapProc generateMipmap = nullptr;

}  // namespace

void TextureRegistry::useMipmaps(bool wanted, const GLInfo& info)
{
    mipmapMaker = MipmapMaker::none;
    anisotropy = 0.0f;
    generateMipmap = nullptr;
    if (!wanted)
        return;
    mipmapMaker = mipmapMakerFor(info.version, info.extensions);
    if (mipmapMaker == MipmapMaker::generateMipmap || mipmapMaker == MipmapMaker::generateMipmapExt) {
        const char* name = mipmapMaker == MipmapMaker::generateMipmap ? "glGenerateMipmap" : "glGenerateMipmapEXT";
        generateMipmap = reinterpret_cast<GenerateMipmapProc>(SDL_GL_GetProcAddress(name));
        if (!generateMipmap)
            mipmapMaker = MipmapMaker::generateMipmapParameter;
    }
    if (mipmapMaker == MipmapMaker::none)
        std::printf("Warning: textureMipmaps: this GL cannot make mipmaps (it needs GL 1.4), textures keep "
                    "bilinear filtering\n");
    GLfloat maximum = 0.0f;
    if (std::binary_search(info.extensions.begin(), info.extensions.end(),
                           std::string("GL_EXT_texture_filter_anisotropic")) ||
        std::binary_search(info.extensions.begin(), info.extensions.end(),
                           std::string("GL_ARB_texture_filter_anisotropic")))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    anisotropy = anisotropyFor(info.extensions, maximum);
}

std::vector<ImageCandidate> imageCandidates(const std::string& path, bool tgaRetry)
{
    std::vector<ImageCandidate> candidates = {{path, true}};
    const size_t nameStart = path.find_last_of("/\\");
    const bool hasExtension =
        path.find('.', nameStart == std::string::npos ? 0 : nameStart + 1) != std::string::npos;
    if (tgaRetry || !hasExtension)
        candidates.push_back({path + ".tga", tgaRetry});
    if (!hasExtension) {
        candidates.push_back({path + ".png", false});
        candidates.push_back({path + ".jpg", false});
    }
    return candidates;
}

namespace {

// Reads the file through the one file reader, so a device, a FIFO or a file
// larger than the GL could hold is refused instead of read.
SDL_Surface* readImage(const char* path)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    std::string bytes;
    const FileRead read = readWholeFile(path, bytes, imageFileByteCap(maxSize));
    if (read == FileRead::refused)
        return nullptr;
    if (read == FileRead::notOpened) {
        if (isFolder(path)) {
            reportError(path, "is a folder, not an image file");
            return nullptr;
        }
        // The image library's own words for a file it cannot open.
        SDL_SetError("Couldn't open %s", nativePath(path).c_str());
        std::printf("'%s' .\n", SDL_GetError());
        return nullptr;
    }
    return decodeImage(bytes, path, imageLimitsFor(maxSize));
}

}  // namespace

uint32_t TextureRegistry::loadTexture(const char* path)
{
    uint32_t& entry = textures[path];
    if (entry != 0)
        return entry;

    SDL_Surface* image = readImage(path);
    if (!image)
        return 0;
    if (image->w & (image->w - 1))
        std::printf("warning: %s's width is not a power of 2\n", path);
    if (image->h & (image->h - 1))
        std::printf("warning: %s's height is not a power of 2\n", path);

    GLenum format = pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask);
    if (format == 0) {
        std::printf("warning: the image is not truecolor..  this will probably break\n");
        const char* was = kindName(image);
        SDL_Surface* converted = toTrueColor(image);
        if (converted) {
            SDL_FreeSurface(image);
            image = converted;
            format = pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask);
            reportWarning(path, "%s, converted to %s on loading: it draws right", was,
                          image->format->BytesPerPixel == 4 ? "RGBA" : "RGB");
        }
    }
    const int bytesPerPixel = image->format->BytesPerPixel;
    const bool mipmapped = mipmapMaker != MipmapMaker::none && format != 0;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmapped && anisotropy > 0.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    if (mipmapped && mipmapMaker == MipmapMaker::generateMipmapParameter)
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    if (format != 0) {
        if (SDL_MUSTLOCK(image))
            SDL_LockSurface(image);
        std::vector<unsigned char> repacked;
        const void* rows =
            rowsAlignedForGl(image->pixels, image->w, image->h, image->pitch, bytesPerPixel, repacked);
        glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel, image->w, image->h, 0, format, GL_UNSIGNED_BYTE, rows);
        if (SDL_MUSTLOCK(image))
            SDL_UnlockSurface(image);
        if (mipmapped && generateMipmap)
            generateMipmap(GL_TEXTURE_2D);
    }

    entry = texture;
    SDL_FreeSurface(image);
    return texture;
}
