#pragma once

#include "../Utilities/SmoothedValue.h"
#include "ModulationSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace DSPTools
{

// One modulatable control value: a smoothed base value per channel, pushed towards its bounds by the
// sum of its slots (a smoothed amount times a source each).
template <typename SampleType>
class ModulationParameter
{
public:
    std::vector<std::shared_ptr<ModulationSource<SampleType>>> sources;
    std::vector<std::vector<SmoothedValue<SampleType>>> amountSmoothers; // [slot][channel]
    SampleType minValue = 0;
    SampleType maxValue = 0;
    std::vector<SmoothedValue<SampleType>> valueSmoothers; // [channel]
    std::vector<SampleType> currentValue;                  // [channel], before the final clamp
    std::vector<bool> slotActive;                          // [slot]
    SampleType power = 1;

    // The bounds are left to the owner, who sets them after this and before the first value is drawn.
    void setup (const double& sampleRate, const int& numChannels, const SampleType& initialValue,
                const SampleType& smoothingSeconds, const int& numModulators, const SampleType& newPower)
    {
        const auto slots = static_cast<std::size_t> (numModulators);
        const auto channels = static_cast<std::size_t> (numChannels);

        sources.resize (slots);
        amountSmoothers.resize (slots);
        valueSmoothers.resize (channels);
        slotActive.resize (slots);
        currentValue.resize (channels);

        for (std::size_t slot = 0; slot < slots; ++slot)
        {
            amountSmoothers[slot].resize (channels);

            for (auto& smoother : amountSmoothers[slot])
                smoother = atRest (0, smoothingSeconds, sampleRate);

            slotActive[slot] = false;
        }

        for (auto& smoother : valueSmoothers)
            smoother = atRest (initialValue, smoothingSeconds, sampleRate);

        power = newPower;
    }

    // Once per block, before the block is drawn; amounts holds one value per slot in -1..1.
    void setParameterValue (const SampleType& value, const std::vector<SampleType>& amounts)
    {
        for (std::size_t slot = 0; slot < amountSmoothers.size(); ++slot)
            for (auto& smoother : amountSmoothers[slot])
                smoother.setTargetValue (amounts[slot]);

        for (auto& smoother : valueSmoothers)
            smoother.setTargetValue (value);
    }

    // Each channel must call this once per sample, in sample order: it advances that channel's ramps.
    SampleType getNextModulatedParameterValue (const int& channel, const int& sampleIndex)
    {
        const auto ch = static_cast<std::size_t> (channel);
        auto v = valueSmoothers[ch].getNextValue();

        // Idle amounts stay frozen and resume where they stopped once a slot becomes active.
        if (anySlotActive() && !sources.empty())
            v = applyModulation (v, sumOfSlots (ch, sampleIndex));

        currentValue[ch] = v;
        return limitedToBounds (v);
    }

    // v within minValue..maxValue; what getNextModulatedParameterValue returns for currentValue.
    // NaN (a source fed with NaN) gives minValue, so that no length or index derived from it is undefined.
    SampleType limitedToBounds (SampleType v) const
    {
        return !(v >= minValue) ? minValue : std::min (v, maxValue);
    }

private:
    static SmoothedValue<SampleType> atRest (SampleType value, SampleType rampSeconds, double sampleRate)
    {
        SmoothedValue<SampleType> smoother;
        smoother.current = value;
        smoother.target = value;
        smoother.rampSeconds = rampSeconds;
        smoother.sampleRate = sampleRate;
        return smoother;
    }

    bool anySlotActive() const
    {
        return std::find (slotActive.begin(), slotActive.end(), true) != slotActive.end();
    }

    SampleType shapeAmount (SampleType a) const
    {
        if (power == 1)
            return a;

        if (a < 0)
            return -std::pow (std::abs (a), power);

        return static_cast<SampleType> (
            std::pow (static_cast<double> (a), 1.0 / static_cast<double> (power)));
    }

    // Every slot's amount advances, with or without a source.
    SampleType sumOfSlots (std::size_t channel, int sampleIndex)
    {
        SampleType sum = 0;

        for (std::size_t slot = 0; slot < sources.size(); ++slot)
        {
            const auto amount = shapeAmount (amountSmoothers[slot][channel].getNextValue());

            if (sources[slot] != nullptr)
                sum = sum + amount * sources[slot]->getModulationSample (sampleIndex);
        }

        return sum;
    }

    // A full push reaches the bound on its side; a partial one covers that share of the room left.
    SampleType applyModulation (SampleType v, SampleType sum) const
    {
        if (sum == 0)
            return v;

        const auto c = std::clamp (sum, SampleType (-1), SampleType (1));

        if (c > 0)
            return v + c * (maxValue - v);

        return v + c * (v - minValue);
    }
};

} // namespace DSPTools
