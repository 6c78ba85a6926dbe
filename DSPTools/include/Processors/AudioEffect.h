#pragma once

#include "../Utilities/AudioBufferInfo.h"

#include <cstddef>
#include <limits>

namespace DSPTools
{

template <typename SampleType>
class AudioEffect
{
public:
    // The sizes are limits: processAudio never gets more samples or channels than this.
    virtual void setup (double sampleRate, int samplesPerBlock, int numChannels, int numModulators) = 0;

    // Processes every channel of the block in place.
    virtual void processAudio (AudioBufferInfo<SampleType>& buffer) = 0;

    virtual ~AudioEffect() = default;

protected:
    // Runs every sample through apply (sample, derived), where derived = derive (the parameter's
    // value at that sample). Deriving is the costly part, so it is only redone while the value moves.
    template <typename Parameter, typename Derive, typename Apply>
    static void processWithDerivedValue (AudioBufferInfo<SampleType>& buffer, Parameter& parameter,
                                         Derive derive, Apply apply)
    {
        for (std::size_t ch = 0; ch < buffer.channelPointers.size(); ++ch)
        {
            auto* samples = buffer.channelPointers[ch];
            auto lastValue
                = std::numeric_limits<SampleType>::quiet_NaN(); // equals nothing: the first sample counts
            SampleType derived = 0;

            for (int j = 0; j < buffer.numSamples; ++j)
            {
                const auto value = parameter.getNextModulatedParameterValue (static_cast<int> (ch), j);
                if (!(value == lastValue))
                {
                    derived = derive (value);
                    lastValue = value;
                }
                apply (samples[j], derived);
            }
        }
    }
};

} // namespace DSPTools
