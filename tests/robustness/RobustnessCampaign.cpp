/*
 * Runs numbered cases one after another until the count, the time budget or a failure stops them,
 * keeping the one in progress nameable if the program dies. runCampaign describes each case into
 * currentCase, which the signal handlers, the sanitizer's death callback and the hang report write
 * to stderr. Meanwhile AssertionCatcher is the current JUCE logger and holds logged assertions
 * until the loop turns them into test failures. The draw helpers keep no state beyond the
 * generator passed in.
 */
#include "RobustnessCampaign.h"
#include "Watchdog.h"

#include <JuceHeader.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace Robustness
{
namespace
{
// Written before each case, read by the crash and hang reports: a fixed buffer, no allocation.
char currentCase[4096] = "no case running";

// Runs inside signal handlers, so it sticks to write and a bounded strnlen: stdio or a std::string
// could deadlock or allocate in a broken process.
void writeCurrentCase()
{
    const char prefix[] = "\nRobustness case that was running: ";
    [[maybe_unused]] auto written = write (STDERR_FILENO, prefix, sizeof (prefix) - 1);
    written = write (STDERR_FILENO, currentCase, strnlen (currentCase, sizeof (currentCase)));
    written = write (STDERR_FILENO, "\n", 1);
}

void onFatalSignal (int signalNumber)
{
    writeCurrentCase();
    // With the default action back in place, raising the signal again ends the process with its
    // original cause instead of re-entering this handler.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

// A sanitizer's report ends the program through its death callback; without sanitizers the
// fatal signals report the case themselves.
void installCrashReport()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
#if defined(__SANITIZE_ADDRESS__)
                        __sanitizer_set_death_callback (writeCurrentCase);
                        std::signal (SIGABRT, onFatalSignal);
#else
                        for (auto signalNumber : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
                            std::signal (signalNumber, onFatalSignal);
#endif
                    });
}

// Unset or empty gives no value, so the caller's default applies. Base 0 accepts 0x prefixes and
// reads a leading zero as octal: "010" is 8.
std::optional<std::uint64_t> environmentNumber (const char* name)
{
    if (const auto* text = std::getenv (name); text != nullptr && *text != 0)
        return std::strtoull (text, nullptr, 0);

    return {};
}

// Ends the program when one case takes longer than any case should: a hang is a fault too.
void reportHang (const std::string&)
{
    const char message[] = "\nRobustness case did not finish in time (hang)";
    [[maybe_unused]] auto written = write (STDERR_FILENO, message, sizeof (message) - 1);
    writeCurrentCase();
    std::abort();
}

constexpr std::chrono::seconds caseTimeLimit { 120 };

// Every framework assertion during a case fails it: each one is a fault, on any thread.
class AssertionCatcher : public juce::Logger
{
public:
    AssertionCatcher() { juce::Logger::setCurrentLogger (this); }
    ~AssertionCatcher() override { juce::Logger::setCurrentLogger (nullptr); }

    std::string takeAssertions()
    {
        std::lock_guard<std::mutex> lock (mutex);
        // The exchange empties the store, so one case's assertions are not counted again for the
        // next.
        return std::exchange (assertions, {});
    }

private:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.startsWith ("JUCE Assertion failure"))
        {
            std::lock_guard<std::mutex> lock (mutex);
            assertions += message.toStdString() + "\n";
        }
    }

    std::mutex mutex;
    std::string assertions;
};
} // namespace

// Both ends are included and low must not exceed high, so pick needs a non-empty container.
int uniform (Generator& random, int low, int high)
{
    return std::uniform_int_distribution<int> (low, high) (random);
}

double uniformReal (Generator& random, double low, double high)
{
    return std::uniform_real_distribution<double> (low, high) (random);
}

bool chance (Generator& random, double probability)
{
    return std::bernoulli_distribution (probability) (random);
}

void runCampaign (const char* suite, int defaultCases, double defaultSeconds,
                  const std::function<void (Case&)>& runCase)
{
    installCrashReport();

    const auto seed = environmentNumber ("GLIMBERRY_ROBUSTNESS_SEED").value_or (0x5eed2026u);
    const auto cases
        = (int) environmentNumber ("GLIMBERRY_ROBUSTNESS_CASES").value_or ((std::uint64_t) defaultCases);
    const auto seconds = (double) environmentNumber ("GLIMBERRY_ROBUSTNESS_SECONDS")
                             .value_or ((std::uint64_t) defaultSeconds);
    const auto only = environmentNumber ("GLIMBERRY_ROBUSTNESS_CASE");

    // A replay of case 7 runs from 7 to 8, whatever the case count, and skips the time check
    // below.
    const auto first = only ? (int) *only : 0;
    const auto end = only ? first + 1 : cases;
    const auto start = std::chrono::steady_clock::now();
    Watchdog hangWatch (reportHang);
    hangWatch.arm (caseTimeLimit, {});
    AssertionCatcher assertionCatcher;
    int ran = 0;

    for (int number = first; number < end; ++number)
    {
        if (!only
            && std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() > seconds)
            break;

        // Each case its own stream: the seed and the number mixed, as seed_seq does it.
        std::seed_seq sequence { (std::uint32_t) seed, (std::uint32_t) (seed >> 32), (std::uint32_t) number };
        // seed_seq takes 32-bit words, hence the seed in two halves. Case 5 draws the same numbers
        // whether or not cases 0 to 4 ran.
        Generator random (sequence);
        std::string label;

        const auto describe = [&] (const std::string& what)
        {
            label = std::string (suite) + " GLIMBERRY_ROBUSTNESS_SEED=" + std::to_string (seed)
                    + " GLIMBERRY_ROBUSTNESS_CASE=" + std::to_string (number) + ": " + what;
            // Cuts a long description to 4095 characters plus the terminator; label keeps the full
            // text for the replay message.
            std::snprintf (currentCase, sizeof (currentCase), "%s", label.c_str());
        };

        // Replaces the previous case's text, so a crash before the case describes itself is not
        // blamed on its predecessor.
        describe ("(setting up)");
        hangWatch.arm (caseTimeLimit, {});
        // Holds references into this iteration, so runCase must not keep the case after returning.
        Case current { seed, number, random, describe };

        runCase (current);
        ++ran;

        if (const auto assertions = assertionCatcher.takeAssertions(); !assertions.empty())
            ADD_FAILURE() << assertions;

        // Checked after the assertions are added, so they stop the campaign too. It covers the
        // whole current test, including failures from before this case.
        if (testing::Test::HasFailure())
        {
            ADD_FAILURE() << "Replay with " << label;
            break;
        }
    }

    std::snprintf (currentCase, sizeof (currentCase), "no case running");
    std::printf ("%s: %d cases in %.1f s (seed %llu)\n", suite, ran,
                 std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(),
                 (unsigned long long) seed);
}
} // namespace Robustness
