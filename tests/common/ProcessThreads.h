#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/syscall.h>

// This process's threads as Linux shows them in /proc: the convolution engines' loader threads are
// found and watched through them.
namespace ProcessThreads
{
using Threads = std::vector<std::filesystem::path>;

inline Threads threads()
{
    Threads result;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
        result.push_back (entry.path());

    return result;
}

// The framework's name for a loader thread is too long for Linux, so the loaders are told by
// their birth: every engine starts one, and nothing else in the preparation does.
inline Threads newThreads (const Threads& before)
{
    Threads result;

    for (const auto& thread : threads())
        if (std::find (before.begin(), before.end(), thread) == before.end())
            result.push_back (thread);

    return result;
}

// A loader sleeps only after finding its queue empty.
inline bool inSleep (const std::filesystem::path& thread)
{
    long long number = -1;
    std::ifstream (thread / "syscall") >> number;
#ifdef SYS_nanosleep
    if (number == SYS_nanosleep)
        return true;
#endif
    return number == SYS_clock_nanosleep;
}
} // namespace ProcessThreads
