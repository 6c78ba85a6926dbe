#pragma once

#include "../Utilities/SmoothedValue.h"
#include "ModulationSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

    // Fills values with what numSamples calls of getNextModulatedParameterValue, at the sample indices
    // from firstIndex on, would return, and leaves the same state behind. True when they are all the same.
    bool getNextModulatedParameterValues (const int& channel, const int& firstIndex, SampleType* values,
                                          const int& numSamples)
    {
        if (numSamples <= 0)
            return true;

        const auto ch = static_cast<std::size_t> (channel);

        if (anySlotActive() && !sources.empty())
        {
            modulatedValues (ch, firstIndex, values, numSamples);
            return false;
        }

        // Unmodulated, the smoother's ramp gives the first values and its target the rest.
        auto& smoother = valueSmoothers[ch];
        int i = 0;

        for (; i < numSamples && smoother.countdown > 0; ++i)
        {
            currentValue[ch] = smoother.getNextValue();
            values[i] = limitedToBounds (currentValue[ch]);
        }

        if (i == numSamples)
            return false;

        const auto steady = i == 0;
        currentValue[ch] = smoother.target;
        std::fill (values + i, values + numSamples, limitedToBounds (smoother.target));
        return steady;
    }

    // True when channel b stands exactly where channel a does, so that it would give the same values.
    bool channelsAlike (std::size_t a, std::size_t b) const
    {
        if (!sameState (valueSmoothers[a], valueSmoothers[b]))
            return false;

        for (const auto& slot : amountSmoothers)
            if (!sameState (slot[a], slot[b]))
                return false;

        return true;
    }

    // Puts channel to where channel from stands, as if it had drawn the same values.
    void copyChannelState (std::size_t from, std::size_t to)
    {
        valueSmoothers[to] = valueSmoothers[from];
        currentValue[to] = currentValue[from];

        for (auto& slot : amountSmoothers)
            slot[to] = slot[from];
    }

    // v within minValue..maxValue; what getNextModulatedParameterValue returns for currentValue.
    // NaN (a source fed with NaN) gives minValue, so that no length or index derived from it is undefined.
    SampleType limitedToBounds (SampleType v) const
    {
        return !(v >= minValue) ? minValue : std::min (v, maxValue);
    }

private:
    template <typename T>
    static bool sameBits (const T& a, const T& b)
    {
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }

    static bool sameState (const SmoothedValue<SampleType>& a, const SmoothedValue<SampleType>& b)
    {
        return sameBits (a.current, b.current) && sameBits (a.target, b.target) && sameBits (a.step, b.step)
               && sameBits (a.rampSeconds, b.rampSeconds) && a.countdown == b.countdown
               && sameBits (a.sampleRate, b.sampleRate);
    }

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
        for (const bool active : slotActive)
            if (active)
                return true;

        return false;
    }

    // The per-sample path of getNextModulatedParameterValue for a whole block. An amount at rest keeps
    // giving its target, so its shaping is worked out once.
    void modulatedValues (std::size_t ch, int firstIndex, SampleType* values, int numSamples)
    {
        const auto numSlots = sources.size();
        constexpr std::size_t maxSlots = 8;

        if (numSlots > maxSlots)
        {
            for (int i = 0; i < numSamples; ++i)
                values[i] = getNextModulatedParameterValue (static_cast<int> (ch), firstIndex + i);

            return;
        }

        // Worked on in local copies, which the stores into values cannot touch.
        const SampleType* slotSamples[maxSlots];
        SampleType restingAmount[maxSlots];
        SmoothedValue<SampleType> amounts[maxSlots];

        for (std::size_t slot = 0; slot < numSlots; ++slot)
        {
            const auto& source = sources[slot];
            slotSamples[slot] = source != nullptr ? source->modulationBuffer.data() + firstIndex : nullptr;
            amounts[slot] = amountSmoothers[slot][ch];
            restingAmount[slot] = shapeAmount (amounts[slot].target);
        }

        auto smoother = valueSmoothers[ch];
        auto current = currentValue[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            SampleType sum = 0;

            for (std::size_t slot = 0; slot < numSlots; ++slot)
            {
                const auto amount = amounts[slot].countdown == 0 ? restingAmount[slot]
                                                                 : shapeAmount (amounts[slot].getNextValue());

                if (slotSamples[slot] != nullptr)
                    sum = sum + amount * slotSamples[slot][i];
            }

            current = applyModulation (smoother.getNextValue(), sum);
            values[i] = limitedToBounds (current);
        }

        for (std::size_t slot = 0; slot < numSlots; ++slot)
            amountSmoothers[slot][ch] = amounts[slot];

        valueSmoothers[ch] = smoother;
        currentValue[ch] = current;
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
