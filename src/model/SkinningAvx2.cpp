#include "model/SkinningAvx2.h"

#include <immintrin.h>

// Compiled with -mavx2 and -ffp-contract=off, never -mfma: every product is
// rounded on its own, as in the scalar path, so the eight lanes give its bits.
// Everything here but skinAvx2 has internal linkage, for the reason in the header.

namespace {

struct Lanes3 {
    __m256 x, y, z;
};

// rotate() of Quaternion.cpp on eight lanes: the same products and sums in the
// same order, the zero terms included.
inline Lanes3 rotateLanes(__m256 qx, __m256 qy, __m256 qz, __m256 qw, __m256 vx, __m256 vy, __m256 vz)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 rw = _mm256_sub_ps(
        _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(qw, zero), _mm256_mul_ps(qx, vx)), _mm256_mul_ps(qy, vy)),
        _mm256_mul_ps(qz, vz));
    __m256 rx = _mm256_sub_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(qw, vx), _mm256_mul_ps(qx, zero)), _mm256_mul_ps(qy, vz)),
        _mm256_mul_ps(qz, vy));
    __m256 ry = _mm256_add_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(qw, vy), _mm256_mul_ps(qx, vz)), _mm256_mul_ps(qy, zero)),
        _mm256_mul_ps(qz, vx));
    __m256 rz = _mm256_add_ps(
        _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(qw, vz), _mm256_mul_ps(qx, vy)), _mm256_mul_ps(qy, vx)),
        _mm256_mul_ps(qz, zero));
    __m256 cx = _mm256_xor_ps(qx, sign);
    __m256 cy = _mm256_xor_ps(qy, sign);
    __m256 cz = _mm256_xor_ps(qz, sign);
    Lanes3 out;
    out.x = _mm256_sub_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(rw, cx), _mm256_mul_ps(rx, qw)), _mm256_mul_ps(ry, cz)),
        _mm256_mul_ps(rz, cy));
    out.y = _mm256_add_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(rw, cy), _mm256_mul_ps(rx, cz)), _mm256_mul_ps(ry, qw)),
        _mm256_mul_ps(rz, cx));
    out.z = _mm256_add_ps(
        _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(rw, cz), _mm256_mul_ps(rx, cy)), _mm256_mul_ps(ry, cx)),
        _mm256_mul_ps(rz, qw));
    return out;
}

// float3::normalize on eight lanes: a length that is not above zero (or NaN) keeps the vector.
inline void normalizeLanes(Lanes3& v)
{
    __m256 length = _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(v.x, v.x), _mm256_mul_ps(v.y, v.y)), _mm256_mul_ps(v.z, v.z)));
    __m256 positive = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
    __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.0f), length);
    v.x = _mm256_blendv_ps(v.x, _mm256_mul_ps(v.x, inverse), positive);
    v.y = _mm256_blendv_ps(v.y, _mm256_mul_ps(v.y, inverse), positive);
    v.z = _mm256_blendv_ps(v.z, _mm256_mul_ps(v.z, inverse), positive);
}

// Lanes 0-3 from the first block's four floats, lanes 4-7 from the second's.
inline __m256 loadPair(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// The joint rows of eight lanes turned into one register per component.
struct Joints8 {
    __m256 px, py, pz, qx, qy, qz, qw;
};

inline Joints8 loadJoints(const float* rows, const int32_t* low, const int32_t* high)
{
    __m256 row[8];
    for (int lane = 0; lane < 4; ++lane) {
        row[lane] = _mm256_loadu_ps(rows + static_cast<size_t>(low[lane]) * kSkinJointRowFloats);
        row[lane + 4] = _mm256_loadu_ps(rows + static_cast<size_t>(high[lane]) * kSkinJointRowFloats);
    }
    // Each 128-bit half then holds one lane's position (or orientation): lane l
    // below, lane l + 4 above, and a 4x4 transpose within the halves finishes it.
    __m256 p[4], q[4];
    for (int lane = 0; lane < 4; ++lane) {
        p[lane] = _mm256_permute2f128_ps(row[lane], row[lane + 4], 0x20);
        q[lane] = _mm256_permute2f128_ps(row[lane], row[lane + 4], 0x31);
    }
    Joints8 j;
    __m256 t0 = _mm256_unpacklo_ps(p[0], p[1]), t1 = _mm256_unpackhi_ps(p[0], p[1]);
    __m256 t2 = _mm256_unpacklo_ps(p[2], p[3]), t3 = _mm256_unpackhi_ps(p[2], p[3]);
    j.px = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    j.py = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    j.pz = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    t0 = _mm256_unpacklo_ps(q[0], q[1]);
    t1 = _mm256_unpackhi_ps(q[0], q[1]);
    t2 = _mm256_unpacklo_ps(q[2], q[3]);
    t3 = _mm256_unpackhi_ps(q[2], q[3]);
    j.qx = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    j.qy = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    j.qz = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    j.qw = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    return j;
}

// Four lanes' x, y, z into the three floats of each lane's vertex.
inline void storeFour(__m128 x, __m128 y, __m128 z, const int32_t* vertex, float* array)
{
    __m128 w = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 rows[4] = {x, y, z, w};
    for (int lane = 0; lane < 4; ++lane) {
        if (vertex[lane] < 0)
            continue;
        float* at = array + static_cast<size_t>(vertex[lane]) * 3;
        _mm_storel_pi(reinterpret_cast<__m64*>(at), rows[lane]);
        _mm_store_ss(at + 2, _mm_movehl_ps(rows[lane], rows[lane]));
    }
}

inline void storeLanes(const Lanes3& v, const SkinBlock& low, const SkinBlock* high, float* array)
{
    storeFour(_mm256_castps256_ps128(v.x), _mm256_castps256_ps128(v.y), _mm256_castps256_ps128(v.z), low.vertex,
              array);
    if (high)
        storeFour(_mm256_extractf128_ps(v.x, 1), _mm256_extractf128_ps(v.y, 1), _mm256_extractf128_ps(v.z, 1),
                  high->vertex, array);
}

// Whether the eight lanes are eight vertices in a row, low's first.
inline bool inARow(const SkinBlock& low, const SkinBlock* high)
{
    if (!high)
        return false;
    const int32_t first = low.vertex[0];
    for (int lane = 0; lane < 4; ++lane)
        if (low.vertex[lane] != first + lane || high->vertex[lane] != first + 4 + lane)
            return false;
    return true;
}

// Eight vertices in a row as the 24 floats x0 y0 z0 x1 ... z7 they take in
// the array, in three stores instead of sixteen: each 128-bit half gives its
// four vertices' twelve floats as a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3.
inline void storeInARow(const Lanes3& v, float* at)
{
    const __m256 xyLow = _mm256_unpacklo_ps(v.x, v.y);  // x0 y0 x1 y1
    const __m256 xyHigh = _mm256_unpackhi_ps(v.x, v.y); // x2 y2 x3 y3
    const __m256 a = _mm256_shuffle_ps(xyLow, _mm256_shuffle_ps(v.z, xyLow, _MM_SHUFFLE(2, 2, 0, 0)),
                                       _MM_SHUFFLE(2, 0, 1, 0));
    const __m256 b = _mm256_shuffle_ps(_mm256_shuffle_ps(xyLow, v.z, _MM_SHUFFLE(1, 1, 3, 3)), xyHigh,
                                       _MM_SHUFFLE(1, 0, 2, 0));
    const __m256 c = _mm256_shuffle_ps(_mm256_shuffle_ps(v.z, xyHigh, _MM_SHUFFLE(2, 2, 2, 2)),
                                       _mm256_shuffle_ps(xyHigh, v.z, _MM_SHUFFLE(3, 3, 3, 3)),
                                       _MM_SHUFFLE(2, 0, 2, 0));
    _mm256_storeu_ps(at, _mm256_permute2f128_ps(a, b, 0x20));
    _mm256_storeu_ps(at + 8, _mm256_permute2f128_ps(c, a, 0x30));
    _mm256_storeu_ps(at + 16, _mm256_permute2f128_ps(b, c, 0x31));
}

// Two blocks of one weight count side by side; high may be null, and then the
// upper lanes repeat the low block and are not stored.
void skinPair(const SkinBlock& low, const SkinBlock* high, const SkinJob& job)
{
    const SkinSlot* lowSlots = job.slots + low.firstSlot;
    const SkinSlot* highSlots = job.slots + (high ? high->firstSlot : low.firstSlot);
    const __m256 zero = _mm256_setzero_ps();
    Lanes3 position{zero, zero, zero}, normal = position, tangent = position;
    for (int k = 0; k < low.slotCount; ++k) {
        const SkinSlot& a = lowSlots[k];
        const SkinSlot& b = highSlots[k];
        const Joints8 j = loadJoints(job.rows, a.joint, b.joint);
        const __m256 bias = loadPair(a.bias, b.bias);

        Lanes3 r = rotateLanes(j.qx, j.qy, j.qz, j.qw, loadPair(a.position[0], b.position[0]),
                               loadPair(a.position[1], b.position[1]), loadPair(a.position[2], b.position[2]));
        position.x = _mm256_add_ps(position.x, _mm256_mul_ps(_mm256_add_ps(j.px, r.x), bias));
        position.y = _mm256_add_ps(position.y, _mm256_mul_ps(_mm256_add_ps(j.py, r.y), bias));
        position.z = _mm256_add_ps(position.z, _mm256_mul_ps(_mm256_add_ps(j.pz, r.z), bias));
        r = rotateLanes(j.qx, j.qy, j.qz, j.qw, loadPair(a.normal[0], b.normal[0]), loadPair(a.normal[1], b.normal[1]),
                        loadPair(a.normal[2], b.normal[2]));
        normal.x = _mm256_add_ps(normal.x, _mm256_mul_ps(r.x, bias));
        normal.y = _mm256_add_ps(normal.y, _mm256_mul_ps(r.y, bias));
        normal.z = _mm256_add_ps(normal.z, _mm256_mul_ps(r.z, bias));
        r = rotateLanes(j.qx, j.qy, j.qz, j.qw, loadPair(a.tangent[0], b.tangent[0]),
                        loadPair(a.tangent[1], b.tangent[1]), loadPair(a.tangent[2], b.tangent[2]));
        tangent.x = _mm256_add_ps(tangent.x, _mm256_mul_ps(r.x, bias));
        tangent.y = _mm256_add_ps(tangent.y, _mm256_mul_ps(r.y, bias));
        tangent.z = _mm256_add_ps(tangent.z, _mm256_mul_ps(r.z, bias));
    }
    normalizeLanes(normal);
    normalizeLanes(tangent);
    if (inARow(low, high)) {
        const size_t at = static_cast<size_t>(low.vertex[0]) * 3;
        storeInARow(position, job.positions + at);
        storeInARow(normal, job.normals + at);
        storeInARow(tangent, job.tangents + at);
        return;
    }
    storeLanes(position, low, high, job.positions);
    storeLanes(normal, low, high, job.normals);
    storeLanes(tangent, low, high, job.tangents);
}

// Asks for the slot bytes from `next` up to `until` (both offsets into the
// slots, until clamped to their end), one cache line at a time; locality 3 is
// the nearest cache, 2 the second level.
template <int locality>
inline void askFor(const char* slots, size_t& next, size_t until, size_t end)
{
    until = until < end ? until : end;
    for (; next < until; next += 64)
        __builtin_prefetch(slots + next, 0, locality);
}

} // namespace

void skinAvx2(const SkinJob& job)
{
    const char* slotBytes = reinterpret_cast<const char*>(job.slots);
    const size_t end = job.slotCount * sizeof(SkinSlot);
    size_t nearNext = 0, farNext = 0;
    // The layout groups blocks by weight count, so neighbours nearly always pair.
    size_t b = 0;
    while (b < job.blockCount) {
        const SkinBlock& block = job.blocks[b];
        if (job.large) {
            const size_t here = static_cast<size_t>(block.firstSlot) * sizeof(SkinSlot);
            askFor<2>(slotBytes, farNext, here + kSkinPrefetchFarBytes, end);
            askFor<3>(slotBytes, nearNext, here + kSkinPrefetchNearBytes, end);
        }
        const bool pair = b + 1 < job.blockCount && job.blocks[b + 1].slotCount == block.slotCount;
        skinPair(block, pair ? &job.blocks[b + 1] : nullptr, job);
        b += pair ? 2 : 1;
    }
}
