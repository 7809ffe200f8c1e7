// Material text of any bytes: the reader must neither crash nor hang.
#include "material/Material.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers' warnings would drown the fuzzer's own report (on stderr).
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A library of its own, so depth and materials start fresh and its
    // materials go with it.
    MaterialLibrary library;
    library.readText(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& entry : library.materials) {
        if (library.find(entry.first) != entry.second)
            __builtin_trap();
        // A threshold is taken only from 0 to 1.
        const float alpha = entry.second->alphaTest;
        if (!(alpha >= 0.0f && alpha <= 1.0f))
            __builtin_trap();
    }
    if (library.depth < 0)
        __builtin_trap();
    return 0;
}
