/*
 * Turns paths written with backslashes into ones the system can open, and reads whole files under
 * a size cap. readWholeFile opens first and then judges the open descriptor by kind and size
 * before readAll collects the bytes. The size is checked again afterwards, because the file may
 * change in between. On failure the text comes back empty, and FileRead tells the caller whether
 * an error line has been printed.
 */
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
    // An absolute name (a model named on the command line) is not in the folder.
    if (!name.empty() && name[0] == '/')
        return name;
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

std::string tooLarge(int64_t maxBytes)
{
    // Whole mebibytes are shown as MB, so 268435456 reads as 256 MB, while 1000 reads as 1000
    // bytes.
    const std::string size = maxBytes % (int64_t(1) << 20) != 0 ? std::to_string(maxBytes) + " bytes"
                                                                 : std::to_string(maxBytes >> 20) + " MB";
    return "it is larger than " + size + ", so it is not read: make it smaller.";
}

// Reads to the end, or until one byte more than the cap has arrived.
bool readAll(int fd, std::string& text, int64_t maxBytes)
{
    char chunk[65536];
    // At exactly maxBytes it reads once more, since only that tells a file that fits from one that
    // is longer. The text can pass the cap by at most one chunk.
    while (static_cast<int64_t>(text.size()) <= maxBytes) {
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

int64_t imageFileByteCap(int64_t maxTextureSize)
{
    // A TGA's header, image ID and colour map, or a PNG's ancillary chunks.
    constexpr int64_t headerRoom = int64_t(1) << 20;
    if (maxTextureSize <= 0 || maxTextureSize > (int64_t(1) << 16))
        return maxTextureSize <= 0 ? kMaxFileBytes : kMaxImageFileBytes;
    // A side of 8192 gives 256 MiB plus 1 MiB, which stands; 4096 gives 65 MiB and is raised to
    // kMaxFileBytes; 16384 gives 1 GiB plus 1 MiB and is cut to kMaxImageFileBytes. Sides above
    // 65536 have returned already, so the product cannot overflow.
    const int64_t cap = maxTextureSize * maxTextureSize * 4 + headerRoom;
    return std::min(std::max(cap, kMaxFileBytes), kMaxImageFileBytes);
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return stat(nativePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat status {};
    return stat(nativePath(path).c_str(), &status) == 0;
}

FileRead readWholeFile(const std::string& path, std::string& text, int64_t maxBytes)
{
    text.clear();
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = open(nativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::notOpened;
    struct stat status {};
    // Opening a folder for reading succeeds on Linux, so folders have to be caught here.
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return FileRead::notOpened;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        return refuse(path, "it is not a regular file, so it is not read: name a regular file instead.", text);
    }
    if (status.st_size > maxBytes) {
        close(fd);
        return refuse(path, tooLarge(maxBytes).c_str(), text);
    }

    bool readable = false;
    try {
        text.reserve(static_cast<size_t>(status.st_size));
        readable = readAll(fd, text, maxBytes);
    } catch (const std::bad_alloc&) {
        close(fd);
        // The swap gives the buffer's memory back, where clear() would keep its capacity.
        std::string().swap(text);
        return refuse(path, "there is not enough memory to read it.", text);
    }
    close(fd);
    if (!readable) {
        text.clear();
        return FileRead::notOpened;
    }
    // A file that grew while it was read.
    if (static_cast<int64_t>(text.size()) > maxBytes) {
        std::string().swap(text);
        return refuse(path, tooLarge(maxBytes).c_str(), text);
    }
    return FileRead::ok;
}
