#pragma once

#include "../Utilities/AudioBufferInfo.h"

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
};

} // namespace DSPTools
