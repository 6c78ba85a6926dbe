#pragma once

#include "../Utilities/AudioBufferInfo.h"

#include <algorithm>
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
    // The parameters' values are drawn a chunk at a time into a buffer on the stack.
    static constexpr int chunkSize = 64;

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

            forEachChunkOfValues (parameter, static_cast<int> (ch), buffer.numSamples,
                                  [&] (int start, const SampleType* values, int count, bool steady)
                                  {
                                      auto* chunk = samples + start;

                                      // derive gives the same for the same value, NaN included.
                                      if (steady)
                                      {
                                          if (!(values[0] == lastValue))
                                          {
                                              derived = derive (values[0]);
                                              lastValue = values[0];
                                          }

                                          for (int j = 0; j < count; ++j)
                                              apply (chunk[j], derived);

                                          return;
                                      }

                                      for (int j = 0; j < count; ++j)
                                      {
                                          if (!(values[j] == lastValue))
                                          {
                                              derived = derive (values[j]);
                                              lastValue = values[j];
                                          }

                                          apply (chunk[j], derived);
                                      }
                                  });
        }
    }
};

} // namespace DSPTools
