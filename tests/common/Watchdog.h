#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// A thread that ends the program when a deadline passes before it is set again or cleared: a hang
// never comes back to report itself. The overrun function is handed the description given with
// the deadline, and ends the program.
class Watchdog
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Watchdog (std::function<void (const std::string& running)> overrunToCall)
        : overrun (std::move (overrunToCall))
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void arm (Clock::duration bound, std::string whatRuns)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        deadline = Clock::now() + bound;
        running = std::move (whatRuns);
        armed = true;
    }

    void disarm()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        armed = false;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (!wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; }))
            if (armed && Clock::now() > deadline)
                overrun (running);
    }

    const std::function<void (const std::string&)> overrun;
    std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point deadline;
    std::string running;
    bool armed = false;
    bool stopping = false;
    std::thread thread { [this] { watch(); } };
};
