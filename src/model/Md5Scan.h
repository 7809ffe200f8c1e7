#pragma once

#include "platform/TextLines.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

// Reads an MD5 mesh or animation file whole. A file that cannot be opened
// is said so here; a refused one (a device, too large) has had its line.
bool readMd5File(const std::string& path, std::string& text);

// The line walk and the four scans shared by the MD5 mesh and animation
// readers. The text is read piece by piece, as fgets would read the file, into
// the record's own line buffer; every scan starts on the line where the
// previous one ended. A scan that reaches the end of the text says what it was
// still waiting for ("Error: '<path>': the file ends before ...") and reports
// false, so no file can make a reader wait forever.
class Md5Scanner {
public:
    static constexpr size_t kLineSize = 1024;

    Md5Scanner(const std::string& text, char (&lineBuffer)[kLineSize], const std::string& path);

    // The next piece into the line buffer; at the end the buffer is emptied and false returned.
    bool readLine();

    // Header scan: parse(line) returns what sscanf returned; lines are read until it is 1.
    template <class Parse>
    bool header(Parse parse, const std::string& missing)
    {
        while (parse(static_cast<const char*>(line_)) != 1) {
            if (!readLine())
                return ended(missing);
        }
        return true;
    }

    // One value line of a header: keyword's value read with pattern (one
    // %d into number, or one %s into word).
    struct HeaderLine {
        const char* keyword;
        const char* pattern;
        int32_t* number;
        char* word;
        bool found;
    };
    // Exporters write the header lines in any order and leave some out: from
    // the current line on, each line is tried against every header line not
    // yet found, until all are found (the last one's line stays current), a
    // line begins with one of the block prefixes (it stays current, for the
    // block scan) or the text ends (false).
    bool headerLines(HeaderLine* lines, size_t count, const char* const* blockPrefixes, size_t prefixCount);
    // The MD5Version line's value: a missing line is read as version 10 with
    // a warning; any version but 10 is refused, with the fixed line.
    bool checkVersion(const HeaderLine& version, int32_t& formatVersion);
    // "the file has no <keyword> line ...", and false.
    bool missingLine(const char* keyword, const char* before);

    // Block scan: lines are read until the current one begins with length characters of prefix.
    // When the text ends first, a file that went on past the place of the
    // block says "the file has no <absent>"; a file cut short there says it
    // ends before <missing>. An empty absent always says the latter.
    bool block(const char* prefix, size_t length, const std::string& missing, const std::string& absent = "");
    // The same scan without a message when the text ends first.
    bool findBlock(const char* prefix, size_t length);
    // After a findBlock that failed: the message of block, and false.
    bool blockNotFound(const std::string& missing, const std::string& absent);

    // Fixed block: each of count entries takes the next line, whatever it holds.
    template <class Parse>
    bool fixedBlock(int32_t count, Parse parse, const std::string& missing)
    {
        for (int32_t i = 0; i < count; ++i) {
            if (!readLine())
                return ended(missing);
            parse(static_cast<const char*>(line_), i);
        }
        return true;
    }

    // Counted scan: the current line is parsed into entry i, then the next line is
    // read; entry i is filled only if the parse assigned at least one value.
    template <class Parse>
    bool counted(int32_t count, Parse parse, const std::string& missing)
    {
        int32_t filled = 0;
        while (filled < count) {
            int assigned = parse(static_cast<const char*>(line_), filled);
            bool more = readLine();
            if (assigned >= 1)
                ++filled;
            if (!more && filled < count)
                return ended(missing);
        }
        return true;
    }

    // fscanf("%f") repeated count times from the position after the current line:
    // white space is skipped, the first word that is no number ends the stream and
    // the values not read keep what they hold. The next readLine gets the rest of
    // the line on which the stream stopped. Returns how many values were read.
    int32_t readNumbers(float* values, int32_t count);

    // The current line.
    std::string lineText() const { return line_; }

    // Characters not yet read.
    size_t remaining() const { return text_.size() - lines_.offset(); }

    // A count read from the file: not negative, and each of its entries needs at
    // least minBytes of the text still to come. where follows the keyword in messages.
    bool countFits(const char* keyword, int32_t count, int64_t minBytes, const std::string& where = "");

    // Offset in the text of the current piece: cheap to keep, and turned into
    // a line number only for a message.
    size_t pieceOffset() const;

    // An entry's line that gave fewer values than its pattern holds: the rest
    // read as 0, as the format says, but a file cut inside a value must not
    // load without a word. Kept until sayCutLines, which a reader calls once
    // the file has been read: a file that fails has its own line already.
    // Said for the first few lines of a file.
    // The entry is named "<kind> <index><where>" ("weight 4 of mesh 0"), made
    // only for a line that is cut, so reading whole lines costs nothing.
    struct Entry {
        const char* kind;
        int32_t index;
        const std::string& where;
    };
    // A line that gives nothing (a blank line in a block) is an entry of zeros, as the format has it.
    void cutShort(const Entry& entry, int assigned, int expected)
    {
        if (assigned >= 1 && assigned < expected)
            sayCut(entry, assigned, expected, pieceOffset());
    }
    // The same for an entry whose line could still be a comment: only a line
    // that begins with keyword (after white space) is cut.
    void cutShortEntry(const char* keyword, const Entry& entry, int assigned, int expected)
    {
        if (assigned < expected)
            cutShortKeyword(keyword, entry, assigned, expected);
    }
    // For an entry known to be one whatever it gives (a frame block), on the
    // line of the piece at pieceOffset: cut whenever given is below expected, 0 included.
    void cutShortAt(const Entry& entry, int given, int expected, size_t pieceOffset);
    void sayCutLines();

    // A value that is not a finite number (nan, inf, or beyond a float's
    // range) cannot be skinned or drawn: the entry is named with its line (the
    // first few of a file) and the file is refused once read (allFinite).
    // Inline, and the line found only for a value that is not finite: this
    // runs for every entry of a file.
    void finite(const Entry& entry, std::initializer_list<float> values)
    {
        for (float value : values)
            if (!(value - value == 0.0f)) {
                sayNotFinite(entry, value, pieceOffset());
                return;
            }
    }
    void finiteAt(const Entry& entry, const float* values, int32_t count, size_t pieceOffset);
    // Says the entries finite named, then why the file is refused; true when there were none.
    // what names the file's content ("the model").
    bool allFinite(const char* what);

    // After a block's last entry: the next line that is neither blank nor a
    // comment must begin with "}". One that does not is named with its line
    // and stays current, so the next scan still starts on it. readFirst: the
    // current line is the last entry's (a fixed block), not the one after it.
    // Said with the cut lines, and counted as a content fault.
    void closingBrace(const std::string& block, bool readFirst);
    // The current line stands where block's "}" should be.
    void sayUnclosed(const std::string& block);

    // One line "Error: '<path>': <what>" on standard output.
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One line "Warning: '<path>': <what>" on standard output.
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // From now on every line said by error and warning is also appended to
    // said, when it is not null.
    void recordSaid(std::string* said) { said_ = said; }

private:
    bool ended(const std::string& missing);
    // The current piece holds a line of its own other than white space, a
    // comment or a '}': a cut file's last, unfinished line does not count.
    bool holdsContent() const;
    void sayCut(const Entry& entry, int given, int expected, size_t pieceOffset);
    void sayNotFinite(const Entry& entry, float value, size_t pieceOffset);
    void cutShortKeyword(const char* keyword, const Entry& entry, int assigned, int expected);
    // Number (from 1) of the file line that holds the character at offset.
    int32_t lineNumberAt(size_t offset) const;
    std::string reportLine(const char* kind, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void say(const char* kind, const char* format, va_list arguments);
    void skipTo(size_t offset);

    // Lines of one kind said for the first few of a file, then one line for the rest.
    struct CappedLines {
        int32_t count = 0;
        std::string said;
    };
    void addCapped(CappedLines& lines, const char* kind, size_t offset, const std::string& what,
                   const char* rest);

    const std::string& text_;
    TextLines lines_;
    char* line_;
    const std::string& path_;
    std::string* said_ = nullptr;
    // The last findBlock passed a line that holds something (see holdsContent).
    bool passedContent_ = false;
    CappedLines cut_;
    CappedLines unclosed_;
    CappedLines notFinite_;
};

// sscanf(line, pattern, out...) for the patterns of the MD5 readers, without
// sscanf's cost on the lines real files hold. The pattern is walked here for
// white space, plain characters, %d, %f, %s, %Ns and %*s; a number written in
// any but the plain decimal form (hex, inf, nan, a bare exponent, an int of ten
// digits or more), or a value from_chars cannot give exactly, hands the whole
// line to sscanf itself, so every line means what sscanf makes of it. Returns
// what sscanf returns.
int scanFast(const char* line, const char* pattern, void* const* out, int outCount, bool& unsure);

template <class... Out>
int scanLine(const char* line, const char* pattern, Out*... out)
{
    void* const outputs[] = {static_cast<void*>(out)...};
    bool unsure = false;
    int assigned = scanFast(line, pattern, outputs, int(sizeof...(Out)), unsure);
    if (!unsure)
        return assigned;
    return std::sscanf(line, pattern, out...);
}

// A plain decimal float at text (after white space), as strtof reads it; the
// end of the number in *end, or text when there is none. strtof is asked
// whenever the number is not in the plain form.
float readFloat(const char* text, const char** end);

// The first word that %s read from a line, cut to a field of size characters.
void copyName(char* field, size_t size, const char* word);
