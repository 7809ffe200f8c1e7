/*
 * Formats numbers and text and writes raw bytes, with roundTrip6 built on fixed6 so that values in
 * memory can equal those read back from a file.
 */
#include "TextOut.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void appendf(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it is started again for the second pass.
    va_start(args, format);
    std::vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    out += big;
}

std::string fixed6(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    // A tiny negative such as -0.0000001 prints this way.
    if (text == "-0.000000")
        text = "0.000000";
    return text;
}

double roundTrip6(double value)
{
    return std::strtod(fixed6(value).c_str(), nullptr);
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    bool ok = written == bytes.size();
    // fclose comes first in the test so the file is closed even after a short write, and a failed
    // final flush counts as failure.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
