#pragma once

#include "../Modulation/ModulationParameter.h"
#include "AudioEffect.h"

#include <algorithm>
#include <cmath>

namespace DSPTools
{

// Bit-depth reduction; a fractional bit count gives an in-between number of levels.
template <typename SampleType>
class Bitcrush : public AudioEffect<SampleType>
{
public:
    ModulationParameter<SampleType> bitDepth;

    void setup (double sampleRate, int /*samplesPerBlock*/, int numChannels, int numModulators) override
    {
        bitDepth.setup (sampleRate, numChannels, SampleType (16), SampleType (0.05), numModulators,
                        SampleType (1));
        bitDepth.minValue = SampleType (1);
        bitDepth.maxValue = SampleType (16);
    }

    void processAudio (AudioBufferInfo<SampleType>& buffer) override
    {
        this->processWithDerivedValue (
            buffer, bitDepth, [] (SampleType bits) { return levelCount (bits); },
            [] (SampleType& sample, SampleType levels) { sample = quantise (sample, levels); });
    }

    // 2^bits rounded to a whole number of levels (2..65536).
    static SampleType levelCount (SampleType bits)
    {
        return static_cast<SampleType> (std::round (std::pow (2.0, static_cast<double> (bits))));
    }

    // An odd level count spans -1..1; an even one starts one step above -1, so both include 0.
    static SampleType quantise (SampleType input, SampleType levels)
    {
        const auto x = std::clamp (input, SampleType (-1), SampleType (1));
        const auto steps = levels - SampleType (1);
        const auto position = (x + SampleType (1)) * steps * SampleType (0.5);
        const auto below = std::floor (position); // position >= 0, so this truncates
        const auto fraction = position - below;

        if (static_cast<long> (levels) % 2 != 0)
        {
            const auto k = fraction >= SampleType (0.5) ? below + SampleType (1) : below;
            return SampleType (2) * k / steps - SampleType (1);
        }

        // A tie between two levels rounds down.
        const auto k = fraction > SampleType (0.5) ? below + SampleType (1) : below;
        const auto lowest = SampleType (2) / levels - SampleType (1);
        return (SampleType (1) - lowest) * k / steps + lowest;
    }
};

} // namespace DSPTools
