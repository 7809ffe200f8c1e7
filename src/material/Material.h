#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One material: the image files of its stages and, once loaded, their textures.
class Material {
public:
    // Turns the six file names into GL textures (needs a GL context): each is
    // looked for in the library's imageFolders, then beside the material
    // file, then in the model folder, where a missing one is reported.
    void loadTextures(const std::string& modelFolder);
    // The folders an image is looked for in, quietly, before the model
    // folder: the library's imageFolders (a command-line model's), then the
    // material file's own folder where it is another.
    std::vector<std::string> imageFoldersBefore(const std::string& modelFolder) const;

    std::string name;
    std::string mapFilename;
    uint32_t mapTexture = 0;
    std::string diffuseMapFilename;
    uint32_t diffuseMapTexture = 0;
    std::string specularMapFilename;
    uint32_t specularMapTexture = 0;
    std::string normalMapFilename;
    uint32_t normalMapTexture = 0;
    std::string heightMapFilename;
    uint32_t heightMapTexture = 0;
    std::string bumpFilename;
    uint32_t bumpMapTexture = 0;
    // The bump map with the specular map's grey in its alpha, level by level,
    // so that the shaded draw reads both in one lookup (gl/MaterialTextures.h
    // makes it); 0 where the two cannot be packed. glossPackedFrom: the bump
    // and specular textures it was tried with.
    mutable uint32_t glossPackedTexture = 0;
    mutable uint32_t glossPackedFrom[2] = {};
    mutable bool glossPackTried = false;

    // What the material asks of the draw besides its images (keywords in any
    // letter case):
    // "alphatest T": fragments whose diffuse alpha is below T are discarded,
    // in the shadow passes too. 0, the default, discards nothing: off.
    // "alphaFunc GE128" is alphatest 0.5; "GT0" keeps alpha above 0 (the
    // threshold the smallest normal float); "LT128" keeps alpha below 0.5
    // (alphaTestBelow: fragments at or above the threshold are discarded).
    float alphaTest = 0.0f;
    bool alphaTestBelow = false;
    bool alphaTests() const { return alphaTest > 0.0f; }
    // "twosided": faces are drawn from both sides, lit on the side that faces
    // the viewer.
    bool twoSided = false;
    // "normalgreenup": the normal map's green points up the image. Without it
    // green points along increasing v, which runs down the image here (row 0
    // of an image is at v = 0), the other convention.
    bool normalGreenUp = false;

    // The material file that defined it, as the scene named it.
    std::string sourceFile;
};

// The words of one material line. The line ends at its NUL.
struct MaterialLexer {
    std::string token;
    const char* cursor = nullptr;
    const char* lineStart = nullptr;

    void start(const char* line) { lineStart = cursor = line; }
    bool atEnd() const { return *cursor == '\0'; }
    bool isSeparator() const;
    // Also ends the line at "//".
    void skipSeparators();
    void readWord();
    void clearToken() { token.clear(); }
    // clearToken, skipSeparators, readWord: the next word of the line.
    const std::string& nextWord();
};

// "'a', 'a.tga' and 'a.png'": the names an image was looked for under.
struct ImageCandidate;
std::string triedNames(const std::vector<ImageCandidate>& candidates);

// All materials by name; current carries over from file to file, while each
// file starts at depth 0, so an unclosed block cannot swallow the next file.
class MaterialLibrary {
public:
    static MaterialLibrary* instance();

    // Reads the material file modelPath(modelFolder, path).
    void readFile(const std::string& modelFolder, const std::string& path);
    // Reads material text already in memory (what readFile does after opening);
    // path names the file in the warning for a block left open at its end.
    void readText(const std::string& text, const std::string& path = std::string());
    Material* find(const std::string& name) const;
    // A material whose name is name followed by a blank and more: what a
    // reader that ends names at the first blank would have cut to name.
    Material* findCutAtBlank(const std::string& name) const;
    // A material whose name differs from name in letter case only.
    Material* findIgnoringCase(const std::string& name) const;
    void parseLine(const std::string& line);

    // Every material file readFile was asked for, once each, in order: what
    // a reload reads again.
    struct MaterialFile {
        std::string folder;
        std::string name;
        bool operator==(const MaterialFile& other) const { return folder == other.folder && name == other.name; }
    };
    std::vector<MaterialFile> filesRead;

    // Folders searched for a material's images before its own file's folder
    // and the model folder: a command-line model's folder.
    std::vector<std::string> imageFolders;

    bool verbose = false;
    int32_t depth = 0;
    // The file and line being read, for warnings about a keyword's value.
    std::string readingPath;
    int32_t readingLine = 0;
    Material* current = nullptr;
    std::map<std::string, Material*> materials;

    // Every material ever created, replaced ones included: callers may still
    // hold a replaced one, so it lives as long as the library.
    std::vector<std::unique_ptr<Material>> created;
};
