#pragma once

#include "math/Types.h"
#include "platform/Paths.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// One number as a line writes it. The value is the classic conversion of the
// scanned characters (atoi or atof), so well-formed numbers read exactly as
// they always have; the rest says whether the whole word was such a number.
struct NumberWord {
    std::string text;         // the whole word as written, leftovers included
    std::string scanned;      // what readNumber took of it
    bool missing = false;     // the line ended (or a comment began) where it was expected
    bool wellFormed = false;  // the word is one number of the kind, within its type's range
    bool outOfRange = false;  // the number it begins with is beyond the type's range
    // Not a clean number, and what the digit scan reads of it is plainly not
    // what was written (an exponent, nan, inf, beyond the range): the
    // setting keeps its value. Any other unclean word gives the scanned value.
    bool keepsPrevious() const;
    int32_t intValue = 0;     // atoi of the scanned characters (whole numbers)
    float floatValue = 0.0f;  // atof of the scanned characters narrowed to float (reals)
};

// True when text is a whole number of 32-bit range, as -?[0-9]+; value gets it.
bool parseWholeNumber(const std::string& text, int32_t& value);

// The keyword nearest to word by edit distance (a swap of two neighbours
// counts one, letter case counts nothing), or empty when none is close.
std::string nearestKeyword(const std::string& word, const std::map<std::string, std::function<void()>>& table);

// Keyword-driven line reader shared by the configuration and scene files.
// Each line's first word is looked up in the table and its handler reads the
// rest of the line through the lexical operations below.
class KeywordLineReader {
public:
    using Handler = std::function<void()>;
    using KeywordTable = std::map<std::string, Handler>;

    // blanks: what skipBlanks passes over; wordEnds: what ends a word.
    KeywordLineReader(const char* blanks, const char* wordEnds);

    void registerKeyword(const std::string& word, Handler handler);

    // Reads the file whole; on notOpened nothing is printed, the caller says so.
    FileRead readFile(const std::string& path);
    // Walks text line by line: pieces of at most 1023 characters, line feed
    // kept. Warnings name fileName.
    void readText(const std::string& text);

    void skipBlanks();
    void readWord();
    void readNumber();
    void clearToken() { token.clear(); }

    // skipBlanks, readNumber, convert, clearToken: a value as the scan gives
    // it, unchecked. Handlers use readInt and readFloat, which name a value
    // that is not a number.
    int nextInt();
    float nextFloat();
    // skipBlanks, readWord, take the word, clearToken.
    std::string nextWord();

    // One number with its checks: skipBlanks, readNumber, then the rest of the
    // word. A word that is not a number is passed over whole, so the values
    // after it are read where they stand.
    NumberWord nextWholeNumber();
    NumberWord nextReal();

    // Checked reads: a value that is not a clean number of the kind is
    // reported (the file, the line, what and the value) and read as the digit
    // scan reads it ("800x600" is 800, "yes" is 0), unless that is plainly
    // not what was written (keepsPrevious): then value keeps what it held. A
    // missing one reads as 0, as ever. what names the value in the warning
    // (the keyword when null). True when the value was stored.
    bool readInt(int32_t& value, const char* what = nullptr);
    bool readFloat(float& value, const char* what = nullptr);
    // All the numbers, or none of them: one bad number keeps them all.
    bool readFloats(float* values, int count, const char* what = nullptr);
    bool readFloat3(Float3& value, const char* what = nullptr);

    // The warning for a value that is not a number of the kind; kept says
    // what the setting stays at.
    void warnNotANumber(const NumberWord& word, bool whole, const char* what, const std::string& kept);
    // The warning for a value that is not a clean number, read as the digit
    // scan reads it: taken says the value stored.
    void warnTaken(const NumberWord& word, bool whole, const char* what, const std::string& taken);
    // For a word that is not well formed: warnTaken and true when the scanned
    // value is taken, warnNotANumber and false when the setting keeps kept.
    bool takeOrKeep(const NumberWord& word, bool whole, const char* what, const std::string& taken,
                    const std::string& kept);
    // reportWarning / reportError with "line N: " before the text.
    void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // True when the read position is at the end of the line text.
    bool atLineEnd() const { return line[position] == '\0'; }

    KeywordTable table;
    char line[1024] = {};
    size_t position = 0;
    std::string token;

    // Where the reader is, for its messages: the file, the line counted from 1
    // (a line cut at 1023 characters keeps its number) and its keyword.
    std::string fileName;
    int32_t lineNumber = 0;
    std::string keyword;
    // The current piece is the rest of a line longer than 1023 characters.
    bool continuedLine = false;

private:
    void readLine();
    void warnUnknownWord(const std::string& word);
    NumberWord nextNumberWord();
    bool isBlank(char c) const;
    bool endsWord(char c) const;
    bool endsValue(size_t at) const;

    std::string blanks_;
    std::string wordEnds_;
    // A file of misspelt lines would bury everything else: the first few are
    // named, then one line gives the count.
    static constexpr int kUnknownLinesSaid = 5;
    int unknownLines_ = 0;
};
