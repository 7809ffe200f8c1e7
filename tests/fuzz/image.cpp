// Image file bytes of any kind: the signature sniffing, the header checks and
// the chosen decoders (TGA, PNG, JPEG) must neither crash nor hang. No GL.
#include "material/ImageHeader.h"
#include "material/TextureRegistry.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The refusals' lines would drown the fuzzer's own report (on stderr).
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The pixel budget kept small, so a header that declares a large image
    // costs a small allocation and the fuzzer stays fast; the arithmetic of
    // the real budget is the same.
    ImageLimits limits = imageLimitsFor(16384);
    limits.maxPixels = 1 << 20;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The name decides only how a file without a signature is refused.
    const char* path = size % 2 ? "fuzz.tga" : "fuzz";
    const ImageHeader header = readImageHeader(data, size, path);
    SDL_Surface* image = decodeImage(bytes, path, limits);
    if (image) {
        const bool decodable =
            header.kind == ImageKind::tga || header.kind == ImageKind::png || header.kind == ImageKind::jpeg;
        if (!decodable || image->w != header.width || image->h != header.height ||
            int64_t(image->w) * image->h > limits.maxPixels)
            __builtin_trap();
        SDL_FreeSurface(image);
    }
    jpegDataComplete(data, size);
    pngChunksComplete(data, size);
    tgaDataComplete(data, size);
    return 0;
}
