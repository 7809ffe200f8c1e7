/*
 * Tests how extension text is split and searched, which extension an entry point belongs to, and
 * how the three loaders fill the global function pointers in ext. The loaders take their lookup as
 * a parameter, so no driver is needed: fakeLookup logs each request and answers with null or an
 * address of its own per name. Tests that run a loader share gMissing, gRequested and the ext
 * pointers, so they set the missing names, clear the log and reset the pointers before loading.
 * The printed text, log, pointers and engine flags then show what the load did.
 */
#include "TestSupport.h"
#include "engine/Engine.h"
#include "gl/Extensions.h"
#include "gl/GLInfo.h"
#include "platform/GlProcLookup.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// --- splitting the extension text and the VBO test ---------------------------------------

struct SplitCase {
    const char* text;
    // The exact result: order and repeats count, because whole vectors are compared.
    std::vector<std::string> names;
};

// Bytewise order puts upper case before lower case, so "GL_b GL_B GL_a" gives GL_B, GL_a, GL_b. A
// name that begins a longer one sorts before it, and a name listed twice stays twice.
const SplitCase kSplitCases[] = {
    {"GL_B  GL_A GL_C ", {"GL_A", "GL_B", "GL_C"}},
    {"  GL_X", {"GL_X"}},
    {"", {}},
    {"   ", {}},
    {"GL_ARB_multitexture GL_ARB", {"GL_ARB", "GL_ARB_multitexture"}},
    {"GL_b GL_B GL_a", {"GL_B", "GL_a", "GL_b"}},
    {"GL_A GL_A", {"GL_A", "GL_A"}},
};

TEST(SplitExtensions, SplitsAtBlanksWithoutEmptyEntriesAndSortsBytewise)
{
    for (const SplitCase& c : kSplitCases) {
        // The quotes make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(splitExtensions(c.text), c.names);
    }
}

struct VboListCase {
    const char* text;
    bool listed;
};

// The near misses are the name with a suffix, without its last letter and in lower case, so
// neither a substring search nor a comparison that ignores case would pass.
const VboListCase kVboListCases[] = {
    {"GL_ARB_vertex_buffer_object", true},
    {"GL_ARB_multitexture  GL_ARB_vertex_buffer_object GL_EXT_texture3D ", true},
    {"GL_ARB_vertex_buffer_object_rgb32", false},
    {"GL_ARB_vertex_buffer_objec", false},
    {"gl_arb_vertex_buffer_object", false},
    {"", false},
};

TEST(GLInfo, HasVboExtensionComparesWholeNames)
{
    for (const VboListCase& c : kVboListCases) {
        SCOPED_TRACE(std::string("extensions '") + c.text + "'");
        GLInfo info;
        // The list comes from the splitter, so hasVboExtension sees it sorted and without empty
        // entries.
        info.extensions = splitExtensions(c.text);
        EXPECT_EQ(info.hasVboExtension(), c.listed);
    }
}

// --- the platform lookup's presence rules --------------------------------------------

TEST(GlProcLookup, ExtensionListedMatchesWholeWordsOnly)
{
    // The double and trailing blanks must not produce words of their own, and the framebuffer name
    // appears only as the start of a longer word.
    const char* text = "GL_ARB_multitexture  GL_EXT_framebuffer_object_extra GL_ARB_vertex_shader ";
    EXPECT_TRUE(extensionListed(text, "GL_ARB_multitexture"));
    EXPECT_TRUE(extensionListed(text, "GL_ARB_vertex_shader"));
    EXPECT_FALSE(extensionListed(text, "GL_EXT_framebuffer_object"));
    EXPECT_FALSE(extensionListed(text, "GL_ARB_vertex"));
    // This is the tail of a listed word, so a match must also begin at a word boundary.
    EXPECT_FALSE(extensionListed(text, "multitexture"));
    // An empty name would be found at the start of any text by a plain substring search, so it
    // needs its own refusal.
    EXPECT_FALSE(extensionListed(text, ""));
    // A null text counts as an empty list.
    EXPECT_FALSE(extensionListed(nullptr, "GL_ARB_multitexture"));
    EXPECT_FALSE(extensionListed("", "GL_ARB_multitexture"));
    // The first hit, at offset 0, is only the start of a longer word; the search has to go on past
    // it to reach the second word, which matches.
    EXPECT_TRUE(extensionListed("GL_ARB_shader_objects_x GL_ARB_shader_objects", "GL_ARB_shader_objects"));
}

TEST(GlProcLookup, ExtensionProvidingNamesTheExtensionOfEachFetchedEntryPoint)
{
    // The sample spans five extensions. It includes glGetBufferSubDataARB, which is not in
    // kVboNames, so the provider lookup answers for more names than the loaders request.
    const std::map<std::string, const char*> expected = {
        {"glGenBuffersARB", "GL_ARB_vertex_buffer_object"},
        {"glUnmapBufferARB", "GL_ARB_vertex_buffer_object"},
        {"glGetBufferSubDataARB", "GL_ARB_vertex_buffer_object"},
        {"glActiveTextureARB", "GL_ARB_multitexture"},
        {"glClientActiveTextureARB", "GL_ARB_multitexture"},
        {"glCreateProgramObjectARB", "GL_ARB_shader_objects"},
        {"glUniform4fARB", "GL_ARB_shader_objects"},
        {"glUniform1iARB", "GL_ARB_shader_objects"},
        {"glGetAttribLocationARB", "GL_ARB_vertex_shader"},
        {"glVertexAttrib3fARB", "GL_ARB_vertex_shader"},
        {"glVertexAttribPointerARB", "GL_ARB_vertex_shader"},
        {"glDisableVertexAttribArrayARB", "GL_ARB_vertex_shader"},
        {"glGenRenderbuffersEXT", "GL_EXT_framebuffer_object"},
        {"glCheckFramebufferStatusEXT", "GL_EXT_framebuffer_object"},
    };
    for (const auto& [name, extension] : expected) {
        SCOPED_TRACE(name);
        const char* got = extensionProviding(name.c_str());
        // ASSERT ends the whole test at the first name without a provider, not just this turn of
        // the loop.
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, extension);
    }
    // Core names, near misses and unknown names have no provider, so the lookup yields null.
    for (const char* name : {"glUniform4f", "glActiveTexture", "glGenBuffersARBX", "glGenBuffers",
                             "glNoSuchFunctionARB", "glGenFramebuffers", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(extensionProviding(name), nullptr);
    }
    // A null name is answered like an unknown one.
    EXPECT_EQ(extensionProviding(nullptr), nullptr);
}

// --- the three loaders with an injected lookup ---------------------------------------

const std::vector<std::string> kVboNames = {
    "glGenBuffersARB", "glBindBufferARB", "glBufferDataARB", "glBufferSubDataARB", "glDeleteBuffersARB",
    "glGetBufferParameterivARB", "glMapBufferARB", "glUnmapBufferARB", "glActiveTextureARB",
    "glClientActiveTextureARB"};
// Order matters in these name lists: they are compared with the request log element by element, so
// a loader that fetches the same functions in another order fails.
const std::vector<std::string> kGlslNames = {
    "glCreateProgramObjectARB", "glDeleteObjectARB", "glUseProgramObjectARB", "glCreateShaderObjectARB",
    "glShaderSourceARB", "glCompileShaderARB", "glGetObjectParameterivARB", "glAttachObjectARB",
    "glGetInfoLogARB", "glLinkProgramARB", "glGetUniformLocationARB", "glUniform4fARB", "glUniform3fARB",
    "glUniform2fARB", "glUniform1fARB", "glUniform1iARB", "glGetAttribLocationARB", "glVertexAttrib3fARB",
    "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB"};
const std::vector<std::string> kFboNames = {
    "glGenRenderbuffersEXT", "glBindRenderbufferEXT", "glRenderbufferStorageEXT", "glGenFramebuffersEXT",
    "glBindFramebufferEXT", "glFramebufferTexture2DEXT", "glFramebufferRenderbufferEXT",
    "glCheckFramebufferStatusEXT"};

// The fake driver: every name has its own address unless it is missing; each request is logged.
std::set<std::string> gMissing;
// Requests in call order, including those for missing names.
std::vector<std::string> gRequested;
// Only the addresses of the elements are used, not their values. A std::map does not move its
// elements when others are inserted, so an address handed out stays valid as long as its entry is
// not erased.
std::map<std::string, char> gAddresses;

void* fakeLookup(const char* name)
{
    // Logged before the check for missing names, so a failed request still counts as a request.
    gRequested.push_back(name);
    if (gMissing.count(name))
        return nullptr;
    // The first use of a name inserts its entry; later uses give the same address.
    return &gAddresses[name];
}

// Gives the same address as fakeLookup for a name that is not missing, whichever of the two is
// called first, and leaves the request log alone.
void* addressOf(const std::string& name) { return &gAddresses[name]; }

// Only its address is used. It differs from null and from every element of gAddresses, so an
// untouched pointer cannot be mistaken for a fetched or a missing one.
char gPoisonByte;
void* const kPoison = &gPoisonByte;

// Every entry point by name, to poison them before a load and to read them after.
std::map<std::string, void*> entryPoints()
{
    // The map is a snapshot of the pointers at the time of the call, so it has to be taken after
    // the load. An entry point added to a loader belongs here, in poisonEntryPoints and in the
    // name list of its group.
    return {
        {"glGenBuffersARB", reinterpret_cast<void*>(ext::glGenBuffersARB)},
        {"glBindBufferARB", reinterpret_cast<void*>(ext::glBindBufferARB)},
        {"glBufferDataARB", reinterpret_cast<void*>(ext::glBufferDataARB)},
        {"glBufferSubDataARB", reinterpret_cast<void*>(ext::glBufferSubDataARB)},
        {"glDeleteBuffersARB", reinterpret_cast<void*>(ext::glDeleteBuffersARB)},
        {"glGetBufferParameterivARB", reinterpret_cast<void*>(ext::glGetBufferParameterivARB)},
        {"glMapBufferARB", reinterpret_cast<void*>(ext::glMapBufferARB)},
        {"glUnmapBufferARB", reinterpret_cast<void*>(ext::glUnmapBufferARB)},
        {"glActiveTextureARB", reinterpret_cast<void*>(ext::glActiveTextureARB)},
        {"glClientActiveTextureARB", reinterpret_cast<void*>(ext::glClientActiveTextureARB)},
        {"glCreateProgramObjectARB", reinterpret_cast<void*>(ext::glCreateProgramObjectARB)},
        {"glDeleteObjectARB", reinterpret_cast<void*>(ext::glDeleteObjectARB)},
        {"glUseProgramObjectARB", reinterpret_cast<void*>(ext::glUseProgramObjectARB)},
        {"glCreateShaderObjectARB", reinterpret_cast<void*>(ext::glCreateShaderObjectARB)},
        {"glShaderSourceARB", reinterpret_cast<void*>(ext::glShaderSourceARB)},
        {"glCompileShaderARB", reinterpret_cast<void*>(ext::glCompileShaderARB)},
        {"glGetObjectParameterivARB", reinterpret_cast<void*>(ext::glGetObjectParameterivARB)},
        {"glAttachObjectARB", reinterpret_cast<void*>(ext::glAttachObjectARB)},
        {"glGetInfoLogARB", reinterpret_cast<void*>(ext::glGetInfoLogARB)},
        {"glLinkProgramARB", reinterpret_cast<void*>(ext::glLinkProgramARB)},
        {"glGetUniformLocationARB", reinterpret_cast<void*>(ext::glGetUniformLocationARB)},
        {"glUniform4fARB", reinterpret_cast<void*>(ext::glUniform4fARB)},
        {"glUniform3fARB", reinterpret_cast<void*>(ext::glUniform3fARB)},
        {"glUniform2fARB", reinterpret_cast<void*>(ext::glUniform2fARB)},
        {"glUniform1fARB", reinterpret_cast<void*>(ext::glUniform1fARB)},
        {"glUniform1iARB", reinterpret_cast<void*>(ext::glUniform1iARB)},
        {"glGetAttribLocationARB", reinterpret_cast<void*>(ext::glGetAttribLocationARB)},
        {"glVertexAttrib3fARB", reinterpret_cast<void*>(ext::glVertexAttrib3fARB)},
        {"glVertexAttribPointerARB", reinterpret_cast<void*>(ext::glVertexAttribPointerARB)},
        {"glEnableVertexAttribArrayARB", reinterpret_cast<void*>(ext::glEnableVertexAttribArrayARB)},
        {"glDisableVertexAttribArrayARB", reinterpret_cast<void*>(ext::glDisableVertexAttribArrayARB)},
        {"glGenRenderbuffersEXT", reinterpret_cast<void*>(ext::glGenRenderbuffersEXT)},
        {"glBindRenderbufferEXT", reinterpret_cast<void*>(ext::glBindRenderbufferEXT)},
        {"glRenderbufferStorageEXT", reinterpret_cast<void*>(ext::glRenderbufferStorageEXT)},
        {"glGenFramebuffersEXT", reinterpret_cast<void*>(ext::glGenFramebuffersEXT)},
        {"glBindFramebufferEXT", reinterpret_cast<void*>(ext::glBindFramebufferEXT)},
        {"glFramebufferTexture2DEXT", reinterpret_cast<void*>(ext::glFramebufferTexture2DEXT)},
        {"glFramebufferRenderbufferEXT", reinterpret_cast<void*>(ext::glFramebufferRenderbufferEXT)},
        {"glCheckFramebufferStatusEXT", reinterpret_cast<void*>(ext::glCheckFramebufferStatusEXT)},
    };
}

// Each entry point has its own function pointer type. Taking the variable by reference lets the
// template deduce that type for the cast and write to the global itself.
template <typename Pointer>
void poison(Pointer& pointer, void* value)
{
    pointer = reinterpret_cast<Pointer>(value);
}

// Sets every entry point to value, so that an entry never written shows up.
void poisonEntryPoints(void* value)
{
    // With kPoison, a null written after a failed lookup differs from a pointer nobody wrote; with
    // nullptr, the pointers start out as not loaded.
    poison(ext::glGenBuffersARB, value);
    poison(ext::glBindBufferARB, value);
    poison(ext::glBufferDataARB, value);
    poison(ext::glBufferSubDataARB, value);
    poison(ext::glDeleteBuffersARB, value);
    poison(ext::glGetBufferParameterivARB, value);
    poison(ext::glMapBufferARB, value);
    poison(ext::glUnmapBufferARB, value);
    poison(ext::glActiveTextureARB, value);
    poison(ext::glClientActiveTextureARB, value);
    poison(ext::glCreateProgramObjectARB, value);
    poison(ext::glDeleteObjectARB, value);
    poison(ext::glUseProgramObjectARB, value);
    poison(ext::glCreateShaderObjectARB, value);
    poison(ext::glShaderSourceARB, value);
    poison(ext::glCompileShaderARB, value);
    poison(ext::glGetObjectParameterivARB, value);
    poison(ext::glAttachObjectARB, value);
    poison(ext::glGetInfoLogARB, value);
    poison(ext::glLinkProgramARB, value);
    poison(ext::glGetUniformLocationARB, value);
    poison(ext::glUniform4fARB, value);
    poison(ext::glUniform3fARB, value);
    poison(ext::glUniform2fARB, value);
    poison(ext::glUniform1fARB, value);
    poison(ext::glUniform1iARB, value);
    poison(ext::glGetAttribLocationARB, value);
    poison(ext::glVertexAttrib3fARB, value);
    poison(ext::glVertexAttribPointerARB, value);
    poison(ext::glEnableVertexAttribArrayARB, value);
    poison(ext::glDisableVertexAttribArrayARB, value);
    poison(ext::glGenRenderbuffersEXT, value);
    poison(ext::glBindRenderbufferEXT, value);
    poison(ext::glRenderbufferStorageEXT, value);
    poison(ext::glGenFramebuffersEXT, value);
    poison(ext::glBindFramebufferEXT, value);
    poison(ext::glFramebufferTexture2DEXT, value);
    poison(ext::glFramebufferRenderbufferEXT, value);
    poison(ext::glCheckFramebufferStatusEXT, value);
}

// Selects the loader to run and the engine flag that belongs to it; Vbo has no flag.
enum class Group { Vbo, Glsl, Fbo };

struct LoaderCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Group group;
    const char* extensionText;  // what GLInfo lists (only the VBO loader reads it)
    std::set<std::string> missing;
    // Has no effect in the Vbo group, where both flags start false.
    bool flagBefore;  // glslSupported or fboSupported before the load
    std::string expectedOutput;
    // Not read in the Vbo group, where both flags must stay false.
    bool expectedFlag;
    // Also tells which pointers must be written: those not named here must keep the poison. An
    // empty list means the lookup is not called at all.
    std::vector<std::string> expectedRequests;
};

const char* const kAllListed = "GL_ARB_multitexture GL_ARB_vertex_buffer_object";
// The captured output is compared whole with these lines, so wording, capitals and the closing
// newline count; the FBO refusal is worded differently from the other two.
const std::string kVboYes = "Video card supports GL_ARB_vertex_buffer_object.\n";
const std::string kVboNo = "Video card does NOT support GL_ARB_vertex_buffer_object.\n";
const std::string kGlslYes = "Video card supports GL_ARB_shading_language.\n";
const std::string kGlslNo = "Video card does NOT support GL_ARB_shading_language.\n";
const std::string kFboYes = "Video card supports GL_EXT_framebuffer_object.\n";
const std::string kFboNo = "Video card DOES NOT supports FBO.\n";

// A missing function does not stop a load: without glCreateProgramObjectARB, the first of its
// group, all 21 GLSL names are still requested. A missing glActiveTextureARB does not turn the VBO
// verdict into a no. The flags differ on failure: one that was true before stays true after a
// failed GLSL load but is cleared by a failed FBO load.
const LoaderCase kLoaderCases[] = {
    {"VboAllPresent", Group::Vbo, kAllListed, {}, false, kVboYes, false, kVboNames},
    {"VboOneBufferFunctionMissing", Group::Vbo, kAllListed, {"glMapBufferARB"}, false, kVboNo, false, kVboNames},
    {"VboLastBufferFunctionMissing", Group::Vbo, kAllListed, {"glUnmapBufferARB"}, false, kVboNo, false, kVboNames},
    {"VboActiveTextureMissingKeepsVerdict", Group::Vbo, kAllListed, {"glActiveTextureARB"}, false, kVboYes, false,
     kVboNames},
    {"VboNotListedFetchesNothing", Group::Vbo, "GL_ARB_multitexture GL_ARB_vertex_buffer_object_x", {}, false, kVboNo,
     false, {}},
    {"VboEmptyListFetchesNothing", Group::Vbo, "", {}, false, kVboNo, false, {}},
    {"GlslAllPresent", Group::Glsl, "", {}, false, kGlslYes, true, kGlslNames},
    {"GlslFunctionCalledNowhereMissing", Group::Glsl, "", {"glVertexAttrib3fARB"}, false, kGlslNo, false, kGlslNames},
    {"GlslFirstMissing", Group::Glsl, "", {"glCreateProgramObjectARB"}, false, kGlslNo, false, kGlslNames},
    {"GlslFailureLeavesFlagUntouched", Group::Glsl, "", {"glDisableVertexAttribArrayARB"}, true, kGlslNo, true,
     kGlslNames},
    {"FboAllPresent", Group::Fbo, "", {}, false, kFboYes, true, kFboNames},
    {"FboOneMissingClearsFlag", Group::Fbo, "", {"glCheckFramebufferStatusEXT"}, true, kFboNo, false, kFboNames},
    {"FboFunctionCalledNowhereMissing", Group::Fbo, "", {"glGenRenderbuffersEXT"}, true, kFboNo, false, kFboNames},
};

// GoogleTest finds this overload through the namespace of LoaderCase; without it, a failing case
// would be printed as raw bytes.
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

class LoaderCaseTest : public testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderCaseTest, FetchesItsGroupPrintsItsVerdictAndSetsItsFlag)
{
    const LoaderCase& c = GetParam();
    Engine engine;
    // The defaults come first, so that they cannot overwrite the flags set below.
    engine.assignDefaults();
    GLInfo info;
    info.extensions = splitExtensions(c.extensionText);
    // Only the flag of the group under test takes flagBefore. The other starts false, so the
    // checks at the end show whether the load touched it.
    engine.glslSupported = c.group == Group::Glsl && c.flagBefore;
    engine.fboSupported = c.group == Group::Fbo && c.flagBefore;
    gMissing = c.missing;
    gRequested.clear();
    poisonEntryPoints(kPoison);

    bool verdict = false;
    std::string out = captureStdout([&] {
        switch (c.group) {
        case Group::Vbo: verdict = loadVboEntryPoints(&info, fakeLookup); break;
        // The loader only returns its verdict; the engine's store call turns it into the flag. The
        // inner assignment keeps the verdict for the checks below.
        case Group::Glsl: engine.storeGlslVerdict(verdict = loadGlslEntryPoints(fakeLookup)); break;
        case Group::Fbo: engine.storeFboVerdict(verdict = loadFboEntryPoints(fakeLookup)); break;
        }
    });

    EXPECT_EQ(out, c.expectedOutput);
    // The verdict returned is the one printed.
    EXPECT_EQ(verdict, out == kVboYes || out == kGlslYes || out == kFboYes);
    EXPECT_EQ(gRequested, c.expectedRequests);
    // Each requested entry holds what the lookup gave for its own name; nothing else was written.
    std::set<std::string> requested(c.expectedRequests.begin(), c.expectedRequests.end());
    // For FboOneMissingClearsFlag, for example, seven of the 39 pointers hold their own address,
    // glCheckFramebufferStatusEXT is null and the other 31 keep the poison.
    for (const auto& [name, pointer] : entryPoints()) {
        SCOPED_TRACE(name);
        if (!requested.count(name))
            EXPECT_EQ(pointer, kPoison);
        else if (c.missing.count(name))
            EXPECT_EQ(pointer, nullptr);
        else
            EXPECT_EQ(pointer, addressOf(name));
    }
    // In a case of another group this flag started false and must still be false.
    if (c.group == Group::Glsl)
        EXPECT_EQ(engine.glslSupported, c.expectedFlag);
    else
        EXPECT_FALSE(engine.glslSupported);
    if (c.group == Group::Fbo)
        EXPECT_EQ(engine.fboSupported, c.expectedFlag);
    else
        EXPECT_FALSE(engine.fboSupported);
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderCaseTest, testing::ValuesIn(kLoaderCases),
                         [](const testing::TestParamInfo<LoaderCase>& instance) { return std::string(instance.param.name); });

TEST(Loaders, InStartUpOrderPrintThreeVerdictLines)
{
    Engine engine;
    engine.assignDefaults();
    GLInfo info;
    info.extensions = splitExtensions("GL_ARB_vertex_buffer_object");
    // Only the FBO group lacks a function, so the last verdict alone is a no.
    gMissing = {"glGenFramebuffersEXT"};
    gRequested.clear();
    poisonEntryPoints(nullptr);
    std::string out = captureStdout([&] {
        loadVboEntryPoints(&info, fakeLookup);
        engine.storeGlslVerdict(loadGlslEntryPoints(fakeLookup));
        engine.storeFboVerdict(loadFboEntryPoints(fakeLookup));
    });
    EXPECT_EQ(splitLines(out), (std::vector<std::string>{
                                   "Video card supports GL_ARB_vertex_buffer_object.",
                                   "Video card supports GL_ARB_shading_language.",
                                   "Video card DOES NOT supports FBO.",
                               }));
    // 10 + 21 + 8 = 39 requests. The VBO loader asks for the two multitexture functions although
    // the text does not list GL_ARB_multitexture, and the missing name is counted because it is
    // logged too.
    EXPECT_EQ(gRequested.size(), kVboNames.size() + kGlslNames.size() + kFboNames.size());
    EXPECT_TRUE(engine.glslSupported);
    EXPECT_FALSE(engine.fboSupported);
}

}  // namespace

namespace {

// Multitexturing is listed here, but glActiveTextureARB is fetched as part of the VBO load, which
// requests nothing when its own extension is not listed.
TEST(Loaders, UnlistedVboLeavesActiveTextureNullAndSaysNoOnce)
{
    GLInfo info;
    info.extensions = splitExtensions("GL_ARB_multitexture GL_EXT_framebuffer_object");
    gMissing.clear();
    gRequested.clear();
    poisonEntryPoints(nullptr);
    std::string out = captureStdout([&] { loadVboEntryPoints(&info, fakeLookup); });
    // Comparing the whole output also proves that the line is printed only once.
    EXPECT_EQ(out, kVboNo);
    EXPECT_EQ(ext::glActiveTextureARB, nullptr);
    EXPECT_EQ(ext::glGenBuffersARB, nullptr);
    EXPECT_TRUE(gRequested.empty());
}

}  // namespace

namespace {

// Start-up refuses to go on without what every mesh and surface draw calls.
struct DrawingCase {
    const char* name;
    const char* extensionText;
    std::set<std::string> missing;
    bool expected;
};

// The answer can differ from the printed verdict in both directions: without glActiveTextureARB
// the loader says yes but drawing is not possible, and without glMapBufferARB it says no but
// drawing is.
const DrawingCase kDrawingCases[] = {
    {"AllPresent", "GL_ARB_multitexture GL_ARB_vertex_buffer_object", {}, true},
    {"VboNotListed", "GL_ARB_multitexture", {}, false},
    {"BufferDataMissing", "GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glBufferDataARB"}, false},
    {"ActiveTextureMissing", "GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glActiveTextureARB"}, false},
    {"ClientActiveTextureMissing", "GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glClientActiveTextureARB"},
     false},
    // Only the functions the draws call count; the verdict's other five do not.
    {"MapBufferMissing", "GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glMapBufferARB"}, true},
};

TEST(Loaders, DrawingEntryPointsLoadedOnlyWithBuffersAndMultitexturing)
{
    for (const DrawingCase& c : kDrawingCases) {
        SCOPED_TRACE(c.name);
        GLInfo info;
        info.extensions = splitExtensions(c.extensionText);
        gMissing = c.missing;
        gRequested.clear();
        // Needed on each turn: VboNotListed writes no pointer, so it would otherwise still see the
        // addresses that AllPresent loaded just before it.
        poisonEntryPoints(nullptr);
        // The verdict line and the returned verdict are dropped here, because only the state left
        // in the pointers is under test.
        captureStdout([&] { loadVboEntryPoints(&info, fakeLookup); });
        EXPECT_EQ(drawingEntryPointsLoaded(), c.expected);
    }
}

}  // namespace
