/*
 * Hands out text piece by piece from a moving offset, copying each into the caller's buffer.
 */
#include "platform/TextLines.h"

#include <algorithm>
#include <cstring>

bool TextLines::next(char* buffer, size_t capacity)
{
    // Below 2 there is no room for a character and its NUL.
    if (offset_ >= text_.size() || capacity < 2)
        return false;
    size_t limit = std::min(capacity - 1, text_.size() - offset_);
    const char* start = text_.data() + offset_;
    const void* lineFeed = std::memchr(start, '\n', limit);
    size_t length = lineFeed ? static_cast<const char*>(lineFeed) - start + 1 : limit;
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    offset_ += length;
    return true;
}
