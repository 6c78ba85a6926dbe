#pragma once

// Counts heap allocations and releases made by the calling thread while an instance lives.
// Unavailable under ThreadSanitizer, which owns malloc itself.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    static bool isAvailable();

    long allocations() const;
    long releases() const;

private:
    long allocationsAtStart, releasesAtStart;
};
