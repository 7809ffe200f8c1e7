// The MD5 readers' own line scan against sscanf and strtof on arbitrary bytes:
// the same return, the same values, bit for bit.
#include "model/Md5Scan.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Turns each input into one C string and scans it with every pattern twice, by scanLine and by
// sscanf, trapping on a difference. For one pattern, same() poisons both sets of outputs, runs the
// two scans, and compares the returns before the memory. A last step holds readFloat against
// strtof.
struct Copy {
    alignas(8) unsigned char bytes[1024];
};

// Out and K expand together, so output k is written into copies[k] as its own type.
template <class... Out, size_t... K>
int reference(const char* line, const char* pattern, Copy* copies, std::index_sequence<K...>)
{
    return std::sscanf(line, pattern, reinterpret_cast<Out*>(copies[K].bytes)...);
}

template <class... Out>
void same(const char* line, const char* pattern, Out*... fast)
{
    // The reference writes into copies poisoned as the fast outputs are.
    Copy copies[sizeof...(Out)];
    void* originals[] = {static_cast<void*>(fast)...};
    size_t sizes[] = {sizeof(*fast)...};
    for (size_t k = 0; k < sizeof...(Out); ++k) {
        // With equal poison on both sides, a number neither scan assigns still matches, and one
        // assigned by a single side stands out.
        std::memset(originals[k], 0xde, sizes[k]);
        std::memset(copies[k].bytes, 0xde, sizes[k]);
    }
    int assigned = scanLine(line, pattern, fast...);
    int expected = reference<Out...>(line, pattern, copies, std::index_sequence_for<Out...>());
    // An empty line must give EOF, not 0, as sscanf does when the input ends before the first
    // conversion.
    if (assigned != expected)
        __builtin_trap();
    for (size_t k = 0; k < sizeof...(Out); ++k)
        if (std::memcmp(originals[k], copies[k].bytes, sizes[k]) != 0)
            __builtin_trap();
}

struct Word {
    char text[1024];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char line[1024];
    // Leaves room for the terminator: 5000 bytes are cut to 1023.
    size_t length = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, data, length);
    line[length] = '\0';

    int d[8];
    float f[8];
    Word w;
    same(line, " MD5Version %d", &d[0]);
    same(line, " commandline %1023s", w.text);
    same(line, "%1023s %d ( %f %f %f ) ( %f %f %f )", w.text, &d[0], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    same(line, " shader \"%1023s\" ", w.text);
    same(line, " vert %*s ( %f %f ) %d %d", &f[0], &f[1], &d[0], &d[1]);
    same(line, " tri %*s %d %d %d", &d[0], &d[1], &d[2]);
    same(line, " weight %*s %d %f ( %f %f %f )", &d[0], &f[0], &f[1], &f[2], &f[3]);
    same(line, "%1023s%d%d%d // %*s", w.text, &d[0], &d[1], &d[2]);
    same(line, " ( %f %f %f ) ( %f %f %f ) ", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    same(line, " ( %f%f%f ) (%f%f%f) ", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);

    const char* fastEnd = nullptr;
    char* referenceEnd = nullptr;
    float fast = readFloat(line, &fastEnd);
    float reference = std::strtof(line, &referenceEnd);
    // Comparing bytes tells -0 from 0 and lets identical NaNs match. When strtof converts nothing,
    // its end stays at line and only the end pointers are compared.
    if (fastEnd != referenceEnd || (referenceEnd != line && std::memcmp(&fast, &reference, sizeof fast) != 0))
        __builtin_trap();
    return 0;
}
