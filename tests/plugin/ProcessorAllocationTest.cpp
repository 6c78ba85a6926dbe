/*
 * Checks that processing an audio block makes no heap calls on the calling thread, except in
 * blocks that reshape an impulse response. Program-wide replacements of operator new/delete and of
 * the malloc family add to thread-local counters while a flag is set. A scoped object sets the
 * flag, remembers the counters and yields the difference, so it must be read before it goes out of
 * scope. The fixture wraps that object around processBlock alone and adds each block's traffic to
 * a steady or a reshaping sum. A separate test shows on a bare thread that the counting itself
 * works.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

using namespace ProcessorTest;

// A sanitizer owns the allocator: then nothing is replaced and nothing is counted.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define GLIMBERRY_REPLACES_ALLOCATOR 0
#else
#define GLIMBERRY_REPLACES_ALLOCATOR 1
#endif

// Counts the heap traffic of the thread that arms the counter, and of no other thread: the
// convolution engines' loader threads allocate freely while the audio thread runs. Two levels are
// counted: the global operator new/delete, and the C allocator underneath it, which JUCE's own
// buffers use directly.
namespace
{
constexpr bool canCountAllocations = GLIMBERRY_REPLACES_ALLOCATOR != 0;

// The replaced functions add this flag straight to their counters: true adds 1, false adds 0. The
// constant initialisers matter, because malloc may touch these variables before any other code of
// a new thread has run.
thread_local bool armed = false;
// These only grow and are never reset; a reader takes two snapshots and subtracts, so a count of 7
// before and 9 after means 2 calls.
thread_local long newCalls = 0;
thread_local long deleteCalls = 0;
thread_local long mallocCalls = 0;
thread_local long freeCalls = 0;

struct HeapTraffic
{
    long news = 0, deletes = 0, mallocs = 0, frees = 0;

    // A zero test rather than a number of allocations: one plain operator new adds 1 to news and 1
    // to mallocs, since it draws on malloc, and so makes a total of 2.
    long total() const { return news + deletes + mallocs + frees; }

    HeapTraffic& operator+= (const HeapTraffic& other)
    {
        news += other.news;
        deletes += other.deletes;
        mallocs += other.mallocs;
        frees += other.frees;
        return *this;
    }
};

// Armed for its own lifetime; tells what the thread did meanwhile.
class ScopedHeapCounter
{
public:
    ScopedHeapCounter()
        : start (now())
    {
        armed = true;
    }

    // Clears the flag instead of restoring it, so two counters must not be nested on a thread: the
    // inner one's end would stop the outer one's count.
    ~ScopedHeapCounter() { armed = false; }

    HeapTraffic traffic() const
    {
        const auto end = now();
        return { end.news - start.news, end.deletes - start.deletes, end.mallocs - start.mallocs,
                 end.frees - start.frees };
    }

private:
    static HeapTraffic now() { return { newCalls, deleteCalls, mallocCalls, freeCalls }; }

    HeapTraffic start;
};
} // namespace

#if GLIMBERRY_REPLACES_ALLOCATOR
namespace
{
void* countedNew (std::size_t size)
{
    newCalls += armed;

    // malloc may answer null to a request for 0 bytes, which would look like a failure here, while
    // operator new has to return a non-null pointer; hence at least 1 byte.
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

void* countedAlignedNew (std::size_t size, std::align_val_t alignment)
{
    newCalls += armed;
    void* pointer = nullptr;

    // posix_memalign accepts only a power of two that is a multiple of the pointer size, so an
    // alignment of 4 is raised to 8 on a 64-bit platform. Its memory goes back through free, as
    // malloc's does, which lets one countedDelete serve both.
    if (posix_memalign (&pointer, std::max (sizeof (void*), (std::size_t) alignment), size == 0 ? 1 : size)
        == 0)
        return pointer;

    throw std::bad_alloc();
}

void countedDelete (void* pointer) noexcept
{
    // Deleting null is legal and touches no heap, so it does not count.
    deleteCalls += armed && pointer != nullptr;
    std::free (pointer);
}
} // namespace

// These replacements hold for the whole program and have to stay outside any namespace. The new
// and delete forms must be kept together as a set, because memory from malloc given to a foreign
// delete, or the reverse, would be undefined behaviour.
void* operator new (std::size_t size)
{
    return countedNew (size);
}
void* operator new[] (std::size_t size)
{
    return countedNew (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return countedAlignedNew (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return countedAlignedNew (size, alignment);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedNew (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* pointer) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, std::size_t) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, std::size_t) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, const std::nothrow_t&) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept
{
    countedDelete (pointer);
}

// glibc's own entry points, under the C allocator that JUCE's HeapBlock calls.
extern "C"
{
    // Declared by hand to forward to: calling malloc from its own replacement would recurse
    // without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        mallocCalls += armed;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        mallocCalls += armed;
        return __libc_calloc (count, size);
    }

    // Counts as one malloc even when glibc moves or releases the old block, so mallocs and frees
    // need not balance.
    void* realloc (void* pointer, std::size_t size)
    {
        mallocCalls += armed;
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        freeCalls += armed && pointer != nullptr;
        __libc_free (pointer);
    }
}
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 1000;

struct AllocationReport
{
    HeapTraffic steadyBlocks;
    HeapTraffic reshapeBlocks;
    int numReshapeBlocks = 0;
};

class ProcessorAllocation : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the null
        // processor is never used.
        if (!canCountAllocations)
            GTEST_SKIP() << "the sanitizer owns the allocator";

        processor = makePreparedProcessor (sampleRate, blockSize);
        processor->setPlayHead (&playHead);

        // Every source drives something, with the limiter and the envelope's filter in use.
        for (auto [id, value] : { std::pair<const char*, float> { "qualityMS1", 1 },
                                  { "qualityMA1", 40 },
                                  { "qualityMS2", 3 },
                                  { "qualityMA2", -30 },
                                  { "quality", 60 },
                                  { "mMixMS1", 2 },
                                  { "mMixMA1", -50 },
                                  { "sMixMS1", 1 },
                                  { "sMixMA1", 50 },
                                  { "mixMS1", 3 },
                                  { "mixMA1", -40 },
                                  { "mixMS2", 2 },
                                  { "mixMA2", 30 },
                                  { "gainMS1", 1 },
                                  { "gainMA1", 20 },
                                  { "gainMS2", 3 },
                                  { "gainMA2", -20 },
                                  { "sync", 0 },
                                  { "rate", 3 },
                                  { "syncS", 1 },
                                  { "rateSyncS", 4 },
                                  { "filter", 1 },
                                  { "cutoff", 900 },
                                  { "limit", 1 },
                                  { "smooth", 10 },
                                  { "swing", 40 } })
            setParameter (*processor, id, value);

        ASSERT_TRUE (waitForImpulseResponses (*processor));
        run (20); // past the first reshaping after the load
    }

    // Processes blocks of a playing transport and counts the heap traffic of every block.
    AllocationReport run (int count)
    {
        AllocationReport report;
        // Both buffers are made before a counter is armed, so their own allocations stay out of
        // the result.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < count; ++block)
        {
            fillSine (buffer, 0.5f, 330.0, sampleRate, position);
            playHead.set (120.0, position, true);
            position += blockSize;

            // A block that reshapes nothing moves each stage's counter on by blockSize, say from
            // 1024 to 1536. Any other value afterwards, in either stage, files the block under
            // reshaping.
            const auto micCounter = processor->micIR.updateCounter;
            const auto speakerCounter = processor->speakerIR.updateCounter;

            HeapTraffic traffic;
            {
                ScopedHeapCounter counter;
                processor->processBlock (buffer, midi);
                // Read inside the scope, because the counter object ends with it; the result is
                // kept outside.
                traffic = counter.traffic();
            }

            // A reshaping restarts a stage's counter within the block.
            const auto reshaped = processor->micIR.updateCounter != micCounter + blockSize
                                  || processor->speakerIR.updateCounter != speakerCounter + blockSize;

            if (reshaped)
            {
                ++report.numReshapeBlocks;
                report.reshapeBlocks += traffic;
            }
            else
            {
                report.steadyBlocks += traffic;
            }
        }

        return report;
    }

    static void print (const char* title, const AllocationReport& report)
    {
        std::cout << title << ": " << numBlocks << " blocks, " << report.numReshapeBlocks
                  << " with a reshaping; steady blocks new/delete/malloc/free " << report.steadyBlocks.news
                  << "/" << report.steadyBlocks.deletes << "/" << report.steadyBlocks.mallocs << "/"
                  << report.steadyBlocks.frees << ", reshaping blocks " << report.reshapeBlocks.news << "/"
                  << report.reshapeBlocks.deletes << "/" << report.reshapeBlocks.mallocs << "/"
                  << report.reshapeBlocks.frees << std::endl;
    }

    // Declared before the processor, which holds a pointer to it: members die in reverse order, so
    // the play head outlives the processor.
    TestPlayHead playHead;
    std::unique_ptr<FenwoldanAudioProcessor> processor;
    juce::int64 position = 0;
};

// A compiler may drop a new and its matching delete altogether. Passing the pointer through a
// volatile object keeps the pair in place.
int* volatile sink = nullptr;

TEST (ProcessorAllocationCounter, SeesTheArmedThreadOnly)
{
    if (!canCountAllocations)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    std::atomic<bool> go { false }, done { false };
    std::thread worker (
        [&]
        {
            while (!go)
                std::this_thread::yield();

            delete new int (4);
            std::free (std::malloc (16));
            done = true;
        });

    HeapTraffic own;
    {
        ScopedHeapCounter counter;
        go = true;

        while (!done)
            std::this_thread::yield();

        EXPECT_EQ (counter.traffic().total(), 0);

        sink = new int (3);
        delete sink;
        // Still alive when the traffic is read, so its release is missing from own: two mallocs
        // are certain, but only the one free that delete makes.
        juce::HeapBlock<float> block (64);
        own = counter.traffic();
    }
    worker.join();

    EXPECT_EQ (own.news, 1);
    EXPECT_EQ (own.deletes, 1);
    EXPECT_GE (own.mallocs, 2); // operator new's own and the HeapBlock's
    EXPECT_GE (own.frees, 1);
}

TEST_F (ProcessorAllocation, ModulatedBlocksAllocateNothing)
{
    const auto report = run (numBlocks);
    print ("all sources modulating, sizes held", report);

    auto& p = *processor;
    // Shows that the sources are really connected; zero traffic from idle slots would mean
    // nothing. gainMS1 is 1, the LFO, and mixMS1 and mixMS2 are 3 and 2, the envelope and the
    // sequencer.
    EXPECT_EQ (p.gainStage.gain.sources[0], p.lfo);
    EXPECT_EQ (p.mixStage.mix.sources[0], p.envelope);
    EXPECT_EQ (p.mixStage.mix.sources[1], p.stepSequencer);
    EXPECT_TRUE (p.bitcrush.bitDepth.slotActive[0] && p.bitcrush.bitDepth.slotActive[1]);

    EXPECT_EQ (report.steadyBlocks.total(), 0);
    // Nothing that shapes a response moves, so no block reshapes.
    EXPECT_EQ (report.numReshapeBlocks, 0);
}

TEST_F (ProcessorAllocation, OnlyReshapingBlocksAllocateWhileTheLfoSweepsTheSizes)
{
    for (auto [id, value] : { std::pair<const char*, float> { "mSizeMS1", 1 },
                              { "mSizeMA1", 80 },
                              { "sSizeMS1", 1 },
                              { "sSizeMA1", -60 },
                              { "sSize", 150 } })
        setParameter (*processor, id, value);

    const auto report = run (numBlocks);
    print ("sizes swept by the LFO", report);

    EXPECT_EQ (report.steadyBlocks.total(), 0);
    // More than 500 of the 1000 blocks have to reshape, or the sweep would not have put the split
    // between the two sums to the test.
    EXPECT_GT (report.numReshapeBlocks, numBlocks / 2);
}
} // namespace
