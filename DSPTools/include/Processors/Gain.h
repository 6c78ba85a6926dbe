/*
 * Turns each decibel value of the gain parameter into a linear factor and multiplies the block by
 * it in place. setup has to come before a caller's own limits or floor, because it writes all of
 * them back to their defaults.
 */
#pragma once

#include "../Modulation/ModulationParameter.h"
#include "AudioEffect.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
        this->processWithDerivedValue (
            buffer, gain, [this] (SampleType decibels) { return gainFactor (decibels); },
            [] (SampleType& sample, SampleType factor) { sample *= factor; });
    }

private:
    SampleType gainFactor (SampleType decibels) const
    {
        // Only the exact floor value mutes here; other values take the usual conversion, so -6 dB
        // gives a factor of about 0.5.
        if (decibels == muteFloorDb)
            return SampleType (0);

        return juce::Decibels::decibelsToGain (decibels);
    }
};

} // namespace DSPTools
