#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Image path to GL texture, so that an image shared by materials loads once.
class TextureRegistry {
public:
    static TextureRegistry* instance();

    // The texture for a complete path, or 0 when the image cannot be read.
    uint32_t loadTexture(const char* path);

    std::map<std::string, uint32_t> textures;
};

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
