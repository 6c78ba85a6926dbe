// Cost per sample of the toolkit's effect stages at 48 kHz stereo, and of the impulse-response stage
// relative to a bare convolution engine running the same response, all measured in one run.

#include "JuceAssertions.h"

#include <DSPTools>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
// The key under which countSamples stores its counter and RecordingReporter finds it again.
constexpr const char* perSample = "s/sample";

// One block of audio with the view the stages take.
struct Block
{
    juce::AudioBuffer<float> audio;
    // Points into audio, so a copied Block would still refer to the samples of the original.
    DSPTools::AudioBufferInfo<float> info;

    explicit Block (int numSamples)
        : audio (numChannels, numSamples)
    {
        // The fixed seed gives every benchmark the same noise, between -1 and 1.
        juce::Random random (42);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            info.channelPointers.push_back (audio.getWritePointer (ch));
        }
        info.numSamples = numSamples;
    }
};

void countSamples (benchmark::State& state, int blockSize)
{
    // The rate flag divides the samples by the elapsed time and the invert flag turns that into
    // seconds per sample: 1000 iterations of 64 samples in 0.032 s give 0.5 microseconds. A sample
    // here means one position across both channels.
    state.counters[perSample]
        = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A slow LFO on slot 1 of a parameter, as the processor routes it.
std::shared_ptr<DSPTools::LfoModulator<float>> makeLfo (int blockSize)
{
    auto lfo = std::make_shared<DSPTools::LfoModulator<float>>();
    lfo->setup (blockSize, sampleRate);
    lfo->osc.setFrequency (0.5f);
    return lfo;
}

void routeLfo (DSPTools::ModulationParameter<float>& parameter, float base, float amount,
               const std::shared_ptr<DSPTools::LfoModulator<float>>& lfo)
{
    parameter.setParameterValue (base, { amount, 0.0f });
    parameter.sources[0] = lfo;
    parameter.slotActive[0] = true;
}

// The engine builds responses on its own thread: process until it runs one of irSize samples, then long
// enough for the blend from the previous response to end.
template <typename Process, typename Engine>
bool warmUp (Process&& process, const Engine& engine, int irSize, int blockSize)
{
    // Bounds the wait, so a response that never arrives ends in an error instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (engine.getCurrentIRSize() != irSize)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        process();
        std::this_thread::yield();
    }
    // 0.2 s is 9600 samples: 150 blocks of 64, or 19 of 512.
    for (int done = 0; done < static_cast<int> (0.2 * sampleRate); done += blockSize)
        process();
    return true;
}

// Where the convolution runs the response at its own size: the file resampled to 48 kHz.
int runningLength (const DSPTools::ImpulseResponse<float>& stage)
{
    // warmUp compares this length for equality, so it holds only while size is 100 percent, where
    // the stage passes the file's rate on unscaled. A response of 44100 samples at 44.1 kHz gives
    // 48000.
    return juce::roundToInt (stage.irBuffer.getNumSamples() * sampleRate / stage.irSampleRate);
}

bool prepareMicStage (DSPTools::ImpulseResponse<float>& stage, int blockSize)
{
    // setup creates the convolution that the load queues into, so it has to come first.
    stage.setup (sampleRate, blockSize, numChannels, 2);
    stage.loadImpulseResponseFromBinaryData ("MicIR");
    // The load returns nothing, but in a new stage the buffer stays empty unless a matching
    // resource was read.
    return stage.irBuffer.getNumSamples() > 0;
}

void BareConvolution (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    // Serves only to read the response; the engine measured is the separate one below.
    DSPTools::ImpulseResponse<float> stage;
    if (!prepareMicStage (stage, blockSize))
        return state.SkipWithError ("the embedded MicIR is not readable");

    juce::dsp::Convolution convolution;
    convolution.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), numChannels });
    // The engine takes ownership of what it is given, and runningLength still needs the stage's
    // own buffer afterwards.
    auto response = stage.irBuffer;
    // The same options as the stage uses, so that both engines run the same response.
    convolution.loadImpulseResponse (std::move (response), stage.irSampleRate,
                                     juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::yes);
    Block block (blockSize);
    const auto process = [&]
    {
        juce::dsp::AudioBlock<float> audio (block.audio);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
    };
    if (!warmUp (process, convolution, runningLength (stage), blockSize))
        return state.SkipWithError ("the engine never took the response");

    for (auto _ : state)
    {
        process();
        // Makes the compiler treat the written samples as used, so it can't drop the work.
        benchmark::ClobberMemory();
    }
    countSamples (state, blockSize);
}

void ImpulseResponseStage (benchmark::State& state, bool sizeOnLfo)
{
    const auto blockSize = static_cast<int> (state.range (0));
    DSPTools::ImpulseResponse<float> stage;
    if (!prepareMicStage (stage, blockSize))
        return state.SkipWithError ("the embedded MicIR is not readable");

    // Set before the warm-up, whose 0.2 s outlast the 0.1 s smoothing of mix, so the timed loop
    // sees a settled value.
    stage.mix.setParameterValue (60.0f, { 0.0f, 0.0f });
    Block block (blockSize);
    if (!warmUp ([&] { stage.processAudio (block.info); }, *stage.convolution, runningLength (stage),
                 blockSize))
        return state.SkipWithError ("the engine never took the response");

    // The LFO is routed only after the warm-up, since a moving size would change the length the
    // warm-up waits for.
    const auto lfo = makeLfo (blockSize);
    for (auto _ : state)
    {
        if (sizeOnLfo)
        {
            // Here the LFO's rendering is part of the measured time. The moving size makes the
            // stage reshape, at most once per 480 samples at 48 kHz, so with blocks of 64 at most
            // every eighth block.
            lfo->prepareModulationBuffer (blockSize);
            routeLfo (stage.size, 100.0f, 0.5f, lfo);
        }
        stage.processAudio (block.info);
        benchmark::ClobberMemory();
    }
    countSamples (state, blockSize);
}

void ImpulseResponseSteady (benchmark::State& state)
{
    ImpulseResponseStage (state, false);
}
void ImpulseResponseSizeOnLfo (benchmark::State& state)
{
    ImpulseResponseStage (state, true);
}

// Runs one of the small stages, its value held or on an LFO (the second argument), as the processor drives
// it.
template <typename Stage>
void smallStage (benchmark::State& state, DSPTools::ModulationParameter<float> Stage::*parameter, float base)
{
    // The arguments arrive in the order in which the registrations below list them: block size,
    // then LFO switch.
    const auto blockSize = static_cast<int> (state.range (0));
    const auto onLfo = state.range (1) != 0;
    Stage stage;
    stage.setup (sampleRate, blockSize, numChannels, 2);
    // The LFO's block is rendered once: its own cost belongs to the driver, not to the stage.
    const auto lfo = makeLfo (blockSize);
    lfo->prepareModulationBuffer (blockSize);
    Block block (blockSize);

    for (auto _ : state)
    {
        // The value is set again for each block, so its cost counts in both cases.
        if (onLfo)
            routeLfo (stage.*parameter, base, 0.5f, lfo);
        else
            (stage.*parameter).setParameterValue (base, { 0.0f, 0.0f });
        stage.processAudio (block.info);
        benchmark::ClobberMemory();
    }
    countSamples (state, blockSize);
}

void Decimation (benchmark::State& state)
{
    smallStage (state, &DSPTools::Decimation<float>::targetRate, 8000.0f);
}
void Bitcrush (benchmark::State& state)
{
    smallStage (state, &DSPTools::Bitcrush<float>::bitDepth, 8.0f);
}
void Mix (benchmark::State& state)
{
    smallStage (state, &DSPTools::Mix<float>::mix, 50.0f);
}
void Gain (benchmark::State& state)
{
    smallStage (state, &DSPTools::Gain<float>::gain, -6.0f);
}

// The function and argument names form the run's name, here "BareConvolution/block:64", which
// printSummary looks up; renaming either one loses the baseline.
BENCHMARK (BareConvolution)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (ImpulseResponseSteady)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (ImpulseResponseSizeOnLfo)->ArgName ("block")->Arg (64)->Arg (512);
// Four runs, each block size with and without the LFO, named like "Decimation/block:64/lfo:0".
BENCHMARK (Decimation)->ArgNames ({ "block", "lfo" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } });
BENCHMARK (Bitcrush)->ArgNames ({ "block", "lfo" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } });
BENCHMARK (Mix)->ArgNames ({ "block", "lfo" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } });
BENCHMARK (Gain)->ArgNames ({ "block", "lfo" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } });

// The console output plus a record of each run's time per sample for the summary.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> secondsPerSample;
    bool anyFailed = false;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto counter = run.counters.find (perSample);
            // Once set it stays set, so one failed run is enough to make main return 1.
            anyFailed = anyFailed || run.error_occurred;
            if (!run.error_occurred && counter != run.counters.end())
                secondsPerSample[run.benchmark_name()] = counter->second.value;
        }
        ConsoleReporter::ReportRuns (runs);
    }
};

std::string blockOf (const std::string& name)
{
    const auto start = name.find ("block:");
    // "Gain/block:64/lfo:1" gives "block:64". Without a later slash the length is huge and substr
    // stops at the end of the name.
    return start == std::string::npos ? std::string() : name.substr (start, name.find ('/', start) - start);
}

void printSummary (const std::map<std::string, double>& secondsPerSample)
{
    std::printf (
        "\nCost per stereo sample (CPU time of the processing thread), and ratio to the bare convolution\n");
    for (const auto* block : { "block:64", "block:512" })
    {
        const auto baseline = secondsPerSample.find (std::string ("BareConvolution/") + block);
        // A command-line filter can leave the baseline out; there is then no ratio to print for
        // this block size.
        if (baseline == secondsPerSample.end())
            continue;
        std::printf ("  %s\n", block);
        // The baseline is in the map too and shows up with a ratio of 1.
        for (const auto& [name, seconds] : secondsPerSample)
            if (blockOf (name) == block)
                std::printf ("    %-40s %8.2f ns  %6.3f x\n", name.c_str(), seconds * 1e9,
                             seconds / baseline->second);
    }
}
} // namespace

int main (int argc, char** argv)
{
    stopOnJuceAssertions();
    // Removes the library's own flags from argv, so whatever the next check finds is unknown.
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    // A stage that could not run (its error is in the table above) leaves the summary without a meaning.
    if (reporter.anyFailed)
    {
        std::fprintf (stderr, "FAILED: a benchmark could not run\n");
        return 1;
    }

    printSummary (reporter.secondsPerSample);
    return 0;
}
