/*
 * Turns timing samples and engine state into the text boxes of the stats and help overlays and
 * draws them over a finished frame. A timed frame reports its passes through passTimed, and
 * frameDrawn then closes the frame and files its times into the two averaging windows.
 * renderOverlayPass gathers the lines, with currentFigures reading those windows, and has
 * drawBoxes lay them out. Where framebuffer objects work, the boxes go into a cached OverlayImage
 * that is blended on as one quad; otherwise they are drawn straight onto the frame. The toggles
 * mark that image stale, so a change shows at the next pass instead of after the refresh interval.
 */
#include "tools/Overlay.h"

#include "engine/Engine.h"
#include "frame/FrameRecord.h"
#include "frame/GlutReady.h"
#include "frame/LightShafts.h"
#include "gl/Extensions.h"
#include "gl/LightScattering.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "tools/InspectKeys.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdarg>
#include <cstdio>

void WindowAverage::add(double atMs, const std::vector<double>& values)
{
    samples.push_back(Sample{atMs, values});
    // A sample exactly windowMs old is dropped: with a window of 500, adding at 500 removes the
    // sample from 0 and keeps one from 300. The size test keeps the newest sample even if the
    // window is zero.
    while (samples.size() > 1 && atMs - samples.front().atMs >= windowMs)
        samples.pop_front();
}

// Sums each column, growing the result to the widest sample, then divides every column by the
// number of all samples. Samples {4} and {2, 6} give {3, 3}. With no samples the result is empty,
// so nothing is divided by zero.
std::vector<double> WindowAverage::means() const
{
    std::vector<double> sums;
    for (const Sample& sample : samples) {
        if (sums.size() < sample.values.size())
            sums.resize(sample.values.size(), 0.0);
        for (size_t i = 0; i < sample.values.size(); ++i)
            sums[i] += sample.values[i];
    }
    for (double& sum : sums)
        sum /= static_cast<double>(samples.size());
    return sums;
}

// An empty window or an index past the widest sample gives 0, which currentFigures relies on
// before the first interval is known.
double WindowAverage::mean(size_t index) const
{
    const std::vector<double> all = means();
    return index < all.size() ? all[index] : 0.0;
}

namespace {

// Declared apart from its definition because GCC takes the attribute only on a declaration in this
// position. It makes the compiler check the arguments against the format.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    // vsnprintf cuts longer text to 255 characters and still ends it with a zero, so a long pass
    // or clip name shortens its line instead of overrunning.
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
    // The names decide how many rows appear; a name without a time shows 0 ms.
    for (size_t i = 0; i < figures.passNames.size(); ++i) {
        const double ms = i < figures.passMs.size() ? figures.passMs[i] : 0.0;
        lines.push_back(formatted("  %-12s %6.2f ms", figures.passNames[i].c_str(), ms));
    }
    lines.push_back(formatted("%d creatures, %ld triangles", figures.creatures, figures.triangles));
    // Only once some creature a pass draws is drawn coarser than its full meshes.
    auto byLevel = [&lines](const char* what, const std::vector<long>& counts) {
        // The size test comes first because the counts are empty while levels of detail are off.
        // {1000, 0, 0} adds no line, while {1000, 200, 0} gives "1000 full, 200 at 1/2, 0 at 1/4".
        if (counts.size() >= 3 && counts[1] + counts[2] > 0)
            lines.push_back(formatted("%s: %ld full, %ld at 1/2, %ld at 1/4", what, counts[0], counts[1], counts[2]));
    };
    byLevel("in view", figures.trianglesByLevel);
    byLevel("shadow maps", figures.shadowTrianglesByLevel);
    byLevel("occlusion", figures.occlusionTrianglesByLevel);
    lines.push_back(std::string("light shafts ") + (figures.shaftsOn ? "on" : "off"));
    lines.push_back("speed " + speedText(figures.speed) + (figures.paused ? ", paused" : ""));
    for (const OverlayFigures::CreatureFrame& shown : figures.creatureFrames) {
        std::string line = formatted("creature %d: frame %d of %d", shown.creature, shown.frame, shown.count);
        if (!shown.clip.empty())
            line += formatted(", %s %.2f s of %.2f s", shown.clip.c_str(), shown.seconds, shown.lengthSeconds);
        lines.push_back(line);
    }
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
        "F5          reload shaders, model, clips, materials",
        "F12         save a screenshot",
        "c           orbit camera: each creature, then walk",
        "left drag   orbit (orbit camera)",
        "wheel       zoom (orbit camera)",
        "right drag  pan (orbit camera; shift+arrows too)",
        "o           turntable (orbit camera)",
        "n / N       next / previous clip",
        "Home / End  first / last frame of the clip",
        "F9          record frames on / off",
        "[ / ]       playback speed half / double",
        ". / ,       one frame forward / back (paused)",
        "1           wireframe view",
        "2           normals and tangents view",
        "3           shadow map and occlusion insets",
        "4           skeleton view",
        "m           let the pointer go / take it back",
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

long drawnTriangles(const Engine& engine)
{
    long triangles = 0;
    // hiddenMesh is compared with the mesh index, so a value outside the range leaves every mesh
    // counted.
    for (const Creature* creature : engine.creatures)
        for (int mesh = 0; mesh < static_cast<int>(creature->meshIndices.size()); ++mesh)
            if (mesh != creature->hiddenMesh)
                triangles += creature->drawnTriangleCount(mesh);
    return triangles + 2 * static_cast<long>(engine.surfaces.size());
}


namespace {

// The steady clock never steps back, so intervals cannot be negative. Its starting point is
// arbitrary: only differences between two readings mean anything.
double nowMs()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// Stores one pass's time in the slot given by its place in the frame's table, so index must not be
// negative. Passes may arrive in any order: the vectors grow as needed, and slots skipped on the
// way keep 0 ms and an empty name, which currentFigures leaves out.
void Overlay::passTimed(int index, const char* name, double ms)
{
    const size_t at = static_cast<size_t>(index);
    if (framePasses.size() <= at)
        framePasses.resize(at + 1, 0.0);
    if (passNames.size() <= at)
        passNames.resize(at + 1);
    framePasses[at] = ms;
    passNames[at] = name;
    frameTimed = true;
}

// Call after the frame's passTimed calls, since it files and then clears what they gathered. The
// frame counter advances even while the stats are hidden; timesPasses uses it to choose the next
// timed frame.
void Overlay::frameDrawn()
{
    ++framesDrawn;
    if (!statsShown)
        return;
    // From the end of one frame's drawing to the next: the whole loop, swap included.
    const double now = nowMs();
    // The first frame after a toggle has no earlier end to measure from, so it only sets the
    // starting time.
    if (lastFrameEndMs >= 0.0)
        frames.add(now, {now - lastFrameEndMs});
    lastFrameEndMs = now;
    // Untimed frames add no sample; their zeros would otherwise pull the pass means down.
    if (frameTimed)
        passes.add(now, framePasses);
    frameTimed = false;
    // Zeroed so that a pass not reported in the next timed frame counts as 0 rather than repeating
    // its old time.
    std::fill(framePasses.begin(), framePasses.end(), 0.0);
}

void Overlay::toggleStats()
{
    statsShown = !statsShown;
    // Figures from before it was hidden would mix into the new ones; the
    // first frame shown is timed.
    frames.clear();
    passes.clear();
    // A negative value means no earlier frame end. Keeping the old one would make the first
    // interval span all the time the stats were hidden.
    lastFrameEndMs = -1.0;
    framesDrawn = 0;
    imageStale = true;
}

void Overlay::toggleHelp()
{
    helpShown = !helpShown;
    imageStale = true;
}

bool overlayRuns(const Overlay& shown)
{
    return shown.statsShown || shown.helpShown;
}

namespace {

// Must match the fixed-width font used in drawString, because box widths are computed from it and
// not asked of GLUT.
constexpr int kCharWidth = 8;  // GLUT_BITMAP_8_BY_13
constexpr int kLineHeight = 15;
constexpr int kMargin = 6;
constexpr int kGap = 4;

// x and y give the left end of the baseline. Each glyph moves the raster position on by its own
// width, so one glRasterPos2i serves the whole string. The cast keeps bytes above 127 from
// becoming negative character codes.
void drawString(const std::string& text, int x, int y)
{
    glRasterPos2i(x, y);
    for (char c : text)
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
}

// The right and bottom edges of a drawn area, with y growing upward. OverlayImage::used holds a
// width and a height in the same two fields instead.
struct Extent {
    int right = 0;
    int bottom = 0;
};

// A dark translucent box (alpha 0.6, written as it is), then the text in
// light grey over a black shadow, opaque: readable on a white wall and on a
// black floor alike once blended onto the frame.
Extent drawTextBox(const std::vector<std::string>& lines, int left, int top, bool draw)
{
    size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    // Ten characters at most on two lines, with left 4 and top 596, give right 4 + 80 + 12 = 96
    // and bottom 596 - 30 - 12 = 554.
    const Extent extent{left + static_cast<int>(longest) * kCharWidth + 2 * kMargin,
                        top - static_cast<int>(lines.size()) * kLineHeight - 2 * kMargin};
    // Leaves before any GL call, so measuring and drawing share the same arithmetic and cannot
    // disagree about the size.
    if (!draw)
        return extent;
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glRecti(left, extent.bottom, extent.right, top);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int x = left + kMargin;
        // The baseline sits 3 pixels above the foot of its row, leaving room for descenders. With
        // top 596 the first baseline is 596 - 6 - 15 + 3 = 578.
        const int y = top - kMargin - static_cast<int>(i + 1) * kLineHeight + 3;
        // The raster colour is taken at glRasterPos: set it first.
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        drawString(lines[i], x + 1, y - 1);
        glColor4f(0.95f, 0.95f, 0.85f, 1.0f);
        drawString(lines[i], x, y);
    }
    return extent;
}

}  // namespace

OverlayFigures currentFigures(const Engine& engine, const Overlay& current, const InspectState& inspect,
                              const FrameRecord& frame)
{
    OverlayFigures figures;
    figures.frameMs = current.frames.mean(0);
    // 20 ms gives 50 fps; with no interval measured yet it stays 0 instead of dividing by zero.
    figures.fps = figures.frameMs > 0.0 ? 1000.0 / figures.frameMs : 0.0;
    const std::vector<double> passMs = current.passes.means();
    // Names and means share an index, so unnamed slots are skipped only while copying. toggleStats
    // clears the means but keeps the names, hence the range check on passMs.
    for (size_t i = 0; i < current.passNames.size(); ++i) {
        if (current.passNames[i].empty())
            continue;
        figures.passNames.push_back(current.passNames[i]);
        figures.passMs.push_back(i < passMs.size() ? passMs[i] : 0.0);
    }
    figures.creatures = static_cast<int>(engine.creatures.size());
    figures.triangles = drawnTriangles(engine);
    // Left empty when levels of detail are off, which makes statsOverlayLines drop these rows.
    if (engine.levelOfDetail) {
        figures.trianglesByLevel.assign(std::begin(frame.creatureTrianglesByLevel),
                                        std::end(frame.creatureTrianglesByLevel));
        figures.shadowTrianglesByLevel.assign(std::begin(frame.shadowTrianglesByLevel),
                                              std::end(frame.shadowTrianglesByLevel));
        figures.occlusionTrianglesByLevel.assign(std::begin(frame.occlusionTrianglesByLevel),
                                                 std::end(frame.occlusionTrianglesByLevel));
    }
    figures.shaftsOn = lightScatteringRuns(engine);
    figures.speed = inspect.animationSpeed;
    figures.paused = paused != 0;
    const int framed = inspect.framedCreature;
    // A crowd would fill the window: the first few stand for it.
    constexpr int kMostShown = 6;
    for (int i = 0; i < static_cast<int>(engine.creatures.size()); ++i) {
        // A framed creature is listed alone; a negative framedCreature lists indices 0 to 5.
        if ((framed >= 0 && i != framed) || (framed < 0 && i >= kMostShown))
            continue;
        const Creature& creature = *engine.creatures[i];
        OverlayFigures::CreatureFrame shown{i, creature.currentAnimationFrame(), creature.animationFrameCount(),
                                            "", 0.0, 0.0};
        // The frame count is tested before animation is dereferenced, and the rate before it
        // divides. animationTime counts frames: 36 at 24 frames a second shows as 1.50 s. If
        // either test fails, clip stays empty and the line ends after the frame numbers.
        if (shown.count > 0 && creature.animation->frameRate > 0) {
            const size_t slash = creature.animationFile.find_last_of("/\\");
            shown.clip = slash == std::string::npos ? creature.animationFile : creature.animationFile.substr(slash + 1);
            shown.seconds = creature.animationTime / static_cast<double>(creature.animation->frameRate);
            shown.lengthSeconds = creature.clipLengthFrames() / static_cast<double>(creature.animation->frameRate);
        }
        figures.creatureFrames.push_back(shown);
    }
    return figures;
}

namespace {

ScatteringValues currentScatteringValues(const Engine& engine)
{
    ScatteringValues values;
    // Without a shader available stays false, and the help box explains the absence instead of
    // printing zeros.
    if (const LightScatteringShader* shader = engine.lightScatteringShader) {
        values.available = true;
        values.exposure = shader->uniformExposure;
        values.decay = shader->uniformDecay;
        values.density = shader->uniformDensity;
        values.weight = shader->uniformWeight;
    }
    return values;
}

// The stats box, then the help box below it; an empty line separates them.
std::vector<std::string> currentLines(const Engine& engine, const Overlay& current, const InspectState& inspect,
                                      const FrameRecord& frame)
{
    std::vector<std::string> lines;
    if (current.statsShown)
        lines = statsOverlayLines(currentFigures(engine, current, inspect, frame));
    if (current.helpShown) {
        // A line holding only a form feed tells drawBoxes to start a new box and is not drawn
        // itself. An empty string would be a blank row inside the box. With the stats hidden it
        // comes first and has no effect, as there is no box to flush yet.
        lines.push_back("\f");
        const std::vector<std::string> help = helpOverlayLines(currentScatteringValues(engine));
        lines.insert(lines.end(), help.begin(), help.end());
    }
    return lines;
}

// Both boxes at the top left, below `top`; returns the part covered. Without
// draw it only measures.
Extent drawBoxes(const std::vector<std::string>& lines, int top_, bool draw)
{
    Extent covered{0, top_};
    int top = top_ - kGap;
    std::vector<std::string> box;
    // Draws or measures the box collected so far, widens the covered area, and moves top to kGap
    // below it for the next box. An empty box leaves no gap.
    auto flush = [&] {
        if (box.empty())
            return;
        const Extent extent = drawTextBox(box, kGap, top, draw);
        covered.right = std::max(covered.right, extent.right);
        covered.bottom = std::min(covered.bottom, extent.bottom);
        top = extent.bottom - kGap;
        box.clear();
    };
    for (const std::string& line : lines) {
        if (line == "\f")
            flush();
        else
            box.push_back(line);
    }
    // The last box has no separator after it, so it is flushed here.
    flush();
    return covered;
}

}  // namespace

// The boxes drawn into an image of their own, redrawn only when their text
// changed (and at most every kRefreshMs for the figures): bitmap text costs
// a millisecond or more on a software rasteriser, one blended quad nothing.
// The image grows to the largest text it has held.
struct OverlayImage {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
    // Once set it stays set: fits refuses from then on, and renderOverlayPass keeps to direct
    // drawing rather than trying again each frame.
    bool failed = false;
    Extent used;  // the text's width and height, at the image's top left

    // Makes sure the image can hold the given size, creating or enlarging it if needed. Each side
    // only grows: 300 by 100 followed by a need for 200 by 400 gives 300 by 400, so switching
    // between boxes does not reallocate each time. Enlarging discards the old contents, which
    // suits redraw because it clears and draws everything anew.
    bool fits(int neededWidth, int neededHeight)
    {
        if (failed)
            return false;
        if (texture && neededWidth <= width && neededHeight <= height)
            return true;
        width = std::max(width, neededWidth);
        height = std::max(height, neededHeight);
        if (!texture) {
            glGenTextures(1, &texture);
            ext::glGenFramebuffersEXT(1, &framebuffer);
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        // There are no mipmaps, and the default minifying filter would leave the texture
        // incomplete without them. Nearest sampling also keeps the text sharp, since the quad maps
        // one texel to one pixel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
        failed = ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT;
        // The framebuffer binding is not part of the attribute stack, so it has to be put back by
        // hand.
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return !failed;
    }

    // False when no image can be had: the caller draws the text itself.
    bool redraw(const std::vector<std::string>& lines)
    {
        // Measured from a top of 0, so bottom comes out negative and its negation is the height. A
        // single box of two lines ends at -4 - 42 = -46 and needs 46 rows, the gap above it
        // included. The minimum of 1 avoids a texture without size.
        const Extent measured = drawBoxes(lines, 0, false);
        const Extent needed{std::max(measured.right, 1), std::max(-measured.bottom, 1)};
        if (!fits(needed.right, needed.bottom))
            return false;
        used = needed;
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
        // Clearing to alpha 0 removes the previous text and leaves the gaps around the boxes
        // transparent when the image is blended.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Needs blending off and an identity modelview, both set by renderOverlayPass: the box's
        // alpha of 0.6 must reach the texture unchanged and be blended only once, in drawOnto.
        drawBoxes(lines, height, true);
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return true;
    }

    // At the top left of a window of the given height, under its own ortho.
    void drawOnto(int windowHeight)
    {
        // Texture rows count from the bottom while the text hangs from the top, so v runs from
        // here up to 1. An image of 400 by 200 with 100 by 50 used gives u 0.25 and v 0.75.
        const float u = static_cast<float>(used.right) / static_cast<float>(width);
        const float v = static_cast<float>(height - used.bottom) / static_cast<float>(height);
        const int bottom = windowHeight - used.bottom;
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Takes colour and alpha from the texture alone, whatever the current colour is.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, v);
        glVertex2i(0, bottom);
        glTexCoord2f(u, v);
        glVertex2i(used.right, bottom);
        glTexCoord2f(u, 1.0f);
        glVertex2i(used.right, windowHeight);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2i(0, windowHeight);
        glEnd();
    }
};

void renderOverlayPass(const Engine& engine, Overlay& current, const InspectState& inspect, const FrameRecord& frame)
{
    // glutBitmapCharacter needs an initialised GLUT, so this comes before any text is drawn.
    ensureGlutReady();

    // Everything it changes is pushed and popped, so the next frame starts
    // from the state the frame itself left.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    if (ext::glUseProgramObjectARB)
        ext::glUseProgramObjectARB(0);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Counts down so that unit 0 is the active one afterwards; drawOnto binds its texture and sets
    // its environment on the active unit. At most the first 8 units are switched off.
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
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // The matrices lie outside the attribute stack and are saved on their own. The identity
    // modelview serves both the image and the window; each sets its own projection.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // Created here because OverlayImage is complete only in this source; the header merely
    // declares it, which shared_ptr allows.
    if (!current.image)
        current.image = std::make_shared<OverlayImage>();
    OverlayImage& image = *current.image;
    bool cached = engine.fboSupported && ext::glBindFramebufferEXT && !image.failed;
    if (cached) {
        const double now = nowMs();
        // Between refreshes the image is reused without even building the text.
        if (current.imageStale || now - current.imageMs >= Overlay::kRefreshMs) {
            std::vector<std::string> lines = currentLines(engine, current, inspect, frame);
            // Unchanged text skips the redraw but still restarts the refresh interval below. A
            // stale mark forces the redraw even when the lines compare equal.
            if (current.imageStale || lines != current.imageLines) {
                // A failure here turns to the direct path within the same frame, so the overlay
                // does not miss a frame.
                cached = image.redraw(lines);
                current.imageLines = std::move(lines);
            }
            current.imageStale = false;
            current.imageMs = now;
        }
    }
    // Set again even after a redraw, which leaves the image's own projection and viewport behind.
    // One unit is one window pixel, with the origin at the bottom left.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, engine.renderWidth, 0.0, engine.renderHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, engine.renderWidth, engine.renderHeight);
    if (cached) {
        image.drawOnto(engine.renderHeight);
    } else {
        // Without framebuffer objects the boxes go straight onto the frame.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawBoxes(currentLines(engine, current, inspect, frame), engine.renderHeight, true);
    }

    // Each matrix is popped under its own mode. The attributes go last, because they also restore
    // the matrix mode the frame had set.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
