#pragma once

// Every frame the GL driver allocates and frees tens of megabytes (a draw's
// shaded vertices, the binned triangles). glibc hands the heap's free top
// back to the system past 128 kB and serves blocks past a threshold that it
// raises as they are freed with mmap, so each frame faulted the same pages
// in again: a third of a crowd's frame was kernel time. Up to kHeapTrimFrom
// is now kept for the next frame. Blocks past kHeapMmapFrom still get their
// own mapping, returned at their free: kept in the heap they left it in
// pieces, and the resident size grew (0.35 MB more per creature at 201).
// A no-op where the C library is not glibc.
void keepFreedHeapForReuse();

constexpr long kHeapMmapFrom = 256L << 10;
constexpr long kHeapTrimFrom = 32L << 20;
