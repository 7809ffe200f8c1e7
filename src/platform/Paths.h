#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The system writes paths with backslashes (".\cfg\config.txt"); on Linux the
// same relative places are meant, so a backslash is read as the folder separator.
std::string nativePath(const std::string& path);

// A file named by the scene, a model or a material: the model folder setting
// and the name, concatenated as they are, with no separator added; a name
// that starts with '/' is absolute and taken alone.
std::string modelPath(const std::string& modelFolder, const std::string& name);

// fopen of a path written in the system's form.
std::FILE* openFile(const std::string& path, const char* mode);

// Far above any real scene, material, model or image file; a larger one is
// refused before anything is allocated for it.
constexpr int64_t kMaxFileBytes = int64_t(256) << 20;

// Images may be larger: up to what the GL can hold, GL_MAX_TEXTURE_SIZE squared
// times 4 bytes plus room for the header, never below the text cap nor above
// 1 GiB (maxTextureSize 0: the GL is not known, the text cap holds).
constexpr int64_t kMaxImageFileBytes = int64_t(1) << 30;
int64_t imageFileByteCap(int64_t maxTextureSize);

// True for a folder (a name that is not a file is not an image either).
bool isFolder(const std::string& path);
// True when anything (a file, a folder) has this name.
bool pathExists(const std::string& path);

enum class FileRead {
    ok,
    notOpened,  // missing, a folder, or unreadable: the caller prints its own message
    refused,    // not a regular file, too large, or no memory: one error line already printed
};

// Reads a whole regular file (binary) into text. Devices and FIFOs are refused
// without blocking, so a file with no end cannot hang start-up; so is a file
// over maxBytes.
FileRead readWholeFile(const std::string& path, std::string& text, int64_t maxBytes = kMaxFileBytes);
