/*
 * Holds scanLine to the results of std::sscanf and readFloat to those of std::strtof, with the C
 * library as the reference. Fixed lines run through the whole pattern table, while fixed and
 * random number texts run through the float reader. Both sides get the same input, and the
 * comparison covers the return value or end pointer as well as the bytes written, so no expected
 * value is spelled out by hand.
 */
#include "model/Md5Scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The readers' patterns, each with the kinds of its outputs (d int, f float, s word).
struct Pattern {
    const char* text;
    // One letter per value stored, in order. A suppressed conversion such as %*s stores nothing
    // and gets no letter, so " vert %*s ( %f %f ) %d %d" has "ffdd". The length of this string
    // picks the call in callWith.
    const char* outputs;
};
const Pattern kPatterns[] = {
    {" MD5Version %d", "d"},
    {" commandline %1023s", "s"},
    {" numJoints %d", "d"},
    {"%1023s %d ( %f %f %f ) ( %f %f %f )", "sdffffff"},
    {" shader \"%1023s\" ", "s"},
    {" vert %*s ( %f %f ) %d %d", "ffdd"},
    {" tri %*s %d %d %d", "ddd"},
    {" weight %*s %d %f ( %f %f %f )", "dffff"},
    {"%1023s%d%d%d // %*s", "sddd"},
    {" ( %f %f %f ) ( %f %f %f ) ", "ffffff"},
    {" ( %f%f%f ) (%f%f%f) ", "ffffff"},
};

// Outputs poisoned alike, so a value one side writes and the other does not shows.
struct Outputs {
    int ints[8];
    float floats[8];
    char words[2][1024];
    // These point into the object's own arrays, so a copy would still write to the object it was
    // copied from.
    void* pointers[8];

    Outputs(const char* kinds)
    {
        std::memset(ints, 0xde, sizeof ints);
        std::memset(floats, 0xde, sizeof floats);
        std::memset(words, 0xde, sizeof words);
        int i = 0, f = 0, w = 0;
        for (int k = 0; kinds[k]; ++k)
            pointers[k] = kinds[k] == 'd' ? static_cast<void*>(&ints[i++])
                          : kinds[k] == 'f' ? static_cast<void*>(&floats[f++])
                                            : static_cast<void*>(words[w++]);
    }
    bool operator==(const Outputs& other) const
    {
        // Bytes are compared because under == a NaN would not equal itself and -0 would equal 0.
        // Bytes behind a word's terminator count too. The pointers differ between two objects and
        // stay out.
        return std::memcmp(ints, other.ints, sizeof ints) == 0 && std::memcmp(floats, other.floats, sizeof floats) == 0 &&
               std::memcmp(words, other.words, sizeof words) == 0;
    }
};

// Up to eight outputs, as the patterns above need.
template <class Scan>
int callWith(Scan scan, const char* line, const Pattern& pattern, Outputs& o)
{
    void** p = o.pointers;
    // The number of arguments is fixed when compiling, so each length in kPatterns needs its own
    // case. For a length without one both sides would return 0 with untouched outputs and seem to
    // agree; the failure below prevents that.
    switch (std::strlen(pattern.outputs)) {
    case 1: return scan(line, pattern.text, p[0]);
    case 3: return scan(line, pattern.text, p[0], p[1], p[2]);
    case 4: return scan(line, pattern.text, p[0], p[1], p[2], p[3]);
    case 5: return scan(line, pattern.text, p[0], p[1], p[2], p[3], p[4]);
    case 6: return scan(line, pattern.text, p[0], p[1], p[2], p[3], p[4], p[5]);
    case 8: return scan(line, pattern.text, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
    ADD_FAILURE() << "no call for " << pattern.text;
    return 0;
}

void expectSameAsSscanf(const std::string& line)
{
    // Each line meets each pattern, so early stops are compared too: "MD5Version 10" against the
    // joint pattern stores a word and 10, fails at the bracket and returns 2, with the floats
    // still poisoned. An empty line makes sscanf return EOF, which differs from 0.
    for (const Pattern& pattern : kPatterns) {
        Outputs fast(pattern.outputs), reference(pattern.outputs);
        int fastAssigned = callWith([](const char* l, const char* p, auto... out) { return scanLine(l, p, out...); },
                                    line.c_str(), pattern, fast);
        int referenceAssigned = callWith(
            [](const char* l, const char* p, auto... out) { return std::sscanf(l, p, out...); }, line.c_str(), pattern,
            reference);
        EXPECT_EQ(fastAssigned, referenceAssigned) << '"' << line << "\" with \"" << pattern.text << '"';
        EXPECT_TRUE(fast == reference) << '"' << line << "\" with \"" << pattern.text << '"';
    }
}

void expectSameAsStrtof(const std::string& text)
{
    const char* fastEnd = nullptr;
    char* referenceEnd = nullptr;
    float fast = readFloat(text.c_str(), &fastEnd);
    float reference = std::strtof(text.c_str(), &referenceEnd);
    EXPECT_EQ(fastEnd - text.c_str(), referenceEnd - text.c_str()) << text;
    // When strtof finds no number, only the end, left at the start, has to agree; the value is not
    // compared.
    if (referenceEnd != text.c_str()) {
        EXPECT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0) << text << ": " << fast << " vs " << reference;
    }
}

} // namespace

TEST(Md5Scan, LinesMeanWhatSscanfMakesOfThem)
{
    // 2147483647 and 2147483648 lie on either side of the int limit. 3.4028235e38 rounds to the
    // largest float, 3.4028236e38 past it to infinity. The line with a zero byte goes in through
    // c_str(), so both sides stop at "( 1".
    const std::vector<std::string> lines = {
        "", " ", "\r\n", "}", "// comment", "MD5Version 10", "  MD5Version\t10\r\n", "MD5Version", "MD5Version x",
        "MD5Version -0", "MD5Version +7", "MD5Version 2147483647", "MD5Version 2147483648", "MD5Version -2147483649",
        "MD5Version 99999999999999999999", "MD5Version 0000000012", "MD5Version 10abc", "MD5Version - 1",
        "commandline", "commandline \"a b\"", "numJoints 4", "numJoints4",
        "\t\"origin\"\t-1 ( 0 0 0 ) ( 0 0 0 )\t\t// root", "\t\"upper arm\"\t1 ( 5 6 7 ) ( 0.1 0.2 0.3 )",
        "\"j\" 0 ( 1e3 -2.5E-2 +.5 ) ( 0x1p-2 inf nan )", "\"j\" 0 ( 1.5.5 2 3 )", "\"j\" 0 ( 1e 2 3 )",
        "\"j\" 0 ( 1e+ 2 3 )", "\"j\" 0 ( - 2 3 )", "\"j\" 0 ( . 2 3 )", "\"j\" 0 ( -. 2 3 )", "\"j\" 0 (1 2 3)",
        "\"j\" 0 ( 1e40 1e-40 1e-50 )", "\"j\" 0 ( 3.4028235e38 3.4028236e38 1.17549435e-38 )",
        "\"j\" 0 ( 16777217 16777219 33554434 )", "\"j\" 0 ( 0.1f 2 3 )", "\"j\" 0 ( 1_000 2 3 )",
        "\"j\" 0 ( 123456789012345678901234567890 0.000000000000000000000000000001 2 )",
        "\tshader \"models/x/skin\"", "\tshader \"\"", "\tshader \"", "\tshader models", "shader\"x\"",
        "\tvert 0 ( 0.25 0.75 ) 0 1", "\tvert 0 ( 0.25 0.75 ) 0", "\tvert 0 ( 0.25", "\tvert", "\tvert 0 ( x",
        "vert 0 (0.5 1) 2 3", "\tvert 0 ( 0.25 0.75 ) 0 1 // last", "\ttri 0 0 2 1", "\ttri 0 0 2", "\ttri x",
        "\tweight 4 1 1 ( 1 1 -0.25 )", "\tweight 4 1 0.5", "\tweight 4 -1 1e-1 ( 1 2 3 )",
        "\t\"origin\"\t-1 0 0\t// flags", "\t\"body\"\t0 57 0", "\"x\"1 2 3", "\t( -1 -1 0 ) ( 1 1 2 )",
        "\t( 0 1 2 ) ( 0.5 0.5 0.5 )", "( 1 2 3)(4 5 6)", "\t(\t1\t2\t3\t)\t(\t4\t5\t6\t)",
        std::string("\tvert 0 ( 1") + '\0' + "2 ) 3 4", "\tvert 0 ( 1 2 ) 3 4\v\f",
    };
    for (const std::string& line : lines)
        expectSameAsSscanf(line);
}

TEST(Md5Scan, FloatsAreWhatStrtofReads)
{
    // 1.000000059604644775390625 is 1 + 2^-24, halfway between two floats, and goes to the even
    // one, 1. 1.0000000596046448 is slightly above and must round up, yet as a double it is that
    // same midpoint, so rounding first to double and then to float gives 1.
    const std::vector<std::string> texts = {
        "0", "-0", "+0", "1", "-1.5", "0.677109", "-32.512750", "35.691194", ".5", "5.", "1e5", "1E-5", "1e+5",
        "1e", "1e+", "1ex", "0x10", "inf", "-Infinity", "nan", "nan(1)", "-", ".", "-.", "", "abc", "1.5.5",
        "16777217", "16777219", "33554434", "0.1", "1e-45", "1e-46", "1e-38", "3.4028235e38", "3.5e38", "1e39",
        "9007199254740993", "9007199254740993e-10", "123456789012345678901234567890", "1234567.8125",
        "0.000000059604644775390625", "1.000000059604644775390625", "1.0000000596046448", "1.00000005960464477539",
        "1e22", "1e-22", "1e23", "123456789e-22", "7e-23", "4.9e-324", "1_0", "1f", "  2", "\t-3",
    };
    for (const std::string& text : texts)
        expectSameAsStrtof(text);
}

TEST(Md5Scan, RandomDecimalsReadAsStrtofReadsThem)
{
    // Decimals as files write them, near float midpoints and at every length.
    std::mt19937_64 random(20240611);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = uint32_t(random());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f))
            continue;
        int digits = int(random() % 12);
        switch (i % 4) {
        case 0: std::snprintf(text, sizeof text, "%.*f", digits, double(f) * 1e-30 * double(random() % 1000)); break;
        case 1: std::snprintf(text, sizeof text, "%.*e", digits, double(f)); break;
        case 2: std::snprintf(text, sizeof text, "%.6f", double(int64_t(random() % 200000000) - 100000000) / 1e6); break;
        default: {
            // The exact decimal of a point halfway between two floats, cut short or not.
            double next = double(std::nextafter(f, INFINITY));
            // Six to seventeen significant digits put the text on the midpoint or beside it, where
            // a small error picks the wrong float.
            std::snprintf(text, sizeof text, "%.*g", 6 + digits, (double(f) + next) / 2);
        }
        }
        const char* fastEnd = nullptr;
        char* referenceEnd = nullptr;
        float fast = readFloat(text, &fastEnd);
        float reference = std::strtof(text, &referenceEnd);
        ASSERT_EQ(fastEnd, referenceEnd) << text;
        ASSERT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0) << text << ": " << fast << " vs " << reference;
    }
}
