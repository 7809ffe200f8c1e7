#pragma once

#include <cstddef>
#include <string>

// Walks text in memory the way fgets walks a file: each piece is at most
// capacity - 1 characters, up to and including a line feed, NUL-terminated.
class TextLines {
public:
    explicit TextLines(const std::string& text) : text_(text) {}

    // Copies the next piece into buffer; false at the end of the text.
    bool next(char* buffer, size_t capacity);

    // Offset of the first character not yet handed out.
    size_t offset() const { return offset_; }
    // Goes back (or on) to an offset that an earlier piece ended at.
    void seek(size_t offset) { offset_ = offset < text_.size() ? offset : text_.size(); }

private:
    const std::string& text_;
    size_t offset_ = 0;
};
