/*
 * Measures frames and draws the statistics and help boxes over the finished picture. Pass times
 * arrive through passTimed, then frameDrawn closes the frame and hands its length and passes to
 * the FrameTimeAverage. When a box is shown, renderOverlayPass gathers the averages and the
 * engine's figures into plain structs, turns them into lines of text and draws those with GLUT
 * bitmap characters. The single Overlay returned by overlay() holds the flags and timings that
 * these steps share.
 */
#include "core/Overlay.h"

#include "core/Engine.h"
#include "core/GlutReady.h"
#include "core/LightShafts.h"
#include "core/Render.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "model/Creature.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

// Only the oldest frame is tested, so end times must not decrease. A frame exactly kWindowMs old
// goes too: with ends at 0, 100 and 500, the first is dropped and the second stays.
void FrameTimeAverage::add(double endMs, double frameMs_, const std::vector<double>& passMs_)
{
    frames.push_back(Frame{endMs, frameMs_, passMs_});
    // The newest frame always stays, however long it took.
    while (frames.size() > 1 && endMs - frames.front().endMs >= kWindowMs)
        frames.pop_front();
}

double FrameTimeAverage::frameMs() const
{
    if (frames.empty())
        return 0.0;
    double sum = 0.0;
    for (const Frame& frame : frames)
        sum += frame.frameMs;
    return sum / static_cast<double>(frames.size());
}

double FrameTimeAverage::fps() const
{
    // The rate comes from the mean time, not from a mean of rates: frames of 10 and 30 ms average
    // 20 ms and give 50 fps. With no frames the mean is 0 and so is the rate, which avoids a
    // division by zero.
    const double ms = frameMs();
    return ms > 0.0 ? 1000.0 / ms : 0.0;
}

std::vector<double> FrameTimeAverage::passMs() const
{
    // Grows to the longest pass list seen, and every sum is divided by the count of all frames:
    // lists {4} and {2, 6} give means 3 and 3. With no frames there are no sums, so nothing is
    // divided by zero.
    std::vector<double> sums;
    for (const Frame& frame : frames) {
        if (sums.size() < frame.passMs.size())
            sums.resize(frame.passMs.size(), 0.0);
        for (size_t i = 0; i < frame.passMs.size(); ++i)
            sums[i] += frame.passMs[i];
    }
    for (double& sum : sums)
        sum /= static_cast<double>(frames.size());
    return sums;
}

namespace {

// The attribute lets the compiler check the arguments against the format string.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    // Longer text is cut to 255 characters and still ends in a zero.
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

}  // namespace

std::vector<std::string> statsOverlayLines(const OverlayFigures& figures)
{
    std::vector<std::string> lines;
    lines.push_back(formatted("%.2f ms  %.1f fps", figures.frameMs, figures.fps));
    for (size_t i = 0; i < figures.passNames.size(); ++i) {
        // A pass without a measured time is listed with 0 rather than left out.
        const double ms = i < figures.passMs.size() ? figures.passMs[i] : 0.0;
        lines.push_back(formatted("  %-12s %6.2f ms", figures.passNames[i].c_str(), ms));
    }
    lines.push_back(formatted("%d creatures, %ld triangles", figures.creatures, figures.triangles));
    lines.push_back(std::string("light shafts ") + (figures.shaftsOn ? "on" : "off"));
    return lines;
}

std::vector<std::string> helpOverlayLines(const ScatteringValues& values)
{
    std::vector<std::string> lines = {
        "mouse       look around",
        "arrows      walk and strafe",
        "Space       pause / resume the creatures",
        "F1          light shafts on / off",
        "w / s       exposure up / down (held)",
        "e / d       decay up / down (held)",
        "r / f       weight up / down (held)",
        "t / g       density up / down (held)",
        "F2          frame-time overlay",
        "h           this help",
        "F5          reload the shader files",
        "F12         save a screenshot",
        "Escape, q   quit",
        "",
    };
    if (values.available) {
        lines.push_back(formatted("exposure %f  decay %f", static_cast<double>(values.exposure),
                                  static_cast<double>(values.decay)));
        lines.push_back(formatted("density  %f  weight %f", static_cast<double>(values.density),
                                  static_cast<double>(values.weight)));
    } else {
        lines.push_back("no light shafts: no light or no shaders");
    }
    return lines;
}

// Three indices make a triangle, and a creature's hidden mesh is left out. Visible meshes of 300
// and 90 indices with six surfaces give 100 + 30 + 12 = 142.
long drawnTriangles(const Engine& engine)
{
    long triangles = 0;
    for (const Creature* creature : engine.creatures)
        for (size_t mesh = 0; mesh < creature->meshIndices.size(); ++mesh)
            if (static_cast<int>(mesh) != creature->hiddenMesh)
                triangles += static_cast<long>(creature->meshIndices[mesh].size() / 3);
    return triangles + 2 * static_cast<long>(engine.surfaces.size());
}

namespace {

// A steady clock never runs backwards, so a difference of two readings is never negative; a single
// reading has no meaning by itself.
double nowMs()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace

void Overlay::passTimed(int index, double ms)
{
    // Passes may be reported in any order: the list grows to the highest index, and the gaps are
    // filled with 0. The index must not be negative.
    if (static_cast<int>(framePasses.size()) <= index)
        framePasses.resize(static_cast<size_t>(index) + 1, 0.0);
    framePasses[static_cast<size_t>(index)] = ms;
}

void Overlay::frameDrawn()
{
    if (!statsShown)
        return;
    // From the end of one frame's drawing to the next: the whole loop, swap included.
    const double now = nowMs();
    // A negative value means no earlier end is known. The first frame after a toggle therefore
    // only sets the starting point, and the second gives the first figure.
    if (lastFrameEndMs >= 0.0)
        average.add(now, now - lastFrameEndMs, framePasses);
    lastFrameEndMs = now;
    // The size is kept and only the times are cleared, so an old time cannot carry over into the
    // next frame.
    std::fill(framePasses.begin(), framePasses.end(), 0.0);
}

void Overlay::toggleStats()
{
    statsShown = !statsShown;
    // Figures from before it was hidden would mix into the new ones.
    average.clear();
    // Without this the whole time spent hidden would be counted as one long frame.
    lastFrameEndMs = -1.0;
}

Overlay& overlay()
{
    static Overlay shown;
    return shown;
}

bool overlayRuns(const Engine&)
{
    const Overlay& current = overlay();
    return current.statsShown || current.helpShown;
}

namespace {

constexpr int kCharWidth = 8;  // GLUT_BITMAP_8_BY_13
constexpr int kLineHeight = 15;
constexpr int kMargin = 6;

void drawString(const std::string& text, int x, int y)
{
    // The position goes through the current matrices. If it falls outside the clip volume, GL
    // marks it invalid and the whole string is not drawn.
    glRasterPos2i(x, y);
    for (char c : text)
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
}

// A dark translucent box, then the text in light grey over a black shadow:
// readable on a white wall and on a black floor alike. Returns the box's bottom.
int drawTextBox(const std::vector<std::string>& lines, int left, int top)
{
    size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    // The font has a fixed width, so the longest line sets the box: 20 characters give 160 + 12 =
    // 172 pixels.
    const int right = left + static_cast<int>(longest) * kCharWidth + 2 * kMargin;
    const int bottom = top - static_cast<int>(lines.size()) * kLineHeight - 2 * kMargin;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glRecti(left, bottom, right, top);
    glDisable(GL_BLEND);

    for (size_t i = 0; i < lines.size(); ++i) {
        const int x = left + kMargin;
        // y grows upwards and is the baseline of the text. With top at 100 and one line, the
        // baseline is 82 and the bottom 73, which leaves room for letters that reach below the
        // baseline.
        const int y = top - kMargin - static_cast<int>(i + 1) * kLineHeight + 3;
        // The raster colour is taken at glRasterPos: set it first.
        glColor3f(0.0f, 0.0f, 0.0f);
        // The shadow lies one pixel right and down, and is drawn first so that the light text
        // covers it.
        drawString(lines[i], x + 1, y - 1);
        glColor3f(0.95f, 0.95f, 0.85f);
        drawString(lines[i], x, y);
    }
    return bottom;
}

OverlayFigures currentFigures(const Engine& engine)
{
    const Overlay& current = overlay();
    OverlayFigures figures;
    figures.frameMs = current.average.frameMs();
    figures.fps = current.average.fps();
    const std::vector<double> passes = current.average.passMs();
    // The overlay's own pass is not part of the frame it measures.
    for (int i = 0; i < framePassCount(); ++i) {
        // The function framePasses() is the table of passes, not the Overlay member of that name.
        // Times are matched to names by table index, so passTimed has to be given the same index.
        if (framePasses()[i].draw == renderOverlayPass)
            continue;
        figures.passNames.push_back(framePasses()[i].name);
        figures.passMs.push_back(static_cast<size_t>(i) < passes.size() ? passes[static_cast<size_t>(i)] : 0.0);
    }
    figures.creatures = static_cast<int>(engine.creatures.size());
    figures.triangles = drawnTriangles(engine);
    figures.shaftsOn = lightScatteringRuns(engine);
    return figures;
}

ScatteringValues currentScatteringValues(const Engine& engine)
{
    ScatteringValues values;
    // Without a shader, available stays false and the help box says there are no light shafts
    // instead of showing zeros.
    if (const LightScatteringShader* shader = engine.lightScatteringShader) {
        values.available = true;
        values.exposure = shader->uniformExposure;
        values.decay = shader->uniformDecay;
        values.density = shader->uniformDensity;
        values.weight = shader->uniformWeight;
    }
    return values;
}

}  // namespace

void renderOverlayPass()
{
    const Engine& engine = *Engine::engine;
    const Overlay& current = overlay();
    ensureGlutReady();

    // Everything it changes is pushed and popped, so the next frame starts
    // from the state the frame itself left.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The text uses the fixed pipeline and goes to the window itself, so any program and
    // framebuffer are unbound first. Each entry point is tested because it may be null.
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(0);
    if (ext::glBindFramebufferEXT)
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // Stays 1 if the query fails. Counting down makes unit 0 the last one touched, so it is left
    // active.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = std::min<GLint>(units, 8) - 1; unit >= 0; --unit) {
        ext::glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, engine.renderWidth, engine.renderHeight);

    glMatrixMode(GL_PROJECTION);
    // glPushAttrib saves the matrix mode but not the matrices themselves, so both are pushed by
    // hand.
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left.
    glOrtho(0.0, engine.renderWidth, 0.0, engine.renderHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // With both boxes shown, the help box starts 4 pixels below the statistics box; alone, it
    // takes the top place.
    int top = engine.renderHeight - 4;
    if (current.statsShown)
        top = drawTextBox(statsOverlayLines(currentFigures(engine)), 4, top) - 4;
    if (current.helpShown)
        drawTextBox(helpOverlayLines(currentScatteringValues(engine)), 4, top);

    // The matrices are popped before glPopAttrib, which then restores the matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
