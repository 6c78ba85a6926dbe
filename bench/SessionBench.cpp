// A session of many instances of the built bundle, hosted through JUCE's VST3 hosting in this one
// process, each with both sizes swept by the free 20 Hz LFO at full depth and each playing 128-sample
// blocks at 48 kHz on a thread of its own at real-time pace. Per count of instances: the process's
// resident memory, how long the responses wait in the loader threads' queues, the loaders' CPU, and
// the cost of a block as a ratio to two bare engines played the same way on one more thread beside
// the session. Also the time one reshape costs its loader thread: building an engine for an
// embedded response.

#include "FailureReporter.h"
#include "JuceAssertions.h"
#include "ProcessThreads.h"
#include "QuietXErrors.h"
#include "SweptSizes.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr double sessionSeconds = 8.0;
constexpr int instanceCounts[] = { 1, 8, 16, 24, 32 };
constexpr auto loaderPollPeriod = std::chrono::milliseconds (5);
using Clock = std::chrono::steady_clock;

struct BlockCosts
{
    double mean = 0.0, p99 = 0.0;
};

BlockCosts summarise (std::vector<double> costs)
{
    if (costs.empty())
        return {};

    const auto mean = std::accumulate (costs.begin(), costs.end(), 0.0) / (double) costs.size();
    const auto p99 = costs.begin() + (std::ptrdiff_t) (std::ceil (0.99 * (double) costs.size()) - 1.0);
    std::nth_element (costs.begin(), p99, costs.end());
    return { mean, *p99 };
}

// Plays blocks as an audio thread does: each one started at its time, then a sleep to the next.
// Returns the time each block took, in microseconds.
template <typename Process>
std::vector<double> playAtRealTimePace (Process&& process, double seconds)
{
    const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
    const auto numBlocks = (int) (seconds / period.count());
    std::vector<double> costs;
    costs.reserve ((size_t) numBlocks);
    const auto start = Clock::now();

    for (int block = 0; block < numBlocks; ++block)
    {
        std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (block * period));
        const auto before = Clock::now();
        process();
        costs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - before).count());
    }

    return costs;
}

double residentMiB()
{
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;

    return 0.0;
}

// --- the loader threads, seen through /proc -------------------------------------------------

using ProcessThreads::Threads;

double cpuSeconds (const std::filesystem::path& thread)
{
    std::ifstream stat (thread / "stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The fields after the name, which may hold spaces, start after its closing parenthesis.
    std::istringstream fields (text.substr (text.rfind (')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;

    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14)
            user = std::stoull (field);
        else if (i == 15)
            system = std::stoull (field);

    return (double) (user + system) / (double) sysconf (_SC_CLK_TCK);
}

// Watches the loaders while the session plays. A response queued at a moment waits at most until
// its loader is next seen asleep, so the longest time any loader went unseen asleep bounds the age
// of the oldest pending load (to within the watch's period and the loader's 10 ms nap).
class LoaderWatch
{
public:
    explicit LoaderWatch (Threads loadersToWatch)
        : loaders (std::move (loadersToWatch))
    {
        const auto now = Clock::now();
        lastAsleep.assign (loaders.size(), now);
        for (const auto& loader : loaders)
            cpuAtStart += cpuSeconds (loader);
        started = now;
    }

    void poll()
    {
        const auto now = Clock::now();

        for (size_t i = 0; i < loaders.size(); ++i)
        {
            if (ProcessThreads::inSleep (loaders[i]))
                lastAsleep[i] = now;
            longestAwake = std::max (longestAwake, now - lastAsleep[i]);
        }
    }

    double longestAwakeMs() const { return std::chrono::duration<double, std::milli> (longestAwake).count(); }

    double coresUsed() const
    {
        auto cpu = -cpuAtStart;
        for (const auto& loader : loaders)
            cpu += cpuSeconds (loader);
        return cpu / std::chrono::duration<double> (Clock::now() - started).count();
    }

private:
    Threads loaders;
    std::vector<Clock::time_point> lastAsleep;
    Clock::duration longestAwake {};
    Clock::time_point started;
    double cpuAtStart = 0.0;
};

// --- the baseline ----------------------------------------------------------------------------

juce::AudioBuffer<float> readResponse (const char* fileName, double& responseRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        juce::File (GLIMBERRY_RESOURCES_DIR).getChildFile ("impulses").getChildFile (fileName)));

    juce::AudioBuffer<float> response ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&response, 0, response.getNumSamples(), 0, true, true);
    responseRate = reader->sampleRate;
    return response;
}

// As the plug-in's stages hand a response over, stretched by the size factor.
void loadResponse (juce::dsp::Convolution& engine, const char* fileName, double sizeFactor)
{
    double responseRate = 0.0;
    auto response = readResponse (fileName, responseRate);
    engine.loadImpulseResponse (std::move (response), responseRate / sizeFactor,
                                juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                juce::dsp::Convolution::Normalise::yes);
}

constexpr juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };

// Both responses in plain engines of this program's JUCE, played like one instance.
class BareEngines
{
public:
    BareEngines()
    {
        for (auto [engine, name] : { std::pair { &mic, "MicIR.wav" }, { &speaker, "SpeakerIR.wav" } })
        {
            engine->prepare (spec);
            loadResponse (*engine, name, 1.0);
        }

        // Past the loads and the crossfade that follows them.
        playAtRealTimePace ([this] { process(); }, 0.5);
    }

    bool loaded() const { return mic.getCurrentIRSize() > 1 && speaker.getCurrentIRSize() > 1; }

    void process()
    {
        fillSine (buffer, position, sampleRate);
        juce::dsp::AudioBlock<float> block (buffer);
        mic.process (juce::dsp::ProcessContextReplacing<float> (block));
        speaker.process (juce::dsp::ProcessContextReplacing<float> (block));
        position += blockSize;
    }

private:
    juce::dsp::Convolution mic, speaker;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::int64 position = 0;
};

// --- the session ---------------------------------------------------------------------------------

struct Session
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    Threads loaders;
};

// Every preparation starts each stage's loader thread, and nothing else it does starts a thread,
// so the loaders are the threads born during it that are still alive after it.
bool addInstance (Session& session)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    if (plugin == nullptr)
        return false;

    const auto before = ProcessThreads::threads();
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto loaders = ProcessThreads::newThreads (before);
    session.loaders.insert (session.loaders.end(), loaders.begin(), loaders.end());

    session.instances.push_back (std::move (plugin));
    return loaders.size() == 2 && SweptSizes::applyAll (*session.instances.back());
}

struct PlayedBlocks
{
    std::vector<double> instances, bare;
};

// Each instance plays on a thread of its own, and the bare engines on one more, while this thread
// watches the loaders.
PlayedBlocks play (Session& session, BareEngines& bareEngines, LoaderWatch& watch)
{
    std::vector<std::vector<double>> costs (session.instances.size());
    PlayedBlocks played;
    std::vector<std::thread> players;
    std::atomic<size_t> finished { 0 };
    const auto playOnItsThread = [&] (auto process, std::vector<double>& blockCosts)
    {
        players.emplace_back (
            [&, process]() mutable
            {
                blockCosts = playAtRealTimePace (process, sessionSeconds);
                ++finished;
            });
    };

    for (size_t i = 0; i < session.instances.size(); ++i)
        playOnItsThread (
            [plugin = session.instances[i].get(), buffer = juce::AudioBuffer<float> (2, blockSize),
             midi = juce::MidiBuffer(), position = juce::int64 { 0 }]() mutable
            {
                fillSine (buffer, position, sampleRate);
                plugin->processBlock (buffer, midi);
                position += blockSize;
            },
            costs[i]);
    playOnItsThread ([&bareEngines] { bareEngines.process(); }, played.bare);

    while (finished < players.size())
    {
        watch.poll();
        std::this_thread::sleep_for (loaderPollPeriod);
    }

    for (auto& player : players)
        player.join();

    for (const auto& instanceCosts : costs)
        played.instances.insert (played.instances.end(), instanceCosts.begin(), instanceCosts.end());
    return played;
}

constexpr const char* rssCounter = "rss_MiB";
constexpr const char* waitCounter = "oldest_load_ms";
constexpr const char* loaderCoresCounter = "loader_cores";
constexpr const char* meanCounter = "block_mean_us";
constexpr const char* p99Counter = "block_p99_us";
constexpr const char* bareMeanCounter = "bare_mean_us";
constexpr const char* bareP99Counter = "bare_p99_us";

void reportBlockCosts (benchmark::State& state, std::vector<double> costs, const char* mean, const char* p99)
{
    const auto summary = summarise (std::move (costs));
    state.counters[mean] = summary.mean;
    state.counters[p99] = summary.p99;
}

void sweptSession (benchmark::State& state)
{
    for (auto _ : state)
    {
        Session session;

        for (int i = 0; i < state.range (0); ++i)
            if (!addInstance (session))
                return state.SkipWithError ("an instance could not be created, prepared and set");

        BareEngines bareEngines;
        if (!bareEngines.loaded())
            return state.SkipWithError ("the bare engines never finished loading their responses");

        LoaderWatch watch (session.loaders);
        auto played = play (session, bareEngines, watch);
        reportBlockCosts (state, std::move (played.instances), meanCounter, p99Counter);
        reportBlockCosts (state, std::move (played.bare), bareMeanCounter, bareP99Counter);
        state.counters[rssCounter] = residentMiB();
        state.counters[waitCounter] = watch.longestAwakeMs();
        state.counters[loaderCoresCounter] = watch.coresUsed();
    }

    // What the session freed goes back to the system, so the next one starts from where this began.
    malloc_trim (0);
}

// --- one engine build -----------------------------------------------------------------------

// A preparation builds the engine for the response the engine holds on the calling thread and
// drops the one it replaces: the work a loader thread does for every reshape.
void engineBuild (benchmark::State& state, const char* fileName)
{
    juce::dsp::Convolution engine;
    engine.prepare (spec);
    loadResponse (engine, fileName, (double) state.range (0) / 100.0);

    for (auto _ : state)
        engine.prepare (spec);

    if (engine.getCurrentIRSize() <= 1)
        state.SkipWithError ("the engine never held the response");
}

// Prints each session's block cost against the bare engines' and the session's other figures.
class SessionReporter : public FailureReporter
{
public:
    void printSessions() const
    {
        std::cout << "\nSwept sessions, 128-sample blocks at 48 kHz (block cost / two bare engines)\n"
                  << std::setw (10) << "instances" << std::setw (10) << "RSS MiB" << std::setw (12)
                  << "MiB/inst." << std::setw (16) << "oldest load ms" << std::setw (14) << "loader cores"
                  << std::setw (9) << "mean x" << std::setw (9) << "p99 x"
                  << "\n"
                  << std::fixed;

        for (const auto& run : sessions)
        {
            const auto instances = std::stod (run.run_name.args);
            const auto rss = run.counters.at (rssCounter).value;
            std::cout << std::setw (10) << (int) instances << std::setprecision (0) << std::setw (10) << rss
                      << std::setprecision (1) << std::setw (12) << rss / instances << std::setw (16)
                      << run.counters.at (waitCounter).value << std::setw (14)
                      << run.counters.at (loaderCoresCounter).value << std::setprecision (2) << std::setw (9)
                      << ratio (run, meanCounter, bareMeanCounter) << std::setw (9)
                      << ratio (run, p99Counter, bareP99Counter) << "\n";
        }
    }

private:
    void keep (const Run& run) override
    {
        if (run.run_name.function_name == "SweptSession")
            sessions.push_back (run);
    }

    static double ratio (const Run& run, const char* counter, const char* baseline)
    {
        return run.counters.at (counter).value / run.counters.at (baseline).value;
    }

    std::vector<Run> sessions;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();
    // The bundle's own JUCE prints its assertions; this program's JUCE logs them.
    stopOnJuceAssertionsPrinted();

    auto* session = benchmark::RegisterBenchmark ("SweptSession", sweptSession);
    for (auto count : instanceCounts)
        session->Arg (count);
    session->Iterations (1)->Unit (benchmark::kMillisecond);

    for (auto [name, file] :
         { std::pair { "EngineBuild/Mic", "MicIR.wav" }, { "EngineBuild/Speaker", "SpeakerIR.wav" } })
        benchmark::RegisterBenchmark (name,
                                      [file = file] (benchmark::State& state) { engineBuild (state, file); })
            ->ArgName ("size")
            ->Args ({ 50 })
            ->Args ({ 100 })
            ->Args ({ 200 })
            ->Threads (1)
            ->Threads (16)
            ->UseRealTime()
            ->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    SessionReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    if (reporter.reportFailures())
        return 1;

    reporter.printSessions();
    return 0;
}
