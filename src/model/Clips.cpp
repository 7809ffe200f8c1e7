/*
 * Switches a creature between its clipFiles and poses it at a given frame. Animations are kept in
 * one map by path, so creatures share both the animation and its built frame skeletons. switchClip
 * fills the map where needed, points the creature at the clip, checks it against the model's
 * skeleton, builds the frame skeletons once and poses frame 0. Posing moves the joints and sets
 * skinPending; it skins nothing itself.
 */
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "platform/Paths.h"

#include <cctype>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Clip files read for switching, by path: one read serves every creature.
struct ClipRead {
    // Shared with the creatures that play it, so forgetClip drops the map's hold without ending a
    // playing clip.
    std::shared_ptr<Md5Animation> animation;
    bool skeletonsBuilt = false;
};

std::map<std::string, ClipRead>& clipReads()
{
    static std::map<std::string, ClipRead> reads;
    return reads;
}

}  // namespace

void Creature::forgetClip(const std::string& path)
{
    clipReads().erase(path);
}

void Creature::readClips(const std::string& folder)
{
    if (clipFiles.size() < 2 || meshCount == 0)
        return;
    // The playing clip came through load: kept as it is.
    if (heldAnimation)
        // Every animation is made writable (make_shared<Md5Animation>) and
        // this one's frame skeletons are built: nothing will write it.
        clipReads().emplace(modelPath(folder, animationFile),
                            ClipRead{std::const_pointer_cast<Md5Animation>(heldAnimation), animationFits && heldAnimation->loaded});
    for (const std::string& file : clipFiles) {
        const std::string path = modelPath(folder, file);
        if (clipReads().count(path))
            continue;
        ClipRead read;
        read.animation = std::make_shared<Md5Animation>();
        read.animation->load(folder, file);
        // Stored even when the load failed, so that the file is not read again at each switch.
        clipReads().emplace(path, read);
    }
}

bool Creature::switchClip(int32_t index, const std::string& folder)
{
    const int32_t count = static_cast<int32_t>(clipFiles.size());
    if (count < 2 || meshCount == 0)
        return false;
    // Wraps both ways: with 3 clips, index -1 gives ((-1 % 3) + 3) % 3 = 2, and index 3 gives 0.
    const std::string path = modelPath(folder, clipFiles[static_cast<size_t>(((index % count) + count) % count)]);
    // Read while animationFile still names the clip that plays.
    if (!clipReads().count(path))
        readClips(folder);
    clip = ((index % count) + count) % count;
    animationFile = clipFiles[static_cast<size_t>(clip)];
    // The entry exists by now, since readClips stores a path whether or not it loads.
    ClipRead& read = clipReads().find(path)->second;
    heldAnimation = read.animation;
    animation = read.animation.get();
    animationTime = 0.0f;
    animationFits = animation->loaded && skeletonMismatch(*this, *animation).empty();
    // Built for the first creature that fits; the flag is in the map's entry, so the next one
    // skips the work.
    if (animationFits && !read.skeletonsBuilt) {
        for (int f = 0; f < animation->frameCount; ++f)
            read.animation->buildFrameSkeleton(f);
        read.skeletonsBuilt = true;
    }
    std::string said;
    if (!animation->loaded)
        said = "not played: it did not load (see above)";
    else if (!animationFits)
        said = "not played: " + skeletonMismatch(*this, *animation);
    else
        said = std::to_string(animation->frameCount) + " frame" + (animation->frameCount == 1 ? "" : "s") + " at " +
               std::to_string(animation->frameRate) + " fps";
    std::string name = sceneName();
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    std::printf("%s: clip %d of %d, '%s', %s.\n", name.c_str(), clip + 1, count, animationFile.c_str(),
                said.c_str());
    // For a clip that cannot play this returns at once, and the joints keep their last pose.
    poseAtFrame(0.0);
    return true;
}

float Creature::clipLengthFrames() const
{
    if (!animation || !animation->loaded || !animationFits || animation->frameCount < 1)
        return 0.0f;
    return static_cast<float>(animation->frameCount - 1);
}

void Creature::poseAtFrame(double frame)
{
    if (!animation || !animation->loaded || !animationFits || animation->frameCount < 1)
        return;
    const int32_t frames = animation->frameCount;
    const double last = static_cast<double>(frames - 1);
    // A NaN or infinite frame becomes 0, because casting it to an integer is undefined.
    const double at = std::isfinite(frame) ? std::min(std::max(frame, 0.0), last) : 0.0;
    int32_t whole = static_cast<int32_t>(at);
    float fraction = static_cast<float>(at - whole);
    // The last frame is the end of the blend from the one before it.
    if (whole == frames - 1 && frames > 1) {
        // With 10 frames, frame 9 becomes frame 8 blended fully into 9; starting at 9 would pair
        // it with frame 0, as the next frame wraps.
        whole = frames - 2;
        fraction = 1.0f;
    }
    animationTime = static_cast<float>(at);
    animation->interpolateSkeleton(whole, fraction, joints);
    poseFrames[0] = whole;
    poseFrames[1] = (whole + 1) % frames;
    skinPending = true;
}
