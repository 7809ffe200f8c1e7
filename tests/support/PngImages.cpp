/*
 * Encodes a picture as the bytes of a PNG file. pngOf turns the samples into scanlines, each led
 * by a filter byte, then writes the signature and the chunks in the order the format asks for:
 * IHDR, PLTE, tRNS, IDAT, IEND. chunk frames each with its length and CRC, and zlibStored wraps
 * the scanlines uncompressed. Sizes are not checked: samples must hold width × height × channels
 * values.
 */
#include "PngImages.h"

#include <algorithm>
#include <cstddef>

namespace {

void put32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// CRC-32 bit by bit, low bit first, with the register inverted at the start and at the end, as PNG
// requires.
uint32_t crc(const Bytes& bytes)
{
    uint32_t c = 0xffffffffu;
    for (uint8_t byte : bytes) {
        c ^= byte;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

void chunk(Bytes& out, const char* type, const Bytes& data)
{
    // The length counts the data alone, while the CRC covers type and data: IEND has length 0 but
    // still a CRC over its four letters.
    put32(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc(typed));
}

int channelsOf(int colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    // Grey (0) and palette (3) have one sample a pixel.
    default:
        return 1;
    }
}

// Stored blocks of at most 65535 bytes, and the Adler-32 of the data.
Bytes zlibStored(const Bytes& raw)
{
    Bytes out = {0x78, 0x01};
    size_t at = 0;
    // Tested at the end, because empty data still needs one block marked last. 70000 bytes give
    // blocks of 65535 and 4465, the second with the flag 1.
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        // The length's complement follows it, both low byte first, unlike the Adler-32, which
        // put32 writes high byte first.
        out.push_back(uint8_t(~length));
        out.push_back(uint8_t(~length >> 8));
        out.insert(out.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + length));
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

}  // namespace

Bytes pngOf(const PngPicture& picture)
{
    const int channels = channelsOf(picture.colorType);
    Bytes raw;
    size_t sample = 0;
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);  // filter: none
        if (picture.bitDepth == 16) {
            for (int i = 0; i < picture.width * channels; ++i) {
                raw.push_back(uint8_t(picture.samples[sample] >> 8));
                raw.push_back(uint8_t(picture.samples[sample++]));
            }
            continue;
        }
        // Samples packed from the high bit down; a row ends on a whole byte.
        uint32_t bits = 0;
        int count = 0;
        for (int i = 0; i < picture.width * channels; ++i) {
            bits = (bits << picture.bitDepth) | picture.samples[sample++];
            count += picture.bitDepth;
            // Depths 1, 2, 4 and 8 divide 8, so count meets it exactly.
            if (count == 8) {
                raw.push_back(uint8_t(bits));
                bits = 0;
                count = 0;
            }
        }
        // Three 2-bit samples 1, 2, 3 leave bits at 0x1b and count at 6; shifted left by 2 the
        // byte is 0x6c.
        if (count > 0)
            raw.push_back(uint8_t(bits << (8 - count)));
    }

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, uint32_t(picture.width));
    put32(header, uint32_t(picture.height));
    header.insert(header.end(), {uint8_t(picture.bitDepth), uint8_t(picture.colorType), 0, 0, 0});
    chunk(out, "IHDR", header);
    if (picture.colorType == 3) {
        Bytes plte;
        for (const Rgba& entry : picture.palette)
            plte.insert(plte.end(), {entry.r, entry.g, entry.b});
        chunk(out, "PLTE", plte);
    }
    if (picture.withTransparency) {
        Bytes trns;
        for (uint16_t value : picture.transparency) {
            // Palette alphas are single bytes; grey and RGB keys take 16 bits at every depth.
            if (picture.colorType == 3) {
                trns.push_back(uint8_t(value));
            } else {
                trns.push_back(uint8_t(value >> 8));
                trns.push_back(uint8_t(value));
            }
        }
        chunk(out, "tRNS", trns);
    }
    chunk(out, "IDAT", zlibStored(raw));
    chunk(out, "IEND", {});
    return out;
}
