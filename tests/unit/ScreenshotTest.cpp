// The screenshot writer without a window: what it writes, what it refuses,
// and what a failed write leaves behind.
#include "TestSupport.h"
#include "platform/PngFile.h"
#include "tools/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so compare the
// result with contents known not to be empty.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture that does not compress away: each pixel from a small generator.
std::vector<unsigned char> noise(int width, int height)
{
    // The cast comes first so that the whole product is computed as size_t, not int. An 8 by 5
    // picture takes 8 * 5 * 3 = 120 bytes.
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    uint32_t seed = 12345;
    for (unsigned char& byte : rgb) {
        // Unsigned arithmetic wraps, and the seed is fixed, so each run gives the same bytes. A
        // smaller picture is the start of a larger one: noise(3, 3) equals the first 27 bytes of
        // noise(8, 5).
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat quickly; the
        // lowest one merely alternates.
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return rgb;
}

// Names starting with a dot are listed too, so a hidden leftover would show. Sorting is needed
// because readdir promises no order.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that could not be opened ends the loop at once and gives an empty list; readdir is
    // not called with null.
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (dir)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Width and height are compared as well as the bytes, since 8 by 5 and 5 by 8 pictures hold
// equally many. A file that is missing or does not decode counts as a mismatch.
bool readsAs(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    int w = 0, h = 0;
    std::string rows, why;
    const bool read = readPngRgb(in, w, h, rows, why);
    std::fclose(in);
    return read && w == width && h == height && rows == std::string(rgb.begin(), rgb.end());
}

// Files larger than bytes cannot be written while it lives: writes past the
// limit fail with EFBIG (the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as saved, because an unprivileged
        // process could not raise it again in the destructor.
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler does; in the other order a write in
        // between could still end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace

TEST(Screenshot, WritesANewFileAndReplacesAnExistingOneSayingSo)
{
    TempWorkDir dir;
    const std::vector<unsigned char> rgb = noise(8, 5);
    std::string said = captureStdout([&] {
        EXPECT_EQ(writeScreenshot("shot.png", 8, 5, rgb.data(), ExistingFile::replace), ScreenshotWrite::saved);
    });
    EXPECT_EQ(said, "Screenshot saved: shot.png\n");
    EXPECT_TRUE(readsAs("shot.png", 8, 5, rgb));
    struct stat status {};
    ASSERT_EQ(stat("shot.png", &status), 0);
    // The umask can only be read by setting it, so the lambda sets 0 and puts the old value
    // straight back. With a umask of 022 the expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~[] { mode_t m = umask(0); umask(m); return m; }());

    // This mode differs from what a new file gets under a umask such as 022, so the check below
    // can tell a kept mode from a fresh one.
    chmod("shot.png", 0640);
    const std::vector<unsigned char> other = noise(3, 3);
    said = captureStdout([&] {
        EXPECT_EQ(writeScreenshot("shot.png", 3, 3, other.data(), ExistingFile::replace), ScreenshotWrite::saved);
    });
    EXPECT_EQ(said, "Screenshot saved: shot.png (it replaces the file that was there)\n");
    EXPECT_TRUE(readsAs("shot.png", 3, 3, other));
    ASSERT_EQ(stat("shot.png", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's mode is kept";

    // A numbered screenshot never takes a name that is in use.
    said = captureStdout([&] {
        // The 8 by 5 picture is passed while the file holds the 3 by 3 one, so an overwrite would
        // show in the check that follows.
        EXPECT_EQ(writeScreenshot("shot.png", 8, 5, rgb.data(), ExistingFile::keep), ScreenshotWrite::nameTaken);
    });
    EXPECT_EQ(said, "");
    EXPECT_TRUE(readsAs("shot.png", 3, 3, other));
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"shot.png"})) << "no temporary file is left";
}

// Only a regular file, or a name not yet taken in a folder that exists, can
// take a screenshot: nothing else is opened, written or replaced.
TEST(Screenshot, TargetsThatAreNotRegularFilesAreRefusedAndLeftAsTheyWere)
{
    TempWorkDir dir;
    ASSERT_EQ(mkfifo("pipe.png", 0600), 0);
    ASSERT_EQ(mkdir("folder.png", 0700), 0);
    writeFile("real.png", "someone's file");
    ASSERT_EQ(symlink("real.png", "link.png"), 0);
    // An empty problem means the target is accepted. Only the name and the kind of file count:
    // real.png holds no PNG data and still passes.
    const struct {
        std::string path;
        std::string problem;
    } cases[] = {
        {"", "the name is empty: name a PNG file"},
        {"pipe.png", "it is a FIFO, not a regular file: name a PNG file"},
        {"/dev/null", "it is a device, not a regular file: name a PNG file"},
        {"folder.png", "it is a folder, not a regular file: name a PNG file"},
        {"link.png", "it is a symbolic link, not a regular file: name a PNG file"},
        {"missing/shot.png", "its folder 'missing' does not exist"},
        {"real.png", ""},
        {"new.png", ""},
        {"folder.png/new.png", ""},
    };
    const std::vector<unsigned char> rgb = noise(4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(screenshotTargetProblem(c.path), c.problem);
        // Accepted targets are not written, so real.png keeps its text and new.png is never
        // created, which the checks after the loop rely on.
        if (c.problem.empty() || c.path.empty())
            continue;
        const std::string said = captureStdout([&] {
            EXPECT_EQ(writeScreenshot(c.path, 4, 4, rgb.data(), ExistingFile::replace), ScreenshotWrite::failed);
        });
        EXPECT_EQ(said, "Error: '" + c.path + "': could not write the screenshot: " + c.problem + "\n");
    }
    struct stat status {};
    ASSERT_EQ(lstat("pipe.png", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // lstat looks at the link itself; stat would follow it and report real.png, a regular file.
    ASSERT_EQ(lstat("link.png", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // This also shows that nothing was written through link.png, which points here.
    EXPECT_EQ(readFile("real.png"), "someone's file");
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"folder.png", "link.png", "pipe.png", "real.png"}));
}

// A write that fails part way (here: past the file-size limit, as on a full
// disk) removes only its temporary file: the file of that name stays whole.
TEST(Screenshot, AFailedWriteLeavesTheExistingFileIntactAndNoTemporaryFile)
{
    TempWorkDir dir;
    const std::vector<unsigned char> before = noise(16, 16);
    captureStdout([&] { writeScreenshot("shot.png", 16, 16, before.data(), ExistingFile::replace); });
    ASSERT_TRUE(readsAs("shot.png", 16, 16, before));
    const std::string existing = readFile("shot.png");
    // The size of this file becomes the limit below, so it must be large enough for a write to get
    // under way before it fails.
    ASSERT_GT(existing.size(), 500u);

    // This is 256 * 256 * 3 = 196608 bytes of noise against 768 for the first picture, so its PNG
    // is sure to pass the limit.
    const std::vector<unsigned char> large = noise(256, 256);
    std::string said;
    {
        // The inner block lifts the limit before the results are checked, as it applies to the
        // whole process.
        FileSizeLimit limit(existing.size());
        said = captureStdout([&] {
            EXPECT_EQ(writeScreenshot("shot.png", 256, 256, large.data(), ExistingFile::replace),
                      ScreenshotWrite::failed);
            EXPECT_EQ(writeScreenshot("new.png", 256, 256, large.data(), ExistingFile::keep), ScreenshotWrite::failed);
        });
    }
    EXPECT_EQ(said, "Error: 'shot.png': could not write the screenshot: File too large; the file there is left as it "
                    "was\nError: 'new.png': could not write the screenshot: File too large\n");
    EXPECT_EQ(readFile("shot.png"), existing);
    // new.png must be missing as well: a failed write to an unused name leaves nothing under that
    // name.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"shot.png"}));
}
