/*
 * Splits text into lines, looks up each line's first word in a table and lets the registered
 * handler read the rest from the shared line buffer. Control runs from readFile through readText
 * and readLine to the handler, whose reads advance position. The scans append to token, so it has
 * to be empty before one starts. A number passes two stages: nextNumberWord separates what the
 * digit scan accepts from the whole word, then nextWholeNumber or nextReal judges it, and the
 * checked reads store it or keep the old value. Warnings take the file and line from the same
 * state.
 */
#include "scene/KeywordLineReader.h"

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"
#include "platform/WordDistance.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

char folded(char c)
{
    // tolower is undefined for a negative value other than EOF, which a plain char above 127 can
    // be, hence the unsigned cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    // The distance ignores letter case, so 0 between words of equal length means they differ in
    // case at most.
    return a.size() == b.size() && editDistance(a, b) == 0;
}

// A word as a warning shows it: a runaway one is cut.
std::string shown(const std::string& word)
{
    return word.size() > 60 ? word.substr(0, 60) + "..." : word;
}

std::string formatted(const char* format, va_list arguments)
{
    char text[1024];
    // vsnprintf cuts the text at 1023 characters and still terminates it, so a long message loses
    // its end and nothing more.
    std::vsnprintf(text, sizeof text, format, arguments);
    return text;
}

// -?[0-9]+
bool wholeDigits(const std::string& text)
{
    // An empty text and a lone "-" both leave first at the end, and neither is a number.
    const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (first == text.size())
        return false;
    for (size_t k = first; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    return true;
}

}  // namespace

// Checks the form before converting, because strtoll by itself would accept leading blanks, a '+'
// and trailing letters. On false, value is left untouched.
bool parseWholeNumber(const std::string& text, int32_t& value)
{
    if (!wholeDigits(text))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    value = static_cast<int32_t>(wide);
    return true;
}

std::string nearestKeyword(const std::string& word, const std::map<std::string, std::function<void()>>& table)
{
    const size_t allowed = editsAllowed(word);
    std::string best;
    // Starting one above the limit lets a keyword at exactly the allowed distance win. The strict
    // comparison below gives a tie to the first in table order.
    size_t bestDistance = allowed + 1;
    for (const auto& entry : table) {
        const std::string& keyword = entry.first;
        // The lengths are unsigned, so the smaller is taken from the larger. Each edit changes the
        // length by one at most, so a gap beyond the limit rules the keyword out without computing
        // the distance.
        const size_t gap = keyword.size() > word.size() ? keyword.size() - word.size() : word.size() - keyword.size();
        if (gap > allowed)
            continue;
        const size_t distance = editDistance(word, keyword);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = keyword;
        }
    }
    return best;
}

KeywordLineReader::KeywordLineReader(const char* blanks, const char* wordEnds)
    : blanks_(blanks), wordEnds_(wordEnds)
{
}

void KeywordLineReader::registerKeyword(const std::string& word, Handler handler)
{
    // Registering the same word again replaces its handler.
    table[word] = std::move(handler);
}

FileRead KeywordLineReader::readFile(const std::string& path)
{
    // Set before the text is walked, since the handlers' warnings name this file.
    fileName = path;
    std::string text;
    FileRead result = readWholeFile(path, text);
    if (result == FileRead::ok)
        readText(text);
    return result;
}

void KeywordLineReader::readText(const std::string& text)
{
    TextLines lines(text);
    lineNumber = 0;
    unknownLines_ = 0;
    bool lineStarts = true;
    // The offsets before and after a piece show whether it ended in a line feed. A line of 1500
    // characters comes as two pieces: the second finds lineStarts false, so it keeps the line
    // number and is marked continued.
    size_t before = lines.offset();
    while (lines.next(line, sizeof line)) {
        continuedLine = !lineStarts;
        if (lineStarts)
            ++lineNumber;
        const size_t after = lines.offset();
        // Testing for progress first also keeps after - 1 from wrapping below zero.
        lineStarts = after > before && text[after - 1] == '\n';
        before = after;
        readLine();
    }
    continuedLine = false;
    // With 8 unknown lines, 5 have been named and this says 3 more, 8 in all.
    if (unknownLines_ > kUnknownLinesSaid)
        reportWarning(fileName, "%d more lines begin with a word that is not a keyword (%d in all); they are "
                                "ignored and not listed.",
                      unknownLines_ - kUnknownLinesSaid, unknownLines_);
}

// Runs one piece from its start. The first word is copied to keyword and looked up before token is
// cleared, and the handler needs that clearing because its scans append.
void KeywordLineReader::readLine()
{
    position = 0;
    token.clear();
    skipBlanks();
    readWord();
    keyword = token;
    auto found = table.find(token);
    token.clear();
    // A blank or comment line has an empty keyword and passes silently. The counter goes on rising
    // past the limit, as readText needs the full total.
    if (found != table.end())
        found->second();
    else if (!keyword.empty() && ++unknownLines_ <= kUnknownLinesSaid)
        warnUnknownWord(keyword);
}

// Tries the likely causes in order and gives one warning: a cut line, a byte-order mark, a near
// spelling, a keyword glued to its value, then the plain message.
void KeywordLineReader::warnUnknownWord(const std::string& word)
{
    if (continuedLine) {
        warn("is longer than 1023 characters: its rest is read as a line of its own, and its first word '%s' is "
             "not a keyword; keep lines shorter.",
             shown(word).c_str());
        return;
    }
    // An editor's byte-order mark is invisible in the line printed.
    const std::string mark = "\xEF\xBB\xBF";
    // The word must be longer than the mark: a mark standing alone leaves nothing to quote and
    // falls through to the checks below.
    if (lineNumber == 1 && word.size() > mark.size() && word.compare(0, mark.size(), mark) == 0) {
        warn("the file starts with a byte-order mark, so its first word '%s' is not read as a keyword; save the "
             "file without one.",
             shown(word.substr(mark.size())).c_str());
        return;
    }
    // A word that differs from a keyword in letter case alone has distance 0, so it is found here
    // although the table lookup missed it.
    const std::string near = nearestKeyword(word, table);
    if (!near.empty()) {
        warn("unknown keyword '%s' (did you mean '%s'?%s); the line is ignored.", shown(word).c_str(), near.c_str(),
             sameIgnoringCase(word, near) ? " keywords are case-sensitive" : "");
        return;
    }
    // A keyword glued to its value ("renderWidth=1280"): the longest keyword it begins with.
    std::string glued;
    // The character after the keyword must not be a letter, so a longer word that merely starts
    // with a keyword is not taken for a glued value.
    for (const auto& entry : table) {
        const std::string& k = entry.first;
        if (word.size() > k.size() && word.compare(0, k.size(), k) == 0 &&
            !std::isalpha(static_cast<unsigned char>(word[k.size()])) && k.size() > glued.size())
            glued = k;
    }
    if (!glued.empty())
        warn("unknown keyword '%s' (put a blank between '%s' and its value); the line is ignored.", shown(word).c_str(),
             glued.c_str());
    else
        warn("unknown keyword '%s'; the line is ignored.", shown(word).c_str());
}

bool KeywordLineReader::isBlank(char c) const
{
    // The terminator is never a blank, which is what stops skipBlanks at the end of the buffer.
    return c != '\0' && blanks_.find(c) != std::string::npos;
}

bool KeywordLineReader::endsWord(char c) const
{
    // The terminator ends a word whatever wordEnds_ holds, so readWord cannot run past the text.
    return c == '\0' || wordEnds_.find(c) != std::string::npos;
}

bool KeywordLineReader::endsValue(size_t at) const
{
    // Reading at + 1 stays within the text, because line[at] is then '/' and not the terminator.
    // "12//note" therefore ends after 12, whereas readWord does not stop at slashes inside a word.
    return endsWord(line[at]) || (line[at] == '/' && line[at + 1] == '/');
}

void KeywordLineReader::skipBlanks()
{
    while (isBlank(line[position]))
        ++position;
    // A comment moves position to the terminator, so the reads that follow find an empty word, as
    // at the end of the line.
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
    // Accepts digits, '.' and '-' in any order, so "1-2" and "1.2.3" are scanned whole and judged
    // later. A '+' is not accepted: "+5" scans as nothing.
    for (char c = line[position]; (c >= '0' && c <= '9') || c == '.' || c == '-'; c = line[position]) {
        token += c;
        ++position;
    }
}

int KeywordLineReader::nextInt()
{
    skipBlanks();
    readNumber();
    // atoi gives 0 for an empty token, so a missing number reads as 0 here, with no message.
    int value = std::atoi(token.c_str());
    clearToken();
    return value;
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
    // Copied before the token is cleared. The result is empty at the end of the line or before a
    // comment.
    std::string word = token;
    clearToken();
    return word;
}

// Fills both spellings of a number and leaves position after the whole word. For "800x600",
// scanned is "800", text is "800x600" and intValue is 800. Both start at the same character, so
// scanned is a prefix of text, which keepsPrevious relies on.
NumberWord KeywordLineReader::nextNumberWord()
{
    NumberWord word;
    clearToken();
    skipBlanks();
    const size_t start = position;
    readNumber();
    word.scanned = token;
    clearToken();
    size_t end = position;
    while (!endsValue(end))
        ++end;
    word.text.assign(line + start, end - start);
    position = end;
    word.missing = word.text.empty();
    word.intValue = std::atoi(word.scanned.c_str());
    word.floatValue = static_cast<float>(std::atof(word.scanned.c_str()));
    return word;
}

bool NumberWord::keepsPrevious() const
{
    // Decides by the leftovers after the scan. "1e5" scans as 1 with "e5" left over, and "1e-3"
    // leaves "e-3": both keep the old value. "2em" has no digit after the 'e', so its 2 is taken.
    if (outOfRange)
        return true;
    const std::string rest = text.substr(scanned.size());
    auto digit = [&rest](size_t at) { return at < rest.size() && rest[at] >= '0' && rest[at] <= '9'; };
    if (!rest.empty() && (rest[0] == 'e' || rest[0] == 'E') &&
        (digit(1) || (rest.size() > 1 && (rest[1] == '+' || rest[1] == '-') && digit(2))))
        return true;
    std::string lower;
    // One sign is dropped before the comparison, so "-inf" and "+nan" match too. Only the first
    // three letters count.
    for (char c : text.substr(!text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0))
        lower += folded(c);
    return lower.compare(0, 3, "nan") == 0 || lower.compare(0, 3, "inf") == 0;
}

NumberWord KeywordLineReader::nextWholeNumber()
{
    NumberWord word = nextNumberWord();
    if (word.missing)
        return word;
    // The integer the scanned characters begin with, as atoi reads it, but
    // beyond 32 bits refused rather than wrapped.
    errno = 0;
    // 3000000000 fits a long long but not 32 bits, so outOfRange is set and intValue becomes 0.
    // keepsPrevious then makes the caller keep its setting.
    const long long wide = std::strtoll(word.scanned.c_str(), nullptr, 10);
    word.outOfRange = errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX;
    word.intValue = word.outOfRange ? 0 : static_cast<int32_t>(wide);
    // Leftovers mean the word is not one number; wellFormed stays false while intValue still holds
    // what was scanned.
    if (word.text != word.scanned)
        return word;
    int32_t value = 0;
    // Refuses what strtoll reads in part: "1.5" and "1-2" both have intValue 1 but are not well
    // formed.
    word.wellFormed = parseWholeNumber(word.scanned, value);
    return word;
}

NumberWord KeywordLineReader::nextReal()
{
    NumberWord word = nextNumberWord();
    if (word.missing)
        return word;
    // In IEEE arithmetic a number too large for a float, such as 1 followed by 39 zeros, narrows
    // to infinity and is caught here.
    word.outOfRange = !std::isfinite(word.floatValue);
    if (word.text != word.scanned)
        return word;
    char* end = nullptr;
    std::strtod(word.scanned.c_str(), &end);
    // strtod must consume all that was scanned: it stops after "1.2" in "1.2.3", so that word is
    // not well formed though its value is 1.2.
    if (end != word.scanned.c_str() + word.scanned.size())
        return word;
    word.wellFormed = !word.outOfRange;
    return word;
}

void KeywordLineReader::warn(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string what = formatted(format, arguments);
    va_end(arguments);
    // The finished text goes in as an argument, not as the format, so a percent sign quoted from
    // the file is printed as it stands.
    reportWarning(fileName, "line %d: %s", lineNumber, what.c_str());
}

void KeywordLineReader::error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string what = formatted(format, arguments);
    va_end(arguments);
    reportError(fileName, "line %d: %s", lineNumber, what.c_str());
}

void KeywordLineReader::warnNotANumber(const NumberWord& word, bool whole, const char* what, const std::string& kept)
{
    const char* reason = nullptr;
    // Range comes first: a word can be all digits and still be refused, and calling it not a
    // number would mislead.
    if (word.outOfRange)
        reason = whole ? "is beyond the range of a 32-bit integer" : "is beyond the range of a 32-bit float";
    else if (whole)
        reason = "is not a whole number: write digits, with '-' before a negative one";
    else
        reason = "is not a number: write digits and one '.', with '-' before a negative one and no exponent";
    warn("%s '%s' %s; it stays %s.", what ? what : keyword.c_str(), shown(word.text).c_str(), reason, kept.c_str());
}

void KeywordLineReader::warnTaken(const NumberWord& word, bool whole, const char* what, const std::string& taken)
{
    const char* reason = whole ? "is not a whole number: it is read as %s, the number it begins with (0 when none); "
                                 "write digits, with '-' before a negative one"
                               : "is not a number: it is read as %s, the number it begins with (0 when none); "
                                 "write digits and one '.', with '-' before a negative one";
    char because[256];
    // The reason holds a %s of its own, so it is filled in here before warn receives it as a plain
    // argument.
    std::snprintf(because, sizeof because, reason, taken.c_str());
    warn("%s '%s' %s.", what ? what : keyword.c_str(), shown(word.text).c_str(), because);
}

// Stores nothing itself: the result tells the caller whether to store the scanned value. Call it
// for words that are present but not well formed, as it warns either way.
bool KeywordLineReader::takeOrKeep(const NumberWord& word, bool whole, const char* what, const std::string& taken,
                                   const std::string& kept)
{
    if (word.keepsPrevious()) {
        warnNotANumber(word, whole, what, kept);
        return false;
    }
    warnTaken(word, whole, what, taken);
    return true;
}

namespace {

std::string realText(float value)
{
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(value));
    return number;
}

std::string keptText(const float* values, int count)
{
    std::string text;
    char number[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, "%s%g", i ? " " : "", static_cast<double>(values[i]));
        text += number;
    }
    return text;
}

}  // namespace

bool KeywordLineReader::readInt(int32_t& value, const char* what)
{
    // A missing number stores 0 without a warning. With value at 1024, "800x600" warns and stores
    // 800, while "1e5" warns and leaves 1024.
    const NumberWord word = nextWholeNumber();
    if (word.missing) {
        value = 0;
        return true;
    }
    if (!word.wellFormed && !takeOrKeep(word, true, what, std::to_string(word.intValue), std::to_string(value)))
        return false;
    value = word.intValue;
    return true;
}

bool KeywordLineReader::readFloat(float& value, const char* what)
{
    return readFloats(&value, 1, what);
}

// Reads at most four numbers into a local array and touches values only once all are judged. "1
// 2x" with a count of 4 stores 1 2 0 0 and warns about "2x"; "1 2e5 3" stores nothing.
bool KeywordLineReader::readFloats(float* values, int count, const char* what)
{
    float read[4] = {};
    NumberWord words[4];
    bool keep = false;
    NumberWord first;
    for (int i = 0; i < count && i < 4; ++i) {
        words[i] = nextReal();
        if (words[i].missing)
            read[i] = 0.0f;
        else
            read[i] = words[i].floatValue;
        // The first offending word is remembered for the single warning, while the loop goes on so
        // the remaining values are still passed over.
        if (!words[i].missing && !words[i].wellFormed && words[i].keepsPrevious() && !keep) {
            keep = true;
            first = words[i];
        }
    }
    // One value plainly not what was written keeps them all.
    if (keep) {
        warnNotANumber(first, false, what, keptText(values, count));
        return false;
    }
    for (int i = 0; i < count && i < 4; ++i)
        if (!words[i].missing && !words[i].wellFormed)
            warnTaken(words[i], false, what, realText(read[i]));
    std::copy(read, read + std::min(count, 4), values);
    return true;
}

bool KeywordLineReader::readFloat3(Float3& value, const char* what)
{
    // Filled with the current value so that a warning can quote what is kept.
    float xyz[3] = {value.x, value.y, value.z};
    if (!readFloats(xyz, 3, what))
        return false;
    value = Float3{xyz[0], xyz[1], xyz[2]};
    return true;
}
