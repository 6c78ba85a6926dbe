/*
 * Lowers the effective sample rate by repeating input samples in place, with no filtering or
 * interpolation. For each chunk, processAudio turns channel 0's rates into hold lengths in
 * samples, which hold then applies to one channel after another. A held sample and a counter per
 * channel carry over between chunks and blocks, so setup must have sized them for the buffer's
 * channels first.
 */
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
        // The lower bound keeps the divisor in holdLength above zero, even for a NaN rate, and
        // limits a hold to 2400 samples at 48 kHz.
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
        this->forEachChunkOfValues (targetRate, 0, buffer.numSamples,
                                    [&] (int start, const SampleType* rates, int count, bool steady)
                                    {
                                        SampleType holds[AudioEffect<SampleType>::chunkSize];

                                        if (steady)
                                            std::fill (holds, holds + count, holdLength (rates[0]));
                                        else
                                            for (int i = 0; i < count; ++i)
                                                holds[i] = holdLength (rates[i]);

                                        // The channels hold independently of each other.
                                        for (std::size_t c = 0; c < buffer.channelPointers.size(); ++c)
                                            hold (buffer.channelPointers[c] + start, holds, count, c);
                                    });
    }

private:
    SampleType holdLength (SampleType rate) const
    {
        // Target rates at or above sampleRate give 1, which takes every sample. With less than 1,
        // the counter would gain more per sample than it loses and keep growing.
        return static_cast<SampleType> (std::max (1.0, sampleRate / static_cast<double> (rate)));
    }

    void hold (SampleType* samples, const SampleType* holds, int count, std::size_t c)
    {
        auto held = heldSamples[c];
        auto counter = holdCounters[c];

        for (int i = 0; i < count; ++i)
        {
            counter += SampleType (1);

            if (counter >= holds[i])
            {
                held = samples[i];
                // Keeping the remainder makes fractional holds right on average: at 1.5 the
                // counter reaches 1 (repeat), 2 (take, leaving 0.5), then 1.5 (take, leaving 0),
                // so two of three samples are taken.
                counter -= holds[i];
            }

            samples[i] = held;
        }

        heldSamples[c] = held;
        holdCounters[c] = counter;
    }
};

} // namespace DSPTools
