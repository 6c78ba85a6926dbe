#pragma once

#include <vector>

namespace DSPTools
{

// A view of one block: the effects process these channels in place. Owns no samples.
template <typename SampleType>
struct AudioBufferInfo
{
    std::vector<SampleType*> channelPointers;
    int numSamples = 0;
};

} // namespace DSPTools
