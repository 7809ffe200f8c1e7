#include "tools/Screenshot.h"

#include "gl/Extensions.h"
#include "platform/Messages.h"
#include "platform/PngFile.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void readWindowPixels(int width, int height, std::vector<unsigned char>& rgb)
{
    if (ext::glBindFramebufferEXT)
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = static_cast<size_t>(width) * 3;
    rgb.resize(bottomUp.size());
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

// Writes the frame to an opened file; the file is closed, and removed on failure.
bool writeFrame(int fd, const std::string& path, bool announce = true)
{
    int width = 0, height = 0;
    if (!windowSize(width, height)) {
        close(fd);
        unlink(path.c_str());
        reportError(path, "could not write the screenshot: there is no window");
        return false;
    }
    std::vector<unsigned char> rgb;
    readWindowPixels(width, height, rgb);
    std::FILE* out = fdopen(fd, "wb");
    if (!out) {
        close(fd);
        unlink(path.c_str());
        reportError(path, "could not write the screenshot: %s", std::strerror(errno));
        return false;
    }
    std::string why;
    bool written = writePngRgb(out, width, height, rgb.data(), why);
    if (std::fclose(out) != 0 && written) {
        why = std::strerror(errno);
        written = false;
    }
    if (!written) {
        unlink(path.c_str());
        reportError(path, "could not write the screenshot: %s", why.c_str());
        return false;
    }
    if (announce)
        std::printf("Screenshot saved: %s\n", path.c_str());
    return true;
}

}  // namespace

NewScreenshot saveNewScreenshot(const std::string& path)
{
    // O_EXCL: a file that exists, or appears meanwhile, is never replaced.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST)
        return NewScreenshot::taken;
    if (fd < 0) {
        reportError(path, "could not write the frame: %s", std::strerror(errno));
        return NewScreenshot::failed;
    }
    return writeFrame(fd, path, false) ? NewScreenshot::saved : NewScreenshot::failed;
}

bool saveScreenshot(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reportError(path, "could not write the screenshot: %s", std::strerror(errno));
        return false;
    }
    return writeFrame(fd, path);
}

std::string numberedScreenshotName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%04d.png", number);
    return name;
}

int saveNumberedScreenshot(int from)
{
    for (int number = from < 1 ? 1 : from; number < 1000000; ++number) {
        const std::string name = numberedScreenshotName(number);
        // O_EXCL: a file that exists, or appears meanwhile, is never replaced.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            reportError(name, "could not write the screenshot: %s", std::strerror(errno));
            return 0;
        }
        return writeFrame(fd, name) ? number : 0;
    }
    reportError(numberedScreenshotName(999999), "could not write the screenshot: every number is taken");
    return 0;
}
