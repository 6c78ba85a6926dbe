#pragma once

#include <cstddef>
#include <vector>

namespace DSPTools
{

// Base of the modulation sources: one block of control values in 0..1, read by sample index.
template <typename SampleType>
class ModulationSource
{
public:
    std::vector<SampleType> modulationBuffer;
    double sampleRate = 1.0;

    // Called once after creation, with the largest block size; the only place the buffer is sized.
    virtual void setup (int numSamples, double newSampleRate)
    {
        modulationBuffer.resize (static_cast<std::size_t> (numSamples));
        sampleRate = newSampleRate;
    }

    // Fills the first numSamples values for the coming block.
    virtual void prepareModulationBuffer (int /*numSamples*/) { }

    // Not virtual: the modulated parameters read the buffer directly.
    SampleType getModulationSample (int index) const
    {
        return modulationBuffer[static_cast<std::size_t> (index)];
    }

    virtual ~ModulationSource() = default;
};

} // namespace DSPTools
