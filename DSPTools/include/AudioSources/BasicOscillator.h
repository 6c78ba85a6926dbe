#pragma once

#include "../Utilities/SmoothedValue.h"
#include "Oscillator.h"

#include <cmath>

#include <juce_core/juce_core.h>

namespace DSPTools
{

// Phase oscillator with five shapes and a smoothed phase offset.
template <typename SampleType>
class BasicOscillator : public Oscillator<SampleType>
{
public:
    enum Shape
    {
        sine = 0,
        triangle,
        square,
        saw,
        ramp
    };

    int shape = sine; // values outside 0..4 give silence
    SampleType phase = 0;
    SampleType increment = 0;
    SmoothedValue<SampleType> phaseOffset;
    double sampleRate = 1.0;

    void setup (const double& newSampleRate) override
    {
        sampleRate = newSampleRate;
        phase = 0;
        increment = static_cast<SampleType> (0.1);
        phaseOffset = SmoothedValue<SampleType>();
        phaseOffset.rampSeconds = static_cast<SampleType> (0.1);
        phaseOffset.sampleRate = newSampleRate;
    }

    void setFrequency (const SampleType& hz) override
    {
        increment = static_cast<SampleType> (static_cast<double> (hz) / sampleRate);
    }

    SampleType getNextSample() override { return getNextSample (phase, increment, true); }

    SampleType getNextSample (SampleType& phaseToUse) override
    {
        return getNextSample (phaseToUse, increment, true);
    }

    SampleType getNextSample (SampleType& phaseToUse, const SampleType& advanceBy,
                              const bool& advance) override
    {
        // The offset ramp advances once per call, whichever form is used.
        const auto offset = phaseOffset.getNextValue();
        const auto value = valueAt (wrapped (phaseToUse + offset));

        if (advance)
            incrementPhase (phaseToUse, advanceBy);

        return value;
    }

    // Moves on as numSamples calls of getNextSample() would, without working out their values.
    void advance (int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            phaseOffset.getNextValue();
            BasicOscillator::incrementPhase (phase, increment);
        }
    }

    // Wraps downwards only. Subtracting the whole part gives exactly what subtracting 1 repeatedly
    // would, but cannot spin on huge values.
    void incrementPhase (SampleType& phaseToMove, const SampleType& advanceBy) override
    {
        phaseToMove = phaseToMove + advanceBy;

        if (phaseToMove >= 1)
            phaseToMove = phaseToMove - std::floor (phaseToMove);
    }

private:
    // std::fmod (p, 1), which is exact: below 2 the subtraction is exact too, and saves the call.
    static SampleType wrapped (SampleType p)
    {
        if (p >= SampleType (0) && p < SampleType (1))
            return p;

        if (p >= SampleType (1) && p < SampleType (2))
            return p - SampleType (1);

        return std::fmod (p, SampleType (1));
    }

    SampleType valueAt (SampleType f) const
    {
        switch (shape)
        {
            case sine:
                return static_cast<SampleType> (
                    std::sin (2.0 * static_cast<double> (f * juce::MathConstants<SampleType>::pi)));
            case triangle:
                if (f < SampleType (0.25))
                    return 4 * f;
                if (f < SampleType (0.75))
                    return 2 - 4 * f;
                return 4 * f - 4;
            case square:
                return f < SampleType (0.5) ? SampleType (1) : SampleType (-1);
            case saw:
                return f < SampleType (0.5) ? 2 * f : 2 * f - 2;
            case ramp:
                return 2 * f - 1;
            default:
                return 0;
        }
    }
};

} // namespace DSPTools
