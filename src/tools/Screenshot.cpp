/*
 * Reads the window's back buffer and writes it as a PNG, through a temporary file that takes the
 * target name only once complete. The three save functions get the size from windowSize and the
 * pixels from readWindowPixels, then call writeScreenshot, telling it whether an existing file may
 * be replaced and whether to announce success. writeScreenshot checks the target, fills the
 * temporary file and hands it to moveIntoPlace. The saving functions need a current GL context and
 * must run before the buffer swap.
 */
#include "tools/Screenshot.h"

#include "gl/Extensions.h"
#include "platform/Messages.h"
#include "platform/PngFile.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void readWindowPixels(int width, int height, std::vector<unsigned char>& rgb)
{
    // Reads come from the bound framebuffer, so the window's own (0) is bound in case an offscreen
    // one still is. The pointer is null where the extension was not loaded.
    if (ext::glBindFramebufferEXT)
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    // The default alignment of 4 would pad rows: at width 5 a row is 15 bytes but would take 16,
    // running past a buffer sized for 15 * height.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = static_cast<size_t>(width) * 3;
    rgb.resize(bottomUp.size());
    // GL delivers the bottom row first. With height 3, output rows 0, 1 and 2 come from input rows
    // 2, 1 and 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgb[y * row], &bottomUp[(height - 1 - y) * row], row);
}

namespace {

// The drawing area: the video mode, also when full screen centres it in a larger window.
bool windowSize(int& width, int& height)
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen)
        return false;
    width = screen->w;
    height = screen->h;
    return width > 0 && height > 0;
}

// "a/b.png" gives "a", "/b.png" gives "/" and a bare "b.png" gives ".", so the result is never
// empty for an ordinary name.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "something other than a file";
}

mode_t newFileMode()
{
    // The mask can be read only by setting it, so it is zeroed and put straight back. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The whole temporary file onto path: replacing what is there, or only
// where nothing is (then EEXIST). Where the file system has no such rename,
// a hard link does the same.
bool moveIntoPlace(const std::string& temporary, const std::string& path, ExistingFile existing)
{
    if (existing == ExistingFile::replace)
        return std::rename(temporary.c_str(), path.c_str()) == 0;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the no-replace rename is unsupported. Any other, EEXIST
    // included, goes back with errno untouched, since writeScreenshot reads it.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link also fails with EEXIST when the name is taken, so nothing is overwritten. On success
    // the file has two names until the temporary one is removed.
    if (link(temporary.c_str(), path.c_str()) != 0)
        return false;
    unlink(temporary.c_str());
    return true;
}

}  // namespace

std::string screenshotTargetProblem(const std::string& path)
{
    if (path.empty())
        return "the name is empty: name a PNG file";
    struct stat status {};
    // lstat does not follow links, so a symbolic link is refused even when it points to a regular
    // file.
    if (lstat(path.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode))
            return std::string();
        return std::string("it is ") + kindOf(status.st_mode) + ", not a regular file: name a PNG file";
    }
    // ENOENT can mean a free name or a missing folder on the way to it; the folder check below
    // tells them apart.
    if (errno != ENOENT)
        return std::strerror(errno);
    const std::string folder = folderOf(path);
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return "its folder '" + folder + "' does not exist";
    return std::string();
}

ScreenshotWrite writeScreenshot(const std::string& path, int width, int height, const unsigned char* rgb,
                                ExistingFile existing, bool announce)
{
    // This first look at the target also decides later steps: which permissions the new file gets,
    // whether it is synced, and how messages are worded.
    struct stat before {};
    const bool exists = lstat(path.c_str(), &before) == 0;
    if (exists && existing == ExistingFile::keep)
        return ScreenshotWrite::nameTaken;
    auto fail = [&path, exists](const std::string& why) {
        reportError(path, "could not write the screenshot: %s%s", why.c_str(),
                    exists ? "; the file there is left as it was" : "");
        return ScreenshotWrite::failed;
    };
    const std::string problem = screenshotTargetProblem(path);
    if (!problem.empty()) {
        reportError(path, "could not write the screenshot: %s", problem.c_str());
        return ScreenshotWrite::failed;
    }

    // In the target's folder, so that the rename stays on one file system.
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs the string's own buffer, and
    // temporary then holds the real name for the rename or unlink.
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return fail(std::strerror(errno));
    // mkstemp creates the file with mode 0600. A replacement takes the old file's permission bits
    // instead, and a new file gets what an ordinary create would give.
    fchmod(fd, exists ? (before.st_mode & 07777) : newFileMode());
    std::FILE* out = fdopen(fd, "wb");
    if (!out) {
        // close and unlink may change errno, so the reason is saved before the clean-up.
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return fail(std::strerror(error));
    }
    std::string why;
    bool written = writePngRgb(out, width, height, rgb, why);
    // A file replaced must not come back empty after a crash.
    if (written && exists && fsync(fileno(out)) != 0) {
        why = std::strerror(errno);
        written = false;
    }
    // fclose flushes what is still buffered, so a full disk may show only here. It runs after an
    // earlier failure too, to release the stream and its descriptor, but then the first reason is
    // kept.
    if (std::fclose(out) != 0 && written) {
        why = std::strerror(errno);
        written = false;
    }
    if (written && !moveIntoPlace(temporary, path, existing)) {
        // With ExistingFile::keep, the name can be taken between the lstat above and this move;
        // the caller may then try another.
        if (errno == EEXIST) {
            unlink(temporary.c_str());
            return ScreenshotWrite::nameTaken;
        }
        why = std::strerror(errno);
        written = false;
    }
    if (!written) {
        unlink(temporary.c_str());
        return fail(why);
    }
    if (announce)
        std::printf("Screenshot saved: %s%s\n", path.c_str(), exists ? " (it replaces the file that was there)" : "");
    return ScreenshotWrite::saved;
}

bool saveScreenshot(const std::string& path)
{
    int width = 0, height = 0;
    if (!windowSize(width, height)) {
        reportError(path, "could not write the screenshot: there is no window");
        return false;
    }
    std::vector<unsigned char> rgb;
    readWindowPixels(width, height, rgb);
    return writeScreenshot(path, width, height, rgb.data(), ExistingFile::replace) == ScreenshotWrite::saved;
}

// Four digits are a minimum width: 7 gives orvane-0007.png and 12345 gives orvane-12345.png.
std::string numberedScreenshotName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%04d.png", number);
    return name;
}

int saveNumberedScreenshot(int from)
{
    int width = 0, height = 0;
    if (!windowSize(width, height)) {
        reportError(numberedScreenshotName(from < 1 ? 1 : from), "could not write the screenshot: there is no window");
        return 0;
    }
    std::vector<unsigned char> rgb;
    // Read once before the search, so each name tried gets the same picture.
    readWindowPixels(width, height, rgb);
    for (int number = from < 1 ? 1 : from; number < 1000000; ++number) {
        const std::string name = numberedScreenshotName(number);
        // Anything of that name, a file or not, is left alone.
        struct stat status {};
        if (lstat(name.c_str(), &status) == 0)
            continue;
        const ScreenshotWrite result = writeScreenshot(name, width, height, rgb.data(), ExistingFile::keep);
        if (result == ScreenshotWrite::nameTaken)
            continue;
        // 0 can mean failure because the search never goes below 1.
        return result == ScreenshotWrite::saved ? number : 0;
    }
    reportError(numberedScreenshotName(999999), "could not write the screenshot: every number is taken");
    return 0;
}

ScreenshotWrite saveNewScreenshot(const std::string& path)
{
    int width = 0, height = 0;
    if (!windowSize(width, height)) {
        reportError(path, "could not write the frame: there is no window");
        return ScreenshotWrite::failed;
    }
    // Anything of that name, a file or not, is left alone.
    struct stat status {};
    // Checked before the pixels are read, so that a taken name costs no read-back;
    // Recorder::frameRendered may try many names for one frame.
    if (lstat(path.c_str(), &status) == 0)
        return ScreenshotWrite::nameTaken;
    std::vector<unsigned char> rgb;
    readWindowPixels(width, height, rgb);
    return writeScreenshot(path, width, height, rgb.data(), ExistingFile::keep, false);
}
