#pragma once

#include "../Utilities/PeakFollower.h"
#include "../Utilities/SmoothedValue.h"
#include "ModulationSource.h"

#include <juce_dsp/juce_dsp.h>

namespace DSPTools
{

// Envelope follower of the input. Its owner fills modulationBuffer from each block with the
// follower and the optional detector filter, so it keeps the base's empty prepareModulationBuffer.
template <typename SampleType>
class Envelope : public ModulationSource<SampleType>
{
public:
    enum FilterMode
    {
        off = 0,
        lowPass,
        highPass
    };

    PeakFollower<SampleType> follower;
    juce::dsp::StateVariableTPTFilter<SampleType> detectorFilter;
    int filterMode = off;
    SmoothedValue<SampleType> cutoff; // detector cutoff in Hz
    juce::dsp::ProcessSpec spec { 1.0, 0, 1 };

    void setup (int numSamples, double newSampleRate) override
    {
        ModulationSource<SampleType>::setup (numSamples, newSampleRate);
        spec = { newSampleRate, static_cast<juce::uint32> (numSamples), 1 };
        follower.prepare (spec);
        detectorFilter.prepare (spec);

        cutoff = SmoothedValue<SampleType>();
        cutoff.current = SampleType (22000);
        cutoff.target = SampleType (22000);
        cutoff.rampSeconds = SampleType (0.1);
        cutoff.sampleRate = newSampleRate;
    }
};

} // namespace DSPTools
