#include "JuceAssertions.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
// What juce::logAssertion writes: the prefix, then the file's name and the line.
constexpr const char* assertionPrefix = "JUCE Assertion failure in ";

// The terminal's standard error; fd 2 becomes a pipe once printed assertions are watched.
int reportFd = STDERR_FILENO;

void writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;

        data += written;
        size -= (size_t) written;
    }
}

void writeLine (const std::string& text)
{
    const auto line = text + "\n";
    writeAll (reportFd, line.data(), line.size());
}

void stopIfAssertion (const std::string& line)
{
    const auto start = line.find (assertionPrefix);

    if (start == std::string::npos)
        return;

    // Other threads that assert meanwhile wait here until the program is gone.
    static std::mutex stopping;
    stopping.lock();

    std::fflush (stdout);
    writeLine ("FAILED: stopped on a JUCE assertion at "
               + line.substr (start + std::char_traits<char>::length (assertionPrefix)));
    std::_Exit (EXIT_FAILURE);
}

// Prints what JUCE would have printed without a logger, then stops on an assertion.
class StoppingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        const auto text = message.toStdString();
        writeLine (text);
        stopIfAssertion (text);
    }
};

std::thread printedLinesWatcher;
std::atomic<bool> finishing { false };

// Copies everything written to fd 2 through to the terminal, one complete line at a time checked,
// until the program ends and nothing is left to read (a child may hold the pipe open longer).
void passOnPrintedLines (int input)
{
    std::string pending;
    char chunk[4096];

    for (;;)
    {
        pollfd readable { input, POLLIN, 0 };
        const auto ready = ::poll (&readable, 1, 100);

        if (ready == 0 && finishing)
            break;
        if (ready <= 0)
            continue;

        const auto count = ::read (input, chunk, sizeof (chunk));

        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;

        writeAll (reportFd, chunk, (size_t) count);
        pending.append (chunk, (size_t) count);

        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            stopIfAssertion (pending.substr (0, end));
            pending.erase (0, end + 1);
        }
    }

    stopIfAssertion (pending);
}

// At exit, after the plug-ins have unloaded: fd 2 goes back to the terminal and the watcher
// checks what is left in the pipe.
void stopWatchingPrintedLines()
{
    std::fflush (stderr);
    ::dup2 (reportFd, STDERR_FILENO);
    finishing = true;
    printedLinesWatcher.join();
}
} // namespace

void stopOnJuceAssertions()
{
    static auto* logger = new StoppingLogger();
    juce::Logger::setCurrentLogger (logger);
}

void stopOnJuceAssertionsPrinted()
{
    stopOnJuceAssertions();

    if (printedLinesWatcher.joinable())
        return;

    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        writeLine ("FAILED: cannot watch standard error for JUCE assertions");
        std::_Exit (EXIT_FAILURE);
    }

    reportFd = ::fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2 (ends[1], STDERR_FILENO);
    ::close (ends[1]);
    printedLinesWatcher = std::thread (passOnPrintedLines, ends[0]);
    std::atexit (stopWatchingPrintedLines);
}
