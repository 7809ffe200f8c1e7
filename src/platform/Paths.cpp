#include "platform/Paths.h"

#include "platform/Messages.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

std::string nativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string modelPath(const std::string& modelFolder, const std::string& name)
{
    return modelFolder + name;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(nativePath(path).c_str(), mode);
}

namespace {

FileRead refuse(const std::string& path, const char* why, std::string& text)
{
    reportError(path, "%s\n", why);
    text.clear();
    return FileRead::refused;
}

// Reads to the end, or until one byte more than the cap has arrived.
bool readAll(int fd, std::string& text)
{
    char chunk[65536];
    while (static_cast<int64_t>(text.size()) <= kMaxFileBytes) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

FileRead readWholeFile(const std::string& path, std::string& text)
{
    text.clear();
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = open(nativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::notOpened;
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return FileRead::notOpened;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        return refuse(path, "it is not a regular file, so it is not read: name a regular file instead.", text);
    }
    if (status.st_size > kMaxFileBytes) {
        close(fd);
        return refuse(path, "it is larger than 256 MB, so it is not read: make it smaller.", text);
    }

    bool readable = false;
    try {
        text.reserve(static_cast<size_t>(status.st_size));
        readable = readAll(fd, text);
    } catch (const std::bad_alloc&) {
        close(fd);
        std::string().swap(text);
        return refuse(path, "there is not enough memory to read it.", text);
    }
    close(fd);
    if (!readable) {
        text.clear();
        return FileRead::notOpened;
    }
    // A file that grew while it was read.
    if (static_cast<int64_t>(text.size()) > kMaxFileBytes) {
        std::string().swap(text);
        return refuse(path, "it is larger than 256 MB, so it is not read: make it smaller.", text);
    }
    return FileRead::ok;
}
