#pragma once

#include "model/Md5Types.h"

#include <cstdint>
#include <string>
#include <vector>

// An MD5 animation (version 10) and its precomputed frame skeletons; once
// loaded, read-only and shared by the creatures that play it.
class Md5Animation {
public:
    // Reads modelPath(modelFolder, fileName); sets loaded. When said is not
    // null, the warnings and errors the read printed are appended to it.
    void load(const std::string& modelFolder, const std::string& fileName, std::string* said = nullptr);
    // The reading itself, on text in memory; path names the file in messages.
    void readText(const std::string& text, const std::string& path, std::string* said = nullptr);

    // Resolves frame f into a complete model-space skeleton.
    void buildFrameSkeleton(int frame);
    // Blends frames f and f + 1 into the first jointCount joints, at most joints.size().
    void interpolateSkeleton(int frame, float fraction, std::vector<Md5Joint>& joints) const;

    int32_t jointCount = 0;
    std::vector<std::vector<Md5Joint>> frameSkeletons;
    std::vector<Md5Joint> baseFrame;
    int32_t frameCount = 0;
    int32_t frameRate = 0;
    std::vector<std::vector<float>> frameComponents;
    bool loaded = false;
    std::vector<Md5HierarchyEntry> hierarchy;
    int32_t hierarchyCount = 0;
    std::vector<Md5Bounds> bounds;
    int32_t boundsCount = 0;
    int32_t baseFrameCount = 0;
    int32_t animatedComponentCount = 0;
    char lineBuffer[1024] = {};
    int32_t readOk = 1;
    int32_t formatVersion = 0;
    char commandLine[1024] = {};
};
