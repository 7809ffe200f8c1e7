#pragma once

#include <cstdarg>
#include <string>

// The lines Orvane adds beyond its fixed messages share one shape, so a user
// (or a grep) finds the file and the cause in the same place every time:
//   Error: '<file>': <what>
//   Warning: '<file>': <what>
// <what> is printf-formatted; a line feed is added when it has none. The line
// goes to standard output (a line-buffered console log). A cause that belongs
// to no file (the GL driver) passes an empty file: "Error: <what>".

void reportError(const std::string& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void reportWarning(const std::string& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The line itself, for callers that also keep what they said. kind is "Error"
// or "Warning".
std::string formatReport(const char* kind, const std::string& file, const char* format, va_list arguments);

// Content faults (a file, model, animation, material or image that failed):
// every reportError counts one, and so does each fixed error message about
// content. --check and --strict turn a count above 0 into exit status 1.
void noteContentFault();
int contentFaultCount();
