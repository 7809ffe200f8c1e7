/*
 * Loads image files as OpenGL textures and remembers the texture name for each path. loadTexture
 * goes through readImage and readImageFile to decodeImage, which checks the header and size before
 * it decodes, and then converts the surface if needed, aligns its rows and uploads it, with
 * smaller levels when mipmaps are on. useMipmaps sets the filtering that later loads use; textures
 * already made keep theirs, so it belongs before the first load. Both methods call OpenGL and need
 * a current context. Surfaces pass from function to function as owning pointers: whoever receives
 * one frees it.
 */
#include "material/TextureRegistry.h"

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/PngFile.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <memory>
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
    // Transparency may come from an alpha channel or from a colour key; either one calls for the
    // 32-bit target.
    const bool transparent = image->format->Amask != 0 || (image->flags & SDL_SRCCOLORKEY) != 0;
    // Red in the low byte: the upload then takes GL_RGB or GL_RGBA.
    SDL_Surface* target = transparent
        ? SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000)
        : SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0x0000ff, 0x00ff00, 0xff0000, 0);
    if (!target)
        return nullptr;
    // The 1x1 target only lends its pixel format and can be freed right after. The result is a new
    // surface, and image still belongs to the caller.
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
    // OpenGL by default expects each row to start at a multiple of 4 bytes. A row of 5 pixels at 3
    // bytes is 15 bytes, and (15 + 3) with its low two bits cleared gives 16.
    const size_t glPitch = (rowBytes + 3) & ~static_cast<size_t>(3);
    if (pitch >= 0 && static_cast<size_t>(pitch) == glPitch)
        return pixels;
    repacked.assign(glPitch * height, 0);
    const unsigned char* source = static_cast<const unsigned char*>(pixels);
    // The row offset is computed as a signed number, so a negative pitch, with rows stored bottom
    // up, works too. The result then points into repacked, which has to live until the upload is
    // done.
    for (int row = 0; row < height; ++row)
        std::memcpy(&repacked[row * glPitch], source + static_cast<ptrdiff_t>(row) * pitch, rowBytes);
    return repacked.data();
}

// Judges the byte order by the red mask alone. 0 means that no format fits and the image has to be
// converted first.
uint32_t pixelFormatFor(int bytesPerPixel, uint32_t redMask)
{
    if (bytesPerPixel == 4)
        return redMask == 0x000000ff ? GL_RGBA : GL_BGRA;
    if (bytesPerPixel == 3)
        return redMask == 0x000000ff ? GL_RGB : GL_BGR;
    return 0;
}

// Walks the file as a decoder would, without producing pixels, to tell whether data for every
// pixel is there. The 18 bytes are the fixed TGA header.
bool tgaDataComplete(const unsigned char* data, size_t size)
{
    if (size < 18)
        return false;
    // Two bytes, low one first: 0x00 then 0x01 gives 256.
    auto word = [data](size_t at) { return static_cast<uint64_t>(data[at] | (data[at + 1] << 8)); };
    const uint64_t imageType = data[2];
    const uint64_t pixelCount = word(12) * word(14);
    // Rounded up to whole bytes: a 15-bit pixel takes (15 + 7) / 8 = 2.
    const uint64_t bytesPerPixel = (data[16] + 7u) / 8u;
    // Pixel data starts after the header, the identification text, whose length is in byte 0, and
    // the colour map, if there is one.
    uint64_t at = 18 + uint64_t(data[0]);
    if (data[1] != 0)
        at += word(5) * ((data[7] + 7u) / 8u);
    // Has to come before the subtractions below: size - at is unsigned and would wrap to a huge
    // number.
    if (at > size)
        return false;
    // Bit 8 of the type marks run-length data. Without it the size is fixed: 4x4 pixels at 3 bytes
    // need 48 bytes.
    if ((imageType & 8) == 0)
        return size - at >= pixelCount * bytesPerPixel;
    // Run-length packets: a count byte, then one pixel for a run or count pixels raw.
    for (uint64_t done = 0; done < pixelCount;) {
        if (at >= size)
            return false;
        const unsigned packet = data[at++];
        // The low seven bits hold the count less one. With 3-byte pixels, 0x83 is a run of 4
        // pixels stored in 3 bytes, while 0x03 is 4 raw pixels in 12 bytes.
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

// PNGs are decoded here rather than by the image library, whose reader keys
// grey images on the wrong value and makes 16-bit and low-depth grey ones
// colour-mapped: every colour type and depth, with or without its tRNS key,
// arrives as 8-bit RGB or RGBA with red in the low byte.
SDL_Surface* decodePngSurface(const unsigned char* data, size_t size)
{
    PngPixels png;
    std::string why;
    if (!decodePng(data, size, png, why)) {
        // Left where SDL_image leaves its own errors, so decodeImage can print SDL_GetError() for
        // every format.
        SDL_SetError("%s", why.c_str());
        return nullptr;
    }
    SDL_Surface* image = png.channels == 4
        ? SDL_CreateRGBSurface(SDL_SWSURFACE, png.width, png.height, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000)
        : SDL_CreateRGBSurface(SDL_SWSURFACE, png.width, png.height, 24, 0x0000ff, 0x00ff00, 0xff0000, 0);
    if (!image)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(png.width) * png.channels;
    auto* pixels = static_cast<unsigned char*>(image->pixels);
    // Copied row by row because the decoded rows are packed tightly, while the surface may pad its
    // rows up to its pitch.
    for (int y = 0; y < png.height; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * image->pitch, &png.rows[rowBytes * y], rowBytes);
    return image;
}

// Unsupported or hostile formats never reach the image library: each format
// goes to its own loader, chosen by readImageHeader.
SDL_Surface* decodeWith(ImageKind kind, SDL_RWops* source)
{
    switch (kind) {
    case ImageKind::tga:
        return IMG_LoadTGA_RW(source);
    case ImageKind::jpeg:
        return IMG_LoadJPG_RW(source);
    // PNG ends here as well, since decodeImage sends it to decodePngSurface instead.
    default:
        return nullptr;
    }
}

const char* kindName(const SDL_Surface* image)
{
    if (image->format->palette)
        return image->format->BitsPerPixel == 8 ? "8-bit colour-mapped (or grey)" : "colour-mapped";
    return image->format->BytesPerPixel == 2 ? "16-bit" : "neither 24- nor 32-bit";
}

// Reads from memory as SDL_RWFromConstMem does, but what a read past the end
// cannot read is filled with zeros: TGA rows past the end stay black.
int readFilling(SDL_RWops* source, void* to, int size, int count)
{
    if (size <= 0 || count <= 0)
        return 0;
    const size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(count);
    const size_t left = static_cast<size_t>(source->hidden.mem.stop - source->hidden.mem.here);
    const size_t copied = std::min(wanted, left);
    std::memcpy(to, source->hidden.mem.here, copied);
    std::memset(static_cast<unsigned char*>(to) + copied, 0, wanted - copied);
    source->hidden.mem.here += copied;
    // Counts only whole items really read, not the zeros. With 7 bytes left, a request for 4 items
    // of 3 bytes copies 7, clears 5 and returns 2, so a caller can still notice the short read.
    return static_cast<int>(copied / static_cast<size_t>(size));
}

int seekMemory(SDL_RWops* source, int offset, int whence)
{
    const long size = static_cast<long>(source->hidden.mem.stop - source->hidden.mem.base);
    const long here = static_cast<long>(source->hidden.mem.here - source->hidden.mem.base);
    long at = whence == RW_SEEK_SET ? offset : whence == RW_SEEK_CUR ? here + offset : size + offset;
    // Positions are held between 0 and the size, which keeps the byte count in readFilling from
    // going negative. In 100 bytes, moving 20 on from 90 lands on 100 and returns 100 rather than
    // an error.
    at = std::max(0L, std::min(at, size));
    source->hidden.mem.here = source->hidden.mem.base + at;
    return static_cast<int>(at);
}

int writeNothing(SDL_RWops*, const void*, int, int) { return -1; }

int closeMemory(SDL_RWops* source)
{
    SDL_FreeRW(source);
    return 0;
}

// The source borrows the string's memory: bytes must outlive it and stay unchanged. Closing it
// frees only the SDL_RWops.
SDL_RWops* memorySource(const std::string& bytes)
{
    SDL_RWops* source = SDL_AllocRW();
    if (!source)
        return nullptr;
    source->read = readFilling;
    source->seek = seekMemory;
    source->write = writeNothing;
    source->close = closeMemory;
    // The const is cast away only because the SDL field is not const; writeNothing refuses writes.
    auto* base = reinterpret_cast<Uint8*>(const_cast<char*>(bytes.data()));
    source->hidden.mem.base = source->hidden.mem.here = base;
    source->hidden.mem.stop = base + bytes.size();
    return source;
}

}  // namespace

// Returns a surface the caller must free, or null once the reason has been reported. The checks
// run from cheap to costly, so nothing is decoded until kind, dimensions and limits have passed.
SDL_Surface* decodeImage(const std::string& bytes, const std::string& path, const ImageLimits& limits)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const ImageHeader header = readImageHeader(data, bytes.size(), path);
    switch (header.kind) {
    case ImageKind::otherFormat:
        reportError(path, "it is an image in %s format: only TGA, PNG and JPEG are read; convert it to one of these.\n",
                    header.format);
        return nullptr;
    case ImageKind::unknown:
        reportError(path, "it is not a TGA, PNG or JPEG image (no signature of theirs, no TGA header): only these "
                          "are read; convert it to one of these.\n");
        return nullptr;
    case ImageKind::broken:
        reportError(path, "it is not a %s image that can be read: %s; write the file again.\n", header.format,
                    header.problem.c_str());
        return nullptr;
    default:
        break;
    }
    if (header.width == 0 || header.height == 0) {
        reportWarning(path, "the image is %lldx%lld pixels: there is nothing to draw, so it is left out; write it "
                            "again with its pixels.\n",
                      static_cast<long long>(header.width), static_cast<long long>(header.height));
        return nullptr;
    }
    // Judged from the header alone, so a small file that claims enormous dimensions is refused
    // before any pixel memory is allocated.
    const std::string refusal = imageSizeRefusal(header.width, header.height, limits);
    if (!refusal.empty()) {
        reportError(path, "it is %s: scale it down.\n", refusal.c_str());
        return nullptr;
    }

    if (header.kind == ImageKind::png && !pngChunksComplete(data, bytes.size())) {
        reportError(path, "it is not a PNG image that can be read: a chunk runs past the end of the file, or IEND is "
                          "missing (the file is cut short); write the file again whole.\n");
        return nullptr;
    }
    SDL_Surface* image = nullptr;
    if (header.kind == ImageKind::png) {
        image = decodePngSurface(data, bytes.size());
    } else if (SDL_RWops* source = memorySource(bytes)) {
        image = decodeWith(header.kind, source);
        SDL_FreeRW(source);
    }
    // The decoders do not tell whether data was missing, so it is worked out separately from the
    // bytes. PNG counts as complete because its chunks were checked above.
    const bool complete = header.kind == ImageKind::tga    ? tgaDataComplete(data, bytes.size())
                          : header.kind == ImageKind::jpeg ? jpegDataComplete(data, bytes.size())
                                                           : true;
    if (!image) {
        std::printf("'%s' .\n", SDL_GetError());
        reportError(path, "its %s data could not be decoded%s; write the file again whole.\n", header.format,
                    complete ? "" : ", the file is cut short");
        return nullptr;
    }
    // The limits were applied to the header's dimensions, and a surface of another size would have
    // escaped them.
    if (image->w != header.width || image->h != header.height) {
        reportError(path, "it decoded as %dx%d pixels, though its header says %lldx%lld; write the file again.\n",
                    image->w, image->h,
                    static_cast<long long>(header.width), static_cast<long long>(header.height));
        SDL_FreeSurface(image);
        return nullptr;
    }
    // The decoders fill what is missing (TGA with black, JPEG with grey) and report nothing.
    if (!complete)
        reportWarning(path, "the image is truncated: its missing part is drawn %s; write the file again whole.\n",
                      header.kind == ImageKind::jpeg ? "grey" : "black");
    return image;
}

namespace {

// One row of the next level: the two source rows averaged, then each pair of
// neighbouring pixels, both in contiguous loops the compiler turns into byte
// averages (pavgb); then every other pixel kept. A width of 1 is its own
// neighbour.
template <int bytesPerPixel>
void halveRow(const unsigned char* top, const unsigned char* bottom, unsigned char* out, int halfWidth,
              bool single, unsigned char* vertical, unsigned char* pairs)
{
    // Only pixels that have a partner are used: a width of 5 gives a halfWidth of 2, so 4 pixels
    // are read and the fifth is dropped.
    const int used = single ? bytesPerPixel : 2 * halfWidth * bytesPerPixel;
    for (int i = 0; i < used; ++i)
        vertical[i] = static_cast<unsigned char>((top[i] + bottom[i] + 1) >> 1);
    if (single) {
        std::memcpy(out, vertical, bytesPerPixel);
        return;
    }
    // Stops one pixel early because each byte is averaged with the same channel of the next pixel.
    // The copy below keeps the pairs starting at pixels 0, 2, 4 and so on.
    for (int i = 0; i < used - bytesPerPixel; ++i)
        pairs[i] = static_cast<unsigned char>((vertical[i] + vertical[i + bytesPerPixel] + 1) >> 1);
    // Whole words: a 3-byte pixel's fourth byte is overwritten by the next pixel.
    int x = 0;
    for (; x + 1 < halfWidth; ++x)
        std::memcpy(out + x * bytesPerPixel, pairs + 2 * x * bytesPerPixel, 4);
    // The last pixel is copied at its exact size, as a 4-byte copy of a 3-byte pixel could write
    // past the end of the row.
    std::memcpy(out + x * bytesPerPixel, pairs + 2 * x * bytesPerPixel, bytesPerPixel);
}

}  // namespace

size_t levelBytes(int width, int height, int bytesPerPixel)
{
    return ((static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3)) * height;
}

void halveLevel(const unsigned char* rows, int width, int height, int bytesPerPixel, unsigned char* half,
                int& halfWidth, int& halfHeight)
{
    // The new size rounds down but never below 1, so 5x1 becomes 2x1.
    const int sourceWidth = width, sourceHeight = height;
    halfWidth = sourceWidth > 1 ? sourceWidth / 2 : 1;
    halfHeight = sourceHeight > 1 ? sourceHeight / 2 : 1;
    const size_t pitch = levelBytes(sourceWidth, 1, bytesPerPixel);
    const size_t halfPitch = levelBytes(halfWidth, 1, bytesPerPixel);
    const size_t halfRow = static_cast<size_t>(halfWidth) * bytesPerPixel;
    const bool single = sourceWidth == 1;
    // Two rows of working space, used by halveRow for the vertical averages and then for the pair
    // averages.
    std::vector<unsigned char> scratch(pitch * 2);
    for (int y = 0; y < halfHeight; ++y) {
        const unsigned char* top = rows + pitch * static_cast<size_t>(2 * y);
        // A level one row high averages that row with itself, which leaves it unchanged.
        const unsigned char* bottom = sourceHeight > 1 ? top + pitch : top;
        unsigned char* out = half + halfPitch * static_cast<size_t>(y);
        if (bytesPerPixel == 4)
            halveRow<4>(top, bottom, out, halfWidth, single, scratch.data(), scratch.data() + pitch);
        else
            halveRow<3>(top, bottom, out, halfWidth, single, scratch.data(), scratch.data() + pitch);
        std::memset(out + halfRow, 0, halfPitch - halfRow);
    }
}

// Gives the anisotropy to set, or 0 for none: 16 wanted with a driver maximum of 8 gives 8. The
// extension list must be sorted, because it is searched by halving.
float anisotropyFor(const std::vector<std::string>& extensions, float driverMaximum, int wanted)
{
    if (wanted <= 1)
        return 0.0f;
    const bool offered =
        std::binary_search(extensions.begin(), extensions.end(), std::string("GL_EXT_texture_filter_anisotropic")) ||
        std::binary_search(extensions.begin(), extensions.end(), std::string("GL_ARB_texture_filter_anisotropic"));
    // Written as a negated comparison so that NaN is turned down too.
    if (!offered || !(driverMaximum >= 1.0f))
        return 0.0f;
    return std::min(static_cast<float>(wanted), driverMaximum);
}

void TextureRegistry::useMipmaps(bool wanted, const std::vector<std::string>& extensions, int anisotropyWanted)
{
    mipmaps = wanted;
    anisotropy = 0.0f;
    if (!wanted)
        return;
    GLfloat maximum = 0.0f;
    // The 2.0 stands in for the driver's maximum, just to learn whether anisotropy is wanted and
    // offered; the real query is valid only with the extension. If it is skipped, maximum stays 0
    // and so does anisotropy.
    if (anisotropyFor(extensions, 2.0f, anisotropyWanted) > 0.0f)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    anisotropy = anisotropyFor(extensions, maximum, anisotropyWanted);
}

// Lists the names to try, in order. "wall" gives wall, wall.tga, wall.png and wall.jpg; "wall.jpg"
// gives only itself, or also wall.jpg.tga with tgaRetry.
std::vector<ImageCandidate> imageCandidates(const std::string& path, bool tgaRetry)
{
    std::vector<ImageCandidate> candidates = {{path, true}};
    const size_t nameStart = path.find_last_of("/\\");
    // The dot is looked for only after the last slash, so "models/v1.2/wall" counts as having no
    // extension.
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

SDL_Surface* readImageFile(const std::string& path, int64_t maxTextureSize, FileRead& read, std::string& bytes)
{
    // read lets the caller tell a file that could not be read from one that could not be decoded,
    // as both return null.
    read = readWholeFile(path, bytes, imageFileByteCap(maxTextureSize));
    if (read != FileRead::ok)
        return nullptr;
    return decodeImage(bytes, path, imageLimitsFor(maxTextureSize));
}

namespace {

SDL_Surface* readImage(const char* path)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    std::string bytes;
    FileRead read = FileRead::ok;
    SDL_Surface* image = readImageFile(path, maxSize, read, bytes);
    if (read == FileRead::notOpened) {
        if (isFolder(path)) {
            reportError(path, "it is a folder, not an image file: name the image file instead.\n");
            return nullptr;
        }
        // The image library's own words for a file it cannot open.
        SDL_SetError("Couldn't open %s", nativePath(path).c_str());
        std::printf("'%s' .\n", SDL_GetError());
    }
    return image;
}

}  // namespace

uint32_t TextureRegistry::loadTexture(const char* path)
{
    // Adds an entry of 0 for a new path. A failed load leaves it at 0, so the next call tries the
    // file again, while a loaded texture is returned at once.
    uint32_t& entry = textures[path];
    if (entry != 0)
        return entry;

    SDL_Surface* image = readImage(path);
    if (!image)
        return 0;
    // A power of two shares no bit with the number below it: 256 & 255 is 0, but 300 & 299 is not.
    // The image is uploaded either way.
    if (image->w & (image->w - 1))
        std::printf("warning: %s's width is not a power of 2\n", path);
    if (image->h & (image->h - 1))
        std::printf("warning: %s's height is not a power of 2\n", path);

    GLenum format = pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask);
    if (format == 0) {
        std::printf("warning: the image is not truecolor..  this will probably break\n");
        // Taken before the conversion replaces the surface; the names are string literals, so they
        // outlast it.
        const char* was = kindName(image);
        SDL_Surface* converted = toTrueColor(image);
        if (converted) {
            SDL_FreeSurface(image);
            image = converted;
            format = pixelFormatFor(image->format->BytesPerPixel, image->format->Rmask);
            reportWarning(path, "the image is %s, converted to %s on loading: it draws right.\n", was,
                          image->format->BytesPerPixel == 4 ? "RGBA" : "RGB");
        }
    }
    const int bytesPerPixel = image->format->BytesPerPixel;
    const bool mipmapped = mipmaps && format != 0;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // OpenGL's default minifying filter expects mipmaps, and a texture with only level 0 would be
    // incomplete under it, so plain linear is set in that case.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmapped && anisotropy > 0.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    if (format != 0) {
        if (SDL_MUSTLOCK(image))
            SDL_LockSurface(image);
        // Declared outside the upload because rows may point into it, and the first halving below
        // still reads from rows.
        std::vector<unsigned char> repacked;
        const void* rows =
            rowsAlignedForGl(image->pixels, image->w, image->h, image->pitch, bytesPerPixel, repacked);
        glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel, image->w, image->h, 0, format, GL_UNSIGNED_BYTE, rows);
        // Every level down to 1x1, so the texture is complete for its filter.
        // Two buffers of level 1's size (the largest), taken in turn.
        if (mipmapped && (image->w > 1 || image->h > 1)) {
            const size_t largest = levelBytes(std::max(image->w / 2, 1), std::max(image->h / 2, 1), bytesPerPixel);
            std::unique_ptr<unsigned char[]> buffers[2] = {std::unique_ptr<unsigned char[]>(new unsigned char[largest]),
                                                           std::unique_ptr<unsigned char[]>(new unsigned char[largest])};
            const unsigned char* source = static_cast<const unsigned char*>(rows);
            int width = image->w, height = image->h;
            // An 8x2 image gets levels 4x1, 2x1 and 1x1: a side that has reached 1 stays there
            // while the other goes on halving.
            for (int index = 1; width > 1 || height > 1; ++index) {
                unsigned char* half = buffers[index % 2].get();
                // width and height go in by value and come back through the last two references,
                // so the call works from the old size and leaves the new one for the upload.
                halveLevel(source, width, height, bytesPerPixel, half, width, height);
                glTexImage2D(GL_TEXTURE_2D, index, bytesPerPixel, width, height, 0, format, GL_UNSIGNED_BYTE, half);
                // glTexImage2D has copied the level by now, so its buffer only has to last as the
                // source of the next one, which is written to the other buffer.
                source = half;
            }
        }
        if (SDL_MUSTLOCK(image))
            SDL_UnlockSurface(image);
    }

    entry = texture;
    SDL_FreeSurface(image);
    return texture;
}
