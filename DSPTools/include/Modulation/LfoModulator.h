#pragma once

#include "../AudioSources/BasicOscillator.h"
#include "../Utilities/PeakFollower.h"
#include "ModulationSource.h"

#include <juce_dsp/juce_dsp.h>

namespace DSPTools
{

// LFO between 0 and 1; the hard-edged shapes can be rounded off by a 20 ms ballistics filter.
template <typename SampleType>
class LfoModulator : public ModulationSource<SampleType>
{
public:
    BasicOscillator<SampleType> osc;
    int shape = BasicOscillator<SampleType>::sine; // the driver keeps osc.shape the same
    PeakFollower<SampleType> shapeSmoother;
    bool smoothing = false;

    void setup (int numSamples, double newSampleRate) override
    {
        ModulationSource<SampleType>::setup (numSamples, newSampleRate);
        osc.setup (newSampleRate);

        shapeSmoother.prepare ({ newSampleRate, static_cast<juce::uint32> (numSamples), 1 });
        shapeSmoother.setAttackTime (SampleType (20));
        shapeSmoother.setReleaseTime (SampleType (20));
    }

    void prepareModulationBuffer (int numSamples) override
    {
        const bool smoothed = smoothing && hasEdges();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto v = static_cast<SampleType> (0.5 + 0.5 * static_cast<double> (osc.getNextSample()));
            this->modulationBuffer[static_cast<std::size_t> (i)]
                = smoothed ? shapeSmoother.processSample (0, v) : v;
        }
    }

    // Moves on as prepareModulationBuffer would, for a block nothing reads: the buffer keeps its
    // values unless the smoothing, which follows them, needs them worked out.
    void skipModulationBuffer (int numSamples)
    {
        if (smoothing && hasEdges())
            prepareModulationBuffer (numSamples);
        else
            osc.advance (numSamples);
    }

private:
    bool hasEdges() const
    {
        using Osc = BasicOscillator<SampleType>;
        return shape == Osc::square || shape == Osc::saw || shape == Osc::ramp;
    }
};

} // namespace DSPTools
