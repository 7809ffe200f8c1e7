// The bare window of bare_window.cpp plus, part by part, the work that the GL
// driver and freeglut do for the objects the demo's start-up makes, with none
// of the demo's own code: what the demo takes beyond this is its own part.
//
//   startup_bare_driver WIDTH HEIGHT SHADOW_W SHADOW_H SCATTER_W SCATTER_H [PART...]
//
// Parts, in the order the demo meets them:
//   glut     glutInit, which opens freeglut's own display connection and has
//            the driver set up a second screen for it (the marker needs it);
//   targets  the two shadow maps (RGB colour and 24-bit depth textures in
//            framebuffer objects) and the light-scattering texture, allocated
//            and cleared once; the driver fills each new texture with zeros;
//   shaders  the same GLSL files compiled and linked; the two programs the
//            frame draws with (creature and light scattering; the room's is
//            built but unused) drawn with once, with textures of the demo's
//            kinds on the demo's units, since llvmpipe builds a shader variant
//            per sampler state at the first draw; and one draw in each
//            fixed-function state of the frame (depth only, unlit colour).
#include <GL/freeglut.h>
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename Function>
Function fetch(const char* name)
{
    return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Fbo {
    PFNGLGENFRAMEBUFFERSEXTPROC gen = fetch<PFNGLGENFRAMEBUFFERSEXTPROC>("glGenFramebuffersEXT");
    PFNGLBINDFRAMEBUFFEREXTPROC bind = fetch<PFNGLBINDFRAMEBUFFEREXTPROC>("glBindFramebufferEXT");
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attach =
        fetch<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>("glFramebufferTexture2DEXT");
};

GLuint makeTexture(GLenum internalFormat, GLenum format, int width, int height, const void* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

struct Targets {
    GLuint shadowFbo[2] = {};
    GLuint shadowDepth[2] = {};
    GLuint scatterFbo = 0;
    GLuint scatterTexture = 0;
};

// The demo's render targets: made, then cleared once as its first frame does.
Targets makeTargets(const Fbo& fbo, int shadowWidth, int shadowHeight, int scatterWidth, int scatterHeight)
{
    Targets targets;
    for (int slot = 0; slot < 2; ++slot) {
        GLuint colour = makeTexture(GL_RGB, GL_RGB, shadowWidth, shadowHeight, nullptr);
        GLuint depth = makeTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, shadowWidth, shadowHeight, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
        fbo.gen(1, &targets.shadowFbo[slot]);
        fbo.bind(GL_FRAMEBUFFER_EXT, targets.shadowFbo[slot]);
        fbo.attach(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        fbo.attach(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth, 0);
        glViewport(0, 0, shadowWidth, shadowHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        targets.shadowDepth[slot] = depth;
    }
    targets.scatterTexture = makeTexture(GL_RGB, GL_RGB, scatterWidth, scatterHeight, nullptr);
    fbo.gen(1, &targets.scatterFbo);
    fbo.bind(GL_FRAMEBUFFER_EXT, targets.scatterFbo);
    fbo.attach(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, targets.scatterTexture, 0);
    glViewport(0, 0, scatterWidth, scatterHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fbo.bind(GL_FRAMEBUFFER_EXT, 0);
    return targets;
}

// One triangle from vertex, normal and texture-coordinate arrays, as every
// draw of the demo is made (the driver builds its vertex code per array
// layout); a tangent array too at tangentLocation when it is not -1.
void drawTriangle(GLint tangentLocation = -1)
{
    static const GLfloat positions[] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
    static const GLfloat normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    static const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1};
    static const auto attribPointer = fetch<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");
    static const auto enableAttrib = fetch<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
    static const auto disableAttrib = fetch<PFNGLDISABLEVERTEXATTRIBARRAYPROC>("glDisableVertexAttribArray");
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_FLOAT, 0, normals);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    if (tangentLocation >= 0) {
        attribPointer(static_cast<GLuint>(tangentLocation), 3, GL_FLOAT, GL_FALSE, 0, normals);
        enableAttrib(static_cast<GLuint>(tangentLocation));
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (tangentLocation >= 0)
        disableAttrib(static_cast<GLuint>(tangentLocation));
}

void drawShaders(const Targets* targets, int width, int height)
{
    const auto createShader = fetch<PFNGLCREATESHADERPROC>("glCreateShader");
    const auto shaderSource = fetch<PFNGLSHADERSOURCEPROC>("glShaderSource");
    const auto compileShader = fetch<PFNGLCOMPILESHADERPROC>("glCompileShader");
    const auto createProgram = fetch<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    const auto attachShader = fetch<PFNGLATTACHSHADERPROC>("glAttachShader");
    const auto linkProgram = fetch<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    const auto useProgram = fetch<PFNGLUSEPROGRAMPROC>("glUseProgram");
    const auto getUniformLocation = fetch<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    const auto getAttribLocation = fetch<PFNGLGETATTRIBLOCATIONPROC>("glGetAttribLocation");
    const auto uniform1i = fetch<PFNGLUNIFORM1IPROC>("glUniform1i");
    const auto activeTexture = fetch<PFNGLACTIVETEXTUREPROC>("glActiveTexture");

    // The materials' kind of texture (RGB, 256 by 256) on units 1 to 3, the
    // shadow maps on 0 and 7, as the creature and room programs sample them.
    if (targets) {
        std::vector<unsigned char> pixels(256 * 256 * 3, 128);
        const GLuint material = makeTexture(GL_RGB, GL_RGB, 256, 256, pixels.data());
        for (int unit = 1; unit <= 3; ++unit) {
            activeTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, material);
        }
        activeTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, targets->shadowDepth[0]);
        activeTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, targets->shadowDepth[1]);
        activeTexture(GL_TEXTURE0);
    }

    const char* pairs[][2] = {{"creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl"},
                              {"env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl"},
                              {"lightScattering_vertexShader.glsl", "lightScattering_fragmentShader.glsl"}};
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const auto& pair : pairs) {
        const bool scattering = std::strncmp(pair[0], "lightScattering", 15) == 0;
        const bool drawn = std::strncmp(pair[0], "env", 3) != 0;
        GLuint program = createProgram();
        for (int stage = 0; stage < 2; ++stage) {
            const std::string source = readText(std::string("shaders/") + pair[stage]);
            if (source.empty())
                continue;
            GLuint shader = createShader(stage == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
            const char* text = source.c_str();
            shaderSource(shader, 1, &text, nullptr);
            compileShader(shader);
            attachShader(program, shader);
        }
        linkProgram(program);
        if (!drawn)
            continue;
        useProgram(program);
        if (targets && !scattering) {
            const char* samplers[] = {"ShadowMap", "diffuseTexture", "specularTexture", "normalTexture", "BackShadowMap"};
            const int units[] = {0, 1, 2, 3, 7};
            for (int i = 0; i < 5; ++i)
                uniform1i(getUniformLocation(program, samplers[i]), units[i]);
        }
        if (targets && scattering) {
            glBindTexture(GL_TEXTURE_2D, targets->scatterTexture);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
        drawTriangle(scattering ? -1 : getAttribLocation(program, "tangent"));
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    useProgram(0);
    if (targets) {
        // The fixed-function states: lit depth only into a shadow map, unlit
        // colour into the scattering buffer and into the window.
        Fbo fbo;
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        fbo.bind(GL_FRAMEBUFFER_EXT, targets->shadowFbo[0]);
        drawTriangle();
        glDisable(GL_LIGHTING);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        fbo.bind(GL_FRAMEBUFFER_EXT, targets->scatterFbo);
        drawTriangle();
        fbo.bind(GL_FRAMEBUFFER_EXT, 0);
        drawTriangle();
    }
}

bool has(int argc, char** argv, const char* part)
{
    for (int i = 7; i < argc; ++i)
        if (std::strcmp(argv[i], part) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT SHADOW_W SHADOW_H SCATTER_W SCATTER_H [glut] [targets] [shaders]\n",
                     argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(width, height, 32, SDL_OPENGL | SDL_HWPALETTE)) {
        std::fprintf(stderr, "Video set-up failed: %s\n", SDL_GetError());
        return 1;
    }
    // The demo's fixed state: culling, depth test, the three client arrays.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (has(argc, argv, "glut")) {
        int glutArgc = 1;
        char name[] = "startup_bare_driver";
        char* glutArgv[] = {name, nullptr};
        glutInit(&glutArgc, glutArgv);
    }
    Targets targets;
    const bool withTargets = has(argc, argv, "targets");
    if (withTargets)
        targets = makeTargets(Fbo{}, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (has(argc, argv, "shaders"))
        drawShaders(withTargets ? &targets : nullptr, width, height);
    glFinish();
    SDL_GL_SwapBuffers();
    return 0;
}
