#include "platform/HeapReuse.h"

// Any C library header defines __GLIBC__ where the library is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMmapFrom));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTrimFrom));
#endif
}
