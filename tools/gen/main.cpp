#include "SampleContent.h"

#include <cstdio>

// Writes the sample content into the folder named on the command line.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    std::vector<std::string> files = generateSampleContent(argv[1], error);
    if (!error.empty()) {
        std::fprintf(stderr, "orvane_gen: %s\n", error.c_str());
        return 1;
    }
    std::printf("orvane_gen: wrote %d files to %s\n", static_cast<int>(files.size()), argv[1]);
    return 0;
}
