// The shipped shaders' source, read as text: what a driver tolerates and so
// no picture shows.
#include "TestSupport.h"
#include "gl/ShaderProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string shippedShader(const std::string& name)
{
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/shaders/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source without its comments and preprocessor lines, so words in them
// are not taken for code ("#if" is no branch of the program).
std::string withoutComments(const std::string& source)
{
    const std::string code = std::regex_replace(source, std::regex("//[^\n]*"), "");
    return std::regex_replace(code, std::regex("(^|\n)[ \t]*#[^\n]*"), "\n");
}

// The body of the function whose definition starts with header, braces matched.
std::string functionBody(const std::string& source, const std::string& header)
{
    const size_t start = source.find(header);
    if (start == std::string::npos)
        return "";
    const size_t open = source.find('{', start);
    int depth = 0;
    for (size_t i = open; i < source.size(); ++i) {
        depth += source[i] == '{' ? 1 : source[i] == '}' ? -1 : 0;
        if (depth == 0)
            return source.substr(open, i - open + 1);
    }
    return "";
}

// Derivatives, and lookups whose level of detail comes from derivatives, are
// defined only where every pixel of a quad runs them: in main, before any
// branch, loop or discard. Moved inside a branch they still draw on
// llvmpipe, so only the source can show it.
TEST(ShippedShaders, TheCreatureFragmentShaderTakesEveryDerivativeBeforeAnyBranch)
{
    const std::string source = withoutComments(shippedShader("creature_fragmentShader_shadow.glsl"));
    ASSERT_FALSE(source.empty());
    const std::string body = functionBody(source, "void main()");
    ASSERT_FALSE(body.empty());
    const std::regex derivative("\\b(dFdx|dFdy|fwidth|texture2D)\\s*\\(");
    const std::regex branch("\\b(if|for|while|discard)\\b|\\?");
    std::smatch firstBranch;
    ASSERT_TRUE(std::regex_search(body, firstBranch, branch)) << "main has a branch to compare with";
    int derivatives = 0;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), derivative); it != std::sregex_iterator(); ++it) {
        ++derivatives;
        EXPECT_LT(it->position(), firstBranch.position())
            << it->str() << " comes after the first branch ('" << firstBranch.str() << "') of main";
    }
    EXPECT_GE(derivatives, 4) << "the tangent frame's four derivatives";
    // Nor in another function, which a branch of main might call.
    const std::string outsideMain = source.substr(0, source.find("void main()"));
    EXPECT_FALSE(std::regex_search(outsideMain, derivative)) << "a derivative outside main";
}

// A variant's defines go right after the #version line, wherever comments
// put it, and before everything in a source without one.
TEST(SourceWithDefines, PutsTheLinesAfterTheVersionDirective)
{
    const std::string d = "#define A\n#define B\n";
    struct Case {
        const char* what;
        std::string source, expected;
    };
    const Case cases[] = {
        {"first line", "#version 110\nvoid main() {}\n", "#version 110\n" + d + "void main() {}\n"},
        {"after comments", "// why\n// more\n#version 110\nx\n", "// why\n// more\n#version 110\n" + d + "x\n"},
        {"indented", "  \t#version 120\nx\n", "  \t#version 120\n" + d + "x\n"},
        {"last line, no line feed", "// c\n#version 110", "// c\n#version 110\n" + d},
        {"none", "void main() {}\n", d + "void main() {}\n"},
        {"a version in a comment only", "// #version 110\nx\n", d + "// #version 110\nx\n"},
        {"empty", "", d},
        {"no defines", "#version 110\nx\n", "#version 110\nx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, sourceWithDefines(c.source, c.what == std::string("no defines") ? "" : d));
    }
    // The shipped programs keep their version first.
    for (const char* name : {"creature_fragmentShader_shadow.glsl", "creature_vertexShader_shadow.glsl"}) {
        const std::string made = sourceWithDefines(shippedShader(name), d);
        EXPECT_NE(std::string::npos, made.find("#version 110\n" + d)) << name;
    }
}

}  // namespace
