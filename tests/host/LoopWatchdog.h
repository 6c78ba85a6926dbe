#pragma once

#include "HostedPlugin.h"
#include "Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// A message loop that a plug-in keeps busy never comes back to report it, so the program ends
// with a failure naming what was pumped when a pump overruns its bound.
class LoopWatchdog
{
public:
    explicit LoopWatchdog (std::chrono::seconds boundToUse)
        : bound (boundToUse)
    {
    }

    // Runs the message loop for the time given, as pumpMessagesFor does, within the bound.
    void pumpFor (int milliseconds, const std::string& after)
    {
        watchdog.arm (bound, after);
        pumpMessagesFor (milliseconds);
        watchdog.disarm();
    }

private:
    const std::chrono::seconds bound;
    Watchdog watchdog { [this] (const std::string& after)
                        {
                            std::printf ("FAILED: the message loop did not come back within %d s after %s\n",
                                         (int) bound.count(), after.c_str());
                            std::fflush (stdout);
                            std::_Exit (EXIT_FAILURE);
                        } };
};
