#pragma once

#include "../Modulation/ModulationParameter.h"
#include "AudioEffect.h"

#include <algorithm>
#include <vector>

namespace DSPTools
{

// Sample-rate reduction by sample-and-hold; one target rate, drawn from channel 0, serves every channel.
template <typename SampleType>
class Decimation : private AudioEffect<SampleType>
{
public:
    ModulationParameter<SampleType> targetRate;
    std::vector<SampleType> heldSamples;
    std::vector<SampleType> holdCounters; // fractional: carries the remainder of each hold
    double sampleRate = 0;

    void setup (double newSampleRate, int /*samplesPerBlock*/, int numChannels, int numModulators) override
    {
        targetRate.setup (newSampleRate, numChannels, SampleType (48000), SampleType (0.05), numModulators,
                          SampleType (1));
        targetRate.minValue = SampleType (20);
        targetRate.maxValue = SampleType (48000);

        sampleRate = newSampleRate;

        // The held samples carry over a new preparation; only the counting restarts.
        const auto channels = static_cast<std::size_t> (numChannels);
        heldSamples.resize (channels);
        holdCounters.assign (channels, SampleType (0));
    }

    void processAudio (AudioBufferInfo<SampleType>& buffer) override
    {
        const auto numChannels = buffer.channelPointers.size();

        for (int i = 0; i < buffer.numSamples; ++i)
        {
            const auto rate = targetRate.getNextModulatedParameterValue (0, i);
            const auto hold
                = static_cast<SampleType> (std::max (1.0, sampleRate / static_cast<double> (rate)));

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                auto& sample = buffer.channelPointers[c][i];
                holdCounters[c] += SampleType (1);

                if (holdCounters[c] >= hold)
                {
                    heldSamples[c] = sample;
                    holdCounters[c] -= hold;
                }

                sample = heldSamples[c];
            }
        }
    }
};

} // namespace DSPTools
