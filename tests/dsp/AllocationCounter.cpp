/*
 * Replaces the C allocation functions with versions that forward to glibc and, while a counter
 * lives on the calling thread, add to that thread's totals. An instance notes the totals when it
 * is built, and its results are the differences since then, so nested counters each report their
 * own span. Under the sanitizers named below the replacements are compiled out and isAvailable
 * returns false.
 */
#include "AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define GLIMBERRY_COUNT_ALLOCATIONS 0
#else
#define GLIMBERRY_COUNT_ALLOCATIONS 1
#endif

namespace
{
// A depth rather than a flag, so the end of an inner counter leaves an outer one counting. It is
// per thread, so a counter must be destroyed on the thread that built it.
thread_local int countingDepth = 0;
thread_local long allocationCount = 0;
thread_local long releaseCount = 0;
} // namespace

#if GLIMBERRY_COUNT_ALLOCATIONS
// glibc's own entry points; every allocation of the program, operator new included, passes through here.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        allocationCount += countingDepth > 0;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        allocationCount += countingDepth > 0;
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        // A resize adds one allocation and no release, even if the block moves.
        allocationCount += countingDepth > 0;
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        allocationCount += countingDepth > 0;
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        allocationCount += countingDepth > 0;
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        allocationCount += countingDepth > 0;
        *result = __libc_memalign (alignment, size);
        // A null result for size 0 still reports success.
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }

    void free (void* pointer)
    {
        // Freeing null releases nothing, so it is not counted.
        releaseCount += countingDepth > 0 && pointer != nullptr;
        __libc_free (pointer);
    }
}
#endif

ScopedAllocationCounter::ScopedAllocationCounter()
    : allocationsAtStart (allocationCount)
    , releasesAtStart (releaseCount)
{
    ++countingDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

bool ScopedAllocationCounter::isAvailable()
{
    return GLIMBERRY_COUNT_ALLOCATIONS != 0;
}

long ScopedAllocationCounter::allocations() const
{
    return allocationCount - allocationsAtStart;
}

long ScopedAllocationCounter::releases() const
{
    return releaseCount - releasesAtStart;
}
