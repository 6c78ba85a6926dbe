// Cost of one processBlock at 48 kHz stereo, mean and 99th percentile, as a ratio to the two bare
// convolutions the chain is built around (both responses loaded into plain juce::dsp::Convolution
// engines) measured in the same run.

#include "BinaryData.h"
#include "FailureReporter.h"
#include "JuceAssertions.h"
#include "PluginProcessor.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSizes[] = { 64, 512 };
constexpr const char* meanCounter = "mean_us";
constexpr const char* p99Counter = "p99_us";
constexpr const char* leftOutCounter = "left_out";

juce::AudioBuffer<float> testSignal (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i,
                              0.4f * (float) std::sin (0.037 * i) + 0.1f * (random.nextFloat() - 0.5f));

    return buffer;
}

// Until its loader thread has built a response, an engine runs on a one-sample unit impulse.
template <typename Process, typename IsLoaded>
bool processUntilLoaded (Process&& process, IsLoaded&& isLoaded)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (!isLoaded())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        process();
        juce::Thread::sleep (1);
    }

    // Past the engines' crossfade, with time for a response handed over by the first blocks to land.
    for (int i = 0; i < 200; ++i)
    {
        process();
        juce::Thread::sleep (1);
    }

    return true;
}

long involuntarySwitchesOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// Each block timed on its own: the rare dear ones, where a new response is handed over, set the
// 99th percentile. A block during which the other processes of the machine took the core away
// is left out (the thread's CPU clock would cost a system call inside each measurement).
template <typename Process>
void timeEachBlock (benchmark::State& state, Process&& process)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> costs;
    costs.reserve ((size_t) state.max_iterations);
    auto switches = involuntarySwitchesOfThisThread();

    for (auto _ : state)
    {
        const auto start = Clock::now();
        process();
        const auto cost = std::chrono::duration<double, std::micro> (Clock::now() - start).count();

        if (const auto switchesNow = involuntarySwitchesOfThisThread(); switchesNow == switches)
            costs.push_back (cost);
        else
            switches = switchesNow;
    }

    if (costs.empty())
        return state.SkipWithError ("the other processes took the core away during every block");

    const auto mean = std::accumulate (costs.begin(), costs.end(), 0.0) / (double) costs.size();
    const auto p99 = costs.begin() + (std::ptrdiff_t) (std::ceil (0.99 * (double) costs.size()) - 1.0);
    std::nth_element (costs.begin(), p99, costs.end());
    state.counters[meanCounter] = mean;
    state.counters[p99Counter] = *p99;
    state.counters[leftOutCounter] = 1.0 - (double) costs.size() / (double) state.iterations();
}

juce::AudioBuffer<float> readResponse (const char* resourceName, double& responseRate)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));

    juce::AudioBuffer<float> response ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&response, 0, response.getNumSamples(), 0, true, true);
    responseRate = reader->sampleRate;
    return response;
}

void bareConvolutions (benchmark::State& state, int blockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    juce::dsp::Convolution mic, speaker;

    for (auto [engine, name] : { std::pair { &mic, "MicIR_wav" }, { &speaker, "SpeakerIR_wav" } })
    {
        double responseRate = 0.0;
        engine->prepare (spec);
        // Read before the call: its arguments are evaluated in no fixed order.
        auto response = readResponse (name, responseRate);
        engine->loadImpulseResponse (std::move (response), responseRate, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::yes);
    }

    const auto input = testSignal (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto process = [&]
    {
        buffer.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> block (buffer);
        mic.process (juce::dsp::ProcessContextReplacing<float> (block));
        speaker.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    if (!processUntilLoaded (process,
                             [&] { return mic.getCurrentIRSize() > 1 && speaker.getCurrentIRSize() > 1; }))
        return state.SkipWithError ("the bare engines never finished loading their responses");

    timeEachBlock (state, process);
}

using Scenario = void (*) (FenwoldanAudioProcessor&);

void setParameter (FenwoldanAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The first preparation has loaded it.
void initPreset (FenwoldanAudioProcessor&) { }

// Both slots of all eleven settings, each on a different source than its neighbour.
void everySlotModulated (FenwoldanAudioProcessor& processor)
{
    const char* ids[] = { "quality", "mSize",  "mAttack", "mDecay", "mMix", "sSize",
                          "sAttack", "sDecay", "sMix",    "mix",    "gain" };
    int source = 0;

    for (auto* id : ids)
        for (auto slot : { "1", "2" })
        {
            setParameter (processor, juce::String (id) + "MS" + slot, (float) (source++ % 3 + 1));
            setParameter (processor, juce::String (id) + "MA" + slot, source % 2 == 0 ? 40.0f : -30.0f);
        }

    setParameter (processor, "sync", 0.0f);
    setParameter (processor, "syncS", 0.0f);
    setParameter (processor, "filter", 1.0f);
}

// Both sizes on slot 1, driven by the free-running LFO.
void sweepSizesWithTheLfo (FenwoldanAudioProcessor& processor, float rate, float depth)
{
    setParameter (processor, "sync", 0.0f);
    setParameter (processor, "rate", rate);

    for (auto* id : { "mSize", "sSize" })
    {
        setParameter (processor, juce::String (id) + "MS1", 1.0f);
        setParameter (processor, juce::String (id) + "MA1", depth);
    }
}

void sizesSweptAt2Hz (FenwoldanAudioProcessor& processor)
{
    sweepSizesWithTheLfo (processor, 2.0f, 80.0f);
}

// The LFO's top rate at full depth: the most reloads of both responses.
void sizesSweptAt20Hz (FenwoldanAudioProcessor& processor)
{
    sweepSizesWithTheLfo (processor, 20.0f, 100.0f);
}

void processorBlock (benchmark::State& state, int blockSize, Scenario scenario)
{
    FenwoldanAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    scenario (processor);

    const auto input = testSignal (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto process = [&]
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    if (!processUntilLoaded (process,
                             [&]
                             {
                                 return processor.micIR.convolution->getCurrentIRSize() > 1
                                        && processor.speakerIR.convolution->getCurrentIRSize() > 1;
                             }))
        return state.SkipWithError ("the plug-in's engines never finished loading their responses");

    timeEachBlock (state, process);
}

// Keeps every benchmark's mean and 99th percentile cost per block for the ratios printed at the end.
class RatioReporter : public FailureReporter
{
public:
    void printRatios (const std::vector<std::string>& scenarios) const
    {
        std::cout << "\nprocessBlock cost per block / two bare convolutions (48 kHz stereo)\n"
                  << "  " << std::setw (22) << std::left << "case" << std::right << std::setw (6) << "block"
                  << std::setw (10) << "mean us" << std::setw (10) << "p99 us" << std::setw (9) << "mean x"
                  << std::setw (9) << "p99 x"
                  << "\n"
                  << std::fixed;

        for (auto blockSize : blockSizes)
        {
            const auto size = "/" + std::to_string (blockSize);
            const auto baseline = costs.find ("BareConvolutions" + size);

            for (const auto& scenario : scenarios)
                if (const auto cost = costs.find (scenario + size);
                    cost != costs.end() && baseline != costs.end())
                    std::cout << "  " << std::setw (22) << std::left << scenario << std::right
                              << std::setw (6) << blockSize << std::setprecision (1) << std::setw (10)
                              << cost->second.mean << std::setw (10) << cost->second.p99
                              << std::setprecision (2) << std::setw (9)
                              << cost->second.mean / baseline->second.mean << std::setw (9)
                              << cost->second.p99 / baseline->second.p99 << "\n";
        }
    }

private:
    struct Cost
    {
        double mean, p99;
    };

    void keep (const Run& run) override
    {
        // With repetitions, the median of each benchmark has the last word.
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
            costs[run.run_name.function_name]
                = { run.counters.at (meanCounter).value, run.counters.at (p99Counter).value };
    }

    std::map<std::string, Cost> costs;
};
} // namespace

int main (int argc, char** argv)
{
    stopOnJuceAssertions();
    juce::ScopedJuceInitialiser_GUI juce;

    const std::pair<std::string, Scenario> scenarios[] = { { "Init", initPreset },
                                                           { "EverySlotModulated", everySlotModulated },
                                                           { "SizesSweptAt2Hz", sizesSweptAt2Hz },
                                                           { "SizesSweptAt20Hz", sizesSweptAt20Hz } };
    std::vector<std::string> names { "BareConvolutions" };

    for (auto blockSize : blockSizes)
    {
        benchmark::RegisterBenchmark (("BareConvolutions/" + std::to_string (blockSize)).c_str(),
                                      [blockSize] (benchmark::State& state)
                                      { bareConvolutions (state, blockSize); });

        for (const auto& [name, scenario] : scenarios)
            benchmark::RegisterBenchmark ((name + "/" + std::to_string (blockSize)).c_str(),
                                          [blockSize, scenario = scenario] (benchmark::State& state)
                                          { processorBlock (state, blockSize, scenario); });
    }

    for (const auto& scenario : scenarios)
        names.push_back (scenario.first);

    // Repetitions in random order, each case's median kept: a case and its baseline see the same
    // spells of load from the rest of the machine. Arguments given on the command line come later
    // and override these.
    std::vector<std::string> arguments { argv[0], "--benchmark_repetitions=9",
                                         "--benchmark_enable_random_interleaving=true",
                                         "--benchmark_min_time=0.2" };
    arguments.insert (arguments.end(), argv + 1, argv + argc);
    std::vector<char*> pointers;
    for (auto& argument : arguments)
        pointers.push_back (argument.data());
    auto count = (int) pointers.size();

    benchmark::Initialize (&count, pointers.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    if (reporter.reportFailures())
        return 1;

    reporter.printRatios (names);
    return 0;
}
