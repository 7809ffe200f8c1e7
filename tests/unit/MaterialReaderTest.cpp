/*
 * Checks how material text becomes Material records, from whole files down to single words, and
 * what is printed on the way. Two tables drive most of it: one row per text for names, braces and
 * image files, and one row per keyword body for alpha tests, flags and warnings. Each row gets its
 * own MaterialLibrary, reads its text while standard output is captured, then compares the printed
 * text and the stored fields exactly. The remaining tests cover lookup, object lifetime, the
 * verbose trace and reading from disk, where the library's current material carries over from one
 * file to the next.
 */
#include "TestSupport.h"
#include "material/Material.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The file names a material should hold after reading; an empty string means that no name is
// stored. The normal map is expected in bump, whichever form of bumpmap named it.
struct ExpectedMaterial {
    std::string name;
    std::string map;
    std::string diffuse;
    std::string specular;
    std::string bump;
    std::string height;
};

// One row of the first table. The materials are looked up by name, so their order in the row does
// not matter, but their number does.
struct ReaderCase {
    const char* label;
    std::vector<std::string> texts;  // read one after the other into one library
    std::vector<ExpectedMaterial> materials;  // every material of the map
    int depth;
    // The text is used as a format for the file name; left out, it demands that reading prints
    // nothing at all.
    std::string printed = {};  // %s stands for the file's name
};

// GoogleTest prints the parameter of a failing test through this operator; without it the report
// would show the raw bytes of the row. It must stand in the namespace of ReaderCase to be found.
std::ostream& operator<<(std::ostream& out, const ReaderCase& c) { return out << c.label; }

// With 1020 blanks in front, the first 1023 characters end after "dif", so the keyword is split
// between two pieces and neither half is recognised. It is defined above the table because the
// table's initialiser reads it.
const std::string longIndent(1020, ' ');

const char* const kUnclosed = "Warning: '%s': the file ends inside a block: a '}' is missing; close the block.\n";

// The name of a material is the text before its opening brace, or else the last line before it
// that is neither blank nor a comment; that is why a lone brace after a closing one yields a
// material called "}". Only a brace at depth 0 opens a material, so images in stage blocks go to
// the enclosing one. The last material stays current after its closing brace, and even into the
// next text, so a keyword line there still changes it.
const ReaderCase readerCases[] = {
    {"name line then brace",
     {"textures/floor\n{\n\tdiffusemap textures/floor_d.tga\n}\n"},
     {{"textures/floor", "", "textures/floor_d.tga", "", "", ""}},
     0},
    // A name and its brace on one line open that material, as the files of
    // other exporters write it; a lone brace takes the line before.
    {"name and brace on the first line name the material",
     {"textures/wall {\n\tdiffusemap wall_d.tga\n}\n"},
     {{"textures/wall", "", "wall_d.tga", "", "", ""}},
     0},
    {"name and brace on one line name it, after a material of the usual form",
     {"first\n{\n}\n  second\t{ // the second\n\tmap second.tga\n}\n{\n}\n"},
     {{"first", "", "", "", "", ""}, {"second", "second.tga", "", "", "", ""}, {"}", "", "", "", "", ""}},
     0},
    {"a comment before the brace names nothing",
     {"named\n// {\n\tmap n.tga\n}\n"},
     {{"named", "n.tga", "", "", "", ""}},
     0},
    {"blank lines between name and brace are passed over",
     {"spaced\n\n\n{\n\tmap s.tga\n}\n"},
     {{"spaced", "s.tga", "", "", "", ""}},
     0},
    {"all keywords of one material",
     {"mat\n{\n\tdiffusemap a.tga\n\tspecularmap b.tga\n"
      "\tbumpmap addnormals(n_local.tga, heightmap(n_h.tga, 4))\n\tmap last.tga\n}\n"},
     {{"mat", "last.tga", "a.tga", "b.tga", "n_local.tga", "n_h.tga"}},
     0},
    {"stage blocks open no material; keyword without argument stores empty",
     {"staged\n{\n\t{\n\t\tblend diffusemap\n\t\tmap staged_d.tga\n\t}\n"
      "\t{\n\t\tblend specularmap\n\t\tmap staged_s.tga\n\t}\n}\n"},
     {{"staged", "staged_s.tga", "", "", "", ""}},
     0},
    {"keyword counts wherever it stands on the line",
     {"mat\n{\n\tblend add diffusemap mid.tga rgb 1\n}\n"},
     {{"mat", "", "mid.tga", "", "", ""}},
     0},
    {"bumpmap without addnormals names the normal map itself",
     {"mat\n{\n\tbumpmap plain_local.tga\n}\n"},
     {{"mat", "", "", "", "plain_local.tga", ""}},
     0},
    {"addnormals drops exactly one word before the height file",
     {"mat\n{\n\tbumpmap addnormals n.tga anything h.tga 2\n}\n"},
     {{"mat", "", "", "", "n.tga", "h.tga"}},
     0},
    {"addnormals at the end of the line stores empty names",
     {"mat\n{\n\tbumpmap addnormals\n}\n"},
     {{"mat", "", "", "", "", ""}},
     0},
    {"comma ends a file name",
     {"mat\n{\n\tdiffusemap first.tga,second.tga\n}\n"},
     {{"mat", "", "first.tga", "", "", ""}},
     0},
    {"tab and parentheses separate words, single slash does not",
     {"mat\n{\n\tmap\t(textures/a/b.tga)\n}\n"},
     {{"mat", "textures/a/b.tga", "", "", "", ""}},
     0},
    {"keywords match in any letter case",
     {"mat\n{\n\tDiffuseMap x.tga\n\tMAP y.tga\n\tSpecularmap z.tga\n"
      "\tBumpMap AddNormals(n.tga, HeightMap(h.tga, 4))\n}\n"},
     {{"mat", "y.tga", "x.tga", "z.tga", "n.tga", "h.tga"}},
     0},
    {"comment line records nothing and never names a material",
     {"mat\n// not a name\n{\n// diffusemap commented.tga\n}\n"},
     {{"mat", "", "", "", "", ""}},
     0},
    {"double slash between words ends the line, inside a word it does not",
     {"mat\n{\n\tdiffusemap real.tga // diffusemap no.tga\n\tmap m.tga//x.tga\n}\n"},
     {{"mat", "m.tga//x.tga", "real.tga", "", "", ""}},
     0},
    {"slash slash without a blank may name a material",
     {"//nospace\n{\n}\n"},
     {{"//nospace", "", "", "", "", ""}},
     0},
    {"one-line table is skipped and becomes the previous line",
     {"table sinTable { { 0, 1 } }\n{\n\tdiffusemap t.tga\n}\n"},
     {{"table sinTable { { 0, 1 } }", "", "t.tga", "", "", ""}},
     0},
    {"a line beginning with table but no blank is an ordinary line",
     {"tables {\n\tmap t.tga\n}\n"},
     {{"tables", "t.tga", "", "", "", ""}},
     0},
    {"table line between materials leaves depth alone",
     {"one\n{\n}\ntable t { { 1 } }\ntwo\n{\n\tmap two.tga\n}\n"},
     {{"one", "", "", "", "", ""}, {"two", "two.tga", "", "", "", ""}},
     0},
    {"table spread over lines never takes depth below 0",
     {"table multi { { 0, 1,\n\t2, 3 } }\nafter\n{\n\tdiffusemap after.tga\n}\n"},
     {{"after", "", "after.tga", "", "", ""}},
     0},
    {"stray closing braces before a material are harmless",
     {"}\n}\nmat\n{\n\tmap m.tga\n}\n"},
     {{"mat", "m.tga", "", "", "", ""}},
     0},
    {"a line with both braces opens and closes",
     {"a\n{ }\nb\n{\n}\n"},
     {{"a", "", "", "", "", ""}, {"b", "", "", "", "", ""}},
     0},
    {"unclosed blocks are reported and leave depth 0",
     {"open\n{\n\t{\n\t\tmap o.tga\n"},
     {{"open", "o.tga", "", "", "", ""}},
     0,
     kUnclosed},
    {"keyword line after the closing brace goes into that material",
     {"mat\n{\n}\ndiffusemap after.tga\n"},
     {{"mat", "", "after.tga", "", "", ""}},
     0},
    {"keyword line before any material is dropped",
     {"diffusemap lost.tga\nmat\n{\n}\n"},
     {{"mat", "", "", "", "", ""}},
     0},
    {"second file: top keyword goes into the last material of the first",
     {"mat\n{\n\tmap m.tga\n}\n", "diffusemap second.tga\nnext\n{\n\tmap n.tga\n}\n"},
     {{"mat", "m.tga", "second.tga", "", "", ""}, {"next", "n.tga", "", "", "", ""}},
     0},
    {"each file starts at depth 0: an unclosed block does not swallow the next file",
     {"mat\n{\n", "inner\n{\n\tmap in.tga\n}\n}\n", "last\n{\n\tmap last.tga\n}\n"},
     {{"mat", "", "", "", "", ""}, {"inner", "in.tga", "", "", "", ""}, {"last", "last.tga", "", "", "", ""}},
     0,
     kUnclosed},
    {"a block closed on the file's last line without a line feed is closed",
     {"mat\n{\n\tmap m.tga\n}", "next\n{\n}\n"},
     {{"mat", "m.tga", "", "", "", ""}, {"next", "", "", "", "", ""}},
     0},
    {"same name twice: the later one is found",
     {"twice\n{\n\tdiffusemap one.tga\n}\ntwice\n{\n\tspecularmap two.tga\n}\n"},
     {{"twice", "", "", "two.tga", "", ""}},
     0},
    {"CR LF line endings read as line feeds",
     {"crlf\r\n{\r\n\tdiffusemap c.tga\r\n}\r\n"},
     {{"crlf", "", "c.tga", "", "", ""}},
     0},
    {"last line without a line feed is read",
     {"mat\n{\n}\nmap tail.tga"},
     {{"mat", "tail.tga", "", "", "", ""}},
     0},
    {"a line longer than 1023 characters reads as pieces",
     {"mat\n{\n" + longIndent + "diffusemap cut.tga\n\tmap whole.tga\n}\n"},
     {{"mat", "whole.tga", "", "", "", ""}},
     0},
    {"empty text", {""}, {}, 0},
};

// The class adds nothing of its own; it gives the table a suite name and ties it to the row type.
class MaterialReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(MaterialReaderTable, BuildsMaterials)
{
    const ReaderCase& c = GetParam();
    MaterialLibrary library;
    std::string expectedPrinted;
    // The capture spans all the texts of the row, so a warning from any of them ends up in the one
    // string compared below.
    const std::string printed = captureStdout([&] {
        for (size_t i = 0; i < c.texts.size(); ++i)
            library.readText(c.texts[i], "file" + std::to_string(i) + ".mtr");
    });
    // The warning names only the file that ended inside a block.
    if (!c.printed.empty()) {
        // The message is about 80 characters long and the file name is short, so 256 is ample. In
        // the rows that expect a warning it is the first text that stays open, hence file0.mtr.
        char line[256];
        std::snprintf(line, sizeof line, c.printed.c_str(), "file0.mtr");
        expectedPrinted = line;
    }
    // Rows without a message compare with the empty string, so an unexpected warning fails them
    // too.
    EXPECT_EQ(printed, expectedPrinted);
    // The depth must be back at 0 even after a text that left blocks open, or the next file's
    // names would be taken for lines inside a block.
    EXPECT_EQ(library.depth, c.depth);
    // The loop below only looks for what is expected; the equal count is what rules out extra
    // materials, such as one opened by a stage block.
    ASSERT_EQ(library.materials.size(), c.materials.size());
    for (const ExpectedMaterial& expected : c.materials) {
        const Material* material = library.find(expected.name);
        // The assertion ends the test here on a missing name, before the pointer is used.
        ASSERT_NE(material, nullptr) << "no material '" << expected.name << "'";
        EXPECT_EQ(material->name, expected.name);
        EXPECT_EQ(material->mapFilename, expected.map);
        EXPECT_EQ(material->diffuseMapFilename, expected.diffuse);
        EXPECT_EQ(material->specularMapFilename, expected.specular);
        EXPECT_EQ(material->bumpFilename, expected.bump);
        EXPECT_EQ(material->heightMapFilename, expected.height);
        // Reading leaves this field empty even where addnormals names a normal map; that name goes
        // into bumpFilename.
        EXPECT_EQ(material->normalMapFilename, "");
        // Reading text only records file names, so all the texture numbers are still 0; one sum
        // checks them together.
        EXPECT_EQ(material->mapTexture + material->diffuseMapTexture + material->specularMapTexture +
                      material->normalMapTexture + material->heightMapTexture + material->bumpMapTexture,
                  0u);
    }
}

// Each row becomes a test numbered from 0 by its place in the table, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Texts, MaterialReaderTable, testing::ValuesIn(readerCases));

// The words beyond the image names, on the real reader: one material per case.
struct WordCase {
    // Shown through the operator below when the row fails.
    const char* label;
    // Each line must end with a line feed, or the closing brace added by the test would land on
    // the last one.
    std::string body;  // the lines between the braces
    std::string bump;
    std::string height;
    std::string map;
    std::string diffuse;
    // The threshold from 0 to 1, where 0 means that there is no alpha test.
    float alphaTest;
    bool twoSided;
    bool normalGreenUp;
    // Used as a format with the line number as its only argument, so the text may hold no other
    // percent sign.
    std::string printed;  // %d stands for the line of the warning
    // Tells which side of the threshold is kept: GE128 and LT128 both store 0.5 and differ only in
    // this flag. It comes last with a default so that only the LT128 row has to spell it out.
    bool alphaTestBelow = false;
};

std::ostream& operator<<(std::ostream& out, const WordCase& c) { return out << c.label; }

// Builds the expected warning for a misspelt word but leaves %d standing in it; the test fills in
// the line number once it has counted the lines of the body.
std::string nearMiss(const char* word, const char* keyword)
{
    return std::string("Warning: 'words.mtr': line %d: unknown word '") + word + "' in material 'mat' (did you mean '" +
           keyword + "'?); it is ignored.\n";
}

// The kept value is passed as the text to be printed, such as "0.75" or "0", and is the threshold
// in force before the bad line. As in nearMiss, %d is filled in later.
std::string alphaWarning(const char* value, const char* kept)
{
    return std::string("Warning: 'words.mtr': line %d: alphatest '") + value +
           "' is not a number from 0 to 1: write one such as 0.5; material 'mat' keeps alpha test " + kept +
           " (0 is off).\n";
}

// A refused alphatest value leaves the threshold as it was: 0.75 followed by parm3 stays 0.75 and
// prints a warning. GT0 is stored as the smallest normal positive float, because 0 itself would
// switch the test off. Misspelt words such as "maps" are reported but not obeyed, while words
// unlike any keyword pass silently. A row that expects a warning must have the offending word on
// the last line of its body.
const WordCase wordCases[] = {
    {"nothing new: all off", "\tdiffusemap d.tga\n", "", "", "", "d.tga", 0.0f, false, false, ""},
    {"normalmap names the normal map", "\tnormalmap n_local.tga\n", "n_local.tga", "", "", "", 0.0f, false, false, ""},
    {"normalmap in another case", "\tNormalMap n.tga\n", "n.tga", "", "", "", 0.0f, false, false, ""},
    {"plain bumpmap names the normal map", "\tbumpMap b_local.tga\n", "b_local.tga", "", "", "", 0.0f, false, false,
     ""},
    {"a later normal map wins", "\tbumpmap addnormals(a.tga, heightmap(h.tga, 2))\n\tnormalmap b.tga\n", "b.tga",
     "h.tga", "", "", 0.0f, false, false, ""},
    {"a bare blend bumpmap keeps the normal map", "\tnormalmap first.tga\n\tblend bumpmap\n\tmap b_local.tga\n",
     "first.tga", "", "b_local.tga", "", 0.0f, false, false, ""},
    {"bumpmap before another image keyword leaves it to that keyword", "\tblend bumpmap map x.tga\n", "", "",
     "x.tga", "", 0.0f, false, false, ""},
    {"bumpmap of a height map alone records nothing", "\tbumpmap heightmap(h.tga, 4)\n", "", "", "", "", 0.0f,
     false, false, ""},
    {"normalmap at the end of the line keeps what was there", "\tnormalmap n.tga\n\tnormalmap\n", "n.tga", "", "",
     "", 0.0f, false, false, ""},
    {"alphatest threshold", "\tdiffusemap grill.tga\n\talphatest 0.5\n", "", "", "", "grill.tga", 0.5f, false,
     false, ""},
    {"alphaTest inside a stage, any case", "\t{\n\t\tblend diffusemap\n\t\tmap g.tga\n\t\tAlphaTest .25\n\t}\n", "",
     "", "g.tga", "", 0.25f, false, false, ""},
    {"alphatest 0 and 1 are its ends", "\talphatest 1\n\talphatest 0\n", "", "", "", "", 0.0f, false, false, ""},
    {"alphatest not a threshold keeps the previous one", "\talphatest 0.75\n\talphatest parm3\n", "", "", "", "",
     0.75f, false, false, alphaWarning("parm3", "0.75")},
    {"alphatest above 1", "\talphatest 1.5\n", "", "", "", "", 0.0f, false, false, alphaWarning("1.5", "0")},
    {"alphatest below 0", "\talphatest -0.1\n", "", "", "", "", 0.0f, false, false, alphaWarning("-0.1", "0")},
    {"alphatest without a value", "\talphatest\n", "", "", "", "", 0.0f, false, false, alphaWarning("", "0")},
    {"alphatest with leftovers", "\talphatest 0.5x\n", "", "", "", "", 0.0f, false, false, alphaWarning("0.5x", "0")},
    {"twosided", "\ttwosided\n", "", "", "", "", 0.0f, true, false, ""},
    {"twoSided among other words", "\tqer_editorimage e.tga twoSided translucent\n", "", "", "", "", 0.0f, true,
     false, ""},
    {"normalgreenup", "\tnormalmap n.tga\n\tnormalGreenUp\n", "n.tga", "", "", "", 0.0f, false, true, ""},
    {"commented words count for nothing", "\t// twosided normalgreenup alphatest 0.5\n", "", "", "", "", 0.0f, false,
     false, ""},
    // Other engines' words, far from every keyword, pass without a word.
    {"words far from every keyword are skipped without a word",
     "\tsort decal\n\tpolygonOffset 1\n\tclamp\n\ttcGen lightmap\n\tnomipmaps\n\tcull back\n", "", "", "", "",
     0.0f, false, false, ""},
    {"a misspelt keyword is named with the nearest", "\tdiffusemapp x.tga\n", "", "", "", "", 0.0f, false, false,
     nearMiss("diffusemapp", "diffusemap")},
    {"a misspelt keyword after another word", "\tblend specularmpa\n", "", "", "", "", 0.0f, false, false,
     nearMiss("specularmpa", "specularmap")},
    {"a short word one edit away", "\tmaps x.tga\n", "", "", "", "", 0.0f, false, false, nearMiss("maps", "map")},
    {"twosided spelt with an underscore", "\ttwo_sided\n", "", "", "", "", 0.0f, false, false,
     nearMiss("two_sided", "twosided")},
    {"alphaFunc GE128 keeps alpha at or above one half", "\talphaFunc GE128\n", "", "", "", "", 0.5f, false, false,
     ""},
    {"alphaFunc LT128 keeps alpha below one half", "\tAlphaFunc lt128\n", "", "", "", "", 0.5f, false, false, "",
     true},
    {"alphaFunc GT0 keeps alpha above 0", "\talphaFunc GT0\n", "", "", "", "", std::numeric_limits<float>::min(),
     false, false, ""},
    {"alphaFunc of another value keeps the alpha test", "\talphatest 0.25\n\talphaFunc GT1\n", "", "", "", "",
     0.25f, false, false,
     "Warning: 'words.mtr': line %d: alphaFunc 'GT1' is not an alpha test: write GT0, LT128 or GE128; material "
     "'mat' keeps its alpha test.\n"},
};

// A class of its own is needed because the parameter type differs from that of the first table.
class MaterialWordTable : public testing::TestWithParam<WordCase> {};

TEST_P(MaterialWordTable, ReadsTheWord)
{
    const WordCase& c = GetParam();
    MaterialLibrary library;
    const std::string text = "mat\n{\n" + c.body + "}\n";
    const std::string printed = captureStdout([&] { library.readText(text, "words.mtr"); });
    std::string expectedPrinted;
    if (!c.printed.empty()) {
        // The warning names the line of the word's value: the last line of the body.
        int line = 2;
        for (char ch : c.body)
            line += ch == '\n';
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, c.printed.c_str(), line);
        expectedPrinted = buffer;
    }
    // This comparison also proves the silent rows, such as the one with sort, clamp and cull.
    EXPECT_EQ(printed, expectedPrinted);
    const Material* material = library.find("mat");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->bumpFilename, c.bump);
    EXPECT_EQ(material->heightMapFilename, c.height);
    EXPECT_EQ(material->mapFilename, c.map);
    EXPECT_EQ(material->diffuseMapFilename, c.diffuse);
    // The normalmap keyword writes bumpFilename as well, so this field stays empty here too.
    EXPECT_EQ(material->normalMapFilename, "");
    // Exact comparison works because 0.25, 0.5 and 0.75 have exact float values and the GT0 row
    // expects the very constant that is stored.
    EXPECT_EQ(material->alphaTest, c.alphaTest);
    EXPECT_EQ(material->alphaTestBelow, c.alphaTestBelow);
    EXPECT_EQ(material->twoSided, c.twoSided);
    EXPECT_EQ(material->normalGreenUp, c.normalGreenUp);
    // The material remembers the name that was handed to readText, which need not be a file on
    // disk.
    EXPECT_EQ(material->sourceFile, "words.mtr");
}

INSTANTIATE_TEST_SUITE_P(Words, MaterialWordTable, testing::ValuesIn(wordCases));

TEST(MaterialLibrary, FindCutAtBlank)
{
    MaterialLibrary library;
    // Two names share the part "01", one cut at a space and one at a tab, while "012 x" merely
    // begins with the same digits.
    library.readText("01 - Default\n{\n}\n01\tdup\n{\n}\n012 x\n{\n}\nplain\n{\n}\n", "cut.mtr");
    ASSERT_NE(library.findCutAtBlank("01"), nullptr);
    // Only the source file is checked, since both "01" materials come from it; the test does not
    // fix which of the two is returned.
    EXPECT_EQ(library.findCutAtBlank("01")->sourceFile, "cut.mtr");
    EXPECT_EQ(library.findCutAtBlank("012")->name, "012 x");
    // "0" is the beginning of several names, but a blank must follow the searched part, and here
    // another digit does.
    EXPECT_EQ(library.findCutAtBlank("0"), nullptr);
    // A name without a blank has nothing to cut and is not found this way, even though it matches
    // in full; find is the call for whole names.
    EXPECT_EQ(library.findCutAtBlank("plain"), nullptr);
    EXPECT_EQ(library.findCutAtBlank(""), nullptr);
    EXPECT_EQ(library.findCutAtBlank("zz"), nullptr);
}

TEST(MaterialLibrary, SameNameKeepsTheEarlierObjectAlive)
{
    MaterialLibrary library;
    library.readText("twice\n{\n\tmap one.tga\n}\n");
    // The pointer is kept across the next readText and read again afterwards, as a holder of an
    // earlier lookup would do.
    Material* earlier = library.find("twice");
    ASSERT_NE(earlier, nullptr);
    library.readText("twice\n{\n\tmap two.tga\n}\n");
    Material* later = library.find("twice");
    ASSERT_NE(later, nullptr);
    // The second block gets an object of its own rather than overwriting the first, so the earlier
    // pointer still shows one.tga while the name now leads to two.tga.
    EXPECT_NE(earlier, later);
    EXPECT_EQ(earlier->mapFilename, "one.tga");
    EXPECT_EQ(later->mapFilename, "two.tga");
    EXPECT_EQ(library.current, later);
}

TEST(MaterialLibrary, FindUnknownNameYieldsNone)
{
    MaterialLibrary library;
    library.readText("Mat\n{\n}\n");
    // Names are compared exactly, with letter case and trailing blanks counting, although keywords
    // match in any case.
    EXPECT_EQ(library.find("mat"), nullptr);
    EXPECT_EQ(library.find("Mat "), nullptr);
    EXPECT_EQ(library.find(""), nullptr);
    // Shows that the material was really read, so the empty results above come from the names and
    // not from an empty library.
    EXPECT_NE(library.find("Mat"), nullptr);
}

TEST(MaterialLibrary, InstanceIsOneObject)
{
    // The other tests make local libraries, so nothing they read ends up in this shared one.
    MaterialLibrary* first = MaterialLibrary::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, MaterialLibrary::instance());
}

TEST(MaterialLibraryVerbose, TracesEveryWordAndEveryFileName)
{
    struct TraceCase {
        const char* line;
        const char* trace;
    };
    // Words consumed as part of an argument, such as addnormals, heightmap and the file names, get
    // no token line of their own. Keywords are traced as they were spelt, so normalMap keeps its
    // capital. The empty token at the end of two traces is what remains after the closing
    // parentheses, or where the comment cuts the line off.
    const TraceCase cases[] = {
        {"\tmap a.tga specularmap b.tga diffusemap c.tga",
         "\n\nLexer just got '\tmap a.tga specularmap b.tga diffusemap c.tga'\n"
         "token map \nmap = 'a.tga' \n"
         "token specularmap \nspecularmap = 'b.tga' \n"
         "token diffusemap \ndiffuseMapFilename = 'c.tga' \n"},
        {"bumpmap addnormals(n.tga, heightmap(h.tga, 4))",
         "\n\nLexer just got 'bumpmap addnormals(n.tga, heightmap(h.tga, 4))'\n"
         "token bumpmap \nbumpFilename = 'n.tga' \nheightMapFilename = 'h.tga' \n"
         "token 4 \ntoken  \n"},
        {"bumpmap plain.tga",
         "\n\nLexer just got 'bumpmap plain.tga'\ntoken bumpmap \nbumpFilename = 'plain.tga' \n"},
        {"normalMap n.tga",
         "\n\nLexer just got 'normalMap n.tga'\ntoken normalMap \nbumpFilename = 'n.tga' \n"},
        {"blend add // map hidden.tga",
         "\n\nLexer just got 'blend add // map hidden.tga'\ntoken blend \ntoken add \ntoken  \n"},
    };
    for (const TraceCase& c : cases) {
        MaterialLibrary library;
        Material material;
        // parseLine writes into the current material and does nothing without one, so the test
        // supplies a local object instead of reading a whole block.
        library.current = &material;
        library.verbose = true;
        EXPECT_EQ(captureStdout([&] { library.parseLine(c.line); }), c.trace) << c.line;
    }
}

TEST(MaterialLibrary, ParseLineWithoutCurrentMaterialDoesNothing)
{
    MaterialLibrary library;
    // The keyword is valid, but there is no material to receive it: the line is dropped and none
    // is created.
    library.parseLine("diffusemap nowhere.tga");
    EXPECT_EQ(library.current, nullptr);
    EXPECT_TRUE(library.materials.empty());
}

// GoogleTest builds a new fixture for each test, so files written by one are set up apart from the
// next and a changed folder goes back to its default.
class MaterialFileTest : public testing::Test {
protected:
    TempWorkDir dir_;
    // The folder carries its own trailing separator, because the reader joins it to the file name
    // as plain text.
    std::string modelFolder_ = ".\\models\\";
};

TEST_F(MaterialFileTest, ReadsModelFolderPlusPathWithBackslashes)
{
    // The file is written with forward slashes and read with backslashes, so the reader has to
    // accept both as separators.
    dir_.write("models/materials/room.mtr",
               "textures/room/floor\n{\n\tdiffusemap textures/room/floor_d.tga\n}\n");
    MaterialLibrary library;
    const std::string printed = captureStdout([&] { library.readFile(modelFolder_, "materials\\room.mtr"); });
    // A file that is found and properly closed is read without any message.
    EXPECT_EQ(printed, "");
    const Material* floor = library.find("textures/room/floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->diffuseMapFilename, "textures/room/floor_d.tga");
}

TEST_F(MaterialFileTest, FolderIsPrefixedWithoutSeparator)
{
    // Joined directly, "models/pre_" and "walls.mtr" give models/pre_walls.mtr; a reader that put
    // a separator between them would look for walls.mtr in a folder named pre_ and find nothing.
    modelFolder_ = "models/pre_";
    dir_.write("models/pre_walls.mtr", "wall\n{\n\tmap wall.tga\n}\n");
    MaterialLibrary library;
    library.readFile(modelFolder_, "walls.mtr");
    ASSERT_NE(library.find("wall"), nullptr);
    EXPECT_EQ(library.find("wall")->mapFilename, "wall.tga");
}

TEST_F(MaterialFileTest, MissingFilePrintsPathAsPassedAndAddsNothing)
{
    // The block is left open on purpose, so the failed read that follows comes after an unfinished
    // file.
    dir_.write("models/materials/room.mtr", "room\n{\n");
    MaterialLibrary library;
    library.readFile(modelFolder_, "materials\\room.mtr");
    Material* room = library.current;
    ASSERT_NE(room, nullptr);

    const std::string printed = captureStdout([&] { library.readFile(modelFolder_, "materials\\missing.mtr"); });
    // The message shows the path argument alone, without the model folder and with its backslashes
    // unchanged.
    EXPECT_EQ(printed, "Could not load Material file:'materials\\missing.mtr'\n");
    EXPECT_EQ(library.materials.size(), 1u);
    // A failed read must not clear or replace the current material, since later keyword lines
    // would otherwise be lost or land elsewhere.
    EXPECT_EQ(library.current, room);
}

TEST_F(MaterialFileTest, FileEndingInsideABlockIsNamedAsPassed)
{
    // Two braces open and only the inner one closes, so the depth is 1 at the end of the file; the
    // CR LF endings must not hide the brace lines.
    dir_.write("models/materials/open.mtr", "open\r\n{\r\n\t{\r\n\t\tmap o.tga\r\n\t}\r\n");
    MaterialLibrary library;
    const std::string printed = captureStdout([&] { library.readFile(modelFolder_, "materials\\open.mtr"); });
    EXPECT_EQ(printed, "Warning: 'materials\\open.mtr': the file ends inside a block: a '}' is missing; close the block.\n");
    EXPECT_EQ(library.depth, 0);
    ASSERT_NE(library.find("open"), nullptr);
    // The missing brace costs only a warning: what was read before the end of the file is kept.
    EXPECT_EQ(library.find("open")->mapFilename, "o.tga");
}

TEST_F(MaterialFileTest, FilesShareCurrent)
{
    dir_.write("models/a.mtr", "a\n{\n\tmap a.tga\n}\n");
    // The specularmap line stands before any name in this file, so it belongs to whichever
    // material is current when reading starts.
    dir_.write("models/b.mtr", "specularmap from_b.tga\nb\n{\n}\n");
    MaterialLibrary library;
    library.readFile(modelFolder_, "a.mtr");
    library.readFile(modelFolder_, "b.mtr");
    ASSERT_NE(library.find("a"), nullptr);
    // Material a is still current from the first file and receives the image, which makes the
    // order in which files are read significant.
    EXPECT_EQ(library.find("a")->specularMapFilename, "from_b.tga");
    ASSERT_NE(library.find("b"), nullptr);
    // Opening b moves the current material on, so keyword lines at the top of a third file would
    // go to b.
    EXPECT_EQ(library.current, library.find("b"));
}

}  // namespace
