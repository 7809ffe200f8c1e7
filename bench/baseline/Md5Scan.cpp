// The MD5 reading as it was before the in-memory scanner: kept only so the
// benchmark can measure the new reader against it in one run.
#include "baseline/Md5Scan.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace baseline {

Md5Scanner::Md5Scanner(const std::string& text, char (&lineBuffer)[kLineSize], const std::string& path)
    : text_(text), lines_(text), line_(lineBuffer), path_(path)
{
    line_[0] = '\0';
}

bool Md5Scanner::readLine()
{
    if (lines_.next(line_, kLineSize))
        return true;
    // Nothing of the last line may be matched twice once the text is over.
    line_[0] = '\0';
    return false;
}

bool Md5Scanner::block(const char* prefix, size_t length, const std::string& missing)
{
    while (std::strncmp(line_, prefix, length) != 0) {
        if (!readLine())
            return ended(missing);
    }
    return true;
}

void Md5Scanner::readNumbers(float* values, int32_t count)
{
    const char* begin = text_.c_str();
    const char* at = begin + lines_.offset();
    for (int32_t i = 0; i < count; ++i) {
        // fscanf consumes the white space even when no number follows it.
        while (std::isspace(static_cast<unsigned char>(*at)))
            ++at;
        char* after = nullptr;
        float value = std::strtof(at, &after);
        if (after == at)
            break;
        values[i] = value;
        at = after;
    }
    skipTo(static_cast<size_t>(at - begin));
}

void Md5Scanner::skipTo(size_t offset)
{
    // Whole pieces are handed out only up to offset, so the next readLine
    // starts exactly there, as fgets would after fscanf.
    char scratch[kLineSize];
    while (lines_.offset() < offset) {
        size_t gap = std::min(offset - lines_.offset(), kLineSize - 1);
        if (!lines_.next(scratch, gap + 1))
            break;
    }
}

bool Md5Scanner::countFits(const char* keyword, int32_t count, int64_t minBytes, const std::string& where)
{
    if (count < 0) {
        error("%s %d%s is negative.\n", keyword, count, where.c_str());
        return false;
    }
    if (static_cast<int64_t>(count) * minBytes > static_cast<int64_t>(remaining())) {
        error("%s %d%s is more than the rest of the file can hold.\n", keyword, count, where.c_str());
        return false;
    }
    return true;
}

void Md5Scanner::error(const char* format, ...)
{
    char what[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    std::printf("Error: '%s': %s", path_.c_str(), what);
}

bool Md5Scanner::ended(const std::string& missing)
{
    error("the file ends before %s.\n", missing.c_str());
    return false;
}

void copyName(char* field, size_t size, const char* word)
{
    size_t length = std::min(std::strlen(word), size - 1);
    std::memcpy(field, word, length);
    field[length] = '\0';
}

bool Md5Scanner::versionAndCommandLine(int32_t& formatVersion, char* commandLine)
{
    if (!header([&](const char* line) { return std::sscanf(line, " MD5Version %d", &formatVersion); },
                "its MD5Version line"))
        return false;
    if (formatVersion != 10) {
        std::printf("Error: This version (%d) is not supported.\n", formatVersion);
        return false;
    }
    return header([&](const char* line) { return std::sscanf(line, " commandline %1023s", commandLine); },
                  "its commandline line");
}

} // namespace baseline
