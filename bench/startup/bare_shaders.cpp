// The bare window of bare_window.cpp plus what the driver spends on the
// demo's shaders: the same GLSL files compiled, linked and drawn with once
// (llvmpipe finishes its code generation at the first draw). The demo's own
// start-up cost is what it takes beyond this.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Opens a GL window, builds one program from each of three pairs of GLSL files, draws a triangle
// with each, then waits for GL and swaps once before exiting. It takes no timings itself, so the
// cost shows in the run time of the whole process. Entry points newer than the base GL library are
// looked up by name through fetch, which main calls only once the window and its context exist.
template <typename Function>
Function fetch(const char* name)
{
    return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

// A file that can't be opened gives an empty string, which main uses to leave that stage out.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    // Both sizes must be given to take effect; a lone WIDTH is ignored and the window is 1024 by
    // 768.
    int width = argc > 2 ? std::atoi(argv[1]) : 1024;
    int height = argc > 2 ? std::atoi(argv[2]) : 768;
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(width, height, 32, SDL_OPENGL | SDL_HWPALETTE)) {
        std::fprintf(stderr, "Video set-up failed: %s\n", SDL_GetError());
        return 1;
    }
    const auto createShader = fetch<PFNGLCREATESHADERPROC>("glCreateShader");
    const auto shaderSource = fetch<PFNGLSHADERSOURCEPROC>("glShaderSource");
    const auto compileShader = fetch<PFNGLCOMPILESHADERPROC>("glCompileShader");
    const auto createProgram = fetch<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    const auto attachShader = fetch<PFNGLATTACHSHADERPROC>("glAttachShader");
    const auto linkProgram = fetch<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    const auto useProgram = fetch<PFNGLUSEPROGRAMPROC>("glUseProgram");

    const char* pairs[][2] = {{"creature_vertexShader_shadow.glsl", "creature_fragmentShader_shadow.glsl"},
                              {"env_vertexShader_shadow.glsl", "env_fragmentShader_shadow.glsl"},
                              {"lightScattering_vertexShader.glsl", "lightScattering_fragmentShader.glsl"}};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const auto& pair : pairs) {
        GLuint program = createProgram();
        for (int stage = 0; stage < 2; ++stage) {
            // The path is relative, so the program has to be started from the directory that holds
            // shaders/.
            const std::string source = readText(std::string("shaders/") + pair[stage]);
            if (source.empty())
                continue;
            GLuint shader = createShader(stage == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
            const char* text = source.c_str();
            // A null length array means the text is null-terminated. GL copies it, so source may
            // go out of scope after this stage.
            shaderSource(shader, 1, &text, nullptr);
            compileShader(shader);
            attachShader(program, shader);
        }
        linkProgram(program);
        // Has to come before glBegin, since changing the program between glBegin and glEnd is an
        // error.
        useProgram(program);
        glBegin(GL_TRIANGLES);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(0, 1);
        glEnd();
    }
    useProgram(0);
    // Blocks until the queued draws are complete, so their cost falls within the process's run
    // time.
    glFinish();
    SDL_GL_SwapBuffers();
    return 0;
}
