#include "platform/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ORVANE_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_OWN_ALLOCATOR 1
#endif

// A frame's large block freed and asked for again: it must neither come from
// mmap (unmapped at its free, faulted in anew) nor leave the heap at its free.
TEST(HeapReuse, AFreedFrameBlockStaysInTheHeapForTheNext)
{
#if !defined(__GLIBC__) || defined(ORVANE_OWN_ALLOCATOR)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers bring theirs)";
#else
    keepFreedHeapForReuse();
    // Smaller than the mapped blocks, larger than the heap's default margin.
    const size_t bytes = size_t(200) << 10;
    static_assert((200L << 10) < kHeapMmapFrom && (200L << 10) > (128L << 10), "the block is between the two");
    const struct mallinfo2 before = mallinfo2();
    // Through a volatile pointer: the compiler may not drop the pair.
    void* volatile block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, bytes);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(before.hblkhd, held.hblkhd) << "the block was mapped on its own";
    std::free(block);
    const struct mallinfo2 freed = mallinfo2();
    EXPECT_EQ(held.arena, freed.arena) << "the heap shrank at the free";
    void* volatile again = std::malloc(bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(freed.arena, mallinfo2().arena) << "the heap grew again for the same block";
    std::free(again);
#endif
}
