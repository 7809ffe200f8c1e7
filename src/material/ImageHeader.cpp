/*
 * Judges an image file from its bytes before any decoding: its format and size, whether its data
 * runs to a proper end, and whether the size fits the limits. readImageHeader tries the formats
 * with signatures first and TGA last, and returns a record whose kind and problem carry the
 * verdict. pngChunksComplete and jpegDataComplete walk on past the header, but check structure
 * only, not pixel data. imageLimitsFor prepares the limits that imageSizeRefusal tests a width and
 * height against. Nothing here keeps state between calls.
 */
#include "material/ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool startsWith(const unsigned char* data, size_t size, const char* signature, size_t length)
{
    // The length is passed, not measured, because some signatures contain a NUL; testing the size
    // first keeps memcmp inside the data.
    return size >= length && std::memcmp(data, signature, length) == 0;
}

uint32_t bigEndian32(const unsigned char* at)
{
    // Each byte is widened to unsigned before the shift: 0x80 or more shifted by 24 as an int
    // would run into the sign bit.
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

unsigned bigEndian16(const unsigned char* at) { return (unsigned(at[0]) << 8) | unsigned(at[1]); }
unsigned littleEndian16(const unsigned char* at) { return unsigned(at[0]) | (unsigned(at[1]) << 8); }

bool namedTga(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string suffix = path.substr(path.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".tga";
}

// Formats the image library could decode but Orvane does not hand it: named
// by their signatures so that the refusal says what the file is.
const char* otherFormat(const unsigned char* data, size_t size)
{
    if (startsWith(data, size, "GIF8", 4))
        return "GIF";
    if (startsWith(data, size, "BM", 2))
        return "BMP";
    if (startsWith(data, size, "/* XPM */", 9))
        return "XPM";
    if (startsWith(data, size, "gimp xcf", 8))
        return "XCF";
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4))
        return "TIFF";
    if (startsWith(data, size, "RIFF", 4) && size >= 12 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return "WebP";
    if (startsWith(data, size, "FORM", 4))
        return "LBM";
    // The white space after the digit keeps text that merely starts with P and a digit from
    // matching: "P6" and a line feed is PNM, "P65" is not.
    if (size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7' && std::isspace(data[2]))
        return data[1] == '7' ? "XV thumbnail" : "PNM";
    // Manufacturer 10, a version the format has, run-length encoding 1.
    if (size >= 3 && data[0] == 0x0a && (data[1] == 0 || (data[1] >= 2 && data[1] <= 5)) && data[2] == 1)
        return "PCX";
    // Null sends the caller on to the TGA test. A readable colour-mapped TGA with a 10-byte ID is
    // not taken for PCX above: its second byte is 1, the one value from 0 to 5 that the PCX test
    // leaves out.
    return nullptr;
}

// What the TGA decoder cannot read in an 18-byte header, or empty.
std::string tgaHeaderProblem(const unsigned char* data, size_t size)
{
    // The offsets below reach byte 17, so this test comes first. readImageHeader also relies on it
    // when it reads the size from bytes 12 to 15.
    if (size < 18)
        return "the file is shorter than a TGA header (18 bytes)";
    const unsigned mapType = data[1];
    const unsigned imageType = data[2];
    const unsigned mapLength = littleEndian16(data + 5);
    const unsigned mapDepth = data[7];
    const unsigned depth = data[16];
    const unsigned descriptor = data[17];
    if (mapType > 1)
        return "colour-map type " + std::to_string(mapType) + " is not 0 or 1";
    // Types 9 to 11 are the run-length encoded forms of 1 to 3.
    const bool indexed = imageType == 1 || imageType == 9;
    const bool trueColor = imageType == 2 || imageType == 10;
    const bool grey = imageType == 3 || imageType == 11;
    if (!indexed && !trueColor && !grey)
        return "image type " + std::to_string(imageType) + " is not one of 1, 2, 3, 9, 10 or 11";
    if (indexed && (mapType != 1 || depth != 8 || mapLength > 256))
        return "a colour-mapped image needs a colour map of at most 256 entries and 8-bit indices";
    if (indexed && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        return "colour-map entries of " + std::to_string(mapDepth) + " bits are not 15, 16, 24 or 32";
    if (trueColor && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return std::to_string(depth) + " bits per pixel are not 15, 16, 24 or 32";
    if (grey && depth != 8)
        return "a grey image needs 8 bits per pixel, not " + std::to_string(depth);
    // Bits 6 and 7 mean interleaving, bit 4 right-to-left rows. Bit 5, top row first, is let
    // through: 0x20 & 0xd0 is 0, while 0x10 & 0xd0 is not.
    if (descriptor & 0xd0)
        return "interleaved or right-to-left rows are not read";
    return std::string();
}

// The PNG signature, then IHDR: always the first chunk.
ImageHeader pngHeader(const unsigned char* data, size_t size)
{
    ImageHeader header;
    header.format = "PNG";
    // The 24 bytes are the signature (8), the chunk's length (4) and type (4), then width (4) and
    // height (4). The size is tested first so that memcmp stays inside the data.
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        header.kind = ImageKind::broken;
        header.problem = size < 24 ? "the file ends before its IHDR header" : "its first chunk is not IHDR";
        return header;
    }
    header.kind = ImageKind::png;
    header.width = bigEndian32(data + 16);
    header.height = bigEndian32(data + 20);
    return header;
}

bool isStartOfFrame(unsigned marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// TEM, the restart markers and SOI have no length field, so the walkers must not read one after
// them.
bool standsAlone(unsigned marker) { return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8); }

// Walks the segments after SOI to the first frame header (SOFn).
ImageHeader jpegHeader(const unsigned char* data, size_t size)
{
    ImageHeader header;
    header.format = "JPEG";
    // Broken until a frame header is found, so the early exits need only set a problem text.
    header.kind = ImageKind::broken;
    size_t at = 2;
    while (at < size) {
        if (data[at] != 0xff) {
            header.problem = "a segment does not start with a marker";
            return header;
        }
        // A marker may be padded with several 0xff bytes; the first other byte is its code.
        while (at < size && data[at] == 0xff)
            ++at;
        if (at >= size)
            break;
        const unsigned marker = data[at++];
        if (standsAlone(marker))
            continue;
        if (marker == 0xd9 || marker == 0xda) {
            header.problem = "it has no frame header (SOF) before its image data";
            return header;
        }
        if (size - at < 2)
            break;
        const size_t length = bigEndian16(data + at);
        if (length < 2) {
            header.problem = "a segment length is below 2";
            return header;
        }
        if (isStartOfFrame(marker)) {
            // Counted from the length field: length 2, precision 1, height 2 and width 2 make 7
            // bytes. The bytes 00 11 08 01 e0 02 80 give height 480 and width 640.
            if (length < 8 || size - at < 7)
                break;
            header.kind = ImageKind::jpeg;
            header.height = bigEndian16(data + at + 3);
            header.width = bigEndian16(data + at + 5);
            return header;
        }
        if (size - at < length)
            break;
        at += length;
    }
    header.problem = "the file ends before its frame header (SOF)";
    return header;
}

}  // namespace

ImageHeader readImageHeader(const unsigned char* data, size_t size, const std::string& path)
{
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return pngHeader(data, size);
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return jpegHeader(data, size);
    ImageHeader header;
    if (const char* other = otherFormat(data, size)) {
        header.kind = ImageKind::otherFormat;
        header.format = other;
        return header;
    }
    // TGA has no signature: a header the decoder can read decides, whatever the name.
    const std::string problem = tgaHeaderProblem(data, size);
    if (problem.empty()) {
        header.kind = ImageKind::tga;
        header.format = "TGA";
        header.width = littleEndian16(data + 12);
        header.height = littleEndian16(data + 14);
    } else if (namedTga(path)) {
        header.kind = ImageKind::broken;
        header.format = "TGA";
        header.problem = problem;
    }
    // A file that no test recognised leaves with the record's default kind and no problem text.
    return header;
}

bool pngChunksComplete(const unsigned char* data, size_t size)
{
    if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    // at never passes size, so size - at cannot wrap. 12 is a chunk's length, type and CRC
    // together; the CRC is not compared. A 13-byte IHDR moves at from 8 to 33.
    for (size_t at = 8; size - at >= 12;) {
        const uint64_t length = bigEndian32(data + at);
        if (length > size - at - 12)
            return false;
        // Tested after the length check, so an IEND chunk that is cut short counts as incomplete;
        // bytes after it are ignored.
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + static_cast<size_t>(length);
    }
    return false;
}

bool jpegDataComplete(const unsigned char* data, size_t size)
{
    if (size < 2 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    size_t at = 2;
    while (at < size) {
        if (data[at] != 0xff)
            return false;
        while (at < size && data[at] == 0xff)
            ++at;
        if (at >= size)
            return false;
        const unsigned marker = data[at++];
        if (marker == 0xd9)
            return true;
        if (standsAlone(marker))
            continue;
        if (size - at < 2)
            return false;
        const size_t length = bigEndian16(data + at);
        if (length < 2 || size - at < length)
            return false;
        at += length;
        // After a start of scan (0xda) compressed data follows that no length field covers; other
        // segments are done here.
        if (marker != 0xda)
            continue;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed zero nor a restart marker.
        for (;; ++at) {
            if (at + 1 >= size)
                return false;
            if (data[at] != 0xff)
                continue;
            const unsigned next = data[at + 1];
            // On leaving, at is on the marker's 0xff, where the outer loop expects it, so a
            // progressive file passes through several scans. A 0xff followed by 0xff is padding,
            // and the search moves on by one byte.
            if (next != 0x00 && next != 0xff && !(next >= 0xd0 && next <= 0xd7))
                break;
        }
    }
    return false;
}

ImageLimits imageLimitsFor(int64_t maxTextureSize)
{
    ImageLimits limits;
    // On a tie the GL is named as the cause. A maximum of zero or less leaves the default limits
    // in place.
    if (maxTextureSize > 0 && maxTextureSize <= limits.maxWidth) {
        limits.maxWidth = maxTextureSize;
        limits.widthIsTheGl = true;
    }
    if (maxTextureSize > 0 && maxTextureSize <= limits.maxHeight) {
        limits.maxHeight = maxTextureSize;
        limits.heightIsTheGl = true;
    }
    return limits;
}

std::string imageSizeRefusal(int64_t width, int64_t height, const ImageLimits& limits)
{
    auto whose = [](bool gl) { return gl ? "the GL's largest texture" : "the image library's largest image"; };
    if (width > limits.maxWidth)
        return "too wide: " + std::to_string(width) + " pixels, the limit is " + std::to_string(limits.maxWidth) +
               " (" + whose(limits.widthIsTheGl) + ")";
    if (height > limits.maxHeight)
        return "too tall: " + std::to_string(height) + " pixels, the limit is " +
               std::to_string(limits.maxHeight) + " (" + whose(limits.heightIsTheGl) + ")";
    // Both sides are within their limits by now, which bounds the product; the 32-bit sides a PNG
    // can state could otherwise overflow int64_t when multiplied.
    if (width * height > limits.maxPixels)
        return "too large: " + std::to_string(width) + "x" + std::to_string(height) + " is " +
               std::to_string(width * height) + " pixels, the limit is " + std::to_string(limits.maxPixels) +
               " (8192x8192)";
    return std::string();
}
