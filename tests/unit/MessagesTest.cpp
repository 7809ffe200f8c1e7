// The one shape of the project's own error and warning lines.
#include "TestSupport.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string formatted(const char* kind, const std::string& file, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string line = formatReport(kind, file, format, arguments);
    va_end(arguments);
    return line;
}

TEST(Messages, KindThenQuotedFileThenWhatOnOneLine)
{
    struct Case {
        const char* kind;
        std::string file;
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"Error", ".\\cfg\\config.txt", "renderWidth 0 is wrong.\n", "Error: '.\\cfg\\config.txt': renderWidth 0 is wrong.\n"},
        // A line feed is added when the text has none, never a second one.
        {"Warning", "a.mtr", "a '}' is missing", "Warning: 'a.mtr': a '}' is missing\n"},
        // A cause that belongs to no file.
        {"Error", "", "the driver lacks it.\n", "Error: the driver lacks it.\n"},
        // Percent signs in the file name are not read as a format.
        {"Warning", "100%s.tga", "cut short.\n", "Warning: '100%s.tga': cut short.\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.kind, c.file, "%s", c.what), c.line) << c.what;
    EXPECT_EQ(formatted("Error", "f", "%d by %d\n", 3, 4), "Error: 'f': 3 by 4\n");
}

TEST(Messages, ReportErrorAndWarningPrintTheLineOnStandardOutput)
{
    EXPECT_EQ(captureStdout([] { reportError("m.md5mesh", "numJoints is %d: give at least %d.\n", -1, 1); }),
              "Error: 'm.md5mesh': numJoints is -1: give at least 1.\n");
    EXPECT_EQ(captureStdout([] { reportWarning("t.tga", "cut short"); }), "Warning: 't.tga': cut short\n");
}

}  // namespace
