// Runs the MD5 mesh reader on arbitrary bytes. A model that reads must hold only
// indices that skinning and drawing can follow; one that fails must be empty.
#include "model/Creature.h"
#include "model/Md5Mesh.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Feeds each input to the mesh reader as text and traps when the outcome breaks its contract. A
// fresh creature is filled by readMd5Mesh, whose result picks the check: success needs counts and
// indices that agree with each other, failure needs a creature with nothing left in it. Standard
// output is silenced once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers' messages would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

static bool holdsOnlySoundIndices(const Creature& c)
{
    // A negative count turns into a huge size_t and so matches no size.
    if (c.joints.size() != size_t(c.jointCount) || c.meshes.size() != size_t(c.meshCount) ||
        c.meshPositions.size() != size_t(c.meshCount) || c.meshIndices.size() != size_t(c.meshCount))
        return false;
    // A negative parent passes, since a root joint has none; only the upper bound is checked.
    for (int j = 0; j < c.jointCount; ++j)
        if (c.joints[j].parent >= c.jointCount)
            return false;
    for (int m = 0; m < c.meshCount; ++m) {
        const Md5Mesh& mesh = c.meshes[m];
        if (c.meshPositions[m].size() != 3 * size_t(mesh.vertexCount) ||
            c.meshTexCoords[m].size() != 2 * size_t(mesh.vertexCount) ||
            c.meshIndices[m].size() != 3 * size_t(mesh.triangleCount))
            return false;
        for (const Md5Weight& w : mesh.weights)
            if (w.jointIndex < 0 || w.jointIndex >= c.jointCount)
                return false;
        // The sum is taken in 64 bits: a first weight of 2147483647 with a count of 1 would
        // overflow an int. A vertex with no weights may start at weightCount itself.
        for (const Md5Vertex& v : mesh.vertices)
            if (v.firstWeight < 0 || v.weightCount < 0 || int64_t(v.firstWeight) + v.weightCount > mesh.weightCount)
                return false;
        for (uint32_t index : c.meshIndices[m])
            if (index >= uint32_t(mesh.vertexCount))
                return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Creature creature;
    bool ok = readMd5Mesh(text, "fuzz.md5mesh", creature);
    bool empty = creature.jointCount == 0 && creature.meshCount == 0 && creature.joints.empty() &&
                 creature.meshes.empty() && creature.meshPositions.empty() && creature.meshIndices.empty() &&
                 creature.meshTexCoords.empty() && creature.indexBuffers.empty();
    if (ok ? !holdsOnlySoundIndices(creature) : !empty)
        __builtin_trap();
    return 0;
}
