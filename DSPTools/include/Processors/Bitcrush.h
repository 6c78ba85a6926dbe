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
            buffer, bitDepth, [] (SampleType bits) { return Quantiser (levelCount (bits)); },
            [] (SampleType& sample, const Quantiser& quantiser) { sample = quantiser (sample); });
    }

    // 2^bits rounded to a whole number of levels (2..65536).
    static SampleType levelCount (SampleType bits)
    {
        return static_cast<SampleType> (std::round (std::pow (2.0, static_cast<double> (bits))));
    }

    // An odd level count spans -1..1; an even one starts one step above -1, so both include 0.
    static SampleType quantise (SampleType input, SampleType levels) { return Quantiser (levels) (input); }

private:
    // Quantisation to one level count, whose constants are worked out once.
    struct Quantiser
    {
        SampleType steps = 1;
        SampleType lowest = -1; // the lowest level of an even count
        SampleType span = 2;    // from the lowest level to 1
        bool odd = false;
        bool positionsSmall = true; // every position is NaN or lies in 0..2^23

        Quantiser() = default;

        explicit Quantiser (SampleType levels)
            : steps (levels - SampleType (1))
            , lowest (SampleType (2) / levels - SampleType (1))
            , span (SampleType (1) - lowest)
            , odd (static_cast<long> (levels) % 2 != 0)
            , positionsSmall (steps >= SampleType (1) && steps < SampleType (8388608))
        {
        }

        SampleType operator() (SampleType input) const
        {
            const auto x = std::clamp (input, SampleType (-1), SampleType (1));
            const auto position = (x + SampleType (1)) * steps * SampleType (0.5);
            const auto below = positionsSmall ? truncated (position) : std::floor (position);
            const auto fraction = position - below;

            if (odd)
            {
                const auto k = fraction >= SampleType (0.5) ? below + SampleType (1) : below;
                return SampleType (2) * k / steps - SampleType (1);
            }

            // A tie between two levels rounds down.
            const auto k = fraction > SampleType (0.5) ? below + SampleType (1) : below;
            return span * k / steps + lowest;
        }

        // std::floor of a position in 0..2^23, or NaN: truncation, which a loop can do in vector registers.
        static SampleType truncated (SampleType position)
        {
            return position == position ? static_cast<SampleType> (static_cast<int> (position)) : position;
        }
    };
};

} // namespace DSPTools
