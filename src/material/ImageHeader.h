#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What an image file is, told from its own first bytes, and its size as its
// header states it, before any decoder sees a pixel. Pure: no SDL, no GL.

enum class ImageKind {
    tga,
    png,
    jpeg,
    otherFormat,  // a known signature of a format Orvane does not decode (GIF, XPM, ...)
    broken,       // a TGA, PNG or JPEG signature whose header cannot be read
    unknown,      // no known signature and no plausible TGA header
};

struct ImageHeader {
    ImageKind kind = ImageKind::unknown;
    const char* format = "";  // "TGA", "PNG", "JPEG", "GIF", ...; empty when unknown
    int64_t width = 0;
    int64_t height = 0;
    std::string problem;  // for broken: what is wrong with the header
};

// path only decides whether a header with no signature is meant as a TGA
// (a ".tga" name), so that its problem is named instead of "unknown".
ImageHeader readImageHeader(const unsigned char* data, size_t size, const std::string& path);

// Whether every chunk of a PNG file lies within it, up to and with IEND:
// libpng trusts a chunk's length and reads that much, however little is there.
bool pngChunksComplete(const unsigned char* data, size_t size);

// Whether a JPEG stream reaches its end marker: the decoder fills a stream
// cut short with grey and says nothing.
bool jpegDataComplete(const unsigned char* data, size_t size);

// The largest image Orvane decodes: a texture side the GL takes (and a row
// the image library can hold), and a pixel budget. Sides over the budget but
// within the GL's limit are still refused, so memory stays bounded.
constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;
// SDL 1.2 makes no surface 16384 or more pixels wide, or 65536 tall.
constexpr int64_t kMaxSurfaceWidth = 16383;
constexpr int64_t kMaxSurfaceHeight = 65535;

struct ImageLimits {
    int64_t maxWidth = kMaxSurfaceWidth;
    int64_t maxHeight = kMaxSurfaceHeight;
    int64_t maxPixels = kMaxImagePixels;
    bool widthIsTheGl = false;  // which of the two limits binds, for the message
    bool heightIsTheGl = false;
};

// The limits for a GL whose GL_MAX_TEXTURE_SIZE is maxTextureSize (0: unknown).
ImageLimits imageLimitsFor(int64_t maxTextureSize);

// Why an image of this size is not decoded ("is too wide: ..."), or empty
// when it is within the limits. A side of 0 is not refused here.
std::string imageSizeRefusal(int64_t width, int64_t height, const ImageLimits& limits);
