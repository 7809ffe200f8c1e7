#include "TestSupport.h"
#include "scene/KeywordLineReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A reader with one keyword "v" whose handler runs read on the rest of the line.
struct OneKeyword {
    explicit OneKeyword(std::function<void(KeywordLineReader&)> read) : reader(" \t\r\n", " \t\r\n")
    {
        reader.fileName = "test.txt";
        // The handler keeps this, so a OneKeyword must not be copied or moved: the copy's handler
        // would still use the first one's reader. What read captures by reference must live until
        // run returns.
        reader.registerKeyword("v", [this, read]() { read(reader); });
    }
    std::string run(const std::string& text)
    {
        return captureStdout([&] { reader.readText(text); });
    }
    KeywordLineReader reader;
};

bool sameBits(float a, float b)
{
    // Comparing with == would take -0 and 0 for equal, and the "-0" case is there to tell them
    // apart.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Well-formed numbers read exactly as atof (narrowed) and atoi always read them.
TEST(NumberWords, WellFormedRealsReadBitForBitAsBefore)
{
    // 16777217 is one more than 2 to the 24th and has no float of its own; it must become
    // 16777216, just as the narrowed atof result does.
    const char* texts[] = {"0",      "-0",     ".5",    "5.",    "-.25",  "0.1",  "-0.9",   "1.5",
                           "123456789.123456789",   "0.000000000000000000000000000000000000000000001",
                           "340282346638528859811704183484516925440",  // the largest float, written out
                           "00012.50", "16777217"};
    for (const char* text : texts) {
        float value = 7.0f;
        bool stored = false;
        OneKeyword one([&](KeywordLineReader& r) { stored = r.readFloat(value); });
        EXPECT_EQ(one.run(std::string("v ") + text + "\n"), "") << text;
        EXPECT_TRUE(stored) << text;
        EXPECT_TRUE(sameBits(value, static_cast<float>(std::atof(text)))) << text;
    }
}

TEST(NumberWords, WellFormedWholeNumbersReadAsBefore)
{
    // Holds both ends of the int32_t range; the numbers one further out are refused in the table
    // of bad numbers. "007" is decimal 7.
    const char* texts[] = {"0", "-0", "7", "007", "2147483647", "-2147483648", "16383"};
    for (const char* text : texts) {
        int32_t value = 99;
        OneKeyword one([&](KeywordLineReader& r) { r.readInt(value); });
        EXPECT_EQ(one.run(std::string("v\t") + text + " // note\r\n"), "") << text;
        EXPECT_EQ(value, std::atoi(text)) << text;
    }
}

struct UncleanNumber {
    const char* text;
    bool whole;       // read as a whole number, else as a real
    bool kept;        // plainly not what was written: the value keeps what it held
    double taken;     // else the value the digit scan reads
    bool outOfRange;  // the line says the type's range, not the characters
};

// Each gives one line naming the file, the line, the keyword and the value.
// The value is what the digit scan reads ("12px" is 12, "+3" and "yes" are
// 0), except for an exponent, nan, inf and a value beyond the type's range,
// which keep what the value held.
TEST(NumberWords, UncleanNumbersGiveTheirLeadingNumberUnlessPlainlyWrong)
{
    const UncleanNumber cases[] = {
        {"12px", true, false, 12, false},    {"1.5", true, false, 1, false},     {"+3", true, false, 0, false},
        {"-", true, false, 0, false},        {"--1", true, false, 0, false},     {"yes", true, false, 0, false},
        {"4.0", true, false, 4, false},      {"-7x", true, false, -7, false},
        {"1e308", true, true, 0, false},     {"1E5", true, true, 0, false},      {"nan", true, true, 0, false},
        {"inf", true, true, 0, false},       {"-INF", true, true, 0, false},
        {"2147483648", true, true, 0, true}, {"-2147483649", true, true, 0, true},
        {"99999999999999999999999", true, true, 0, true}, {"99999999999x", true, true, 0, true},
        {"12px", false, false, 12, false},   {"0.5.5", false, false, 0.5, false}, {".", false, false, 0, false},
        {"-", false, false, 0, false},       {"1-2", false, false, 1, false},    {"0x10", false, false, 0, false},
        {"4.0f", false, false, 4, false},
        {"1e-30", false, true, 0, false},    {"2e+3", false, true, 0, false},    {"nan", false, true, 0, false},
        {"-inf", false, true, 0, false},     {"Infinity", false, true, 0, false},
        {"340282356779733661637539395458142568448", false, true, 0, true},  // rounds past the largest float
        {"-9999999999999999999999999999999999999999", false, true, 0, true},
    };
    for (const UncleanNumber& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t whole = 42;
        float real = 4.5f;
        bool stored = false;
        OneKeyword one([&](KeywordLineReader& r) { stored = c.whole ? r.readInt(whole) : r.readFloat(real); });
        const std::string out = one.run(std::string("\n// two\nv ") + c.text + " 8\n");
        EXPECT_EQ(stored, !c.kept);
        if (c.whole) {
            EXPECT_EQ(whole, c.kept ? 42 : static_cast<int32_t>(c.taken));
        } else {
            EXPECT_EQ(real, c.kept ? 4.5f : static_cast<float>(c.taken));
        }
        const std::string start = std::string("Warning: 'test.txt': line 3: v '") + c.text + "' ";
        EXPECT_EQ(out.compare(0, start.size(), start), 0) << out;
        char takenText[32];
        std::snprintf(takenText, sizeof takenText, "%g", c.taken);
        const std::string ending = c.kept ? (c.whole ? "; it stays 42.\n" : "; it stays 4.5.\n")
                                          : std::string(" is read as ") + takenText + ", the number it begins with";
        if (c.kept) {
            ASSERT_GE(out.size(), ending.size());
            EXPECT_EQ(out.substr(out.size() - ending.size()), ending) << out;
        } else {
            EXPECT_NE(out.find(ending), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("beyond the range") != std::string::npos, c.outOfRange) << out;
        EXPECT_EQ(splitLines(out).size(), 1u) << out;
    }
}

// A triple or a colour keeps all its values when one is plainly not a
// number; an unclean one is read as its leading number, with a line each.
// Missing numbers read as 0, as they always have; the word after a bad
// number is read where it stands.
TEST(NumberWords, TriplesAndColoursKeepAllForOnePlainlyWrongValue)
{
    struct Case {
        const char* line;
        float expected[4];
        int lines;
    } cases[] = {
        {"v 1 2 3 4", {1, 2, 3, 4}, 0},
        {"v 1 2 3", {1, 2, 3, 0}, 0},
        {"v // 1 2 3 4", {0, 0, 0, 0}, 0},
        {"v nan nan nan nan", {9, 9, 9, 9}, 1},
        {"v 1 2x 3 4", {1, 2, 3, 4}, 1},
        {"v 1x 2 y 4", {1, 2, 0, 4}, 2},
        {"v 1 2x 3 4e1", {9, 9, 9, 9}, 1},
    };
    for (const Case& c : cases) {
        float values[4] = {9, 9, 9, 9};
        OneKeyword one([&](KeywordLineReader& r) { r.readFloats(values, 4); });
        const std::string out = one.run(std::string(c.line) + "\n");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], c.expected[i]) << c.line << " component " << i;
        EXPECT_EQ(static_cast<int>(splitLines(out).size()), c.lines) << c.line << ": " << out;
    }
    Float3 point{5, 6, 7};
    std::string after;
    OneKeyword one([&](KeywordLineReader& r) {
        r.readFloat3(point, "v -min");
        after = r.nextWord();
    });
    EXPECT_EQ(one.run("v 1 nan 3 -max\n"),
              "Warning: 'test.txt': line 1: v -min 'nan' is not a number: write digits and one '.', with '-' before a "
              "negative one and no exponent; it stays 5 6 7.\n");
    EXPECT_EQ(after, "-max");
    EXPECT_EQ(point.x, 5.0f);
}

TEST(NumberWords, ParseWholeNumber)
{
    int32_t value = 5;
    EXPECT_TRUE(parseWholeNumber("-12", value));
    EXPECT_EQ(value, -12);
    for (const char* bad : {"", "-", "1.0", "1e3", "+1", "2147483648", "all", " 1"}) {
        // Set again for every text, so a value spoiled by one is not blamed on the next.
        value = 5;
        EXPECT_FALSE(parseWholeNumber(bad, value)) << bad;
        EXPECT_EQ(value, 5) << bad;
    }
}

TEST(KeywordLineReader, NearestKeyword)
{
    // The handlers do nothing, since only the names are compared here.
    KeywordLineReader::KeywordTable table;
    for (const char* k : {"Cposition", "Crotation", "Cscale", "renderWidth", "renderHeight", "light", "type", "wall"})
        table[k] = [] {};
    struct Case {
        const char* word;
        const char* nearest;
    } cases[] = {
        {"Cpostion", "Cposition"},  {"renderWidht", "renderWidth"}, {"RENDERWIDTH", "renderWidth"},
        {"renderHieght", "renderHeight"}, {"lihgt", "light"}, {"Light", "light"}, {"typo", "type"},
        {"wal", "wall"},            {"Cscal", "Cscale"},
        {"ty", ""},                 {"xyzzy", ""},                  {"renderSize", ""},
        {"position", "Cposition"},  {"", ""},
    };
    // A missing letter, two swapped letters or another case still lead to the keyword. "ty" finds
    // nothing although "type" begins with it, so a common start is not enough.
    for (const Case& c : cases)
        EXPECT_EQ(nearestKeyword(c.word, table), c.nearest) << c.word;
}

TEST(KeywordLineReader, LinesAreCountedAcrossCutLinesAndLineEnds)
{
    std::vector<int32_t> seen;
    OneKeyword one([&](KeywordLineReader& r) { seen.push_back(r.lineNumber); });
    one.run("v\r\n\nv\n" + std::string(1030, ' ') + "\nv\rv\nv");
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3, 5, 6}));
}

}  // namespace
