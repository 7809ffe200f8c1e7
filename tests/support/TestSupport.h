#pragma once

#include <functional>
#include <string>
#include <vector>

// A fresh temporary directory made the working directory for the object's life.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file below the directory, making its folders.
    void write(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
    std::string previous_;
};

// Standard output printed while fn runs (printf included).
std::string captureStdout(const std::function<void()>& fn);

// A folder of the running test's own, made on the first call in that test and
// kept after it, for what a failure leaves to look at (pictures).
std::string failedTestFolder();

// Splits text at line feeds; a last line without one is kept.
std::vector<std::string> splitLines(const std::string& text);

// How often part occurs in text, overlapping occurrences included.
size_t countOf(const std::string& text, const std::string& part);

// Writes bytes to a file, making its folders.
void writeFile(const std::string& path, const std::string& content);

// A file below tests/fixtures, read whole.
std::string readFixture(const std::string& relative);

// Variants of a fixture for broken-file cases. The piece must be in the text,
// or the case would test nothing: a missing piece fails the calling test.
std::string replacedIn(std::string text, const std::string& from, const std::string& to);
// The text up to the first character of marker, then blankLines line ends
// (so that counts already read stay within what the text can hold).
std::string cutBefore(const std::string& text, const std::string& marker, int blankLines,
                      const std::string& lineEnd);
