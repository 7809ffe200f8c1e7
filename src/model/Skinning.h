#pragma once

#include "math/Types.h"
#include "model/SkinBlocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Creature;
class SkinThreadPool;
struct Md5Joint;
struct Md5Mesh;

// Creature's mesh preparation and buffers (prepareMeshes, createBuffers,
// skinMesh) live in Skinning.cpp; the per-frame kernel below is theirs too,
// a free function over plain arrays so that tests and benchmarks call it
// without a creature. Its vector arithmetic is math/Float3.h.

// Memory for large arrays on the system's large pages where it has them (a
// 250,000-vertex mesh's slots span 11,000 small pages, and at each page's
// edge reading ahead waits for the address translation); smaller ones as
// operator new would. Throws std::bad_alloc when there is none, as new does.
void* allocateSkinMemory(size_t bytes);
void freeSkinMemory(void* memory, size_t bytes);
// Arrays at least this large go on large pages.
constexpr size_t kSkinLargePageFrom = size_t(4) << 20;

template <class T>
struct SkinAllocator {
    using value_type = T;
    SkinAllocator() = default;
    template <class U>
    SkinAllocator(const SkinAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(allocateSkinMemory(count * sizeof(T))); }
    void deallocate(T* memory, size_t count) { freeSkinMemory(memory, count * sizeof(T)); }
};
template <class T, class U>
bool operator==(const SkinAllocator<T>&, const SkinAllocator<U>&)
{
    return true;
}
template <class T, class U>
bool operator!=(const SkinAllocator<T>&, const SkinAllocator<U>&)
{
    return false;
}

struct SkinLayout {
    std::vector<SkinBlock> blocks;
    std::vector<SkinSlot, SkinAllocator<SkinSlot>> slots;
    int32_t vertexCount = 0; // each output holds three floats for each
    int32_t jointCount = 0;  // the joint rows the slots may name
};

// Built from the mesh's vertices and prepared weights (after prepareMeshes) for
// a pose of jointCount joints. Every weight range and joint index is checked
// here, once, so the kernel can index without checks: a mesh that breaks one
// gives false and an empty layout, which skins nothing.
bool makeSkinLayout(const Md5Mesh& mesh, int32_t jointCount, SkinLayout& layout);

// The joints as rows of kSkinJointRowFloats (model/SkinBlocks.h).
void makeSkinJointRows(const std::vector<Md5Joint>& joints, std::vector<float>& rows);

// One output array and its length in floats.
struct SkinTarget {
    float* data = nullptr;
    size_t floats = 0;
};
inline SkinTarget skinTarget(std::vector<float>& array)
{
    return SkinTarget{array.data(), array.size()};
}

struct SkinOutputs {
    SkinTarget positions;
    SkinTarget normals;
    SkinTarget tangents;
};

// A layout whose slots and outputs together pass this many bytes outgrows the
// caches: the kernel asks for its slots ahead of use (on a smaller one that
// only costs instructions).
constexpr size_t kSkinLargeLayoutBytes = size_t(8) << 20;
bool skinLayoutIsLarge(const SkinLayout& layout);

enum class SkinPath {
    fastest, // the widest path this processor runs: AVX2, SSE2, then scalar
    scalar,
    sse2,
    avx2,
};
// The scalar path always; SSE2 where the compiler targets it (every x86-64,
// not aarch64); AVX2 on x86 builds where the processor has it, asked at run time.
bool skinPathAvailable(SkinPath path);
// The path that fastest stands for on this processor.
SkinPath fastestSkinPath();
const char* skinPathName(SkinPath path);

// Every buffer against its stride times the layout's count: the joint rows
// hold kSkinJointRowFloats for each joint the layout may name, each output
// three floats for each vertex.
bool validateSkinning(const SkinLayout& layout, const std::vector<float>& jointRows, const SkinOutputs& outputs);

// For every vertex of the layout, from the joint rows J of its weights k:
//   position = sum of bias_k * (J.position + rotate(J.orientation, weight position_k)),
//   normal, tangent = the same sums of bias_k * rotate(J.orientation, weight vector_k),
//   then unit length.
// Validates first; writes nothing and returns false when that fails or the
// path asked for cannot run here. Every path gives the same bits.
bool runSkinning(const SkinLayout& layout, const std::vector<float>& jointRows, const SkinOutputs& outputs,
                 SkinPath path = SkinPath::fastest);

// Crowds: a frame's creatures skinned across a few threads when there are
// enough weights to pay for waking them: one thread per this many weights.
// Measured with BM_SkinCrowd, a second thread lost at 72,000 weights (six
// sample creatures) and won at 145,000; the sample scene (36,000) stays on one.
constexpr int64_t kSkinWeightsPerThread = 60000;
// How many threads skin a frame of this many weights, at most `most`.
int skinThreadsFor(int64_t weights, int most);
// The engine's pool (defaultSkinThreads()), made on first use; its threads
// start only when a frame has weights enough.
SkinThreadPool& skinThreadPool();

// Every mesh of every creature skinned from its current joints into its
// arrays in memory, as skinVertices does: across `threads` threads of the
// pool, or as many as the weights pay for when threads is 0. Each mesh is one
// item, whose arrays no other item touches, so the results are those of one thread.
void skinCreaturesOnCpu(const std::vector<Creature*>& creatures, SkinThreadPool& pool, int threads = 0);
// The positions a mesh was last skinned to, read where they are: its GL
// store mapped for reading while this lives (on the GL's thread, between
// draws), else the creature's arrays in memory. floats is 0 when there are none.
class SkinnedPositions {
public:
    SkinnedPositions(const Creature& creature, int mesh);
    ~SkinnedPositions();
    SkinnedPositions(const SkinnedPositions&) = delete;
    SkinnedPositions& operator=(const SkinnedPositions&) = delete;
    const float* data = nullptr;
    size_t floats = 0;

private:
    uint32_t mapped_ = 0;
};

// skinMesh for every mesh of every creature: the GL stores mapped on the
// calling thread, the kernel across the engine's pool writing straight into
// them, then every store unmapped on the calling thread.
void skinCreatures(const std::vector<Creature*>& creatures);
