#pragma once

#include "../Utilities/AudioBufferInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

    // The parameters' values are drawn a chunk at a time into a buffer on the stack.
    static constexpr int chunkSize = 64;

    // Calls use (channel, start, values, count, steady, fromFirst) for consecutive chunks of the next
    // numSamples values of every channel, chunk after chunk; steady says that all values of the chunk
    // are the same. A channel that stands exactly where channel 0 stood before the chunk
    // takes over channel 0's values and state instead of working the same ones out again: fromFirst.
    template <typename Parameter, typename Use>
    static void forEachChunkOfChannelValues (Parameter& parameter, std::size_t numChannels, int numSamples,
                                             Use use)
    {
        constexpr std::size_t maxAlike = 64;
        SampleType first[chunkSize];
        SampleType own[chunkSize];

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto count = std::min (chunkSize, numSamples - start);
            std::uint64_t alike = 0;

            for (std::size_t ch = 1; ch < std::min (numChannels, maxAlike); ++ch)
                if (parameter.channelsAlike (0, ch))
                    alike |= std::uint64_t (1) << ch;

            bool firstSteady = false;

            for (std::size_t ch = 0; ch < numChannels; ++ch)
            {
                if (ch < maxAlike && ((alike >> ch) & 1) != 0)
                {
                    parameter.copyChannelState (0, ch);
                    use (ch, start, static_cast<const SampleType*> (first), count, firstSteady, true);
                    continue;
                }

                auto* values = ch == 0 ? first : own;
                const auto steady
                    = parameter.getNextModulatedParameterValues (static_cast<int> (ch), start, values, count);
                firstSteady = ch == 0 ? steady : firstSteady;
                use (ch, start, static_cast<const SampleType*> (values), count, steady, false);
            }
        }
    }

protected:
    // Calls use (start, values, count, steady) for consecutive chunks of the next numSamples values of a
    // channel; steady says that all values of the chunk are the same.
    template <typename Parameter, typename Use>
    static void forEachChunkOfValues (Parameter& parameter, int channel, int numSamples, Use use)
    {
        SampleType values[chunkSize];

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto count = std::min (chunkSize, numSamples - start);
            const auto steady = parameter.getNextModulatedParameterValues (channel, start, values, count);
            use (start, values, count, steady);
        }
    }

    // Runs every sample through apply (sample, derived), where derived = derive (the parameter's
    // value at that sample). Deriving is the costly part, so it is only redone while the value moves,
    // and a channel that gets channel 0's values gets its derived values too. derive gives the same for
    // the same value, NaN included.
    template <typename Parameter, typename Derive, typename Apply>
    static void processWithDerivedValue (AudioBufferInfo<SampleType>& buffer, Parameter& parameter,
                                         Derive derive, Apply apply)
    {
        // Channel 0's derived values, and those of the other channels that work out their own.
        using Value = decltype (derive (SampleType()));

        struct Derived
        {
            SampleType lastValue = std::numeric_limits<SampleType>::quiet_NaN(); // equals nothing
            Value value {};
            Value array[chunkSize];
        };

        Derived first, own;

        forEachChunkOfChannelValues (
            parameter, buffer.channelPointers.size(), buffer.numSamples,
            [&] (std::size_t ch, int start, const SampleType* values, int count, bool steady, bool fromFirst)
            {
                auto* chunk = buffer.channelPointers[ch] + start;
                auto& d = ch == 0 || fromFirst ? first : own;

                if (steady)
                {
                    if (!(values[0] == d.lastValue))
                    {
                        d.value = derive (values[0]);
                        d.lastValue = values[0];
                    }

                    const auto value = d.value; // a local copy, which the samples' stores cannot touch

                    for (int j = 0; j < count; ++j)
                        apply (chunk[j], value);

                    return;
                }

                if (!fromFirst)
                {
                    for (int j = 0; j < count; ++j)
                    {
                        if (!(values[j] == d.lastValue))
                        {
                            d.value = derive (values[j]);
                            d.lastValue = values[j];
                        }

                        d.array[j] = d.value;
                    }
                }

                for (int j = 0; j < count; ++j)
                    apply (chunk[j], d.array[j]);
            });
    }
};

} // namespace DSPTools
