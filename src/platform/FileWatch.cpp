/*
 * Compares each file's stat result with the one kept from an earlier look. add and rebase record a
 * state without reporting it, while poll reports a difference once and then keeps the new state.
 */
#include "platform/FileWatch.h"

#include "platform/Paths.h"

#include <sys/stat.h>

bool FileWatch::FileState::operator==(const FileState& other) const
{
    return exists == other.exists && seconds == other.seconds && nanoseconds == other.nanoseconds &&
           bytes == other.bytes;
}

FileWatch::FileState FileWatch::stateOf(const std::string& path)
{
    FileState state;
    struct stat info;
    // A failed stat leaves exists false and the rest zero, so a file that stays missing compares
    // equal.
    if (stat(path.c_str(), &info) != 0)
        return state;
    state.exists = true;
    state.seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    state.nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    state.bytes = static_cast<int64_t>(info.st_size);
    return state;
}

size_t FileWatch::add(const std::string& path)
{
    const std::string native = nativePath(path);
    files.push_back(Watched{native, stateOf(native)});
    return files.size() - 1;
}

std::vector<size_t> FileWatch::poll(uint32_t nowMs)
{
    std::vector<size_t> changed;
    // Unsigned difference: right across the 49-day wrap of a millisecond tick.
    if (polled && nowMs - lastPollMs < intervalMs)
        return changed;
    // The interval runs from the last real look, not the last call. Across the wrap, 704 -
    // 4294967000 gives 1000, which is due at the default interval.
    polled = true;
    lastPollMs = nowMs;
    for (size_t i = 0; i < files.size(); ++i) {
        const FileState now = stateOf(files[i].path);
        if (!(now == files[i].state)) {
            files[i].state = now;
            changed.push_back(i);
        }
    }
    return changed;
}

void FileWatch::rebase()
{
    for (Watched& file : files)
        file.state = stateOf(file.path);
}
