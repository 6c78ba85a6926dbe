// Cost of one processBlock at 48 kHz stereo, as a ratio to the two bare convolutions the chain
// is built around (both responses loaded into plain juce::dsp::Convolution engines).

#include "BinaryData.h"
#include "PluginProcessor.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSizes[] = { 64, 512 };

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
void processUntilLoaded (Process&& process, IsLoaded&& isLoaded)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (!isLoaded() && juce::Time::getMillisecondCounter() < deadline)
    {
        process();
        juce::Thread::sleep (1);
    }

    // Past the engines' crossfade, with time for a response handed over by the first blocks to land.
    for (int i = 0; i < 200; ++i)
    {
        process();
        juce::Thread::sleep (1);
    }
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
        engine->loadImpulseResponse (std::move (response), responseRate,
                                     juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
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
    };

    processUntilLoaded (process,
                        [&] { return mic.getCurrentIRSize() > 1 && speaker.getCurrentIRSize() > 1; });

    for (auto _ : state)
    {
        process();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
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

void sizesSweptByTheLfo (FenwoldanAudioProcessor& processor)
{
    setParameter (processor, "sync", 0.0f);
    setParameter (processor, "rate", 2.0f);

    for (auto* id : { "mSize", "sSize" })
    {
        setParameter (processor, juce::String (id) + "MS1", 1.0f);
        setParameter (processor, juce::String (id) + "MA1", 80.0f);
    }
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
    };

    processUntilLoaded (process,
                        [&]
                        {
                            return processor.micIR.convolution->getCurrentIRSize() > 1
                                   && processor.speakerIR.convolution->getCurrentIRSize() > 1;
                        });

    for (auto _ : state)
    {
        process();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Keeps every benchmark's CPU time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With repetitions, the median of each benchmark has the last word.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    void printRatios (const std::vector<std::string>& scenarios) const
    {
        std::cout << "\nprocessBlock cost / two bare convolutions (48 kHz stereo)\n";

        for (auto blockSize : blockSizes)
        {
            const auto size = "/" + std::to_string (blockSize);
            const auto baseline = times.find ("BareConvolutions" + size);

            for (const auto& scenario : scenarios)
                if (const auto time = times.find (scenario + size);
                    time != times.end() && baseline != times.end())
                    std::cout << "  " << std::setw (22) << std::left << scenario << std::setw (5) << blockSize
                              << " samples: " << std::fixed << std::setprecision (2)
                              << time->second / baseline->second << "\n";
        }
    }

private:
    std::map<std::string, double> times;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const std::pair<std::string, Scenario> scenarios[] = { { "Init", initPreset },
                                                           { "EverySlotModulated", everySlotModulated },
                                                           { "SizesSweptByTheLfo", sizesSweptByTheLfo } };
    std::vector<std::string> names;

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

    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios (names);
    benchmark::Shutdown();
    return 0;
}
