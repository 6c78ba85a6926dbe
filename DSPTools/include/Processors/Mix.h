/*
 * Scales the processed samples by the mix share and adds the dry copy scaled by the rest, writing
 * the result over the processed block. The owner has to fill dryBuffer with the block's input
 * before the effects alter it, at the same sample positions, because processAudio only reads it.
 * Until the parameter is set, its initial 0 percent leaves just the dry signal.
 */
#pragma once

#include "../Modulation/ModulationParameter.h"
#include "AudioEffect.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace DSPTools
{

// Percent crossfade of the processed block against the unprocessed copy the owner keeps in dryBuffer.
template <typename SampleType>
class Mix : private AudioEffect<SampleType>
{
public:
    ModulationParameter<SampleType> mix;
    juce::AudioBuffer<SampleType> dryBuffer;

    void setup (double sampleRate, int samplesPerBlock, int numChannels, int numModulators) override
    {
        mix.setup (sampleRate, numChannels, SampleType (0), SampleType (0.1), numModulators, SampleType (1));
        mix.minValue = SampleType (0);
        mix.maxValue = SampleType (100);

        // Sized for the largest block so the owner's copy never allocates; unchanged sizes keep the buffer.
        dryBuffer.setSize (numChannels, samplesPerBlock);
    }

    void processAudio (AudioBufferInfo<SampleType>& buffer) override
    {
        this->forEachChunkOfChannelValues (
            mix, buffer.channelPointers.size(), buffer.numSamples,
            [&] (std::size_t ch, int start, const SampleType* values, int count, bool steady, bool)
            {
                auto* samples = buffer.channelPointers[ch] + start;
                const auto* dry = dryBuffer.getReadPointer (static_cast<int> (ch), start);

                // A steady chunk needs its weight worked out only once, from the first value;
                // otherwise each sample gets its own.
                if (steady)
                    crossfade (samples, dry, count, [w = weight (values[0])] (int) { return w; });
                else
                    crossfade (samples, dry, count, [values] (int j) { return weight (values[j]); });
            });
    }

private:
    static double weight (SampleType percent) { return static_cast<double> (percent) / 100.0; }

    template <typename WeightAt>
    static void crossfade (SampleType* samples, const SampleType* dry, int count, WeightAt weightAt)
    {
        for (int j = 0; j < count; ++j)
        {
            const auto w = weightAt (j);
            // The wet part is rounded to SampleType before the sum is formed in double, so merging
            // the two statements can change the last bit. At 25 percent, wet 0.8 and dry 0.4 give
            // 0.2 + 0.3 = 0.5.
            const auto wet = static_cast<SampleType> (static_cast<double> (samples[j]) * w);
            samples[j] = static_cast<SampleType> (static_cast<double> (wet)
                                                  + (1.0 - w) * static_cast<double> (dry[j]));
        }
    }
};

} // namespace DSPTools
