#pragma once

#include "ProcessThreads.h"
#include "ProcessorTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Makes renders independent of how fast the convolution engines' loader threads are.
namespace ProcessorTest
{
// Lets a stage's engine take over the response its preparation queued, running silence through the
// engine alone so that the sources and smoothers stay untouched; then clears the engine's history and
// crossfade, so the render starts alike however long the loader took.
inline bool settle (DSPTools::ImpulseResponse<float>& stage)
{
    juce::AudioBuffer<float> silence ((int) stage.spec.numChannels, (int) stage.spec.maximumBlockSize);
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (!holdsLastResponse (stage))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);
        stage.convolution->process (juce::dsp::ProcessContextReplacing<float> (block));
        juce::Thread::sleep (1);
    }

    stage.convolution->reset();
    return true;
}

// A stage's counter restarts at every reshaping and otherwise counts every sample.
inline bool reshapedDuring (const DSPTools::ImpulseResponse<float>& stage, int counterBefore, int numSamples)
{
    return stage.updateCounter != counterBefore + numSamples;
}

using ProcessThreads::inSleep;
using ProcessThreads::newThreads;
using ProcessThreads::threads;
using ProcessThreads::Threads;

// How often the thread blocked: a loader sleeps whenever it finds its queue empty, and may also
// wait for a lock while it builds. -1 once the thread is gone.
inline long long timesBlocked (const std::filesystem::path& thread)
{
    std::ifstream status (thread / "status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
            return std::stoll (line.substr (line.find (':') + 1));

    return -1;
}

// An engine takes a new response over at the first block after its loader thread built it, so a
// block that queued one is followed by a wait until every loader is idle: asleep, which a loader
// only is after finding its queue empty. It must be asleep in at least its second wait since the
// block; the first may follow a look at the queue taken just before the response arrived.
inline bool waitForLoaders (const Threads& loaders)
{
    std::vector<std::pair<std::filesystem::path, long long>> threads;

    for (const auto& thread : loaders)
        threads.emplace_back (thread, timesBlocked (thread));

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    for (const auto& [thread, blocked] : threads)
        while (blocked >= 0)
        {
            const auto now = timesBlocked (thread);

            if (now < 0 || (now >= blocked + 2 && inSleep (thread)))
                break;

            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (1);
        }

    return true;
}
} // namespace ProcessorTest
