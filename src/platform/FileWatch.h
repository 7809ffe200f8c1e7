#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Notices when files change, by their modification time and size, looked at
// no more often than once an interval so a frame loop can call it each frame.
class FileWatch {
public:
    explicit FileWatch(uint32_t intervalMs_ = 1000) : intervalMs(intervalMs_) {}

    // Starts watching path (backslashes read as folder separators) from its
    // state now; returns its index in the list.
    size_t add(const std::string& path);
    // At most once an interval (nowMs from any steady clock): the indices of
    // the files whose state differs from the last look, in list order. A file
    // that appears, disappears or is rewritten counts; an unchanged one never.
    std::vector<size_t> poll(uint32_t nowMs);
    // Takes every file's state now as the one to compare with (after a reload
    // that read them all anyway).
    void rebase();

    size_t size() const { return files.size(); }

private:
    struct FileState {
        bool exists = false;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        int64_t bytes = 0;
        bool operator==(const FileState& other) const;
    };
    struct Watched {
        std::string path;
        FileState state;
    };
    static FileState stateOf(const std::string& path);

    uint32_t intervalMs;
    bool polled = false;
    uint32_t lastPollMs = 0;
    std::vector<Watched> files;
};
