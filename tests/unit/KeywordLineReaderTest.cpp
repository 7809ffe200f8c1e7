#include "TestSupport.h"
#include "scene/KeywordLineReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A reader with one keyword "v" whose handler runs read on the rest of the line.
struct OneKeyword {
    explicit OneKeyword(std::function<void(KeywordLineReader&)> read) : reader(" \t\r\n", " \t\r\n")
    {
        reader.fileName = "test.txt";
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
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Well-formed numbers read exactly as atof (narrowed) and atoi always read them.
TEST(NumberWords, WellFormedRealsReadBitForBitAsBefore)
{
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
    const char* texts[] = {"0", "-0", "7", "007", "2147483647", "-2147483648", "16383"};
    for (const char* text : texts) {
        int32_t value = 99;
        OneKeyword one([&](KeywordLineReader& r) { r.readInt(value); });
        EXPECT_EQ(one.run(std::string("v\t") + text + " // note\r\n"), "") << text;
        EXPECT_EQ(value, std::atoi(text)) << text;
    }
}

struct BadNumber {
    const char* text;
    bool whole;          // read as a whole number, else as a real
    bool outOfRange;     // the line says the type's range, not the characters
};

// Each is refused with one line naming the file, the line, the keyword and the
// value, and the value keeps what it held.
TEST(NumberWords, NumbersOfTheWrongKindKeepTheirValueWithOneLine)
{
    const BadNumber cases[] = {
        {"12px", true, false},     {"1e308", true, false},       {"1.5", true, false},
        {"nan", true, false},      {"inf", true, false},         {"+3", true, false},
        {"-", true, false},        {"--1", true, false},         {"2147483648", true, true},
        {"-2147483649", true, true}, {"99999999999999999999999", true, true},
        {"12px", false, false},    {"1e-30", false, false},      {"nan", false, false},
        {"-inf", false, false},    {"0.5.5", false, false},      {".", false, false},
        {"-", false, false},       {"1-2", false, false},        {"0x10", false, false},
        {"340282356779733661637539395458142568448", false, true},  // rounds past the largest float
        {"-9999999999999999999999999999999999999999", false, true},
    };
    for (const BadNumber& c : cases) {
        int32_t whole = 42;
        float real = 4.5f;
        bool stored = true;
        OneKeyword one([&](KeywordLineReader& r) { stored = c.whole ? r.readInt(whole) : r.readFloat(real); });
        const std::string out = one.run(std::string("\n// two\nv ") + c.text + " 8\n");
        EXPECT_FALSE(stored) << c.text;
        EXPECT_EQ(whole, 42) << c.text;
        EXPECT_EQ(real, 4.5f) << c.text;
        const std::string start = std::string("Warning: 'test.txt': line 3: v '") + c.text + "' ";
        EXPECT_EQ(out.compare(0, start.size(), start), 0) << out;
        const std::string kept = c.whole ? "; it stays 42.\n" : "; it stays 4.5.\n";
        ASSERT_GE(out.size(), kept.size());
        EXPECT_EQ(out.substr(out.size() - kept.size()), kept) << out;
        EXPECT_EQ(out.find("beyond the range") != std::string::npos, c.outOfRange) << out;
        EXPECT_EQ(splitLines(out).size(), 1u) << out;
    }
}

// A triple or a colour is one value: all of it or none. Missing numbers read
// as 0, as they always have; the word after a bad number is read where it stands.
TEST(NumberWords, TriplesAndColoursAreAllOrNothing)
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
        {"v 1 2x 3 4", {9, 9, 9, 9}, 1},
        {"v 1 2 3 4e1", {9, 9, 9, 9}, 1},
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
        value = 5;
        EXPECT_FALSE(parseWholeNumber(bad, value)) << bad;
        EXPECT_EQ(value, 5) << bad;
    }
}

TEST(KeywordLineReader, NearestKeyword)
{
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
