/*
 * Runs the config reader over small files and compares the settings it leaves and the exact lines
 * it prints. A table row holds the file's text, a function that turns default settings into the
 * expected ones, and the expected messages. The test writes the text into a temporary work folder,
 * resets the engine and the global antiAliasing, then constructs a reader, whose constructor does
 * all the reading. Helper functions build the messages that many rows share. A separate test feeds
 * the bundled config file to the same reader and checks that each known key is in it, under a
 * comment.
 */
#include "TestSupport.h"
#include "engine/Engine.h"
#include "scene/ConfigReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Starts as the defaults, so a row states just what its file changes. These values have to agree
// with what Engine::assignDefaults sets; if one differs, the rows that leave that field alone
// fail.
struct Settings {
    // Both sizes accept 1 to 16383. Text after the digits is tolerated with a warning, so
    // '800x600' gives 800, but an exponent is refused and the earlier size stays.
    int32_t renderWidth = 1024;
    int32_t renderHeight = 768;
    // Read as a real number and stored without its fraction: 3.5 gives 3, and 2.9 gives 2, the
    // same as the default. 0.5 would become 0 and is refused. 2147483520 is the largest 32-bit
    // float below 2^31, so it is the largest value that can still be stored as an int.
    int32_t fboLightScatteringRatio = 2;
    float fboShadowBuffersRatio = 0.5f;
    // Both flags are read as whole numbers, and a value other than 0 means on: renderFullScreen 2
    // turns it on. A word such as 'yes' begins with no number, counts as 0 and so turns off a flag
    // that an earlier line had set.
    bool lightScatteringActivated = false;
    bool renderFullScreen = false;
    // A folder ends at the first blank, so 'my shaders\' is stored as 'my'. A key with nothing
    // after it stores an empty string, unlike a size, which keeps its earlier value.
    std::string shaderFolder = ".\\shaders\\";
    std::string modelFolder = "D:\\downloads\\doom3\\extractedModels\\";
    // Kept in a global and not in the engine. An accepted value is echoed as 'AA = 4x', after the
    // warning about it if there is one.
    int32_t antiAliasing = 1;
};

struct ConfigCase {
    const char* name;
    // std::nullopt and an empty string differ here: an empty string would still create a file,
    // which opens and holds no lines.
    std::optional<std::string> file;  // no file at all when empty
    // Applied once to a fresh Settings. It gives the state after the last line of the file, so
    // values that a later line replaces do not appear in it.
    std::function<void(Settings&)> expectedChange;
    // The complete output in printing order. An extra line fails the row just as a missing one
    // does, so an empty list means the reader must stay silent.
    std::vector<std::string> expectedLines;
    bool pathIsFolder = false;  // the path names a folder: it opens on Linux but cannot be read
};

const std::string kNoFile = "Error: could not open config file '.\\cfg\\config.txt'!";
// These four lines carry no line number and come right before the numbered line about the same
// value. In the table they appear when the value is missing or its leading number comes to 0:
// 'wide', '+800' and '0' bring both lines, while '-5', '100000' and '1e308' bring the numbered one
// alone.
const std::string kWidthError = "Error in config, could not read renderWidth.";
const std::string kHeightError = "Error in config, could not read renderHeight.";
const std::string kScatterRatioError = "Error in config, could not read FBO light scattering ratio.";
const std::string kShadowRatioError = "Error in config, could not read FBO shadow buffer ratio.";

const std::string kFile = "'.\\cfg\\config.txt': ";

// Lines count from 1, blank and comment lines included. An Error goes with a value that is missing
// or outside the limits of its key; text that is not a proper number, or is too large for its
// type, gets a Warning.
std::string errorAt(int line, const std::string& what)
{
    return "Error: " + kFile + "line " + std::to_string(line) + ": " + what;
}

std::string warningAt(int line, const std::string& what)
{
    return "Warning: " + kFile + "line " + std::to_string(line) + ": " + what;
}

// The value appears as the file spells it and not as a converted number, so thirty nines are shown
// in full.
std::string outOfRange(int line, const std::string& key, const std::string& value)
{
    return errorAt(line, key + " " + value + " is out of range: give it a value from 1 to 16383.");
}

// For a value that was refused. The last argument is the setting at that moment, not the default:
// after 'renderWidth 800x600', a refused '1e308' reports that the width stays 800.
std::string notWhole(int line, const std::string& key, const std::string& value, const std::string& kept)
{
    return warningAt(line, key + " '" + value + "' is not a whole number: write digits, with '-' before a negative "
                                                "one; it stays " + kept + ".");
}

// The counterpart of notWhole for the two ratios. It too reports the value in force, so after an
// accepted 0.25 a refused '1e-30' says that 0.25 stays.
std::string notReal(int line, const std::string& key, const std::string& value, const std::string& kept)
{
    return warningAt(line, key + " '" + value + "' is not a number: write digits and one '.', with '-' before a "
                                                "negative one and no exponent; it stays " + kept + ".");
}

// A value that is not a clean number, read as its leading number.
std::string wholeTaken(int line, const std::string& key, const std::string& value, const std::string& taken)
{
    // For a value that was used in spite of its leftovers; notWhole is for one that was not. The
    // last argument is the number stored, such as 640 for '640.' or 0 for a flag set to 'yes'.
    return warningAt(line, key + " '" + value + "' is not a whole number: it is read as " + taken +
                               ", the number it begins with (0 when none); write digits, with '-' before a negative "
                               "one.");
}

// Used for the ratios, with the same split from notReal. '3x' is taken as 3, while '0.5.5' and
// '2e1' are refused and leave that 3 in place.
std::string realTaken(int line, const std::string& key, const std::string& value, const std::string& taken)
{
    return warningAt(line, key + " '" + value + "' is not a number: it is read as " + taken +
                               ", the number it begins with (0 when none); write digits and one '.', with '-' before "
                               "a negative one.");
}

// Printed right after the line that echoes the folder, which is stored as written all the same.
// The example shows the result of plain joining: the folder 'my' would open
// 'mycreature_vertexShader_shadow.glsl'. An empty folder gets no such warning.
std::string noSeparator(int line, const std::string& key, const std::string& value, const std::string& example)
{
    return warningAt(line, key + " '" + value + "' does not end in a folder separator: file names are appended to "
                                                "it as written ('" + example + "' is opened as '" + value + example +
                               "'); end it with '\\' or '/'.");
}

// One example per folder key, since the warning shows a file that would be looked for in that
// folder.
const std::string kShaderExample = "creature_vertexShader_shadow.glsl";
const std::string kModelExample = "creature.md5mesh";

// 1023 characters fill one line buffer; the rest of the line is read as a line of its own.
const std::string kFullBuffer(1023, 'x');

// Lines take effect in file order: a later accepted value replaces an earlier one, and a refused
// one leaves what was there. In LongLineCutAfterFullBuffer, 1010 blanks and the 13 characters of
// 'renderWidth 6' fill the buffer of 1023 exactly. The width therefore becomes 6, and the
// remaining '40' is met as the first word of another line.
const ConfigCase kCases[] = {
    {"ValueThenComment", "renderWidth 1280 // wide\r\n", [](Settings& s) { s.renderWidth = 1280; }, {}},
    {"CommentBeforeValue", "renderWidth // 1280\r\n", [](Settings&) {},
     {kWidthError, errorAt(1, "renderWidth has no value: give it a value from 1 to 16383.")}},
    {"CommentAndBlankLinesSayNothing", "// renderWidth 1280\r\n  \t // x\r\n \t\r\n\r\n\n", [](Settings&) {}, {}},
    {"CapitalisedKeyIgnoredWithTheKeyNamed", "RenderWidth 1280\r\n", [](Settings&) {},
     {warningAt(1, "unknown keyword 'RenderWidth' (did you mean 'renderWidth'? keywords are case-sensitive); the "
                   "line is ignored.")}},
    {"KeyGluedToValueIgnoredWithAHint", "renderWidth=1280\r\nrenderWidth1280\r\n", [](Settings&) {},
     {warningAt(1, "unknown keyword 'renderWidth=1280' (put a blank between 'renderWidth' and its value); the line "
                   "is ignored."),
      warningAt(2, "unknown keyword 'renderWidth1280' (put a blank between 'renderWidth' and its value); the line "
                   "is ignored.")}},
    {"MisspeltKeysNamedWithTheNearest",
     "// settings\r\n\r\nrenderWidht 800\r\nantialiasing 2\r\nmodelFoldr x\\\r\nlight 0\r\nzz 1\r\n",
     [](Settings&) {},
     {warningAt(3, "unknown keyword 'renderWidht' (did you mean 'renderWidth'?); the line is ignored."),
      warningAt(4, "unknown keyword 'antialiasing' (did you mean 'antiAliasing'? keywords are case-sensitive); the "
                   "line is ignored."),
      warningAt(5, "unknown keyword 'modelFoldr' (did you mean 'modelFolder'?); the line is ignored."),
      warningAt(6, "unknown keyword 'light'; the line is ignored."),
      warningAt(7, "unknown keyword 'zz'; the line is ignored.")}},
    // A file of misspelt lines names the first five, then counts the rest in
    // one line at its end; the keys among them are still read.
    {"UnknownLinesCappedAtFiveThenCounted",
     "zz 1\r\nzz 2\r\nrenderWidth 640\r\nzz 3\r\nzz 4\r\nzz 5\r\nzz 6\r\nzz 7\r\nzz 8\r\nrenderHeight 480\r\n",
     [](Settings& s) {
         s.renderWidth = 640;
         s.renderHeight = 480;
     },
     {warningAt(1, "unknown keyword 'zz'; the line is ignored."),
      warningAt(2, "unknown keyword 'zz'; the line is ignored."),
      warningAt(4, "unknown keyword 'zz'; the line is ignored."),
      warningAt(5, "unknown keyword 'zz'; the line is ignored."),
      warningAt(6, "unknown keyword 'zz'; the line is ignored."),
      "Warning: " + kFile + "3 more lines begin with a word that is not a keyword (8 in all); they are ignored and "
                            "not listed."}},
    {"ByteOrderMarkNamedAndTheFirstLineIgnored", "\xEF\xBB\xBFrenderWidth 800\r\nrenderHeight 600\r\n",
     [](Settings& s) { s.renderHeight = 600; },
     {warningAt(1, "the file starts with a byte-order mark, so its first word 'renderWidth' is not read as a "
                   "keyword; save the file without one.")}},
    {"TabSeparatesKeyAndValue", "\trenderWidth\t\t1280\r\n", [](Settings& s) { s.renderWidth = 1280; }, {}},
    // A value with characters left over gives the number it begins with, said;
    // an exponent is plainly not that number: the size stays.
    {"WidthFromModeStringTakesItsLeadingNumber",
     "renderWidth 800x600\r\nrenderHeight 600px\r\nrenderWidth 1e308\r\nrenderHeight 1e-30\r\n",
     [](Settings& s) { s.renderWidth = 800; s.renderHeight = 600; },
     {wholeTaken(1, "renderWidth", "800x600", "800"), wholeTaken(2, "renderHeight", "600px", "600"),
      notWhole(3, "renderWidth", "1e308", "800"), notWhole(4, "renderHeight", "1e-30", "600")}},
    {"WidthNotWholeTakesItsWholePart", "renderWidth 1.5\r\nrenderWidth 640.\r\nrenderWidth 6-4\r\n",
     [](Settings& s) { s.renderWidth = 6; },
     {wholeTaken(1, "renderWidth", "1.5", "1"), wholeTaken(2, "renderWidth", "640.", "640"),
      wholeTaken(3, "renderWidth", "6-4", "6")}},
    {"WidthWithPlusRejected", "renderWidth +800\r\n", [](Settings&) {},
     {kWidthError, notWhole(1, "renderWidth", "+800", "1024")}},
    {"WidthZeroAndLetterRejected", "renderWidth 0\r\nrenderWidth wide\r\nrenderWidth nan\r\n", [](Settings&) {},
     {kWidthError, outOfRange(1, "renderWidth", "0"), kWidthError, notWhole(2, "renderWidth", "wide", "1024"),
      kWidthError, notWhole(3, "renderWidth", "nan", "1024")}},
    {"WidthMissingValueRejected", "renderWidth\r\n", [](Settings&) {},
     {kWidthError, errorAt(1, "renderWidth has no value: give it a value from 1 to 16383.")}},
    {"SizesNoWindowCanHaveRejected", "renderWidth -5\r\nrenderHeight -7\r\nrenderWidth 100000\r\nrenderHeight 16384\r\n",
     [](Settings&) {},
     {outOfRange(1, "renderWidth", "-5"), outOfRange(2, "renderHeight", "-7"), outOfRange(3, "renderWidth", "100000"),
      outOfRange(4, "renderHeight", "16384")}},
    {"SizesAtTheLimitsStored", "renderWidth 16383\r\nrenderHeight 1\r\n",
     [](Settings& s) { s.renderWidth = 16383; s.renderHeight = 1; }, {}},
    // 2^32 + 640 and 2^32 + 480: a wrapping conversion would take them for 640 by 480.
    {"SizesBeyondIntRangeRejected", "renderWidth 4294967936\r\nrenderHeight 4294967776\r\nrenderHeight " +
         std::string(30, '9') + "\r\nrenderWidth -" + std::string(30, '9') + "\r\n",
     [](Settings&) {},
     {outOfRange(1, "renderWidth", "4294967936"), outOfRange(2, "renderHeight", "4294967776"),
      outOfRange(3, "renderHeight", std::string(30, '9')), outOfRange(4, "renderWidth", "-" + std::string(30, '9'))}},
    {"SizeOutOfRangeKeepsPrevious", "renderWidth 800\r\nrenderWidth 20000\r\n", [](Settings& s) { s.renderWidth = 800; },
     {outOfRange(2, "renderWidth", "20000")}},
    {"HeightRejected", "renderHeight x\r\n", [](Settings&) {}, {kHeightError, notWhole(1, "renderHeight", "x", "768")}},
    {"ScatterRatioTruncated", "fboLightScatteringRatio 5\r\nfboLightScatteringRatio 2.9\r\n", [](Settings&) {}, {}},
    {"ScatterRatioThreeAndAHalf", "fboLightScatteringRatio 3.5\r\n", [](Settings& s) { s.fboLightScatteringRatio = 3; }, {}},
    {"ScatterRatioHalfRejected", "fboLightScatteringRatio 0.5\r\n", [](Settings&) {},
     {kScatterRatioError,
      errorAt(1, "fboLightScatteringRatio 0.5 is out of range: give it a value whose whole part is from 1 to 2147483647.")}},
    {"ScatterRatioRejectedKeepsPrevious", "fboLightScatteringRatio 4\r\nfboLightScatteringRatio 0.5\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = 4; },
     {kScatterRatioError,
      errorAt(2, "fboLightScatteringRatio 0.5 is out of range: give it a value whose whole part is from 1 to 2147483647.")}},
    {"ScatterRatioWithLeftoversTakesItsLeadingNumber", "fboLightScatteringRatio 4\r\nfboLightScatteringRatio 3x\r\n"
                                         "fboLightScatteringRatio 0.5.5\r\nfboLightScatteringRatio 2e1\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = 3; },
     {realTaken(2, "fboLightScatteringRatio", "3x", "3"), kScatterRatioError,
      notReal(3, "fboLightScatteringRatio", "0.5.5", "3"), notReal(4, "fboLightScatteringRatio", "2e1", "3")}},
    {"ScatterRatioNegativeTruncatedTowardZero", "fboLightScatteringRatio -2.9\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = -2; }, {}},
    // Finite as a float but too large for the int it is stored in, and beyond a float at all.
    {"ScatterRatioTooLargeRefused",
     "fboLightScatteringRatio 3000000000\r\nfboLightScatteringRatio " + std::string(60, '9') + "\r\n",
     [](Settings&) {},
     {errorAt(1, "fboLightScatteringRatio 3000000000 is out of range: give it a value whose whole part is from 1 to 2147483647."),
      warningAt(2, "fboLightScatteringRatio '" + std::string(60, '9') +
                       "' is beyond the range of a 32-bit float; it stays 2.")}},
    {"ScatterRatioLargestWholeStored", "fboLightScatteringRatio 2147483520\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = 2147483520; }, {}},
    {"ShadowRatioQuarter", "fboShadowBuffersRatio 0.25\r\n", [](Settings& s) { s.fboShadowBuffersRatio = 0.25f; }, {}},
    {"ShadowRatioZeroRejected", "fboShadowBuffersRatio 0.0\r\n", [](Settings&) {},
     {kShadowRatioError, errorAt(1, "fboShadowBuffersRatio 0.0 is out of range: give it a value greater than 0 "
                                    "(0.5 gives shadow maps twice the window size).")}},
    {"ShadowRatioWithExponentRefused", "fboShadowBuffersRatio 0.25\r\nfboShadowBuffersRatio 1e-30\r\n"
                                       "fboShadowBuffersRatio inf\r\n",
     [](Settings& s) { s.fboShadowBuffersRatio = 0.25f; },
     {notReal(2, "fboShadowBuffersRatio", "1e-30", "0.25"), kShadowRatioError,
      notReal(3, "fboShadowBuffersRatio", "inf", "0.25")}},
    {"ShadowRatioEdgeValuesReadAsEver", "fboShadowBuffersRatio .5\r\nfboShadowBuffersRatio -0.75\r\n",
     [](Settings& s) { s.fboShadowBuffersRatio = -0.75f; }, {}},
    // Not a number: read as 0, so the shafts are off, with a line.
    {"ScatteringYesIsFalse", "lightScatteringActivated 1\r\nlightScatteringActivated yes\r\n",
     [](Settings& s) { s.lightScatteringActivated = false; },
     {wholeTaken(2, "lightScatteringActivated", "yes", "0")}},
    {"FlagsAndAntiAliasingBeyondIntRefused",
     "renderFullScreen 4294967296\r\nantiAliasing 99999999999\r\nantiAliasing 99999999999x\r\n",
     [](Settings&) {},
     {warningAt(1, "renderFullScreen '4294967296' is beyond the range of a 32-bit integer; it stays 0."),
      warningAt(2, "antiAliasing '99999999999' is beyond the range of a 32-bit integer; it stays 1."),
      warningAt(3, "antiAliasing '99999999999x' is beyond the range of a 32-bit integer; it stays 1.")}},
    {"AntiAliasingFromARealOrLeftovers", "antiAliasing 2.0\r\nantiAliasing 4x\r\nantiAliasing inf\r\n",
     [](Settings& s) { s.antiAliasing = 4; },
     {wholeTaken(1, "antiAliasing", "2.0", "2"), "AA = 2x", wholeTaken(2, "antiAliasing", "4x", "4"), "AA = 4x",
      notWhole(3, "antiAliasing", "inf", "4")}},
    {"ScatteringAndFullScreenOn", "lightScatteringActivated 1\r\nrenderFullScreen 2\r\n",
     [](Settings& s) { s.lightScatteringActivated = true; s.renderFullScreen = true; }, {}},
    {"AntiAliasingWithoutValue", "antiAliasing\r\n", [](Settings& s) { s.antiAliasing = 0; }, {"AA = 0x"}},
    {"AntiAliasingFour", "antiAliasing 4 // samples\r\n", [](Settings& s) { s.antiAliasing = 4; }, {"AA = 4x"}},
    {"FolderWithSpaceCut", "shaderFolder my shaders\\\r\nmodelFolder C:\\my models\\\r\n",
     [](Settings& s) { s.shaderFolder = "my"; s.modelFolder = "C:\\my"; },
     {"folder path = 'my'", noSeparator(1, "shaderFolder", "my", kShaderExample), "model path = 'C:\\my'",
      noSeparator(2, "modelFolder", "C:\\my", kModelExample)}},
    {"FolderWithSlashOrEmptyNeedsNoSeparator", "shaderFolder ./glsl/\r\nmodelFolder ./models/sample\nshaderFolder\n",
     [](Settings& s) { s.shaderFolder = ""; s.modelFolder = "./models/sample"; },
     {"folder path = './glsl/'", "model path = './models/sample'",
      noSeparator(2, "modelFolder", "./models/sample", kModelExample), "folder path = ''"}},
    {"FolderEmptyWhenKeyEndsLine", "shaderFolder\r\nmodelFolder",
     [](Settings& s) { s.shaderFolder = ""; s.modelFolder = ""; }, {"folder path = ''", "model path = ''"}},
    {"RepeatedKeyLaterAcceptedWins", "renderWidth 800\r\nrenderWidth 0\r\nrenderWidth 640\r\nrenderWidth +1\r\n",
     [](Settings& s) { s.renderWidth = 640; },
     {kWidthError, outOfRange(2, "renderWidth", "0"), kWidthError, notWhole(4, "renderWidth", "+1", "640")}},
    {"CrlfAndBareLfLines", "shaderFolder sh\\\nmodelFolder mo\\\r\nrenderHeight 600\nrenderWidth 700",
     [](Settings& s) { s.shaderFolder = "sh\\"; s.modelFolder = "mo\\"; s.renderHeight = 600; s.renderWidth = 700; },
     {"folder path = 'sh\\'", "model path = 'mo\\'"}},
    {"LongLineRemainderIsALineOfItsOwn", kFullBuffer + "renderWidth 640\r\n", [](Settings& s) { s.renderWidth = 640; },
     {warningAt(1, "unknown keyword '" + std::string(60, 'x') + "...'; the line is ignored.")}},
    // The line's number stays for its rest, and the line after it is line 2.
    {"LongLineCutAfterFullBuffer", std::string(1010, ' ') + "renderWidth 640\r\nrenderWidht 5\r\n",
     [](Settings& s) { s.renderWidth = 6; },
     {warningAt(1, "is longer than 1023 characters: its rest is read as a line of its own, and its first word "
                   "'40' is not a keyword; keep lines shorter."),
      warningAt(2, "unknown keyword 'renderWidht' (did you mean 'renderWidth'?); the line is ignored.")}},
    {"AllNineKeys",
     "renderWidth 800\r\nrenderHeight 600\r\nfboLightScatteringRatio 4\r\nfboShadowBuffersRatio 1.5\r\n"
     "lightScatteringActivated 1\r\nrenderFullScreen 1\r\nshaderFolder .\\glsl\\\r\n"
     "modelFolder .\\models\\\r\nantiAliasing 2\r\n",
     [](Settings& s) {
         // Each value differs from its default, so a key that was skipped would show. Six of the
         // keys are accepted silently; the two folders and antiAliasing each print one line.
         s.renderWidth = 800;
         s.renderHeight = 600;
         s.fboLightScatteringRatio = 4;
         s.fboShadowBuffersRatio = 1.5f;
         s.lightScatteringActivated = true;
         s.renderFullScreen = true;
         s.shaderFolder = ".\\glsl\\";
         s.modelFolder = ".\\models\\";
         s.antiAliasing = 2;
     },
     {"folder path = '.\\glsl\\'", "model path = '.\\models\\'", "AA = 2x"}},
    {"MissingFileKeepsDefaults", std::nullopt, [](Settings&) {}, {kNoFile}},
    {"FolderInsteadOfFileKeepsDefaults", std::nullopt, [](Settings&) {}, {kNoFile}, true},
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ConfigCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// Holds no state: the work folder and the engine are made inside the test body, so each row starts
// with its own.
class ConfigReaderCase : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigReaderCase, StoresSettingsAndPrintsLines)
{
    const ConfigCase& c = GetParam();
    // The reader opens a path relative to the working folder, so the file it should see has to be
    // written here before the reader is constructed.
    TempWorkDir dir;
    if (c.file)
        dir.write("cfg/config.txt", *c.file);
    // Writing a file below cfg/config.txt turns that path into a folder. Both the name and the
    // text of the inner file spell a valid setting, so if something were read from the folder, the
    // width would change to 640 and the row would fail.
    if (c.pathIsFolder)
        dir.write("cfg/config.txt/renderWidth 640", "renderWidth 640\r\n");
    // This global outlives the engine object, so it is set before the run, for rows that do not
    // touch it, and again at the end, for the tests that follow.
    antiAliasing = 1;
    Engine engine;
    // Has to come before the reader, which writes just the settings it accepts; the others must
    // already hold their defaults.
    engine.assignDefaults();
    // Constructing the reader is the whole run. It gets no argument and reaches the engine by
    // itself, so the engine above must already exist.
    std::string out = captureStdout([] { ConfigReader reader; });

    Settings expected;
    c.expectedChange(expected);
    EXPECT_EQ(engine.renderWidth, expected.renderWidth);
    EXPECT_EQ(engine.renderHeight, expected.renderHeight);
    EXPECT_EQ(engine.fboLightScatteringRatio, expected.fboLightScatteringRatio);
    // Plain equality is enough for a float here: the ratios in the table, such as 0.25, 0.5 and
    // 1.5, are exact in binary.
    EXPECT_EQ(engine.fboShadowBuffersRatio, expected.fboShadowBuffersRatio);
    EXPECT_EQ(engine.lightScatteringActivated, expected.lightScatteringActivated);
    EXPECT_EQ(engine.renderFullScreen, expected.renderFullScreen);
    EXPECT_EQ(engine.shaderFolder, expected.shaderFolder);
    EXPECT_EQ(engine.modelFolder, expected.modelFolder);
    EXPECT_EQ(antiAliasing, expected.antiAliasing);
    EXPECT_EQ(splitLines(out), c.expectedLines);
    // Empty output is let through first, because rows may expect silence and back() on an empty
    // string is undefined.
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "last message without its line feed";
    antiAliasing = 1;
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ConfigReaderCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfigCase>& instance) { return std::string(instance.param.name); });

// The bundled file is what a new user reads first: it names every key the
// reader knows, each under a comment saying what it does (keys in one block
// share its comment), and it reads without a line of complaint.
TEST(BundledConfig, NamesEveryKeyUnderACommentAndReadsCleanly)
{
    TempWorkDir dir;
    // Opened in binary mode so that the copy in the work folder keeps the file's own line ends.
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/cfg/config.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bundled = text.str();
    // A stream that failed to open leaves the text empty without a word. Stopping here names the
    // real cause, before the checks on an empty file give misleading results.
    ASSERT_FALSE(bundled.empty());
    dir.write("cfg/config.txt", bundled);
    antiAliasing = 1;
    Engine engine;
    engine.assignDefaults();
    std::vector<std::string> keys;
    const std::string out = captureStdout([&keys] {
        ConfigReader reader;
        // The keys come from the reader's own table, so a key added there is demanded of the
        // bundled file without a change here. They are copied out because the reader is gone when
        // the lambda ends.
        for (const auto& entry : reader.reader.table)
            keys.push_back(entry.first);
    });
    // The output as a whole need not be empty: accepted folders and antiAliasing print lines of
    // their own. Hence the search for the two words that mark a complaint.
    for (const std::string& line : splitLines(out))
        EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    antiAliasing = 1;

    std::vector<std::string> named;
    // Set by a comment line and cleared by a blank one; a key leaves it as it is. With a comment,
    // two keys, a blank line and a third key, the first two pass and the third fails.
    bool commented = false;
    for (const std::string& line : splitLines(bundled)) {
        // The carriage return is in the set because the text was read in binary: a blank line that
        // ends in CRLF may still hold one.
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            commented = false;  // a blank line ends a block
            continue;
        }
        // rfind with position 0 tests the start of the line alone, so a comment that follows a
        // value does not count as one above the next key.
        if (line.rfind("//", 0) == 0) {
            commented = true;
            continue;
        }
        // A key with no blank or tab after it still works: the search then gives npos, and substr
        // returns the whole line.
        const std::string key = line.substr(0, line.find_first_of(" \t"));
        named.push_back(key);
        EXPECT_TRUE(commented) << key << " has no comment above it";
    }
    // Covers one direction, that each key the reader knows is in the file. The other, a word in
    // the file that the reader does not know, is caught above, because it would print a warning.
    for (const std::string& key : keys)
        EXPECT_NE(std::find(named.begin(), named.end(), key), named.end()) << key << " is not in the bundled file";
}

}  // namespace
