#pragma once

namespace DSPTools
{

// Linear ramp towards a target over a fixed time. Owners write the fields directly to reset it.
template <typename SampleType>
struct SmoothedValue
{
    SampleType current = 0;
    SampleType target = 0;
    SampleType step = 0;
    SampleType rampSeconds = 0;
    int countdown = 0;
    double sampleRate = 1.0;

    void setTargetValue (SampleType v)
    {
        if (v == target)
            return;

        target = v;

        // A running ramp is left alone; its end returns the new target anyway.
        if (v == current)
            return;

        if (rampSeconds > 0)
        {
            const double rampSamples = static_cast<double> (rampSeconds) * sampleRate;
            step = static_cast<SampleType> (static_cast<double> (v - current) / rampSamples);
            countdown = static_cast<int> (rampSamples);
        }
        else
        {
            step = v - current;
            countdown = 1;
        }
    }

    SampleType getNextValue()
    {
        if (countdown == 0)
            return target;

        --countdown;
        current = current + step;
        return current;
    }
};

} // namespace DSPTools
