#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

// Hosts may hand over normalised values outside 0..1. The framework's switches kept such a value
// as it was and reported it back (1e30 for "limit"); every parameter now holds the nearest end.
TEST (HostValueRange, ValuesOutsideZeroToOneGiveTheNearestEnd)
{
    FenwoldanAudioProcessor processor;

    for (const auto value : { 1.5f, 1.0e30f, -0.5f, -1.0e30f })
        for (auto* parameter : processor.getParameters())
        {
            parameter->setValueNotifyingHost (value);
            EXPECT_EQ (parameter->getValue(), value > 0.0f ? 1.0f : 0.0f)
                << parameter->getName (64) << " given " << value;
        }
}
