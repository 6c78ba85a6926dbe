/*
 * Hands a parameter a NaN or an infinity and checks that the attachment's callback receives the
 * value the parameter kept, once, through the message loop.
 */
#include "Utilities/ParameterValueAttachment.h"
#include "EditorTestSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
// A number the host hands over that the parameter refuses, on the message thread or another one.
struct RefusedCase
{
    const char* name;
    // In the normalised scale that setValueNotifyingHost takes, unlike the -12 set in the
    // parameter's own units.
    float handedOver;
    bool fromAnotherThread;
};

void PrintTo (const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedValue : public ::testing::TestWithParam<RefusedCase>
{
};
} // namespace

TEST_P (RefusedValue, ReachesTheCallbackAsTheParametersOwnValue)
{
    FenwoldanAudioProcessor processor;
    auto* gain = processor.apvts.getParameter ("gain");
    setParameterValue (processor.apvts, "gain", -12.0f);
    std::vector<float> received;
    // Created after the -12 is set, so that change is not among the received values. Declared
    // after the vector, it is destroyed first, and its callback never writes to a dead one.
    DSPTools::ParameterValueAttachment attachment (*gain,
                                                   [&received] (float value) { received.push_back (value); });

    const auto handOver = [gain] { gain->setValueNotifyingHost (GetParam().handedOver); };
    // Joined before messages are pumped, so the hand-over is complete and just the delivery
    // remains.
    if (GetParam().fromAnotherThread)
        std::thread (handOver).join();
    else
        handOver();

    ASSERT_TRUE (pumpMessagesUntil ([&received] { return !received.empty(); }, 1000));
    // One refused number must give one callback, not a second one with the raw value.
    ASSERT_EQ (received.size(), 1u);
    EXPECT_FLOAT_EQ (received.front(), -12.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Numbers, RefusedValue,
    ::testing::Values (RefusedCase { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
                       RefusedCase { "NaNFromAnotherThread", std::numeric_limits<float>::quiet_NaN(), true },
                       RefusedCase { "Infinity", std::numeric_limits<float>::infinity(), false },
                       RefusedCase { "MinusInfinityFromAnotherThread",
                                     -std::numeric_limits<float>::infinity(), true }),
    [] (const auto& info) { return std::string (info.param.name); });
