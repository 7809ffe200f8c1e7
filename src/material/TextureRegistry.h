#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "material/ImageHeader.h"
#include "platform/Paths.h"

struct SDL_Surface;

// The next level of a mipmap chain, from rows of 3 or 4 bytes a pixel as GL
// reads them (each padded to 4 bytes) to rows padded the same way: half of
// each side (at least 1), each pixel the mean of a 2x2 block, taken as the
// mean of the two rows' means, each rounded up (within 1 of the exact mean;
// an odd side's last row or column drops out). The chain is made here rather
// than by glGenerateMipmap, which llvmpipe runs through its rasteriser at 80
// times the cost of the upload.
// half holds levelBytes of the halved size.
void halveLevel(const unsigned char* rows, int width, int height, int bytesPerPixel, unsigned char* half,
                int& halfWidth, int& halfHeight);
// The bytes of a level's rows, each padded to 4 bytes.
size_t levelBytes(int width, int height, int bytesPerPixel);

// The anisotropy to ask for: wanted, or the driver's maximum when lower; 0
// when wanted is 1 or less or the GL has no anisotropic filtering.
float anisotropyFor(const std::vector<std::string>& extensions, float driverMaximum, int wanted);

// Image path to GL texture, so that an image shared by materials loads once.
class TextureRegistry {
public:
    static TextureRegistry* instance();

    // The texture for a complete path, or 0 when the image cannot be read.
    uint32_t loadTexture(const char* path);

    // Textures loaded from now on get a full mipmap chain and trilinear
    // filtering (wanted), with anisotropic filtering of up to anisotropyWanted
    // samples where the GL has it; or, as by default, bilinear filtering of
    // level 0 only. extensions: the GL's list, sorted (GLInfo's). Needs the
    // current context.
    void useMipmaps(bool wanted, const std::vector<std::string>& extensions, int anisotropyWanted = 1);

    std::map<std::string, uint32_t> textures;
    bool mipmaps = false;     // false: level 0 only
    float anisotropy = 0.0f;  // 0: not set
};

// The paths tried, in order, for an image a material names (path: the model
// folder and the name): the path as written; for a name without an extension,
// the path with ".tga", ".png" and ".jpg"; with tgaRetry (the normal and
// height maps), the path with ".tga" whatever its name. A candidate with
// reportMissing false is only tried when the file exists, so a search for the
// extension adds no line for the names it does not find.
struct ImageCandidate {
    std::string path;
    bool reportMissing;
};
std::vector<ImageCandidate> imageCandidates(const std::string& path, bool tgaRetry);

// Decodes the bytes of an image file with the decoder its signature names,
// once its header has passed the limits; prints the refusal or the warning
// with path and returns null, or the image. No GL: the fuzz target calls it.
SDL_Surface* decodeImage(const std::string& bytes, const std::string& path, const ImageLimits& limits);

// An image file read and decoded as the loader does, also for --check: the
// file through the one file reader (a device, a FIFO or a file larger than
// the GL could hold refused with its line), then decodeImage with the limits
// of a GL whose largest texture is maxTextureSize. read says how the file
// read went (notOpened: nothing printed); bytes holds the file.
SDL_Surface* readImageFile(const std::string& path, int64_t maxTextureSize, FileRead& read, std::string& bytes);

// Whether a TGA file holds every byte its header promises: the image ID, the
// colour map and all pixels (run-length packets walked to the last pixel).
bool tgaDataComplete(const unsigned char* data, size_t size);

// The GL pixel format of decoded rows: GL_RGB(A) when red is the low byte,
// GL_BGR(A) otherwise; 0 for anything but 3 or 4 bytes per pixel.
uint32_t pixelFormatFor(int bytesPerPixel, uint32_t redMask);

// Rows as GL reads them with its default unpack alignment of 4: the decoded
// rows themselves when their pitch already matches, else a copy in repacked.
const void* rowsAlignedForGl(const void* pixels, int width, int height, int pitch, int bytesPerPixel,
                             std::vector<unsigned char>& repacked);
