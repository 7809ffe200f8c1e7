/*
 * Turns weights and a pose's joints into vertex positions, normals and tangents. At load,
 * prepareMeshes gives the weights joint-space normals and tangents and lays them out in blocks of
 * four vertices, and createBuffers makes the GL buffers. In a frame the joints become flat rows,
 * each mesh not hidden gets a place to write (mapped GL stores or memory), a kernel fills it, and
 * finishPlace hands it back to the GL. GL calls and joint rows belong to the calling thread; only
 * the kernels go to the pool. The scalar and SSE2 kernels share one order of arithmetic.
 */
#include "model/Skinning.h"

#include "gl/Extensions.h"
#include "math/Float3.h"
#include "math/Quaternion.h"
#include "model/Creature.h"
#include "model/SkinThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// ORVANE_SKIN_SCALAR_ONLY builds the path of machines without SSE2 (aarch64, say) on this one.
#if defined(__SSE2__) && !defined(ORVANE_SKIN_SCALAR_ONLY)
#define ORVANE_SKIN_SSE2 1
#include <emmintrin.h>
#endif
#if defined(ORVANE_SKIN_AVX2)
#include "model/SkinningAvx2.h"
#endif

using float3::add;
using float3::scale;
using float3::subtract;

namespace {

// The inverse rotation, provided q has unit length.
Quaternion conjugate(const Quaternion& q)
{
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

}  // namespace

// Places each mesh with the joints as they stand, sums face normals and tangents at the vertices,
// and turns those back into the space of each weight's joint. A kernel then only has to rotate
// them by the joint's orientation of the moment. The joints must therefore still hold the bind
// pose when this runs.
void Creature::prepareMeshes()
{
    for (int i = 0; i < meshCount; ++i) {
        // edit() first gives this creature its own meshes if another shares them, so the writes
        // below stay with it.
        Md5Mesh& mesh = meshes.edit()[i];
        std::vector<Float3> positions(mesh.vertexCount);
        ZRange& z = bindPoseZ[i];
        // The range starts inside out, so the first vertex sets both ends; a mesh without vertices
        // keeps low above high.
        z = ZRange{true, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
        for (int v = 0; v < mesh.vertexCount; ++v) {
            const Md5Vertex& vertex = mesh.vertices[v];
            Float3 sum;
            // Each weight holds the vertex in its joint's space; the vertex is the bias-weighted
            // sum of the placed points. With biases 0.75 and 0.25 and placed x of 4 and 8, x
            // becomes 3 + 2 = 5.
            for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
                const Md5Weight& weight = mesh.weights[k];
                const Md5Joint& joint = joints[weight.jointIndex];
                Float3 placed = add(joint.position, rotate(joint.orientation, weight.position));
                sum = add(sum, scale(placed, weight.bias));
            }
            positions[v] = sum;
            z.low = std::min(z.low, sum.z);
            z.high = std::max(z.high, sum.z);
        }
        // The loop over vertices further down adds to these fields, so they must start at zero,
        // also when the weights were prepared before.
        for (Md5Weight& weight : mesh.weights) {
            weight.normal = Float3{};
            weight.tangent = Float3{};
        }

        std::vector<Float3> normals(mesh.vertexCount);
        std::vector<Float3> tangents(mesh.vertexCount);
        for (int t = 0; t < mesh.triangleCount; ++t) {
            const int* index = mesh.triangles[t].index;
            const Float3& p0 = positions[index[0]];
            const Float3& p1 = positions[index[1]];
            const Float3& p2 = positions[index[2]];
            const Md5Vertex& v0 = mesh.vertices[index[0]];
            const Md5Vertex& v1 = mesh.vertices[index[1]];
            const Md5Vertex& v2 = mesh.vertices[index[2]];
            // The edge to p2 comes first, so the cross product points to the side from which p0,
            // p1, p2 run clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). Swapping the two
            // would turn every normal round.
            Float3 e1 = subtract(p2, p0);
            Float3 e2 = subtract(p1, p0);

            // Not normalised: larger triangles weigh more.
            Float3 faceNormal = float3::cross(e1, e2);
            for (int c = 0; c < 3; ++c)
                normals[index[c]] = add(normals[index[c]], faceNormal);

            // With T and B the directions in which s and t grow, e1 = T·ds2 + B·dt2 and e2 = T·ds1
            // + B·dt1. Taking e1·dt1 - e2·dt2 cancels B, and r divides out what is left beside T.
            // For e2 = (1,0,0) with ds1 = 1, dt1 = 0 and e1 = (0,1,0) with ds2 = 0, dt2 = 1, r is
            // -1 and the tangent is (1,0,0).
            float dt1 = v1.t - v0.t;
            float dt2 = v2.t - v0.t;
            float r = 1.0f / (dt1 * (v2.s - v0.s) - dt2 * (v1.s - v0.s));
            // Texture coordinates without area give no tangent direction; such a
            // triangle would spread an infinite tangent to its three vertices.
            if (!std::isfinite(r))
                continue;
            // A triangle skipped just above has already given its normal; only its tangent is left
            // out.
            Float3 faceTangent = scale(subtract(scale(e1, dt1), scale(e2, dt2)), r);
            for (int c = 0; c < 3; ++c)
                tangents[index[c]] = add(tangents[index[c]], faceTangent);
        }

        for (int v = 0; v < mesh.vertexCount; ++v) {
            float3::normalize(normals[v]);
            float3::normalize(tangents[v]);
        }

        // Needs the finished vertex normals and tangents, so it cannot be merged into the loops
        // above.
        for (int v = 0; v < mesh.vertexCount; ++v) {
            const Md5Vertex& vertex = mesh.vertices[v];
            for (int k = vertex.firstWeight; k < vertex.firstWeight + vertex.weightCount; ++k) {
                Md5Weight& weight = mesh.weights[k];
                Quaternion toJoint = conjugate(joints[weight.jointIndex].orientation);
                // Adds instead of assigning because nothing here stops two vertices from using the
                // same weight; such a weight ends with the mean direction once it is normalised
                // below.
                weight.normal = add(weight.normal, rotate(toJoint, normals[v]));
                weight.tangent = add(weight.tangent, rotate(toJoint, tangents[v]));
            }
        }
        // Must come before the layouts are made, since makeSkinLayout copies these vectors into
        // its slots and would not see a later change.
        for (Md5Weight& weight : mesh.weights) {
            float3::normalize(weight.normal);
            float3::normalize(weight.tangent);
        }
    }
    // The reader has checked every index the layout checks again.
    for (int i = 0; i < meshCount; ++i)
        makeSkinLayout(meshes[i], static_cast<int32_t>(joints.size()), skinLayouts.edit()[i]);
}

namespace {

// Makes a buffer that is filled once and returns its name, leaving it bound. Index data goes
// through the array target too: a buffer object can be bound to another target later, and the
// element array binding stays untouched this way.
uint32_t uploadStatic(const void* data, size_t bytes)
{
    uint32_t name = 0;
    ext::glGenBuffersARB(1, &name);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    return name;
}

}  // namespace

// Gives each mesh its own three buffers for skinned data, then takes the indices and texture
// coordinates from the model's shared set or uploads that set. Needs a current GL context and the
// finished levels. From here on placeSkin finds nonzero names and aims the kernels at GL stores.
void Creature::createBuffers()
{
    // Their stores are made when the mesh is first skinned, at the size of the level it is drawn at.
    for (int i = 0; i < meshCount; ++i)
        for (uint32_t* name : {&positionBuffers[i], &normalBuffers[i], &tangentBuffers[i]}) {
            // Generating only reserves a name; the first bind is what creates the buffer object.
            ext::glGenBuffersARB(1, name);
            ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, *name);
        }
    // Skinned straight into those buffers from now on: no copy in memory.
    for (auto* arrays : {&meshPositions, &meshNormals, &meshTangents})
        for (std::vector<float>& array : *arrays)
            std::vector<float>().swap(array);
    // What the model's creatures share is uploaded by the first of them only.
    const bool sameModel = modelBuffers && static_cast<int>(modelBuffers->meshes.size()) == meshCount &&
                           modelBuffers->indices.sharesWith(meshIndices) &&
                           modelBuffers->texCoords.sharesWith(meshTexCoords) &&
                           (meshLevels.empty() ? modelBuffers->levels.empty() : modelBuffers->levels.sharesWith(meshLevels));
    // sharesWith compares the arrays themselves, not their contents, and is false when there is no
    // array at all. That is why the test above asks separately whether both sides are without
    // levels.
    if (!sameModel) {
        auto made = std::make_shared<ModelBuffers>();
        // Holding the arrays here keeps the comparison above meaningful: a creature that edits one
        // of them gets its own copy, so it no longer matches and uploads anew.
        made->indices = meshIndices;
        made->texCoords = meshTexCoords;
        made->levels = meshLevels;
        made->meshes.resize(static_cast<size_t>(meshCount));
        for (int i = 0; i < meshCount; ++i) {
            const Md5Mesh& mesh = meshes[i];
            // Level 0 goes in first, so the position in this list is the level's number. A mesh of
            // 1,000 triangles takes 1,000 · 3 · 4 = 12,000 bytes of indices.
            made->meshes[i].push_back(ModelBuffers::Level{
                uploadStatic(meshIndices[i].data(), static_cast<size_t>(mesh.triangleCount) * 3 * sizeof(uint32_t)),
                uploadStatic(meshTexCoords[i].data(), static_cast<size_t>(mesh.vertexCount) * 2 * sizeof(float))});
            // The list of levels may be shorter than the list of meshes; a mesh beyond its end has
            // level 0 alone.
            if (i < static_cast<int>(meshLevels.size()))
                for (const MeshLevel& level : meshLevels[i].coarser)
                    made->meshes[i].push_back(ModelBuffers::Level{
                        uploadStatic(level.indices.data(), level.indices.size() * sizeof(uint32_t)),
                        uploadStatic(level.texCoords.data(), level.texCoords.size() * sizeof(float)),
                        {}});
            // Pairs each level with the coarser ones that may be drawn over its vertices: with
            // three levels (0,1), (0,2) and (1,2). A mesh with level 0 alone never enters the
            // inner loop, so meshLevels[i] is not read where it has no entry.
            for (int skinned = 0; skinned < static_cast<int>(made->meshes[i].size()); ++skinned)
                for (int drawn = skinned + 1; drawn < static_cast<int>(made->meshes[i].size()); ++drawn) {
                    // Empty when the coarser level needs a vertex the skinned one lacks; no buffer
                    // is made for that pair.
                    const std::vector<uint32_t> over = indicesOverLevel(meshLevels[i], drawn, skinned);
                    if (!over.empty())
                        made->meshes[i][skinned].coarserIndices[drawn] =
                            uploadStatic(over.data(), over.size() * sizeof(uint32_t));
                }
        }
        // Lets go of this creature's hold on the former set only; others that share it keep it.
        modelBuffers = std::move(made);
    }
    // These are copies of names in the shared set. Other creatures may draw with the same buffers,
    // so no single creature may delete them through these fields.
    for (int i = 0; i < meshCount; ++i) {
        indexBuffers[i] = modelBuffers->meshes[i][0].indices;
        texCoordBuffers[i] = modelBuffers->meshes[i][0].texCoords;
    }
    // uploadStatic and the loop at the top leave their last buffer bound; a later client-side
    // array pointer would be taken as an offset into it.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Small blocks come from operator new, large ones from aligned memory that can be backed by large
// pages. The size alone decides, so freeSkinMemory must get the same number of bytes.
void* allocateSkinMemory(size_t bytes)
{
    if (bytes < kSkinLargePageFrom)
        return ::operator new(bytes);
    // aligned_alloc wants a size that is a multiple of the alignment, here 2 MiB: a request for 5
    // MiB is rounded up to 6 MiB.
    const size_t page = size_t(2) << 20;
    const size_t rounded = (bytes + page - 1) / page * page;
    void* memory = std::aligned_alloc(page, rounded);
    // aligned_alloc reports failure by null; throwing makes both branches fail in the same way.
    if (!memory)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only a hint: where the system has no large pages, small ones serve.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

// Picks the release by the size, as the allocation did. A different size could send the block to
// the wrong one, which is undefined behaviour.
void freeSkinMemory(void* memory, size_t bytes)
{
    if (bytes < kSkinLargePageFrom)
        ::operator delete(memory);
    else
        std::free(memory);
}

// Checks every weight range and joint index first and only then fills the layout, so a false
// return leaves it empty. The kernels do not check these indices again; they rely on this method.
bool makeSkinLayout(const Md5Mesh& mesh, int32_t jointCount, SkinLayout& layout)
{
    layout = SkinLayout();
    int maxCount = 0;
    for (const Md5Vertex& vertex : mesh.vertices) {
        // Added in 64 bits: a large firstWeight plus weightCount would overflow 32 bits and could
        // slip past the check.
        int64_t end = static_cast<int64_t>(vertex.firstWeight) + vertex.weightCount;
        if (vertex.firstWeight < 0 || vertex.weightCount < 0 || end > static_cast<int64_t>(mesh.weights.size()))
            return false;
        for (int k = vertex.firstWeight; k < end; ++k) {
            int32_t joint = mesh.weights[k].jointIndex;
            if (joint < 0 || joint >= jointCount)
                return false;
        }
        maxCount = std::max(maxCount, vertex.weightCount);
    }
    // Vertices of one weight count share blocks, so lanes rarely idle.
    std::vector<std::vector<int32_t>> byCount(static_cast<size_t>(maxCount) + 1);
    const int32_t vertexCount = static_cast<int32_t>(mesh.vertices.size());
    // Going through the vertices in order keeps each group ascending, so neighbours with equal
    // weight counts land side by side and inARow can recognise them.
    for (int v = 0; v < vertexCount; ++v)
        byCount[mesh.vertices[v].weightCount].push_back(v);
    // Sized once: the slots are allocated whole, on large pages when they are large.
    size_t slotCount = 0, blockCount = 0;
    for (size_t count = 0; count < byCount.size(); ++count) {
        // Rounds up to whole blocks: 10 vertices of 3 weights take (10 + 3) / 4 = 3 blocks and 3 ·
        // 3 = 9 slots. Vertices without weights get blocks but no slots, so a kernel still writes
        // zeros for them.
        const size_t blocks = (byCount[count].size() + 3) / 4;
        blockCount += blocks;
        slotCount += blocks * count;
    }
    layout.blocks.reserve(blockCount);
    layout.slots.reserve(slotCount);
    for (const std::vector<int32_t>& group : byCount) {
        for (size_t start = 0; start < group.size(); start += 4) {
            SkinBlock block;
            // The slots of this block begin where those of the block before ended, which keeps the
            // memory order the prefetching counts on.
            block.firstSlot = static_cast<int32_t>(layout.slots.size());
            // Every vertex of the group has this count, so the first speaks for all four lanes.
            block.slotCount = mesh.vertices[group[start]].weightCount;
            // With a group of 10, the third block holds group[8], group[9], -1, -1.
            for (size_t lane = 0; lane < 4; ++lane)
                block.vertex[lane] = start + lane < group.size() ? group[start + lane] : -1;
            // Slot k takes each vertex's k-th weight, so a lane sums its weights in the mesh's own
            // order and its rounding does not depend on which vertices share the block.
            for (int k = 0; k < block.slotCount; ++k) {
                SkinSlot slot = {};
                for (int lane = 0; lane < 4; ++lane) {
                    // An empty lane computes on joint 0 and zeros; its result is never stored.
                    if (block.vertex[lane] < 0)
                        continue;
                    const Md5Weight& w = mesh.weights[mesh.vertices[block.vertex[lane]].firstWeight + k];
                    slot.joint[lane] = w.jointIndex;
                    slot.bias[lane] = w.bias;
                    // Turns x, y, z per weight into four x, four y and four z side by side, so
                    // that a kernel can load one component of all lanes at once.
                    const Float3* vectors[3] = {&w.position, &w.normal, &w.tangent};
                    float(*targets[3])[4] = {slot.position, slot.normal, slot.tangent};
                    for (int i = 0; i < 3; ++i) {
                        targets[i][0][lane] = vectors[i]->x;
                        targets[i][1][lane] = vectors[i]->y;
                        targets[i][2][lane] = vectors[i]->z;
                    }
                }
                layout.slots.push_back(slot);
            }
            layout.blocks.push_back(block);
        }
    }
    // validateSkinning sizes the outputs and the joint rows by these two, so they must cover every
    // index stored above.
    layout.vertexCount = vertexCount;
    layout.jointCount = jointCount;
    return true;
}

// Flattens the pose into the rows the kernels read: joint 3 takes floats 24 to 31. Call it after
// the joints change and before any kernel starts, because kernels on other threads read rows
// without a lock.
void makeSkinJointRows(const std::vector<Md5Joint>& joints, std::vector<float>& rows)
{
    rows.resize(joints.size() * kSkinJointRowFloats);
    for (size_t j = 0; j < joints.size(); ++j) {
        const Md5Joint& joint = joints[j];
        float* row = &rows[j * kSkinJointRowFloats];
        row[0] = joint.position.x;
        row[1] = joint.position.y;
        row[2] = joint.position.z;
        // Fills the position up to four floats; the kernels never use its value.
        row[3] = 0.0f;
        row[4] = joint.orientation.x;
        row[5] = joint.orientation.y;
        row[6] = joint.orientation.z;
        row[7] = joint.orientation.w;
    }
}

namespace {

// A null target is accepted when nothing is to be written, as for a mesh without vertices.
bool fits(const SkinTarget& target, size_t floats)
{
    return target.floats >= floats && (floats == 0 || target.data != nullptr);
}

// rotate() of Quaternion.cpp written out here so the scalar path inlines it:
// the same products and sums in the same order, the zero terms included.
inline Float3 rotateInline(const Quaternion& q, const Float3& v)
{
    // First half of q · v · conjugate(q), with v as a quaternion whose w is 0. The terms with 0.0f
    // look idle but can change the sign of a zero or turn an infinity into NaN, so dropping them
    // could break the match with the other paths.
    float rw = q.w * 0.0f - q.x * v.x - q.y * v.y - q.z * v.z;
    float rx = q.w * v.x + q.x * 0.0f + q.y * v.z - q.z * v.y;
    float ry = q.w * v.y - q.x * v.z + q.y * 0.0f + q.z * v.x;
    float rz = q.w * v.z + q.x * v.y - q.y * v.x + q.z * 0.0f;
    // The conjugate, which undoes the w part again; the result is a pure rotation only for a q of
    // unit length.
    float cx = -q.x, cy = -q.y, cz = -q.z, cw = q.w;
    return Float3{rw * cx + rx * cw + ry * cz - rz * cy, rw * cy - rx * cz + ry * cw + rz * cx,
                  rw * cz + rx * cy - ry * cx + rz * cw};
}

// Asks for the slot bytes from `next` up to `until` (both offsets into the
// slots, until clamped to their end), one cache line at a time; locality 3 is
// the nearest cache, 2 the second level.
template <int locality>
inline void askFor(const char* slots, size_t& next, size_t until, size_t end)
{
    // The caller keeps next between calls and it only moves forward, so no line is asked for
    // twice; when it is already past until, nothing happens. The clamp keeps requests within the
    // slots.
    until = until < end ? until : end;
    for (; next < until; next += 64)
        __builtin_prefetch(slots + next, 0, locality);
}

// The formula of runSkinning, one lane after another: the same products and
// sums in the same order as the four-lane path, and float3::normalize.
void skinScalar(const SkinLayout& layout, const float* rows, const SkinOutputs& outputs)
{
    for (const SkinBlock& block : layout.blocks) {
        for (int lane = 0; lane < 4; ++lane) {
            // An empty lane has no vertex; going on would turn -1 into an enormous offset.
            if (block.vertex[lane] < 0)
                continue;
            Float3 position, normal, tangent;
            for (int k = 0; k < block.slotCount; ++k) {
                const SkinSlot& slot = layout.slots[block.firstSlot + k];
                const float* row = rows + static_cast<size_t>(slot.joint[lane]) * kSkinJointRowFloats;
                const Quaternion orientation{row[4], row[5], row[6], row[7]};
                const float bias = slot.bias[lane];
                Float3 r = rotateInline(
                    orientation, Float3{slot.position[0][lane], slot.position[1][lane], slot.position[2][lane]});
                // The joint's position is added before the bias is applied. The normal and tangent
                // below are directions, so they are rotated but not moved.
                position.x = position.x + (row[0] + r.x) * bias;
                position.y = position.y + (row[1] + r.y) * bias;
                position.z = position.z + (row[2] + r.z) * bias;
                r = rotateInline(orientation,
                                 Float3{slot.normal[0][lane], slot.normal[1][lane], slot.normal[2][lane]});
                normal.x = normal.x + r.x * bias;
                normal.y = normal.y + r.y * bias;
                normal.z = normal.z + r.z * bias;
                r = rotateInline(orientation,
                                 Float3{slot.tangent[0][lane], slot.tangent[1][lane], slot.tangent[2][lane]});
                tangent.x = tangent.x + r.x * bias;
                tangent.y = tangent.y + r.y * bias;
                tangent.z = tangent.z + r.z * bias;
            }
            // A blend of unit vectors is shorter than one: two at right angles with bias 0.5 each
            // give a length of about 0.71.
            float3::normalize(normal);
            float3::normalize(tangent);
            // Three floats a vertex, at the vertex's own number whatever its block: vertex 5 goes
            // to floats 15 to 17.
            const size_t at = static_cast<size_t>(block.vertex[lane]) * 3;
            const Float3* results[3] = {&position, &normal, &tangent};
            float* arrays[3] = {outputs.positions.data, outputs.normals.data, outputs.tangents.data};
            for (int i = 0; i < 3; ++i) {
                arrays[i][at] = results[i]->x;
                arrays[i][at + 1] = results[i]->y;
                arrays[i][at + 2] = results[i]->z;
            }
        }
    }
}

} // namespace

#if defined(ORVANE_SKIN_SSE2)
namespace {

// Four vectors at once: lane l of x, y and z together make one of them.
struct Lanes3 {
    __m128 x, y, z;
};

// rotate() of Quaternion.cpp on four lanes: the same products and sums in the
// same order, the zero terms included, so every lane is bit for bit the scalar.
inline Lanes3 rotateLanes(__m128 qx, __m128 qy, __m128 qz, __m128 qw, __m128 vx, __m128 vy, __m128 vz)
{
    const __m128 zero = _mm_setzero_ps();
    // Only the sign bit is set, so the xor below negates exactly as the scalar minus does; 0 - q
    // would give +0 instead of -0 for a q of +0.
    const __m128 sign = _mm_set1_ps(-0.0f);
    // The nesting repeats the left-to-right order of rotateInline. Regrouping the sums, or fusing
    // a product with a sum, would round differently and break the bitwise match.
    __m128 rw = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(qw, zero), _mm_mul_ps(qx, vx)), _mm_mul_ps(qy, vy)),
                           _mm_mul_ps(qz, vz));
    __m128 rx = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(qw, vx), _mm_mul_ps(qx, zero)), _mm_mul_ps(qy, vz)),
                           _mm_mul_ps(qz, vy));
    __m128 ry = _mm_add_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(qw, vy), _mm_mul_ps(qx, vz)), _mm_mul_ps(qy, zero)),
                           _mm_mul_ps(qz, vx));
    __m128 rz = _mm_add_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(qw, vz), _mm_mul_ps(qx, vy)), _mm_mul_ps(qy, vx)),
                           _mm_mul_ps(qz, zero));
    __m128 cx = _mm_xor_ps(qx, sign);
    __m128 cy = _mm_xor_ps(qy, sign);
    __m128 cz = _mm_xor_ps(qz, sign);
    Lanes3 out;
    out.x = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rw, cx), _mm_mul_ps(rx, qw)), _mm_mul_ps(ry, cz)),
                       _mm_mul_ps(rz, cy));
    out.y = _mm_add_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(rw, cy), _mm_mul_ps(rx, cz)), _mm_mul_ps(ry, qw)),
                       _mm_mul_ps(rz, cx));
    out.z = _mm_add_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(rw, cz), _mm_mul_ps(rx, cy)), _mm_mul_ps(ry, cx)),
                       _mm_mul_ps(rz, qw));
    return out;
}

// float3::normalize on four lanes.
inline void normalizeLanes(Lanes3& v)
{
    // Full-precision square root and division, not the quick SSE estimates, whose last bits would
    // differ from the scalar result.
    __m128 length = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z)));
    // A vector of length 0 makes inverse infinite, and 0 times infinity is NaN. The mask picks the
    // untouched value for such a lane, so a zero vector stays zero without a branch.
    __m128 positive = _mm_cmpgt_ps(length, _mm_setzero_ps());
    __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
    auto keep = [&](__m128 value) {
        return _mm_or_ps(_mm_and_ps(positive, _mm_mul_ps(value, inverse)), _mm_andnot_ps(positive, value));
    };
    v.x = keep(v.x);
    v.y = keep(v.y);
    v.z = keep(v.z);
}

// An unaligned load, because the types of slots and joint rows promise no more than the alignment
// of a float.
inline __m128 loadLanes(const float* four)
{
    return _mm_loadu_ps(four);
}

// Lane l's x, y, z into the three floats of its vertex.
inline void storeLanes(const Lanes3& v, const int32_t* vertex, float* array)
{
    __m128 x = v.x, y = v.y, z = v.z, w = _mm_setzero_ps();
    // Turns the x, y, z of four lanes into one row per vertex; the fourth column is filler.
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 rows[4] = {x, y, z, w};
    for (int lane = 0; lane < 4; ++lane) {
        if (vertex[lane] < 0)
            continue;
        float* at = array + static_cast<size_t>(vertex[lane]) * 3;
        // Writes x and y, then z, and nothing more. A store of all four floats would overwrite the
        // next vertex's x, or run past the array at the last vertex.
        _mm_storel_pi(reinterpret_cast<__m64*>(at), rows[lane]);
        _mm_store_ss(at + 2, _mm_movehl_ps(rows[lane], rows[lane]));
    }
}

// Whether a block's four lanes are four vertices in a row.
inline bool inARow(const SkinBlock& block)
{
    // The test of the first lane also rules out empty ones: with first at least 0, no later lane
    // can match while it is -1. Lanes 8, 9, -1, -1 fail at the third.
    const int32_t first = block.vertex[0];
    return first >= 0 && block.vertex[1] == first + 1 && block.vertex[2] == first + 2 && block.vertex[3] == first + 3;
}

// Four vertices in a row as the twelve floats they take in the array, in
// three stores instead of eight: x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3.
inline void storeInARow(const Lanes3& v, float* at)
{
    const __m128 xyLow = _mm_unpacklo_ps(v.x, v.y);  // x0 y0 x1 y1
    const __m128 xyHigh = _mm_unpackhi_ps(v.x, v.y); // x2 y2 x3 y3
    // The inner shuffle gives z0 z0 x1 x1; the outer takes x0 y0 from xyLow and then z0 x1 from
    // it.
    const __m128 a =
        _mm_shuffle_ps(xyLow, _mm_shuffle_ps(v.z, xyLow, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0));
    // Here the inner shuffle gives y1 y1 z1 z1, of which the outer keeps y1 z1 and appends x2 y2.
    const __m128 b =
        _mm_shuffle_ps(_mm_shuffle_ps(xyLow, v.z, _MM_SHUFFLE(1, 1, 3, 3)), xyHigh, _MM_SHUFFLE(1, 0, 2, 0));
    // The two inner shuffles give z2 z2 x3 x3 and y3 y3 z3 z3; every second entry of each makes up
    // the last four floats.
    const __m128 c = _mm_shuffle_ps(_mm_shuffle_ps(v.z, xyHigh, _MM_SHUFFLE(2, 2, 2, 2)),
                                    _mm_shuffle_ps(xyHigh, v.z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storeu_ps(at, a);
    _mm_storeu_ps(at + 4, b);
    _mm_storeu_ps(at + 8, c);
}

// Computes what skinScalar does, with the four lanes of a block together. Expects a job that
// runSkinning has validated, as it checks no index or size itself.
void skinSse2(const SkinJob& job)
{
    const char* slotBytes = reinterpret_cast<const char*>(job.slots);
    const size_t end = job.slotCount * sizeof(SkinSlot);
    size_t nearNext = 0, farNext = 0;
    const float* rows = job.rows;
    for (size_t b = 0; b < job.blockCount; ++b) {
        const SkinBlock& block = job.blocks[b];
        if (job.large) {
            // A slot is 176 bytes, so the far distance of 16,384 bytes is about 93 slots ahead and
            // the near one of 2,816 bytes is 16. The far request goes first, so lines are on their
            // way to the second level before the nearest cache wants them.
            const size_t here = static_cast<size_t>(block.firstSlot) * sizeof(SkinSlot);
            askFor<2>(slotBytes, farNext, here + kSkinPrefetchFarBytes, end);
            askFor<3>(slotBytes, nearNext, here + kSkinPrefetchNearBytes, end);
        }
        Lanes3 skinnedPosition{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        Lanes3 normal = skinnedPosition, tangent = skinnedPosition;
        for (int k = 0; k < block.slotCount; ++k) {
            const SkinSlot& slot = job.slots[block.firstSlot + k];
            // Each register first holds one joint's whole row, loaded by position and then by
            // orientation. Empty lanes read joint 0, which exists: a slot is made only where some
            // vertex has a weight, and the joint of that weight was checked.
            __m128 px = loadLanes(rows + slot.joint[0] * 8), py = loadLanes(rows + slot.joint[1] * 8);
            __m128 pz = loadLanes(rows + slot.joint[2] * 8), pw = loadLanes(rows + slot.joint[3] * 8);
            __m128 qx = loadLanes(rows + slot.joint[0] * 8 + 4), qy = loadLanes(rows + slot.joint[1] * 8 + 4);
            __m128 qz = loadLanes(rows + slot.joint[2] * 8 + 4), qw = loadLanes(rows + slot.joint[3] * 8 + 4);
            // After the transposes px, py, pz hold the four joints' x, y and z, and qx to qw their
            // orientation components. pw is the padding of the rows and goes unused.
            _MM_TRANSPOSE4_PS(px, py, pz, pw);
            _MM_TRANSPOSE4_PS(qx, qy, qz, qw);
            __m128 bias = loadLanes(slot.bias);

            Lanes3 r = rotateLanes(qx, qy, qz, qw, loadLanes(slot.position[0]), loadLanes(slot.position[1]),
                                   loadLanes(slot.position[2]));
            // Product first, then sum, in the same order as skinScalar.
            skinnedPosition.x = _mm_add_ps(skinnedPosition.x, _mm_mul_ps(_mm_add_ps(px, r.x), bias));
            skinnedPosition.y = _mm_add_ps(skinnedPosition.y, _mm_mul_ps(_mm_add_ps(py, r.y), bias));
            skinnedPosition.z = _mm_add_ps(skinnedPosition.z, _mm_mul_ps(_mm_add_ps(pz, r.z), bias));
            r = rotateLanes(qx, qy, qz, qw, loadLanes(slot.normal[0]), loadLanes(slot.normal[1]), loadLanes(slot.normal[2]));
            normal.x = _mm_add_ps(normal.x, _mm_mul_ps(r.x, bias));
            normal.y = _mm_add_ps(normal.y, _mm_mul_ps(r.y, bias));
            normal.z = _mm_add_ps(normal.z, _mm_mul_ps(r.z, bias));
            r = rotateLanes(qx, qy, qz, qw, loadLanes(slot.tangent[0]), loadLanes(slot.tangent[1]), loadLanes(slot.tangent[2]));
            tangent.x = _mm_add_ps(tangent.x, _mm_mul_ps(r.x, bias));
            tangent.y = _mm_add_ps(tangent.y, _mm_mul_ps(r.y, bias));
            tangent.z = _mm_add_ps(tangent.z, _mm_mul_ps(r.z, bias));
        }
        normalizeLanes(normal);
        normalizeLanes(tangent);
        // Vertices 8 to 11, say, fill floats 24 to 35 without a gap, so whole registers can be
        // stored without touching a neighbour.
        if (inARow(block)) {
            const size_t at = static_cast<size_t>(block.vertex[0]) * 3;
            storeInARow(skinnedPosition, job.positions + at);
            storeInARow(normal, job.normals + at);
            storeInARow(tangent, job.tangents + at);
            continue;
        }
        storeLanes(skinnedPosition, block.vertex, job.positions);
        storeLanes(normal, block.vertex, job.normals);
        storeLanes(tangent, block.vertex, job.tangents);
    }
}

} // namespace
#endif

namespace {

// Also false on a processor with AVX2 when the build has no kernel for it, so callers need only
// this one question.
bool processorHasAvx2()
{
#if defined(ORVANE_SKIN_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

// Whether a path is both built in and able to run on this processor; runSkinning refuses a path
// that fails here, since unsupported instructions would end the program.
bool skinPathAvailable(SkinPath path)
{
    switch (path) {
    case SkinPath::fastest:
    case SkinPath::scalar:
        return true;
    case SkinPath::sse2:
#if defined(ORVANE_SKIN_SSE2)
        return true;
#else
        return false;
#endif
    case SkinPath::avx2: {
        // The processor is asked once; the answer cannot change while the program runs.
        static const bool has = processorHasAvx2();
        return has;
    }
    }
    return false;
}

// Tries the widest kernel first and falls back to scalar, which every build has.
SkinPath fastestSkinPath()
{
    for (SkinPath path : {SkinPath::avx2, SkinPath::sse2})
        if (skinPathAvailable(path))
            return path;
    return SkinPath::scalar;
}

const char* skinPathName(SkinPath path)
{
    switch (path) {
    case SkinPath::fastest:
        return "fastest";
    case SkinPath::scalar:
        return "scalar";
    case SkinPath::sse2:
        return "sse2";
    case SkinPath::avx2:
        return "avx2";
    }
    return "?";
}

// Checks that the arrays are long enough for the layout's counts. The indices inside the layout
// are not looked at; makeSkinLayout has checked them against those same counts.
bool validateSkinning(const SkinLayout& layout, const std::vector<float>& jointRows, const SkinOutputs& outputs)
{
    // Must come before the casts below, where a negative count would turn into a huge size.
    if (layout.vertexCount < 0 || layout.jointCount < 0)
        return false;
    const size_t floats = static_cast<size_t>(layout.vertexCount) * 3;
    return jointRows.size() >= static_cast<size_t>(layout.jointCount) * kSkinJointRowFloats &&
           fits(outputs.positions, floats) && fits(outputs.normals, floats) && fits(outputs.tangents, floats);
}

// Estimates the memory one run touches. The outputs take three arrays of three floats, 36 bytes a
// vertex: 10,000 vertices with 12,000 slots come to 360,000 + 2,112,000 = 2,472,000 bytes.
bool skinLayoutIsLarge(const SkinLayout& layout)
{
    const size_t outputBytes = static_cast<size_t>(std::max(layout.vertexCount, 0)) * 3 * 3 * sizeof(float);
    return layout.slots.size() * sizeof(SkinSlot) + outputBytes > kSkinLargeLayoutBytes;
}

// The single entry to the kernels. It returns false, with nothing written, when the path cannot
// run here or an array is too short.
bool runSkinning(const SkinLayout& layout, const std::vector<float>& jointRows, const SkinOutputs& outputs,
                 SkinPath path)
{
    if (!skinPathAvailable(path) || !validateSkinning(layout, jointRows, outputs))
        return false;
    // Resolved once and kept, so the kernels below are only compared with a definite path.
    if (path == SkinPath::fastest) {
        static const SkinPath fastest = fastestSkinPath();
        path = fastest;
    }
#if defined(ORVANE_SKIN_AVX2) || defined(ORVANE_SKIN_SSE2)
    // Borrows pointers from the layout, the rows and the outputs; none of them may be resized
    // while the kernel runs.
    const SkinJob job{layout.blocks.data(), layout.blocks.size(), layout.slots.data(), layout.slots.size(),
                      jointRows.data(), outputs.positions.data, outputs.normals.data, outputs.tangents.data,
                      skinLayoutIsLarge(layout)};
#endif
#if defined(ORVANE_SKIN_AVX2)
    if (path == SkinPath::avx2) {
        skinAvx2(job);
        return true;
    }
#endif
#if defined(ORVANE_SKIN_SSE2)
    if (path == SkinPath::sse2) {
        skinSse2(job);
        return true;
    }
#endif
    // The vector paths have returned by now, so only scalar is left.
    skinScalar(layout, jointRows.data(), outputs);
    return true;
}

// Makes room for the full mesh even when a coarser level is drawn, so a change of level needs no
// new memory; a level fills just the front. The targets point into these arrays and hold only
// until one is resized, so call this before kernels start on other threads.
SkinOutputs Creature::skinInMemory(int meshIndex)
{
    const size_t floats = static_cast<size_t>(meshes[meshIndex].vertexCount) * 3;
    for (auto* arrays : {&meshPositions, &meshNormals, &meshTangents})
        if ((*arrays)[meshIndex].size() < floats)
            (*arrays)[meshIndex].resize(floats);
    return SkinOutputs{skinTarget(meshPositions[meshIndex]), skinTarget(meshNormals[meshIndex]),
                       skinTarget(meshTangents[meshIndex])};
}

// Skins into the creature's arrays without a GL call, even when it has buffers.
void Creature::skinVertices(int meshIndex)
{
    makeSkinJointRows(joints, skinJointRows);
    // Fails only on arrays that do not fit the layout, which a read never leaves: then nothing is written.
    runSkinning(drawnSkinLayout(meshIndex), skinJointRows, skinInMemory(meshIndex));
}

namespace {

// Where one mesh's skin goes: straight into its three GL stores, mapped, or
// (no buffers yet, or a store the GL would not map) into the creature's
// arrays in memory, then uploaded from there when it has buffers.
struct SkinPlace {
    // Borrowed, so the creature must stay where it is until its place is finished.
    Creature* creature = nullptr;
    int mesh = 0;
    SkinOutputs outputs;
    // Tells finishPlace whether to unmap the stores or copy from memory.
    bool mapped = false;
};

// Fixes the order positions, normals, tangents, which the stores in placeSkin and the targets in
// finishPlace follow.
uint32_t* skinBuffers(Creature& creature, int mesh, uint32_t* names)
{
    names[0] = creature.positionBuffers[mesh];
    names[1] = creature.normalBuffers[mesh];
    names[2] = creature.tangentBuffers[mesh];
    return names;
}

// Takes a count so that a mapping that stopped halfway gives back only the stores it obtained.
void unmapSkinBuffers(const uint32_t* names, int count)
{
    for (int i = 0; i < count; ++i) {
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, names[i]);
        ext::glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    }
}

// On the GL's thread, before the kernel runs.
SkinPlace placeSkin(Creature& creature, int mesh)
{
    SkinPlace place;
    place.creature = &creature;
    place.mesh = mesh;
    uint32_t names[3];
    skinBuffers(creature, mesh, names);
    // One missing buffer sends the whole mesh to memory, so its three outputs never live in
    // different places.
    if (names[0] == 0 || names[1] == 0 || names[2] == 0) {
        place.outputs = creature.skinInMemory(mesh);
        return place;
    }
    // Only the vertices of the level drawn; a store is made anew only when that changes.
    const int32_t vertices = creature.drawnVertexCount(mesh);
    const size_t floats = static_cast<size_t>(vertices) * 3;
    const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(floats * sizeof(float));
    // As long as the drawn vertex count stays the same, the existing stores are mapped again as
    // they are.
    const bool resized = creature.skinStoreVertices[mesh] != vertices;
    float* stores[3] = {};
    int mappedCount = 0;
    for (; mappedCount < 3; ++mappedCount) {
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, names[mappedCount]);
        if (resized)
            ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, nullptr, GL_DYNAMIC_DRAW_ARB);
        // A level without vertices has nothing to map and takes the memory route below.
        stores[mappedCount] = floats == 0 ? nullptr
                                          : static_cast<float*>(ext::glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
        if (!stores[mappedCount])
            break;
    }
    creature.skinStoreVertices[mesh] = vertices;
    if (mappedCount < 3) {
        // The stores already mapped are given back, because the GL will not draw from or upload to
        // a buffer while it is mapped.
        unmapSkinBuffers(names, mappedCount);
        place.outputs = creature.skinInMemory(mesh);
        return place;
    }
    // The stores stay mapped until finishPlace; nothing may draw from them before that.
    place.outputs = SkinOutputs{SkinTarget{stores[0], floats}, SkinTarget{stores[1], floats}, SkinTarget{stores[2], floats}};
    place.mapped = true;
    return place;
}

// On any thread: the kernel, from the creature's joint rows of this frame.
void runPlace(const SkinPlace& place)
{
    // Makes no GL call and only reads the creature, which is what allows it on the pool's threads.
    // The joint rows must be ready.
    runSkinning(place.creature->drawnSkinLayout(place.mesh), place.creature->skinJointRows, place.outputs);
}

// Back on the GL's thread: the stores unmapped, or filled from memory.
void finishPlace(const SkinPlace& place)
{
    uint32_t names[3];
    skinBuffers(*place.creature, place.mesh, names);
    if (place.mapped) {
        unmapSkinBuffers(names, 3);
    } else if (names[0] != 0 && names[1] != 0 && names[2] != 0) {
        // Counted from the vertices of the level, not from the arrays, which may have room for the
        // full mesh: 1,000 vertices make 12,000 bytes a buffer.
        const GLsizeiptrARB bytes =
            static_cast<GLsizeiptrARB>(place.creature->skinStoreVertices[place.mesh]) * 3 * sizeof(float);
        const SkinTarget targets[3] = {place.outputs.positions, place.outputs.normals, place.outputs.tangents};
        for (int i = 0; i < 3; ++i) {
            ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, names[i]);
            if (bytes > 0)
                ext::glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, bytes, targets[i].data);
        }
    } else {
        // Without buffers the arrays in memory are the result, and no binding was changed.
        return;
    }
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

} // namespace

// Gives read access to a mesh's skinned positions wherever they lie: in the creature's array when
// it has no buffer, otherwise by mapping the buffer. The pointer holds only as long as this
// object, and a mapped buffer cannot be drawn from meanwhile.
SkinnedPositions::SkinnedPositions(const Creature& creature, int mesh)
{
    const uint32_t buffer = creature.positionBuffers[mesh];
    if (buffer == 0) {
        data = creature.meshPositions[mesh].data();
        floats = creature.meshPositions[mesh].size();
        return;
    }
    const size_t stored = static_cast<size_t>(creature.skinStoreVertices[mesh]) * 3;
    if (stored == 0)
        return;
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    data = static_cast<const float*>(ext::glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
    // The mapping belongs to the buffer, not to the binding, so it outlasts this.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // mapped_ is set only on success; the destructor goes by it to know whether there is something
    // to unmap.
    if (data) {
        floats = stored;
        mapped_ = buffer;
    }
}

SkinnedPositions::~SkinnedPositions()
{
    if (mapped_ == 0)
        return;
    // Unmapping acts on the bound buffer, and other code may have bound another since, so it is
    // bound again first. This has to happen on the GL's thread.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, mapped_);
    ext::glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Takes one mesh through the whole path on the calling thread, without the pool.
void Creature::skinMesh(int meshIndex)
{
    makeSkinJointRows(joints, skinJointRows);
    const SkinPlace place = placeSkin(*this, meshIndex);
    runPlace(place);
    finishPlace(place);
}

// One thread for each full share of weights, at least 1 and at most most: 3.5 shares with most at
// 8 give 3 threads, less than one share gives 1. A most of 0 or less counts as 1.
int skinThreadsFor(int64_t weights, int most)
{
    const int64_t paid = weights / kSkinWeightsPerThread;
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(paid, std::max(1, most))));
}

// Made on the first call and shared by every later one until the program ends.
SkinThreadPool& skinThreadPool()
{
    static SkinThreadPool pool(defaultSkinThreads());
    return pool;
}

namespace {

// A frame's meshes, one item each, across the pool: no two items share an output.
void skinPlaces(const std::vector<SkinPlace>& places, int64_t weights, SkinThreadPool& pool, int threads)
{
    // A count of 0 or less leaves the choice to the amount of work.
    if (threads <= 0)
        threads = skinThreadsFor(weights, pool.threads());
    // The lambda holds places by reference, which is sound because run returns only when every
    // item is done.
    pool.run(places.size(), threads, [&places](size_t i) { runPlace(places[i]); });
}

// The meshes to skin, each creature's joint rows made (once, here, so that no two items write them).
template <class Place>
int64_t collectPlaces(const std::vector<Creature*>& creatures, std::vector<SkinPlace>& places, Place place)
{
    // Counts the work for skinThreadsFor while gathering the places. Each creature may be listed
    // only once; a second entry would give two items the same outputs.
    int64_t weights = 0;
    for (Creature* creature : creatures) {
        makeSkinJointRows(creature->joints, creature->skinJointRows);
        for (int m = 0; m < creature->meshCount; ++m) {
            // A hidden mesh is never drawn, so its skin is never needed.
            if (creature->hidesMesh(m))
                continue;
            // place runs here, on the calling thread, so placeSkin may make its GL calls.
            places.push_back(place(*creature, m));
            // For a coarser level the count is four lanes a slot, empty ones included, so it can
            // come out a little high: 10 vertices of 3 weights count as 9 · 4 = 36 instead of 30.
            // It only steers the number of threads.
            weights += creature->meshLevelOf(m) == 0
                           ? creature->meshes[m].weightCount
                           : static_cast<int64_t>(creature->drawnSkinLayout(m).slots.size()) * 4;
        }
    }
    return weights;
}

} // namespace

// The variant that makes no GL call: each place points into the creature's arrays, so the skin is
// ready when the pool returns and no place needs finishing.
void skinCreaturesOnCpu(const std::vector<Creature*>& creatures, SkinThreadPool& pool, int threads)
{
    std::vector<SkinPlace> places;
    const int64_t weights = collectPlaces(creatures, places, [](Creature& creature, int mesh) {
        SkinPlace place;
        place.creature = &creature;
        place.mesh = mesh;
        place.outputs = creature.skinInMemory(mesh);
        return place;
    });
    skinPlaces(places, weights, pool, threads);
}

// Skins a frame's creatures into their GL buffers in three steps: map every store, run the
// kernels, unmap. The first and last make GL calls, so this must be called on the GL's thread.
void skinCreatures(const std::vector<Creature*>& creatures)
{
    std::vector<SkinPlace> places;
    const int64_t weights = collectPlaces(creatures, places, placeSkin);
    // Returns after the last kernel, so no store is unmapped below while a thread still writes to
    // it. The 0 asks for a thread count that suits the work.
    skinPlaces(places, weights, skinThreadPool(), 0);
    for (const SkinPlace& place : places)
        finishPlace(place);
}
