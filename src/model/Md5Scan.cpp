/*
 * Walks the text of an MD5 file piece by piece, turns its lines into values and says what is wrong
 * with them. The scans share one current piece in line_: readLine replaces it, and it stays
 * current when a scan ends, so the scans must run in the order of the file's blocks. readNumbers
 * reads from the raw text instead and then moves lines_ to where it stopped. Faults of single
 * entries gather in three capped lists that are printed by sayCutLines and allFinite, while other
 * messages are printed at once. At the bottom, scanFast and readFloat parse plain numbers
 * themselves and leave the other forms to the C library.
 */
#include "model/Md5Scan.h"

#include "platform/Messages.h"
#include "platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool readMd5File(const std::string& path, std::string& text)
{
    const FileRead result = readWholeFile(path, text);
    if (result == FileRead::notOpened)
        std::printf("Error: could not open file '%s'!\n", path.c_str());
    return result == FileRead::ok;
}

// text and path are kept as references and lineBuffer as a pointer, so all three must outlive the
// scanner. The buffer starts out empty, so the first scan finds nothing to match on it and reads
// the first line.
Md5Scanner::Md5Scanner(const std::string& text, char (&lineBuffer)[kLineSize], const std::string& path)
    : text_(text), lines_(text), line_(lineBuffer), path_(path)
{
    line_[0] = '\0';
}

bool Md5Scanner::readLine()
{
    if (lines_.next(line_, kLineSize))
        return true;
    // Nothing of the last line may be matched twice once the text is over.
    line_[0] = '\0';
    return false;
}

bool Md5Scanner::block(const char* prefix, size_t length, const std::string& missing, const std::string& absent)
{
    return findBlock(prefix, length) || blockNotFound(missing, absent);
}

// The current line is tested before any is read, so a block line on which the last scan stopped is
// still found. That starting line does not count towards passedContent_; only lines read here do.
bool Md5Scanner::findBlock(const char* prefix, size_t length)
{
    passedContent_ = false;
    while (std::strncmp(line_, prefix, length) != 0) {
        if (!readLine())
            return false;
        passedContent_ = passedContent_ || holdsContent();
    }
    return true;
}

bool Md5Scanner::blockNotFound(const std::string& missing, const std::string& absent)
{
    if (absent.empty() || !passedContent_)
        return ended(missing);
    error("the file has no %s.\n", absent.c_str());
    return false;
}

namespace {
bool isSpace(char c);
}

bool Md5Scanner::holdsContent() const
{
    const size_t length = std::strlen(line_);
    // A piece without '\n' is either part of a line longer than the buffer, which counts, or the
    // unfinished end of the text, which does not; remaining() tells them apart.
    if (length == 0 || (line_[length - 1] != '\n' && remaining() == 0))
        return false;
    const char* at = line_;
    while (isSpace(*at))
        ++at;
    return *at != '\0' && *at != '}' && !(at[0] == '/' && at[1] == '/');
}

// Works on the raw text, so numbers may be spread over lines in any way; the '\0' behind the text
// stops the loops. With count 3 and "1 2 x" to come, two values are stored, 2 is returned and the
// next readLine starts at "x".
int32_t Md5Scanner::readNumbers(float* values, int32_t count)
{
    const char* begin = text_.c_str();
    const char* at = begin + lines_.offset();
    int32_t read = 0;
    for (int32_t i = 0; i < count; ++i, ++read) {
        // fscanf consumes the white space even when no number follows it.
        while (isSpace(*at))
            ++at;
        const char* after = nullptr;
        float value = readFloat(at, &after);
        if (after == at)
            break;
        values[i] = value;
        at = after;
    }
    skipTo(static_cast<size_t>(at - begin));
    return read;
}

// The offset of lines_ lies just behind the current piece, so its length leads back to its start.
// This holds only while line_ is the last piece taken: readNumbers moves lines_ on but leaves
// line_ alone, so the offset must be fetched before it and handed to finiteAt or cutShortAt.
size_t Md5Scanner::pieceOffset() const
{
    return lines_.offset() - std::strlen(line_);
}

int32_t Md5Scanner::lineNumberAt(size_t offset) const
{
    const auto end = text_.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text_.size()));
    return 1 + static_cast<int32_t>(std::count(text_.begin(), end, '\n'));
}

void Md5Scanner::cutShortKeyword(const char* keyword, const Entry& entry, int assigned, int expected)
{
    if (assigned < 1) {
        // Only the keyword says that the line was meant as an entry.
        const char* at = line_;
        while (isSpace(*at))
            ++at;
        const size_t length = std::strlen(keyword);
        // The keyword has to end where the word ends, or "vert" would also match a line that
        // begins with "vertex".
        if (std::strncmp(at, keyword, length) != 0 || !(isSpace(at[length]) || at[length] == '\0'))
            return;
    }
    // assigned is EOF, a negative number, when the line ended before any value; the message should
    // then say 0.
    sayCut(entry, assigned < 0 ? 0 : assigned, expected, pieceOffset());
}

void Md5Scanner::cutShortAt(const Entry& entry, int given, int expected, size_t offset)
{
    if (given < expected)
        sayCut(entry, given, expected, offset);
}

void Md5Scanner::sayCut(const Entry& entry, int given, int expected, size_t offset)
{
    const std::string name = entry.kind + (" " + std::to_string(entry.index)) + entry.where;
    addCapped(cut_, "Warning", offset,
              name + " is cut short: it gives " + std::to_string(given) + " of its " + std::to_string(expected) +
                  " values, the rest are read as 0; write the whole line.",
              "more lines are cut short; they are not listed.");
}

// Counts every call but makes text for the first six only: five with their own message, the sixth
// with rest. With eight faulty entries, five are named, the sixth line says that more follow, and
// the last two only raise the count.
void Md5Scanner::addCapped(CappedLines& lines, const char* kind, size_t offset, const std::string& what,
                           const char* rest)
{
    // A file broken everywhere would bury its other lines.
    constexpr int32_t kLinesSaid = 5;
    ++lines.count;
    if (lines.count > kLinesSaid + 1)
        return;
    const std::string text = "line " + std::to_string(lineNumberAt(offset)) + ": " +
                             (lines.count <= kLinesSaid ? what : std::string(rest)) + "\n";
    // The text goes through "%s" because it can hold names, in which a '%' would otherwise be
    // taken for a conversion.
    lines.said += reportLine(kind, "%s", text.c_str());
}

// Only the texts are cleared. The counts stay, so a second call repeats nothing and the limit of
// five holds for the scanner's whole life.
void Md5Scanner::sayCutLines()
{
    const std::string lines = cut_.said + unclosed_.said;
    std::fputs(lines.c_str(), stdout);
    if (said_)
        *said_ += lines;
    cut_.said.clear();
    unclosed_.said.clear();
}

namespace {

// inf - inf and nan - nan are both nan, which equals nothing, while a finite value less itself is
// 0. A build with -ffast-math may fold this to true, and the check would be lost.
bool isFiniteValue(float value)
{
    return value - value == 0.0f;
}

// Expects a value that isFiniteValue refused; a finite one would be named as an infinity.
const char* notFiniteName(float value)
{
    return value != value ? "nan" : value > 0.0f ? "inf" : "-inf";
}

}  // namespace

// Stops at the first bad value, so notFinite_ counts entries and not values.
void Md5Scanner::finiteAt(const Entry& entry, const float* values, int32_t count, size_t offset)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!isFiniteValue(values[i])) {
            sayNotFinite(entry, values[i], offset);
            return;
        }
    }
}

void Md5Scanner::sayNotFinite(const Entry& entry, float value, size_t offset)
{
    const std::string name = entry.kind + (" " + std::to_string(entry.index)) + entry.where;
    addCapped(notFinite_, "Error", offset,
              name + " holds " + notFiniteName(value) + ", which is not a finite number; write a number there.",
              "more lines hold values that are not finite numbers; they are not listed.");
}

// The count outlives the cleared text, so once an entry was refused every later call returns false
// too, without listing the entries again. The number in the message includes entries beyond the
// cap: with eight, six lines are listed and the message says 8.
bool Md5Scanner::allFinite(const char* what)
{
    if (notFinite_.count == 0)
        return true;
    std::fputs(notFinite_.said.c_str(), stdout);
    if (said_)
        *said_ += notFinite_.said;
    notFinite_.said.clear();
    error("%s holds values that are not finite numbers (%d %s, see above): it cannot be drawn, so it is not "
          "loaded.\n",
          what, notFinite_.count, notFinite_.count == 1 ? "line" : "lines");
    return false;
}

void Md5Scanner::closingBrace(const std::string& block, bool readFirst)
{
    if (readFirst && !readLine())
        return;  // the text ends: the next scan says what is missing
    for (;;) {
        const char* at = line_;
        while (isSpace(*at))
            ++at;
        // The line with the brace stays current; it is not consumed here.
        if (*at == '}')
            return;
        if (*at != '\0' && !(at[0] == '/' && at[1] == '/'))
            break;
        if (!readLine()) {
            // Only the last block of a file can end there and still be read.
            addCapped(unclosed_, "Warning", text_.size(),
                      "the file ends before the '}' that closes " + block + "; end the block with '}'.",
                      "more blocks are not closed; they are not listed.");
            // Reached only when the text is over. The offset given above is the end of the text,
            // so the warning carries the number of the last line.
            noteContentFault();
            return;
        }
    }
    sayUnclosed(block);
}

void Md5Scanner::sayUnclosed(const std::string& block)
{
    addCapped(unclosed_, "Warning", pieceOffset(),
              block + " has no closing '}': this line comes where it should be; end the block with '}' (or check "
                      "its count).",
              "more blocks are not closed; they are not listed.");
    noteContentFault();
}

// Reads into a scratch buffer, so line_ keeps the piece it had. Does nothing when offset is not
// ahead of the walk.
void Md5Scanner::skipTo(size_t offset)
{
    // Whole pieces are handed out only up to offset, so the next readLine
    // starts exactly there, as fgets would after fscanf.
    char scratch[kLineSize];
    while (lines_.offset() < offset) {
        // The size given to next includes the '\0', hence gap + 1 to get gap characters. A gap of
        // 1500 without newlines takes two rounds, 1023 characters and then 477.
        size_t gap = std::min(offset - lines_.offset(), kLineSize - 1);
        if (!lines_.next(scratch, gap + 1))
            break;
    }
}

// The current line is already read and does not count as room. With minBytes 8, a count of 1000
// needs 8000 characters after it.
bool Md5Scanner::countFits(const char* keyword, int32_t count, int64_t minBytes, const std::string& where)
{
    if (count < 0) {
        error("%s %d%s is negative.\n", keyword, count, where.c_str());
        return false;
    }
    // Widened before multiplying, since a large count times minBytes would overflow 32 bits.
    if (static_cast<int64_t>(count) * minBytes > static_cast<int64_t>(remaining())) {
        error("%s %d%s is more than the rest of the file can hold.\n", keyword, count, where.c_str());
        return false;
    }
    return true;
}

void Md5Scanner::error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    say("Error", format, arguments);
    va_end(arguments);
}

void Md5Scanner::warning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    say("Warning", format, arguments);
    va_end(arguments);
}

// Builds the line without printing it, which lets addCapped hold it back until the whole file has
// been read.
std::string Md5Scanner::reportLine(const char* kind, const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    std::string line = formatReport(kind, path_, format, arguments);
    va_end(arguments);
    return line;
}

void Md5Scanner::say(const char* kind, const char* format, va_list arguments)
{
    const std::string line = formatReport(kind, path_, format, arguments);
    std::fputs(line.c_str(), stdout);
    if (said_)
        *said_ += line;
}

bool Md5Scanner::ended(const std::string& missing)
{
    error("the file ends before %s.\n", missing.c_str());
    return false;
}

// Keeps at most size - 1 characters, so a field of 64 gets 63 and the '\0'. size must not be 0, as
// size - 1 would wrap round to a huge length.
void copyName(char* field, size_t size, const char* word)
{
    size_t length = std::min(std::strlen(word), size - 1);
    std::memcpy(field, word, length);
    field[length] = '\0';
}

bool Md5Scanner::headerLines(HeaderLine* lines, size_t count, const char* const* blockPrefixes, size_t prefixCount)
{
    // Where the last header line was found: a text that ends before its
    // blocks is read on from there, as if the walk had stopped at that line.
    size_t foundOffset = lines_.offset();
    std::string foundLine = line_;
    for (;;) {
        // Tested before the header patterns, so a block's first line is left for the block scan
        // and never tried as a header.
        for (size_t p = 0; p < prefixCount; ++p)
            if (std::strncmp(line_, blockPrefixes[p], std::strlen(blockPrefixes[p])) == 0)
                return true;
        bool all = true;
        for (size_t k = 0; k < count; ++k) {
            HeaderLine& header = lines[k];
            // A line already found is not tried again, so the first of two equal header lines
            // wins.
            if (!header.found) {
                // A set number pointer selects the integer form, otherwise word is filled.
                // scanLine does not know the size of word, so the pattern has to carry a width
                // that fits it.
                header.found = header.number ? scanLine(line_, header.pattern, header.number) == 1
                                             : scanLine(line_, header.pattern, header.word) == 1;
                if (header.found) {
                    foundOffset = lines_.offset();
                    foundLine = line_;
                }
            }
            all = all && header.found;
        }
        if (all)
            return true;
        if (!readLine()) {
            // Both have to go back: the failed readLine emptied line_, and lines_ stands at the
            // end. If no header line was found, this restores the state on entry.
            lines_.seek(foundOffset);
            copyName(line_, kLineSize, foundLine.c_str());
            return false;
        }
    }
}

bool Md5Scanner::checkVersion(const HeaderLine& version, int32_t& formatVersion)
{
    if (!version.found) {
        formatVersion = 10;
        warning("the file has no MD5Version line; it is read as version 10.\n");
        return true;
    }
    if (formatVersion != 10) {
        // This line goes to standard output only; the one from error is also appended to said_.
        std::printf("Error: This version (%d) is not supported.\n", formatVersion);
        error("MD5Version %d is not read, only version 10 is; export the file as MD5 version 10.\n", formatVersion);
        return false;
    }
    return true;
}

bool Md5Scanner::missingLine(const char* keyword, const char* before)
{
    error("the file has no %s line; write it among the header lines, before %s.\n", keyword, before);
    return false;
}

namespace {

// The range from '\t' to '\r' also holds '\n', '\v' and '\f', so this is the set of isspace in the
// C locale, whatever locale is set.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// plain means that value and end were written. unsure means that neither was touched and the C
// library has to read the text.
enum class Number { none, plain, unsure };

// M / 10^k with M < 2^53 and k <= 22 is one correctly rounded double division
// (both operands exact). Rounding that double to float gives the correctly
// rounded float unless the double sits exactly on a midpoint between two
// floats, where the decimal may lie to either side: then false.
bool decimalToFloat(uint64_t mantissa, int k, float* value)
{
    // 1e22 is the last power of ten that a double holds exactly, because 5^22 is below 2^53 and
    // 5^23 is not.
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // k is negative when the exponent outweighs the fraction digits, as in "1e3" with k = -3;
    // from_chars takes those.
    if (mantissa > (uint64_t(1) << 53) || k < 0 || k > 22)
        return false;
    // The quotient is 0 or between 1e-22 and 2^53, so as a float it is never subnormal or out of
    // range, and the 29 spare bits counted below hold for it.
    double quotient = double(mantissa) / kPowers[k];
    uint64_t bits;
    std::memcpy(&bits, &quotient, sizeof bits);
    // 53 - 24 = 29 bits below a float's last place; a midpoint has only the top one set.
    if ((bits & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28))
        return false;
    *value = float(quotient);
    return true;
}

// [+-] digits [. digits] [e [+-] digits] with at least one mantissa digit, and
// nothing after it that scanf or strtof could still take as part of a number.
Number plainFloat(const char* at, const char** end, float* value)
{
    const char* p = at;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    uint64_t mantissa = 0;
    int mantissaDigits = 0; // beyond 19 the mantissa is not kept, only counted
    int fractionDigits = 0;
    while (isDigit(*p)) {
        // Nineteen digits always fit in 64 bits. Leading zeros count as well, so "0." followed by
        // nineteen digits already goes to from_chars.
        if (++mantissaDigits <= 19)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
        ++p;
    }
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) {
            if (++mantissaDigits <= 19)
                mantissa = mantissa * 10 + uint64_t(*p - '0');
            ++fractionDigits;
            ++p;
        }
    }
    if (mantissaDigits == 0)
        return Number::unsure; // no number, or inf, nan, "-.": sscanf decides
    int exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        bool negativeExponent = *e == '-';
        if (*e == '+' || *e == '-')
            ++e;
        if (!isDigit(*e))
            return Number::unsure;
        while (isDigit(*e)) {
            // Growth stops at six digits, so a very long exponent cannot overflow the int; such a
            // value is then judged by from_chars.
            if (exponent < 100000)
                exponent = exponent * 10 + (*e - '0');
            ++e;
        }
        exponent = negativeExponent ? -exponent : exponent;
        p = e;
    }
    // "0x1A" would otherwise end as 0 before the 'x', where strtof reads a hexadecimal number.
    if (isLetter(*p) || *p == '.' || *p == '_')
        return Number::unsure;
    float parsed = 0.0f;
    // The exponent is folded into the divisor: "1.25e1" has mantissa 125 and k = 2 - 1 = 1, and
    // 125 / 10 is 12.5.
    if (mantissaDigits > 19 || !decimalToFloat(mantissa, fractionDigits - exponent, &parsed)) {
        // Starts behind the sign, because from_chars accepts no '+'; the sign is put back at the
        // end.
        std::from_chars_result result = std::from_chars(digits, p, parsed);
        if (result.ec != std::errc() || result.ptr != p)
            return Number::unsure; // out of range: strtof's own answer is wanted
    }
    *value = negative ? -parsed : parsed;
    *end = p;
    return Number::plain;
}

// [+-] one to nine digits: a value that needs no overflow rule.
Number plainInt(const char* at, const char** end, int* value)
{
    const char* p = at;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    int64_t parsed = 0;
    int digits = 0;
    // A tenth digit is taken only to notice that the number is too long. What follows the digits
    // does not matter here: %d stops there as well, so "0x10" gives 0 either way.
    while (isDigit(*p) && digits < 10) {
        parsed = parsed * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || digits == 10)
        return Number::unsure;
    *value = int(negative ? -parsed : parsed);
    *end = p;
    return Number::plain;
}

} // namespace

// Walks pattern and line side by side. The pointers in out carry no type, so they must match the
// pattern's conversions in order. Once unsure is set, the returned 0 means nothing and earlier
// outputs may already be filled; scanLine then reads the whole line again with sscanf.
int scanFast(const char* line, const char* pattern, void* const* out, int outCount, bool& unsure)
{
    const char* in = line;
    int assigned = 0;
    int next = 0;
    // What sscanf returns when the line ends where more was wanted.
    auto ended = [&] { return assigned > 0 ? assigned : EOF; };
    for (const char* f = pattern; *f;) {
        if (isSpace(*f)) {
            while (isSpace(*f))
                ++f;
            while (isSpace(*in))
                ++in;
            continue;
        }
        if (*f != '%') {
            if (*in == '\0')
                return ended();
            if (*in != *f)
                return assigned;
            ++in;
            ++f;
            continue;
        }
        ++f;
        bool skip = *f == '*';
        if (skip)
            ++f;
        size_t width = 0;
        while (isDigit(*f))
            width = width * 10 + size_t(*f++ - '0');
        char conversion = *f++;
        while (isSpace(*in))
            ++in;
        if (*in == '\0')
            return ended();
        if (conversion == 's') {
            const char* start = in;
            // Without a width the word can be as long as the line, and the target needs room for
            // that and the '\0'. With %63s it needs 64 characters.
            size_t limit = width ? width : SIZE_MAX;
            while (*in && !isSpace(*in) && size_t(in - start) < limit)
                ++in;
            if (!skip) {
                if (next >= outCount) {
                    unsure = true;
                    return 0;
                }
                char* target = static_cast<char*>(out[next++]);
                std::memcpy(target, start, size_t(in - start));
                target[in - start] = '\0';
                ++assigned;
            }
            continue;
        }
        // Only bare %d and %f are parsed here; a skipped number or one with a width, such as %*f
        // or %5d, is left to sscanf.
        if ((conversion != 'd' && conversion != 'f') || skip || width != 0 || next >= outCount) {
            unsure = true;
            return 0;
        }
        const char* end = in;
        Number number = conversion == 'd' ? plainInt(in, &end, static_cast<int*>(out[next]))
                                          : plainFloat(in, &end, static_cast<float*>(out[next]));
        // This also covers text that is no number at all, such as "(" where %d is wanted; sscanf
        // then decides the count.
        if (number != Number::plain) {
            unsure = true;
            return 0;
        }
        ++next;
        ++assigned;
        in = end;
    }
    return assigned;
}

float readFloat(const char* text, const char** end)
{
    float value = 0.0f;
    if (plainFloat(text, end, &value) == Number::plain)
        return value;
    char* after = nullptr;
    // A number too large for a float, such as "1e999", ends up here and becomes infinity, which
    // finite and finiteAt can then report.
    value = std::strtof(text, &after);
    *end = after;
    return value;
}
