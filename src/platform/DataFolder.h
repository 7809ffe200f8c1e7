#pragma once

#include <string>

// Where the program's own files are (shaders/, cfg/, models/sample/), so that
// it runs from any working directory: the folder a build tree names in the
// file orvane-data-root beside its binary, else PREFIX/share/orvane for a
// binary installed in PREFIX/bin. Ends in '/'; "" when neither is there.
std::string findDataFolder(const std::string& executableFolder);

// The folder of the running binary (from /proc/self/exe), ending in '/'.
std::string executableFolder();

// findDataFolder of this process's binary, looked up once.
const std::string& dataFolder();

// A folder or file value of a file read from the data folder: relative ones
// (".\shaders\", "models/x/") are taken below root with '/' for their
// separators, absolute ones as they are.
std::string underFolder(const std::string& root, const std::string& value);

// The folder part of a path, ending in '/' ("" for a bare name).
std::string folderOf(const std::string& path);

// An absolute form of a path named on the command line (relative to the
// working directory), so it stays right whatever folder settings prefix.
std::string absolutePath(const std::string& path);
