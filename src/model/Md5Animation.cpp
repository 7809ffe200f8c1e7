/*
 * Parses MD5 animation text into counts, hierarchy, bounds, base frame and per-frame values, and
 * accepts the result only if every stage succeeds. readText runs the stages in file order:
 * readCounts checks the header and sizes the arrays, readBlocks and readFrames fill them, and
 * validateAnimation checks the indices. Frame skeletons are only given their size here. The
 * scanner works in the animation's own lineBuffer, which is how closeFrame sees each line as it is
 * read. A failure in any stage empties the animation and clears readOk.
 */
#include "model/Md5Animation.h"

#include "math/Quaternion.h"
#include "model/Md5Scan.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const std::string kNowhere;

// The fewest characters an entry can be written in (see the mesh reader).
constexpr int64_t kMinJointBytes = 2; // a hierarchy line and a baseframe line
// 1 character for a bounds line, 5 for "frame" and 1 for "}" make 7. Line ends are not counted, so
// the figure errs on the low side.
constexpr int64_t kMinFrameBytes = 7; // a bounds line, a "frame" line and a "}" line

// Every frame holds a whole skeleton whatever the file writes for it, so the
// text cannot bound frames times joints; this keeps one animation near 100 MB.
constexpr int64_t kMaxFramePoses = int64_t(1) << 20;
// Frames may hold fewer values than they promise (the rest stay 0), so the
// text cannot bound the values either; this keeps them at 64 MB.
constexpr int64_t kMaxFrameValues = int64_t(1) << 24;

bool readCounts(Md5Scanner& scan, Md5Animation& a)
{
    // A missing commandline reads as empty.
    a.commandLine[0] = '\0';
    // Only whether a numCuts line was found matters; its value is not used afterwards.
    int32_t cuts = 0;
    // The checks below address these rows by position: 0 is the version, 2 to 5 are the required
    // counts and 6 marks a camera path. Moving or inserting a row means changing those indices and
    // the count passed to headerLines.
    Md5Scanner::HeaderLine lines[] = {
        {"MD5Version", " MD5Version %d", &a.formatVersion, nullptr, false},
        {"commandline", " commandline %1023s", nullptr, a.commandLine, false},
        {"numFrames", " numFrames %d", &a.frameCount, nullptr, false},
        {"numJoints", " numJoints %d", &a.jointCount, nullptr, false},
        {"frameRate", " frameRate %d", &a.frameRate, nullptr, false},
        {"numAnimatedComponents", " numAnimatedComponents %d", &a.animatedComponentCount, nullptr, false},
        {"numCuts", " numCuts %d", &cuts, nullptr, false},
    };
    // A camera path's header has numCuts and no numJoints, and its blocks are cuts and camera.
    const char* const blocks[] = {"hierarch", "cuts {", "camera {"};
    scan.headerLines(lines, 7, blocks, 3);
    const std::string line = scan.lineText();
    // Tested before the missing-line checks, because a camera path has no numJoints and would
    // otherwise be reported as an animation with a line left out.
    if (lines[6].found || line.compare(0, 6, "cuts {") == 0 || line.compare(0, 8, "camera {") == 0) {
        scan.error("the file is an MD5 camera path (numCuts, cuts and camera blocks), not an animation: it moves a "
                   "camera, not joints; give -anim an .md5anim file.\n");
        return false;
    }
    // Refuses only when all three are absent. A file with at least one of them goes on to the
    // checks below, which can name the exact line that is missing.
    if (!lines[0].found && !lines[2].found && !lines[3].found) {
        scan.error("the file has no MD5 header (no MD5Version, numFrames or numJoints line): it is not an MD5 "
                   "animation file.\n");
        return false;
    }
    if (!scan.checkVersion(lines[0], a.formatVersion))
        return false;
    // Covers numFrames, numJoints, frameRate and numAnimatedComponents. Row 1, the commandline, is
    // optional and so is left out of the loop.
    for (int k = 2; k <= 5; ++k)
        if (!lines[k].found)
            return scan.missingLine(lines[k].keyword, "the hierarchy block");
    // Zero frames has always been reported with the joints message.
    if (a.frameCount == 0) {
        std::printf("Error: Could not find the number of joints in the model.\n");
        scan.error("numFrames is 0 (the frames are missing, not the joints): an animation needs at least one frame; "
                   "write the number of its frame blocks.\n");
        return false;
    }
    // Has to pass before the arrays are sized, so that a few digits in the header cannot ask for a
    // huge allocation: 1000 frames need at least 7000 characters of text.
    if (!scan.countFits("numFrames", a.frameCount, kMinFrameBytes))
        return false;
    // Only the outer list is sized here. The skeletons inside it wait until numJoints and the
    // product of both counts have been checked.
    a.frameSkeletons.assign(a.frameCount, {});
    a.bounds.assign(a.frameCount, Md5Bounds());
    a.boundsCount = a.frameCount;

    if (a.jointCount == 0) {
        std::printf("Error: Could not find the number of joints in the model.\n");
        scan.error("numJoints is 0: an animation needs at least one joint; write the number of lines of its "
                   "hierarchy block.\n");
        return false;
    }
    if (!scan.countFits("numJoints", a.jointCount, kMinJointBytes))
        return false;
    // Multiplied in 64 bits, since 100000 frames of 100000 joints would overflow 32. The limit is
    // 1048576 poses, so with 100 joints 10485 frames pass and 10486 are refused.
    if (static_cast<int64_t>(a.frameCount) * a.jointCount > kMaxFramePoses) {
        scan.error("numFrames %d times numJoints %d is more joint poses than an animation may hold (%lld).\n",
                   a.frameCount, a.jointCount, static_cast<long long>(kMaxFramePoses));
        return false;
    }
    for (std::vector<Md5Joint>& skeleton : a.frameSkeletons)
        skeleton.assign(a.jointCount, Md5Joint());
    a.hierarchy.assign(a.jointCount, Md5HierarchyEntry());
    a.baseFrame.assign(a.jointCount, Md5Joint());
    // readBlocks takes the number of lines to read from these two counts and indexes the arrays
    // with it, so they must stay equal to the array sizes.
    a.hierarchyCount = a.jointCount;
    a.baseFrameCount = a.jointCount;

    if (a.frameRate == 0) {
        std::printf("Error: Could not find the frameRate in the model.\n");
        scan.error("frameRate is 0: the animation would never advance; write its frames per second, such as 24.\n");
        return false;
    }
    // Time would run backwards past frame 0.
    if (a.frameRate < 0) {
        scan.error("frameRate %d is negative.\n", a.frameRate);
        return false;
    }

    if (a.animatedComponentCount == 0) {
        std::printf("Error: Could not find the numAnimatedComponents in the model.\n");
        scan.error("numAnimatedComponents is 0: no joint is animated; give at least one joint animated flags and "
                   "write the number of values of each frame.\n");
        return false;
    }
    if (a.animatedComponentCount < 0) {
        scan.error("numAnimatedComponents %d is negative.\n", a.animatedComponentCount);
        return false;
    }
    // At 4 bytes a value, 16777216 values fill the 64 MB. An animation of 1000 frames may
    // therefore have up to 16777 values in each.
    if (static_cast<int64_t>(a.frameCount) * a.animatedComponentCount > kMaxFrameValues) {
        scan.error("numAnimatedComponents %d in %d frames is more values than an animation may hold (%lld).\n",
                   a.animatedComponentCount, a.frameCount, static_cast<long long>(kMaxFrameValues));
        return false;
    }
    // Filled with zeros so that a frame with too few values keeps 0 for the rest.
    a.frameComponents.assign(a.frameCount, std::vector<float>(a.animatedComponentCount, 0.0f));
    return true;
}

// Reads hierarchy, bounds and baseframe in that fixed order. Each step finds the opening line,
// reads one line per entry and then looks for the brace. The entry callbacks return nothing, so a
// bad entry does not end its block; readText asks allFinite about the numbers at the end.
bool readBlocks(Md5Scanner& scan, Md5Animation& a)
{
    if (!scan.block("hierarch", 8, "its hierarchy block",
                    "hierarchy block (no line after the header lines begins with \"hierarchy {\"); write it "
                    "after the header lines, before the bounds block") ||
        !scan.fixedBlock(
            a.hierarchyCount,
            [&](const char* line, int i) {
                Md5HierarchyEntry& entry = a.hierarchy[i];
                // Must hold at least 1024 characters, because %1023s can store 1023 and a
                // terminator.
                char name[Md5Scanner::kLineSize] = {};
                const int assigned =
                    scanLine(line, "%1023s%d%d%d // %*s", name, &entry.parent, &entry.flags, &entry.firstComponent);
                scan.cutShort({"hierarchy joint", i, kNowhere}, assigned, 4);
                copyName(entry.name, sizeof entry.name, name);
            },
            "the end of its hierarchy block"))
        return false;
    scan.closingBrace("the hierarchy block", true);

    if (!scan.block("bounds {", 8, "its bounds block",
                    "bounds block (no line after the hierarchy block begins with \"bounds {\"); write it after "
                    "the hierarchy block, before the baseframe block") ||
        !scan.fixedBlock(
            a.boundsCount,
            [&](const char* line, int i) {
                Md5Bounds& box = a.bounds[i];
                const int assigned = scanLine(line, " ( %f %f %f ) ( %f %f %f ) ", &box.min.x, &box.min.y,
                                              &box.min.z, &box.max.x, &box.max.y, &box.max.z);
                scan.cutShort({"the bounds of frame", i, kNowhere}, assigned, 6);
                scan.finite({"the bounds of frame", i, kNowhere},
                            {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z});
            },
            "the end of its bounds block"))
        return false;
    scan.closingBrace("the bounds block", true);

    if (!scan.block("basefram", 8, "its baseframe block",
                    "baseframe block (no line after the bounds block begins with \"baseframe {\"); write it "
                    "after the bounds block, before the frames") ||
        !scan.fixedBlock(
               a.baseFrameCount,
               [&](const char* line, int i) {
                   Md5Joint& joint = a.baseFrame[i];
                   const int assigned =
                       scanLine(line, " ( %f%f%f ) (%f%f%f) ", &joint.position.x, &joint.position.y,
                                &joint.position.z, &joint.orientation.x, &joint.orientation.y, &joint.orientation.z);
                   scan.cutShort({"baseframe joint", i, kNowhere}, assigned, 6);
                   scan.finite({"baseframe joint", i, kNowhere},
                               {joint.position.x, joint.position.y, joint.position.z, joint.orientation.x,
                                joint.orientation.y, joint.orientation.z});
                   // The line holds only x, y and z. computeW fills the fourth component from
                   // them, so it has to run after the scan.
                   computeW(joint.orientation);
               },
               "the end of its baseframe block"))
        return false;
    scan.closingBrace("the baseframe block", true);
    return true;
}

// After a frame's values, its "}": a line that opens the next frame first
// means the brace is missing, and that line is left for the next frame.
bool closeFrame(Md5Scanner& scan, const char* line, const std::string& frame)
{
    for (;;) {
        // When the text runs out, the search for "}" supplies both the message and the result.
        // Other lines before the brace are passed over.
        if (!scan.readLine())
            return scan.block("}", 1, "the end of " + frame);
        if (line[0] == '}')
            return true;
        if (std::strncmp(line, "frame", 5) == 0) {
            scan.sayUnclosed(frame);
            return true;
        }
    }
}

// Frames are stored in the order they appear: f comes from the loop, and the number written on a
// "frame" line is not compared with it here.
bool readFrames(Md5Scanner& scan, Md5Animation& a)
{
    for (int f = 0; f < a.frameCount; ++f) {
        std::string frame = "frame " + std::to_string(f);
        if (!scan.findBlock("frame", 5)) {
            const std::string after = f == 0 ? "the baseframe block" : "frame " + std::to_string(f - 1);
            return scan.blockNotFound(frame, frame + " block (no line after " + after +
                                                 " begins with \"frame\"); numFrames is " +
                                                 std::to_string(a.frameCount) +
                                                 ": write the missing frames or lower numFrames");
        }
        // Taken before readNumbers moves on, so that both checks below refer to the line that
        // opened this frame.
        const size_t frameLine = scan.pieceOffset();
        const int32_t read = scan.readNumbers(a.frameComponents[f].data(), a.animatedComponentCount);
        scan.cutShortAt({"frame", f, kNowhere}, read, a.animatedComponentCount, frameLine);
        // Checks only the values actually read; the zeros after them were put there by readCounts.
        scan.finiteAt({"frame", f, kNowhere}, a.frameComponents[f].data(), read, frameLine);
        if (!closeFrame(scan, a.lineBuffer, frame))
            return false;
    }
    return true;
}

// Every index the frame skeletons will follow, checked once here.
bool validateAnimation(Md5Scanner& scan, const Md5Animation& a)
{
    for (int j = 0; j < a.hierarchyCount; ++j) {
        const Md5HierarchyEntry& entry = a.hierarchy[j];
        // A parent must come earlier, so a pass in index order finds it already done and no cycle
        // can form. Any negative parent is accepted as a root, and joint 0 can only be one, since
        // 0 >= 0 is refused.
        if (entry.parent >= j) {
            scan.error("hierarchy joint %d names parent %d, which does not come before it.\n", j, entry.parent);
            return false;
        }
        // Each of the low six flag bits that is set takes one value of the frame. With flags 63
        // and firstComponent 6 the end is 12, so the frame needs at least 12 values.
        int animated = __builtin_popcount(static_cast<unsigned>(entry.flags) & 63u);
        int64_t end = static_cast<int64_t>(entry.firstComponent) + animated;
        // A joint with none of the six flags passes whatever its firstComponent says, so code
        // using the hierarchy must not follow that index for such a joint.
        if (animated > 0 && (entry.firstComponent < 0 || end > a.animatedComponentCount)) {
            scan.error("hierarchy joint %d has flags %d and firstComponent %d, but a frame has %d components.\n", j,
                       entry.flags, entry.firstComponent, a.animatedComponentCount);
            return false;
        }
    }
    return true;
}

// An animation that cannot be played holds nothing to play.
void clearAnimation(Md5Animation& a)
{
    // Counts go to 0 together with their arrays, so loops that run by count find nothing to index.
    // The frame rate, version and command line keep what was read.
    a.jointCount = 0;
    a.frameSkeletons.clear();
    a.baseFrame.clear();
    a.frameCount = 0;
    a.frameComponents.clear();
    a.hierarchy.clear();
    a.hierarchyCount = 0;
    a.bounds.clear();
    a.boundsCount = 0;
    a.baseFrameCount = 0;
    a.animatedComponentCount = 0;
}

} // namespace

void Md5Animation::load(const std::string& modelFolder, const std::string& fileName, std::string* said)
{
    const std::string path = modelPath(modelFolder, fileName);
    std::string text;
    // If the file cannot be read, the animation's fields stay as they were, including loaded and
    // readOk.
    if (readMd5File(path, text))
        readText(text, path, said);
}

void Md5Animation::readText(const std::string& text, const std::string& path, std::string* said)
{
    Md5Scanner scan(text, lineBuffer, path);
    scan.recordSaid(said);
    // The order matters: each stage relies on sizes and values set by the one before, and && stops
    // at the first failure. Since readOk comes first and is not set back to 1 here, an animation
    // that failed once refuses later reads too.
    bool ok = readOk && readCounts(scan, *this) && readBlocks(scan, *this) && readFrames(scan, *this) &&
              validateAnimation(scan, *this) && scan.allFinite("the animation");
    if (ok) {
        scan.sayCutLines();
        loaded = true;
        return;
    }
    readOk = 0;
    loaded = false;
    clearAnimation(*this);
}
