#pragma once

#include "core/Types.h"
#include "platform/Paths.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>

// Keyword-driven line reader shared by the configuration and scene files.
// Each line's first word is looked up in the table and its handler reads the
// rest of the line through the lexical operations below.
class KeywordLineReader {
public:
    using Handler = std::function<void()>;
    using KeywordTable = std::map<std::string, Handler>;

    // blanks: what skipBlanks passes over; wordEnds: what ends a word.
    KeywordLineReader(const char* blanks, const char* wordEnds);

    void registerKeyword(const std::string& keyword, Handler handler);

    // Reads the file whole; on notOpened nothing is printed, the caller says so.
    FileRead readFile(const std::string& path);
    // Walks text line by line: pieces of at most 1023 characters, line feed kept.
    void readText(const std::string& text);

    void skipBlanks();
    void readWord();
    void readNumber();
    void clearToken() { token.clear(); }

    // skipBlanks, readNumber, convert, clearToken: one value of a handler.
    int nextInt();
    // skipBlanks, readNumber, take the characters as read, clearToken.
    std::string nextNumberText();
    float nextFloat();
    // Three reals x, y, z, each read as nextFloat.
    Float3 nextFloat3();
    // skipBlanks, readWord, take the word, clearToken.
    std::string nextWord();

    // True when the read position is at the end of the line text.
    bool atLineEnd() const { return line[position] == '\0'; }

    KeywordTable table;
    char line[1024] = {};
    size_t position = 0;
    std::string token;

private:
    void readLine();
    bool isBlank(char c) const;
    bool endsWord(char c) const;

    std::string blanks_;
    std::string wordEnds_;
};
