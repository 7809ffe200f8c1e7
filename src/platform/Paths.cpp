#include "platform/Paths.h"

#include <algorithm>

std::string nativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(nativePath(path).c_str(), mode);
}

bool readWholeFile(const std::string& path, std::string& text)
{
    std::FILE* file = openFile(path, "rb");
    if (!file)
        return false;
    text.clear();
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    // A folder opens on Linux but cannot be read: that is an unreadable file.
    bool readable = !std::ferror(file);
    std::fclose(file);
    if (!readable)
        text.clear();
    return readable;
}
