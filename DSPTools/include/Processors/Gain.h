#pragma once

#include "../Modulation/ModulationParameter.h"
#include "AudioEffect.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace DSPTools
{

// A gain in decibels whose lowest value, muteFloorDb, is silence.
template <typename SampleType>
class Gain : private AudioEffect<SampleType>
{
public:
    ModulationParameter<SampleType> gain;
    SampleType muteFloorDb = SampleType (-100);

    void setup (double sampleRate, int /*samplesPerBlock*/, int numChannels, int numModulators) override
    {
        gain.setup (sampleRate, numChannels, SampleType (0), SampleType (0.05), numModulators,
                    SampleType (2));
        gain.minValue = SampleType (-100);
        gain.maxValue = SampleType (0);
        muteFloorDb = SampleType (-100);
    }

    void processAudio (AudioBufferInfo<SampleType>& buffer) override
    {
        for (std::size_t ch = 0; ch < buffer.channelPointers.size(); ++ch)
        {
            auto* samples = buffer.channelPointers[ch];
            auto lastDb
                = std::numeric_limits<SampleType>::quiet_NaN(); // equals nothing: the first sample counts
            SampleType factor = 0;

            for (int j = 0; j < buffer.numSamples; ++j)
            {
                // The power of ten is only worth recomputing while the gain moves.
                const auto decibels = gain.getNextModulatedParameterValue (static_cast<int> (ch), j);
                if (!(decibels == lastDb))
                {
                    factor = gainFactor (decibels);
                    lastDb = decibels;
                }
                samples[j] *= factor;
            }
        }
    }

private:
    SampleType gainFactor (SampleType decibels) const
    {
        if (decibels == muteFloorDb)
            return SampleType (0);

        return juce::Decibels::decibelsToGain (decibels);
    }
};

} // namespace DSPTools
