// Runs the MD5 animation reader on arbitrary bytes. An animation that loads must
// hold only indices that the frame skeletons can follow; one that fails holds nothing.
#include "model/Md5Animation.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers' messages would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

static bool holdsOnlySoundIndices(const Md5Animation& a)
{
    if (a.frameCount <= 0 || a.jointCount <= 0 || a.frameRate <= 0 || a.animatedComponentCount <= 0 ||
        a.frameSkeletons.size() != size_t(a.frameCount) || a.frameComponents.size() != size_t(a.frameCount) ||
        a.hierarchy.size() != size_t(a.jointCount) || a.baseFrame.size() != size_t(a.jointCount))
        return false;
    for (int f = 0; f < a.frameCount; ++f)
        if (a.frameSkeletons[f].size() != size_t(a.jointCount) ||
            a.frameComponents[f].size() != size_t(a.animatedComponentCount))
            return false;
    for (int j = 0; j < a.jointCount; ++j) {
        const Md5HierarchyEntry& entry = a.hierarchy[j];
        if (entry.parent >= j)
            return false;
        int k = entry.firstComponent;
        for (int bit = 1; bit <= 32; bit <<= 1)
            if (entry.flags & bit) {
                if (k < 0 || k >= a.animatedComponentCount)
                    return false;
                ++k;
            }
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Md5Animation animation;
    animation.readText(text, "fuzz.md5anim");
    bool empty = animation.jointCount == 0 && animation.frameCount == 0 && animation.frameSkeletons.empty() &&
                 animation.frameComponents.empty() && animation.hierarchy.empty() && animation.baseFrame.empty();
    if (animation.loaded ? !holdsOnlySoundIndices(animation) : !empty)
        __builtin_trap();
    return 0;
}
