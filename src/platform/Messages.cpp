/*
 * Both report functions hand their arguments through print to formatReport, then write and flush
 * the finished line at once. Only reportError raises the fault count, which is never reset here; a
 * warning leaves it alone.
 */
#include "platform/Messages.h"

#include <cstdio>

std::string formatReport(const char* kind, const std::string& file, const char* format, va_list arguments)
{
    char what[1024];
    // The message is cut to 1023 characters plus the terminator, but the file name is added
    // outside this buffer and stays whole. The call uses up arguments, so a caller cannot read
    // them again.
    std::vsnprintf(what, sizeof what, format, arguments);
    std::string line = std::string(kind) + ": ";
    if (!file.empty())
        line += "'" + file + "': ";
    line += what;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    return line;
}

namespace {

int contentFaults = 0;

void print(const char* kind, const std::string& file, const char* format, va_list arguments)
{
    const std::string line = formatReport(kind, file, format, arguments);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

void reportError(const std::string& file, const char* format, ...)
{
    noteContentFault();
    va_list arguments;
    va_start(arguments, format);
    print("Error", file, format, arguments);
    va_end(arguments);
}

void reportWarning(const std::string& file, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print("Warning", file, format, arguments);
    va_end(arguments);
}

void noteContentFault()
{
    ++contentFaults;
}

int contentFaultCount()
{
    return contentFaults;
}
