/*
 * Gives tests temporary folders, captured console output, fixture text and small text tools. A
 * TempWorkDir changes the working directory of the whole process, so relative paths resolve inside
 * it until it is destroyed. The fixture helpers report a missing file or piece as a test failure
 * and still return a text.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir()
{
    std::string pattern = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
    // mkdtemp makes the folder and writes its final name over the X's in pattern.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir()
{
    std::error_code ignored;
    // Leaves the folder before removing it. Errors go to a code, because an exception must not
    // escape a destructor.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

std::string failedTestFolder()
{
    // Remembered between calls, so calls within one test share a folder and a new test name makes
    // another.
    static std::string test, folder;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
    // Names of parameterised tests contain slashes, which would be taken for folders.
    std::replace(name.begin(), name.end(), '/', '_');
    if (name != test || folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / ("orvane-" + name + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        test = name;
        folder = pattern;
    }
    return folder;
}

void TempWorkDir::write(const std::string& relative, const std::string& content) const
{
    writeFile(path_ + "/" + relative, content);
}

void writeFile(const std::string& path, const std::string& content)
{
    fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << content;
}

std::string captureStdout(const std::function<void()>& fn)
{
    // Text still buffered from before must go out first, or it would be captured too. Captures
    // cannot be nested, so fn must not call captureStdout itself.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t found = 0;
    // Moves on by one character, not by the length of part, so "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// A final line feed adds no empty line: "a\n" gives one line, "a\n\nb" gives three, and an empty
// text none.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string readFixture(const std::string& relative)
{
    std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence only; later ones stay.
std::string replacedIn(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string cutBefore(const std::string& text, const std::string& marker, int blankLines,
                      const std::string& lineEnd)
{
    size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    // If marker is missing, at is npos and the whole text is kept, with the failure already
    // recorded.
    std::string cut = text.substr(0, at);
    for (int i = 0; i < blankLines; ++i)
        cut += lineEnd;
    return cut;
}
