#pragma once

#include "HostedPlugin.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A message loop that a plug-in keeps busy never comes back to report it, so this thread ends
// the program with a failure naming what was pumped when a pump overruns its bound.
class LoopWatchdog
{
public:
    explicit LoopWatchdog (std::chrono::seconds boundToUse)
        : bound (boundToUse)
        , thread ([this] { watch(); })
    {
    }

    ~LoopWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Runs the message loop for the time given, as pumpMessagesFor does, within the bound.
    void pumpFor (int milliseconds, const std::string& after)
    {
        arm (after);
        pumpMessagesFor (milliseconds);
        arm ({});
    }

private:
    using Clock = std::chrono::steady_clock;

    void arm (const std::string& after)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        pumping = after;
        deadline = Clock::now() + bound;
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (!stopping)
        {
            if (!pumping.empty() && Clock::now() > deadline)
            {
                std::printf ("FAILED: the message loop did not come back within %d s after %s\n",
                             (int) bound.count(), pumping.c_str());
                std::fflush (stdout);
                std::_Exit (EXIT_FAILURE);
            }

            wake.wait_for (lock, std::chrono::milliseconds (50));
        }
    }

    const std::chrono::seconds bound;
    std::mutex mutex;
    std::condition_variable wake;
    std::string pumping;
    Clock::time_point deadline;
    bool stopping = false;
    std::thread thread;
};
