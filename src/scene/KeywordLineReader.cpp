#include "scene/KeywordLineReader.h"

#include "platform/Paths.h"
#include "platform/TextLines.h"

#include <cstdlib>

KeywordLineReader::KeywordLineReader(const char* blanks, const char* wordEnds)
    : blanks_(blanks), wordEnds_(wordEnds)
{
}

void KeywordLineReader::registerKeyword(const std::string& keyword, Handler handler)
{
    table[keyword] = std::move(handler);
}

FileRead KeywordLineReader::readFile(const std::string& path)
{
    std::string text;
    FileRead result = readWholeFile(path, text);
    if (result == FileRead::ok)
        readText(text);
    return result;
}

void KeywordLineReader::readText(const std::string& text)
{
    TextLines lines(text);
    while (lines.next(line, sizeof line))
        readLine();
}

void KeywordLineReader::readLine()
{
    position = 0;
    token.clear();
    skipBlanks();
    readWord();
    auto found = table.find(token);
    token.clear();
    if (found != table.end())
        found->second();
}

bool KeywordLineReader::isBlank(char c) const
{
    return c != '\0' && blanks_.find(c) != std::string::npos;
}

bool KeywordLineReader::endsWord(char c) const
{
    return c == '\0' || wordEnds_.find(c) != std::string::npos;
}

void KeywordLineReader::skipBlanks()
{
    while (isBlank(line[position]))
        ++position;
    if (line[position] == '/' && line[position + 1] == '/') {
        while (line[position] != '\0')
            ++position;
    }
}

void KeywordLineReader::readWord()
{
    while (!endsWord(line[position]))
        token += line[position++];
}

void KeywordLineReader::readNumber()
{
    for (char c = line[position]; (c >= '0' && c <= '9') || c == '.' || c == '-'; c = line[position]) {
        token += c;
        ++position;
    }
}

int KeywordLineReader::nextInt()
{
    skipBlanks();
    readNumber();
    int value = std::atoi(token.c_str());
    clearToken();
    return value;
}

std::string KeywordLineReader::nextNumberText()
{
    skipBlanks();
    readNumber();
    std::string text = token;
    clearToken();
    return text;
}

float KeywordLineReader::nextFloat()
{
    skipBlanks();
    readNumber();
    float value = static_cast<float>(std::atof(token.c_str()));
    clearToken();
    return value;
}

std::string KeywordLineReader::nextWord()
{
    skipBlanks();
    readWord();
    std::string word = token;
    clearToken();
    return word;
}

Float3 KeywordLineReader::nextFloat3()
{
    Float3 v;
    v.x = nextFloat();
    v.y = nextFloat();
    v.z = nextFloat();
    return v;
}
