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

// Splits text at line feeds; a last line without one is kept.
std::vector<std::string> splitLines(const std::string& text);

// Writes bytes to a file, making its folders.
void writeFile(const std::string& path, const std::string& content);
