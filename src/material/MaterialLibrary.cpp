/*
 * Reads text material files into Material records and looks them up by name. readFile loads one
 * file and hands its text to readText, which goes through it line by line, makes a new record at
 * an outermost "{" and passes brace-free lines to parseLine. That method splits a line into words
 * with MaterialLexer and fills the fields of the record in current. The records are owned by
 * created, while materials maps names to plain pointers into it, and the three find methods search
 * that map. depth, current, readingPath and readingLine carry the reader's position from method to
 * method, so one text has to be finished before the next begins.
 */
#include "material/Material.h"

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"
#include "platform/WordDistance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Commas and parentheses count as blanks, so "addnormals(a.tga, heightmap(b.tga, 4))" splits into
// addnormals, a.tga, heightmap, b.tga and 4. The NUL at the end of the text is no separator, which
// is why the loops around this also ask atEnd().
bool MaterialLexer::isSeparator() const
{
    switch (*cursor) {
    case ' ':
    case '\t':
    case ',':
    case '(':
    case ')':
    case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

void MaterialLexer::skipSeparators()
{
    while (!atEnd()) {
        // Looking one character ahead stays inside the text, as a '/' is followed at least by the
        // NUL. A comment is recognised only where a word could start: "a//b" stays one word,
        // because readWord does not look for slashes.
        if (cursor[0] == '/' && cursor[1] == '/') {
            while (!atEnd())
                ++cursor;
            return;
        }
        if (!isSeparator())
            return;
        ++cursor;
    }
}

void MaterialLexer::readWord()
{
    while (!atEnd() && !isSeparator())
        token += *cursor++;
}

// The reference is to the lexer's own token, which the next call overwrites, so a caller that
// needs the word longer copies it. At the end of the line or before a comment the result is an
// empty string.
const std::string& MaterialLexer::nextWord()
{
    clearToken();
    skipSeparators();
    readWord();
    return token;
}

MaterialLibrary* MaterialLibrary::instance()
{
    static MaterialLibrary* library = new MaterialLibrary();
    return library;
}

void MaterialLibrary::readFile(const std::string& modelFolder, const std::string& path)
{
    const MaterialFile entry{modelFolder, path};
    // The file is listed before it is opened, so one that fails to load is listed too. Reading the
    // same folder and path again adds no second entry, but does parse the text again.
    if (std::find(filesRead.begin(), filesRead.end(), entry) == filesRead.end())
        filesRead.push_back(entry);
    std::string text;
    FileRead result = readWholeFile(modelPath(modelFolder, path), text);
    if (result == FileRead::notOpened) {
        std::printf("Could not load Material file:'%s'\n", path.c_str());
        noteContentFault();
    }
    if (result != FileRead::ok)
        return;
    readText(text, path);
}

// Scans the whole map, unlike find, and returns the first match in map order when several names
// differ only in case.
Material* MaterialLibrary::findIgnoringCase(const std::string& name) const
{
    for (const auto& entry : materials) {
        const std::string& other = entry.first;
        if (other.size() != name.size())
            continue;
        bool same = true;
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // letters, hence the casts.
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(other[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return entry.second;
    }
    return nullptr;
}

namespace {

// Material files are text files: a line ending of CR LF reads as LF, as it
// does where they were written.
std::string asTextMode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

bool beginsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The text before a line's first "{", blanks around it dropped; empty when
// there is none or it is a comment.
std::string nameBeforeBrace(const std::string& line)
{
    std::string name = line.substr(0, line.find('{'));
    const size_t first = name.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    // A non-blank was found above, so the search from the end finds one too. For "  stone {" the
    // cut text is "  stone ", first is 2 and the last non-blank is at 6, which leaves 6 + 1 - 2 =
    // 5 characters.
    name = name.substr(first, name.find_last_not_of(" \t\r") + 1 - first);
    return beginsWith(name, "//") ? "" : name;
}

}  // namespace

void MaterialLibrary::readText(const std::string& text, const std::string& path)
{
    depth = 0;
    readingPath = path;
    readingLine = 0;
    const std::string content = asTextMode(text);
    TextLines lines(content);
    char buffer[1024];
    std::string previous;
    bool lineStarts = true;
    while (lines.next(buffer, sizeof buffer)) {
        std::string line(buffer);
        if (lineStarts)
            ++readingLine;
        // A line longer than the buffer comes in several pieces. Only a piece that follows a line
        // feed raises readingLine, so the numbers in warnings match the file.
        lineStarts = !line.empty() && line.back() == '\n';
        if (!line.empty() && line.back() == '\n')
            line.pop_back();

        // Skipped before its braces are looked at: "table t { 0, 1 }" must not open a material.
        if (beginsWith(line, "table ")) {
            previous = line;
            continue;
        }
        // Braces are tested for, not counted. A line with both raises and lowers depth once, and a
        // line with either never reaches parseLine.
        const bool opens = line.find('{') != std::string::npos;
        const bool closes = line.find('}') != std::string::npos;
        if (opens) {
            // Only the outermost brace starts a material; nested blocks just raise depth, and
            // their lines go into the same record.
            if (depth == 0) {
                created.push_back(std::make_unique<Material>());
                current = created.back().get();
                // "name {" on one line names the material; a lone "{" takes the line before.
                const std::string before = nameBeforeBrace(line);
                if (!before.empty())
                    previous = before;
                current->name = previous;
                current->sourceFile = path;
                // A name defined twice now leads to the later record. The earlier one stays alive
                // in created, so pointers already handed out remain valid.
                materials[previous] = current;
            }
            ++depth;
        }
        // A table spread over several lines closes braces it never opened;
        // they must not shift the materials that follow.
        if (closes && depth > 0)
            --depth;
        if (!opens && !closes && current)
            parseLine(line);
        // Remembers the candidate name for a lone "{". Empty lines and "// " comments between the
        // name and its brace do not displace it.
        if (!line.empty() && !beginsWith(line, "// "))
            previous = line;
    }
    if (depth > 0)
        reportWarning(path, "the file ends inside a block: a '}' is missing; close the block.\n");
    depth = 0;
}

Material* MaterialLibrary::find(const std::string& name) const
{
    auto found = materials.find(name);
    return found == materials.end() ? nullptr : found->second;
}

// Finds a material whose name goes on with a blank or tab after the given text: "stone" finds
// "stone wall" but passes over "stonework". An exact match is not returned; that is the work of
// find.
Material* MaterialLibrary::findCutAtBlank(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    // In the map's sorted order the names sharing a prefix stand side by side, starting at
    // lower_bound, so the first name without the prefix ends the search.
    for (auto it = materials.lower_bound(name); it != materials.end(); ++it) {
        const std::string& full = it->first;
        if (full.compare(0, name.size(), name) != 0)
            break;
        if (full.size() > name.size() && (full[name.size()] == ' ' || full[name.size()] == '\t'))
            return it->second;
    }
    return nullptr;
}

namespace {

std::string lowered(const std::string& word)
{
    std::string out = word;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every word the reader acts on (lowered). The words it reads after them
// ("addnormals", "heightmap") are not taken for misspelt keywords: the
// "lightmap" of other engines' files is two edits from "heightmap".
const char* const kKeywords[] = {"map",       "diffusemap", "specularmap", "bumpmap",  "normalmap",
                                 "alphatest", "alphafunc",  "twosided",    "normalgreenup"};

// The keyword a word misspells, or "" when it is one or far from all: real
// files hold many words of other engines, and those stay silent. Only words
// of letters are keywords; names, numbers and paths are never near one.
std::string misspeltKeyword(const std::string& lower)
{
    if (lower.empty())
        return "";
    for (char c : lower)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return "";
    std::string best;
    // Starting one above the allowed number means that only words within it can win. On a tie the
    // keyword listed first is kept.
    size_t bestDistance = editsAllowed(lower) + 1;
    for (const char* keyword : kKeywords) {
        const size_t distance = editDistance(lower, keyword);
        if (distance == 0)
            return "";
        if (distance < bestDistance) {
            bestDistance = distance;
            best = keyword;
        }
    }
    return best;
}

bool isImageKeyword(const std::string& lower)
{
    return lower == "map" || lower == "diffusemap" || lower == "specularmap" || lower == "bumpmap" ||
           lower == "normalmap";
}

// A threshold from 0 to 1, written as a plain number.
bool parseThreshold(const std::string& word, float& value)
{
    // strtof would read nothing from an empty word and leave end at its start, which the check
    // below would accept as a complete number 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    const float read = std::strtof(word.c_str(), &end);
    // The whole word has to be consumed, so "0.5x" is refused, as are NaN and infinity. value is
    // written only on success, which lets the caller report the old threshold as the one kept.
    if (end != word.c_str() + word.size() || !std::isfinite(read) || read < 0.0f || read > 1.0f)
        return false;
    value = read;
    return true;
}

}  // namespace

void MaterialLibrary::parseLine(const std::string& line)
{
    if (!current)
        return;
    MaterialLexer lexer;
    lexer.start(line.c_str());
    if (verbose)
        std::printf("\n\nLexer just got '%s'\n", line.c_str());
    // Each keyword takes its own arguments from the lexer, so one line may hold several. Trailing
    // blanks or a comment yield a last empty word, which matches no keyword and gives no warning.
    while (!lexer.atEnd()) {
        const std::string word = lexer.nextWord();
        if (verbose)
            std::printf("token %s \n", word.c_str());
        // Real material files write keywords in every case: diffuseMap, NormalMap.
        const std::string keyword = lowered(word);
        if (keyword == "map") {
            current->mapFilename = lexer.nextWord();
            if (verbose)
                std::printf("map = '%s' \n", current->mapFilename.c_str());
        } else if (keyword == "specularmap") {
            current->specularMapFilename = lexer.nextWord();
            if (verbose)
                std::printf("specularmap = '%s' \n", current->specularMapFilename.c_str());
        } else if (keyword == "diffusemap") {
            current->diffuseMapFilename = lexer.nextWord();
            if (verbose)
                std::printf("diffuseMapFilename = '%s' \n", current->diffuseMapFilename.c_str());
        } else if (keyword == "bumpmap") {
            const char* afterKeyword = lexer.cursor;
            // Lowered for comparing only: lexer.token still holds the word as written, and the
            // plain form below stores that, so the file name keeps its case.
            const std::string next = lowered(lexer.nextWord());
            // For "bumpmap addnormals(a.tga, heightmap(b.tga, 4))" the normal map is a.tga and the
            // height map b.tga. The 4 is left to the outer loop, which ignores it because it is
            // not made of letters.
            if (next == "addnormals") {
                current->bumpFilename = lexer.nextWord();
                if (verbose)
                    std::printf("bumpFilename = '%s' \n", current->bumpFilename.c_str());
                lexer.nextWord();  // the heightmap term's own word
                current->heightMapFilename = lexer.nextWord();
                if (verbose)
                    std::printf("heightMapFilename = '%s' \n", current->heightMapFilename.c_str());
            } else if (isImageKeyword(next)) {
                lexer.cursor = afterKeyword;  // "blend bumpmap map x.tga": the map is the next keyword's
            } else if (!next.empty() && next != "heightmap") {
                // The plain form names the normal map itself; a bare "blend
                // bumpmap" (its map on the next line) and a height map alone
                // record nothing.
                current->bumpFilename = lexer.token;
                if (verbose)
                    std::printf("bumpFilename = '%s' \n", current->bumpFilename.c_str());
            }
        } else if (keyword == "normalmap") {
            const std::string file = lexer.nextWord();
            // A normalmap without a file keeps the name set earlier, whereas map, specularmap and
            // diffusemap store the empty word.
            if (!file.empty())
                current->bumpFilename = file;
            if (verbose)
                std::printf("bumpFilename = '%s' \n", current->bumpFilename.c_str());
        } else if (keyword == "alphatest") {
            const std::string value = lexer.nextWord();
            if (!parseThreshold(value, current->alphaTest))
                reportWarning(readingPath,
                              "line %d: alphatest '%s' is not a number from 0 to 1: write one such as 0.5; material "
                              "'%s' keeps alpha test %g (0 is off).",
                              readingLine, value.c_str(), current->name.c_str(),
                              static_cast<double>(current->alphaTest));
        } else if (keyword == "alphafunc") {
            // The alpha tests of the engine whose .shader files use the word.
            const std::string value = lowered(lexer.nextWord());
            if (value == "gt0") {
                // A threshold of 0 means off, so "greater than 0" is held as the smallest positive
                // normal float.
                current->alphaTest = std::numeric_limits<float>::min();
                current->alphaTestBelow = false;
            } else if (value == "lt128" || value == "ge128") {
                // 128 on a scale of 256 is 0.5. LT128 and GE128 share this threshold and differ
                // only in the side that alphaTestBelow selects.
                current->alphaTest = 0.5f;
                current->alphaTestBelow = value == "lt128";
            } else {
                reportWarning(readingPath,
                              "line %d: alphaFunc '%s' is not an alpha test: write GT0, LT128 or GE128; material "
                              "'%s' keeps its alpha test.",
                              readingLine, lexer.token.c_str(), current->name.c_str());
            }
        } else if (keyword == "twosided") {
            current->twoSided = true;
        } else if (keyword == "normalgreenup") {
            current->normalGreenUp = true;
        } else {
            const std::string near = misspeltKeyword(keyword);
            if (!near.empty()) {
                reportWarning(readingPath,
                              "line %d: unknown word '%s' in material '%s' (did you mean '%s'?); it is ignored.",
                              readingLine, word.c_str(), current->name.c_str(), near.c_str());
                noteContentFault();
            }
        }
        lexer.clearToken();
    }
}
