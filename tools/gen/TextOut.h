#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fixed-format text and byte output, so the files are the same on every run.

// printf-style append.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "%.6f" without a negative zero.
std::string fixed6(double value);

// The value as it reads back from fixed6.
double roundTrip6(double value);

// Writes the bytes to path; false when the file cannot be written.
bool writeBytes(const std::string& path, const std::string& bytes);
