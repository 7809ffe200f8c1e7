#include "core/Engine.h"
#include "scene/ConfigReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Settings {
    int32_t renderWidth = 1024;
    int32_t renderHeight = 768;
    int32_t fboLightScatteringRatio = 2;
    float fboShadowBuffersRatio = 0.5f;
    bool lightScatteringActivated = false;
    bool renderFullScreen = false;
    std::string shaderFolder = ".\\shaders\\";
    std::string modelFolder = "D:\\downloads\\doom3\\extractedModels\\";
    int32_t antiAliasing = 1;
};

struct ConfigCase {
    const char* name;
    std::optional<std::string> file;  // no file at all when empty
    std::function<void(Settings&)> expectedChange;
    std::vector<std::string> expectedLines;
    bool pathIsFolder = false;  // the path names a folder: it opens on Linux but cannot be read
};

const std::string kNoFile = "Error: could not open config file '.\\cfg\\config.txt'!";
const std::string kWidthError = "Error in config, could not read renderWidth.";
const std::string kHeightError = "Error in config, could not read renderHeight.";
const std::string kScatterRatioError = "Error in config, could not read FBO light scattering ratio.";
const std::string kShadowRatioError = "Error in config, could not read FBO shadow buffer ratio.";

std::string outOfRange(const std::string& key, const std::string& value)
{
    return "Error: '.\\cfg\\config.txt': " + key + " " + value + " is out of range: give it a value from 1 to 16383.";
}

// 1023 characters fill one line buffer; the rest of the line is read as a line of its own.
const std::string kFullBuffer(1023, 'x');

const ConfigCase kCases[] = {
    {"ValueThenComment", "renderWidth 1280 // wide\r\n", [](Settings& s) { s.renderWidth = 1280; }, {}},
    {"CommentBeforeValue", "renderWidth // 1280\r\n", [](Settings&) {}, {kWidthError}},
    {"CommentAndBlankLinesSayNothing", "// renderWidth 1280\r\n  \t // x\r\n \t\r\n\r\n\n", [](Settings&) {}, {}},
    {"CapitalisedKeyIgnored", "RenderWidth 1280\r\n", [](Settings&) {}, {}},
    {"KeyGluedToValueIgnored", "renderWidth=1280\r\nrenderWidth1280\r\n", [](Settings&) {}, {}},
    {"TabSeparatesKeyAndValue", "\trenderWidth\t\t1280\r\n", [](Settings& s) { s.renderWidth = 1280; }, {}},
    {"WidthFromModeString", "renderWidth 800x600\r\n", [](Settings& s) { s.renderWidth = 800; }, {}},
    {"WidthWithPlusRejected", "renderWidth +800\r\n", [](Settings&) {}, {kWidthError}},
    {"WidthZeroAndLetterRejected", "renderWidth 0\r\nrenderWidth wide\r\n", [](Settings&) {}, {kWidthError, kWidthError}},
    {"WidthMissingValueRejected", "renderWidth\r\n", [](Settings&) {}, {kWidthError}},
    {"SizesNoWindowCanHaveRejected", "renderWidth -5\r\nrenderHeight -7\r\nrenderWidth 100000\r\nrenderHeight 16384\r\n",
     [](Settings&) {},
     {outOfRange("renderWidth", "-5"), outOfRange("renderHeight", "-7"), outOfRange("renderWidth", "100000"),
      outOfRange("renderHeight", "16384")}},
    {"SizesAtTheLimitsStored", "renderWidth 16383\r\nrenderHeight 1\r\n",
     [](Settings& s) { s.renderWidth = 16383; s.renderHeight = 1; }, {}},
    // 2^32 + 640 and 2^32 + 480: a wrapping conversion would take them for 640 by 480.
    {"SizesBeyondIntRangeRejected", "renderWidth 4294967936\r\nrenderHeight 4294967776\r\nrenderHeight " +
         std::string(30, '9') + "\r\nrenderWidth -" + std::string(30, '9') + "\r\n",
     [](Settings&) {},
     {outOfRange("renderWidth", "4294967936"), outOfRange("renderHeight", "4294967776"),
      outOfRange("renderHeight", std::string(30, '9')), outOfRange("renderWidth", "-" + std::string(30, '9'))}},
    {"SizeOutOfRangeKeepsPrevious", "renderWidth 800\r\nrenderWidth 20000\r\n", [](Settings& s) { s.renderWidth = 800; },
     {outOfRange("renderWidth", "20000")}},
    {"HeightRejected", "renderHeight x\r\n", [](Settings&) {}, {kHeightError}},
    {"ScatterRatioTruncated", "fboLightScatteringRatio 5\r\nfboLightScatteringRatio 2.9\r\n", [](Settings&) {}, {}},
    {"ScatterRatioThreeAndAHalf", "fboLightScatteringRatio 3.5\r\n", [](Settings& s) { s.fboLightScatteringRatio = 3; }, {}},
    {"ScatterRatioHalfRejected", "fboLightScatteringRatio 0.5\r\n", [](Settings&) {}, {kScatterRatioError}},
    {"ScatterRatioRejectedKeepsPrevious", "fboLightScatteringRatio 4\r\nfboLightScatteringRatio 0.5\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = 4; }, {kScatterRatioError}},
    {"ScatterRatioNegativeTruncatedTowardZero", "fboLightScatteringRatio -2.9\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = -2; }, {}},
    {"ScatterRatioTooLargeSaturates", "fboLightScatteringRatio " + std::string(60, '9') + "\r\n",
     [](Settings& s) { s.fboLightScatteringRatio = 2147483647; }, {}},
    {"ShadowRatioQuarter", "fboShadowBuffersRatio 0.25\r\n", [](Settings& s) { s.fboShadowBuffersRatio = 0.25f; }, {}},
    {"ShadowRatioZeroRejected", "fboShadowBuffersRatio 0.0\r\n", [](Settings&) {}, {kShadowRatioError}},
    {"ScatteringYesIsFalse", "lightScatteringActivated 1\r\nlightScatteringActivated yes\r\n", [](Settings&) {}, {}},
    {"ScatteringAndFullScreenOn", "lightScatteringActivated 1\r\nrenderFullScreen 2\r\n",
     [](Settings& s) { s.lightScatteringActivated = true; s.renderFullScreen = true; }, {}},
    {"AntiAliasingWithoutValue", "antiAliasing\r\n", [](Settings& s) { s.antiAliasing = 0; }, {"AA = 0x"}},
    {"AntiAliasingFour", "antiAliasing 4 // samples\r\n", [](Settings& s) { s.antiAliasing = 4; }, {"AA = 4x"}},
    {"FolderWithSpaceCut", "shaderFolder my shaders\\\r\nmodelFolder C:\\my models\\\r\n",
     [](Settings& s) { s.shaderFolder = "my"; s.modelFolder = "C:\\my"; },
     {"folder path = 'my'", "model path = 'C:\\my'"}},
    {"FolderEmptyWhenKeyEndsLine", "shaderFolder\r\nmodelFolder",
     [](Settings& s) { s.shaderFolder = ""; s.modelFolder = ""; }, {"folder path = ''", "model path = ''"}},
    {"RepeatedKeyLaterAcceptedWins", "renderWidth 800\r\nrenderWidth 0\r\nrenderWidth 640\r\nrenderWidth +1\r\n",
     [](Settings& s) { s.renderWidth = 640; }, {kWidthError, kWidthError}},
    {"CrlfAndBareLfLines", "shaderFolder sh\\\nmodelFolder mo\\\r\nrenderHeight 600\nrenderWidth 700",
     [](Settings& s) { s.shaderFolder = "sh\\"; s.modelFolder = "mo\\"; s.renderHeight = 600; s.renderWidth = 700; },
     {"folder path = 'sh\\'", "model path = 'mo\\'"}},
    {"LongLineRemainderIsALineOfItsOwn", kFullBuffer + "renderWidth 640\r\n", [](Settings& s) { s.renderWidth = 640; }, {}},
    {"LongLineCutAfterFullBuffer", std::string(1010, ' ') + "renderWidth 640\r\n", [](Settings& s) { s.renderWidth = 6; }, {}},
    {"AllNineKeys",
     "renderWidth 800\r\nrenderHeight 600\r\nfboLightScatteringRatio 4\r\nfboShadowBuffersRatio 1.5\r\n"
     "lightScatteringActivated 1\r\nrenderFullScreen 1\r\nshaderFolder .\\glsl\\\r\n"
     "modelFolder .\\models\\\r\nantiAliasing 2\r\n",
     [](Settings& s) {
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

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigReaderCase : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigReaderCase, StoresSettingsAndPrintsLines)
{
    const ConfigCase& c = GetParam();
    TempWorkDir dir;
    if (c.file)
        dir.write("cfg/config.txt", *c.file);
    if (c.pathIsFolder)
        dir.write("cfg/config.txt/renderWidth 640", "renderWidth 640\r\n");
    antiAliasing = 1;
    Engine engine;
    engine.assignDefaults();
    std::string out = captureStdout([] { ConfigReader reader; });

    Settings expected;
    c.expectedChange(expected);
    EXPECT_EQ(engine.renderWidth, expected.renderWidth);
    EXPECT_EQ(engine.renderHeight, expected.renderHeight);
    EXPECT_EQ(engine.fboLightScatteringRatio, expected.fboLightScatteringRatio);
    EXPECT_EQ(engine.fboShadowBuffersRatio, expected.fboShadowBuffersRatio);
    EXPECT_EQ(engine.lightScatteringActivated, expected.lightScatteringActivated);
    EXPECT_EQ(engine.renderFullScreen, expected.renderFullScreen);
    EXPECT_EQ(engine.shaderFolder, expected.shaderFolder);
    EXPECT_EQ(engine.modelFolder, expected.modelFolder);
    EXPECT_EQ(antiAliasing, expected.antiAliasing);
    EXPECT_EQ(splitLines(out), c.expectedLines);
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "last message without its line feed";
    antiAliasing = 1;
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigReaderCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfigCase>& instance) { return std::string(instance.param.name); });

}  // namespace
