#pragma once

#include "../AudioSources/BasicOscillator.h"
#include "ModulationSource.h"

#include <juce_dsp/juce_dsp.h>

namespace DSPTools
{

// Step sequencer: one oscillator ramp runs over the whole sequence; swing lengthens even steps and
// shortens odd ones by the same share, and a low-pass filter softens the transitions.
template <typename SampleType>
class StepSequencer : public ModulationSource<SampleType>
{
public:
    BasicOscillator<SampleType> osc;
    std::vector<SampleType> steps;
    SampleType swing = 0; // percent
    SampleType stepWidth = 0;
    SampleType swingOffset = 0;
    SampleType longStep = 0;  // width of the even steps
    SampleType shortStep = 0; // width of the odd steps
    int currentStep = 0;
    juce::dsp::StateVariableTPTFilter<SampleType> smoother;

    void setup (int numSamples, double newSampleRate) override
    {
        ModulationSource<SampleType>::setup (numSamples, newSampleRate);
        osc.setup (newSampleRate);
        osc.shape = BasicOscillator<SampleType>::ramp;

        smoother.prepare ({ newSampleRate, static_cast<juce::uint32> (numSamples), 1 });
        smoother.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    }

    void prepareModulationBuffer (int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto position
                = static_cast<SampleType> (static_cast<double> (osc.getNextSample()) * 0.5 + 0.5);
            this->modulationBuffer[static_cast<std::size_t> (i)]
                = smoother.processSample (0, stepValueAt (position));
        }
    }

private:
    SampleType stepValueAt (SampleType position)
    {
        if (steps.empty())
            return 0;

        currentStep = stepAt (position);
        return steps[std::min (static_cast<std::size_t> (currentStep), steps.size() - 1)];
    }

    // A position exactly on a step's end belongs to that step. The walk covers at most one width per
    // step, so it ends even if the widths are not set yet; rounding can leave it one past the last step.
    int stepAt (SampleType position) const
    {
        const auto numSteps = static_cast<int> (steps.size());
        int j = 0;
        auto end = longStep;

        while (position > end && j < numSteps)
        {
            end = end + (j % 2 == 0 ? shortStep : longStep);
            ++j;
        }

        return j;
    }
};

} // namespace DSPTools
