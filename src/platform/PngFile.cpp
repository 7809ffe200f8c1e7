/*
 * Writes and reads PNG images through libpng, from a stdio stream or from bytes in memory. Each
 * public function owns the vectors and a PngError, and hands them to a helper that creates the
 * libpng structs, sets the jump target and runs the calls in the order libpng needs. When libpng
 * fails, onError stores the message and jumps back into the helper, which destroys the structs and
 * returns false. The public function then copies the message into why.
 */
#include "platform/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

// libpng reports errors by longjmp: the functions below keep no object with a
// destructor alive across the setjmp, so the jump skips nothing.

namespace {

// Lives in the public function's frame, so the message is still there after the jump and after the
// structs are destroyed.
struct PngError {
    char text[256];
};

// libpng requires that an error handler does not return. The message has to be copied before the
// jump, and snprintf cuts it to 255 characters plus the NUL.
void onError(png_structp png, png_const_charp message)
{
    PngError* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; without a handler of its own, libpng would print them to standard error.
void onWarning(png_structp, png_const_charp) {}

bool writeRows(std::FILE* out, int width, int height, png_bytepp rows, PngError& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns 0 when first called and nonzero when onError jumps here. It has to come
    // before the first call that can fail, and after both structs exist, so that this branch can
    // free them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast over small: a screenshot must not stall the frame for long.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool readRows(std::FILE* in, png_uint_32& width, png_uint_32& height, std::vector<unsigned char>& pixels,
              std::vector<png_bytep>& rows, PngError& error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    // Any colour type and depth to 8-bit RGB.
    png_set_expand(png);
    // 16-bit samples keep their high byte, and transparency is dropped rather than blended with a
    // background.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // The vectors belong to the caller's frame, which the jump does not leave.
    pixels.resize(static_cast<size_t>(width) * 3 * height);
    // Both vectors reach their full size before the loop takes addresses, as a later resize of
    // pixels would leave the row pointers dangling.
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = &pixels[static_cast<size_t>(y) * width * 3];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The unread part of the caller's bytes: at never passes size, and the data is borrowed, so it has
// to outlive the decoding.
struct MemoryInput {
    const unsigned char* data;
    size_t size;
    size_t at;
};

void readMemory(png_structp png, png_bytep to, png_size_t length)
{
    MemoryInput* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // Comparing with what is left cannot wrap, as at + length could. With size 100 and at 90, a
    // request for 12 bytes ends here, and png_error does not return.
    if (input->size - input->at < length)
        png_error(png, "the file ends inside its image data");
    std::memcpy(to, input->data + input->at, length);
    input->at += length;
}

bool decodeRows(MemoryInput& input, PngPixels& image, std::vector<png_bytep>& rows, PngError& error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, readMemory);
    png_read_info(png, info);
    // Taken before png_read_update_info, which rewrites the info to describe the expanded rows. A
    // palette image with tRNS has no alpha bit in its colour type, so the chunk is asked for
    // separately.
    const png_byte colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palettes to RGB, grey below 8 bits to 8, a tRNS key to an alpha channel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Has to be requested before png_read_update_info; png_read_image then runs all the passes
    // over the same rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.channels = png_get_channels(png, info);
    if (image.channels != (alpha ? 4 : 3) || png_get_bit_depth(png, info) != 8)
        png_error(png, "its colour type cannot be expanded to 8-bit RGB or RGBA");
    const size_t rowBytes = static_cast<size_t>(image.width) * image.channels;
    // libpng writes its own row size through each pointer, so a larger one than rowBytes would run
    // past the row. An RGBA image 100 wide has to give 400.
    if (png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "its rows are not the size its header gives");
    // The vectors belong to the caller's frame, which the jump does not leave.
    image.rows.resize(rowBytes * image.height);
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = &image.rows[rowBytes * y];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool decodePng(const unsigned char* data, size_t size, PngPixels& image, std::string& why)
{
    MemoryInput input{data, size, 0};
    std::vector<png_bytep> rows;
    PngError error{};
    // Set beforehand, so that why has words even if a create call returns null without reaching
    // onError.
    std::strcpy(error.text, "libpng could not be set up");
    if (!decodeRows(input, image, rows, error)) {
        // A failure halfway leaves sizes and some rows filled in, so the image is reset to empty.
        image = PngPixels();
        why = error.text;
        return false;
    }
    return true;
}

bool writePngRgb(std::FILE* out, int width, int height, const unsigned char* pixels, std::string& why)
{
    if (width <= 0 || height <= 0) {
        why = "the image has no pixels";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * 3);
    PngError error{};
    std::strcpy(error.text, "libpng could not be set up");
    // Cleared so that a nonzero value after a failure does not come from some earlier call.
    errno = 0;
    if (!writeRows(out, width, height, rows.data(), error)) {
        // libpng says only "Write Error" when the file cannot take its bytes.
        const int cause = errno;
        why = std::ferror(out) && cause != 0 ? std::strerror(cause) : error.text;
        return false;
    }
    // stdio may still hold the last bytes, so a full disk may show only at this flush.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool readPngRgb(std::FILE* in, int& width, int& height, std::string& pixels, std::string& why)
{
    std::vector<unsigned char> bytes;
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    PngError error{};
    std::strcpy(error.text, "libpng could not be set up");
    if (!readRows(in, w, h, bytes, rows, error)) {
        why = error.text;
        return false;
    }
    // width, height and pixels are written only after a complete read, so on failure the caller's
    // values stay as they were.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels.assign(bytes.begin(), bytes.end());
    return true;
}
