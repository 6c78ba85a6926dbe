#pragma once

namespace DSPTools
{

// Interface of the toolkit's oscillators.
template <typename SampleType>
class Oscillator
{
public:
    virtual void setup (const double& sampleRate) = 0;
    virtual void setFrequency (const SampleType& hz) = 0;

    // Value at the own phase, which then advances by the own increment.
    virtual SampleType getNextSample() = 0;

    // Value at the given phase, which then advances by the own increment.
    virtual SampleType getNextSample (SampleType& phase) = 0;

    // Value at the given phase, which then advances by the given increment when advance is set.
    virtual SampleType getNextSample (SampleType& phase, const SampleType& increment, const bool& advance)
        = 0;

    virtual void incrementPhase (SampleType& phase, const SampleType& increment) = 0;

    virtual ~Oscillator() = default;
};

} // namespace DSPTools
