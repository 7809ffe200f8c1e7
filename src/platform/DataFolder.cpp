/*
 * Locates the program's data from the place of its binary and turns relative paths into ones that
 * no longer depend on the working directory. dataFolder passes executableFolder's answer to
 * findDataFolder once and keeps the result for the life of the process. Paths may hold
 * backslashes, so they go through nativePath before a separator is looked for.
 */
#include "platform/DataFolder.h"

#include "platform/Paths.h"

#include <climits>
#include <unistd.h>

namespace {

std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

std::string findDataFolder(const std::string& executableFolder)
{
    std::string named;
    if (readWholeFile(executableFolder + "orvane-data-root", named) == FileRead::ok) {
        while (!named.empty() && (named.back() == '\n' || named.back() == '\r' || named.back() == ' '))
            named.pop_back();
        // A named folder counts only if it holds shaders; otherwise the search goes on to the
        // installed place.
        if (!named.empty() && isFolder(withSlash(named) + "shaders"))
            return withSlash(named);
    }
    const std::string installed = executableFolder + "../share/orvane/";
    if (isFolder(installed + "shaders"))
        return installed;
    return "";
}

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    // readlink writes no NUL, so the string takes its end from the returned length.
    return folderOf(std::string(path, static_cast<size_t>(length)));
}

const std::string& dataFolder()
{
    static const std::string folder = findDataFolder(executableFolder());
    return folder;
}

std::string underFolder(const std::string& root, const std::string& value)
{
    const std::string native = nativePath(value);
    if (!native.empty() && native[0] == '/')
        return value;
    // Joined in the system's own separators, so a printed path is not half
    // one kind and half the other.
    if (native.compare(0, 2, "./") == 0)
        return root + native.substr(2);
    return root + native;
}

std::string folderOf(const std::string& path)
{
    const std::string native = nativePath(path);
    const size_t slash = native.find_last_of('/');
    // nativePath swaps characters one for one, so the position also fits the unconverted path,
    // whose own separators are kept.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string absolutePath(const std::string& path)
{
    const std::string native = nativePath(path);
    if (!native.empty() && native[0] == '/')
        return native;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
        return native;
    return withSlash(here) + (native.compare(0, 2, "./") == 0 ? native.substr(2) : native);
}
