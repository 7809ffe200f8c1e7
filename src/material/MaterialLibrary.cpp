#include "material/Material.h"

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

#include <cstdio>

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
    std::string text;
    FileRead result = readWholeFile(modelPath(modelFolder, path), text);
    if (result == FileRead::notOpened)
        std::printf("Could not load Material file:'%s'\n", path.c_str());
    if (result != FileRead::ok)
        return;
    readText(text, path);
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

}  // namespace

void MaterialLibrary::readText(const std::string& text, const std::string& path)
{
    depth = 0;
    const std::string content = asTextMode(text);
    TextLines lines(content);
    char buffer[1024];
    std::string previous;
    while (lines.next(buffer, sizeof buffer)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();

        if (beginsWith(line, "table ")) {
            previous = line;
            continue;
        }
        const bool opens = line.find('{') != std::string::npos;
        const bool closes = line.find('}') != std::string::npos;
        if (opens) {
            if (depth == 0) {
                created.push_back(std::make_unique<Material>());
                current = created.back().get();
                current->name = previous;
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

void MaterialLibrary::parseLine(const std::string& line)
{
    if (!current)
        return;
    MaterialLexer lexer;
    lexer.start(line.c_str());
    if (verbose)
        std::printf("\n\nLexer just got '%s'\n", line.c_str());
    while (!lexer.atEnd()) {
        const std::string word = lexer.nextWord();
        if (verbose)
            std::printf("token %s \n", word.c_str());
        if (word == "map") {
            current->mapFilename = lexer.nextWord();
            if (verbose)
                std::printf("map = '%s' \n", current->mapFilename.c_str());
        } else if (word == "specularmap") {
            current->specularMapFilename = lexer.nextWord();
            if (verbose)
                std::printf("specularmap = '%s' \n", current->specularMapFilename.c_str());
        } else if (word == "diffusemap") {
            current->diffuseMapFilename = lexer.nextWord();
            if (verbose)
                std::printf("diffuseMapFilename = '%s' \n", current->diffuseMapFilename.c_str());
        } else if (word == "bumpmap") {
            if (lexer.nextWord() == "addnormals") {
                current->bumpFilename = lexer.nextWord();
                if (verbose)
                    std::printf("bumpFilename = '%s' \n", current->bumpFilename.c_str());
                lexer.nextWord();  // the heightmap term's own word
                current->heightMapFilename = lexer.nextWord();
                if (verbose)
                    std::printf("heightMapFilename = '%s' \n", current->heightMapFilename.c_str());
            }
        }
        lexer.clearToken();
    }
}
