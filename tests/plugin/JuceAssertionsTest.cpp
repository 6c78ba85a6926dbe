#include "JuceAssertions.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// The child runs this program again from main(), where the test programs install the check.
class JuceAssertionsTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "threadsafe"); }
};

std::string stoppedAt (const std::string& location)
{
    return "stopped on a JUCE assertion at " + location;
}

void assertOnAnotherThread()
{
    std::thread ([] { jassertfalse; }).join();
    std::exit (0);
}
} // namespace

// The mistake the processor benchmark's baseline once made: a resampler given a rate of 0,
// inside the JUCE copy the plug-in compiles.
TEST_F (JuceAssertionsTest, OneInsideJuceStopsTheProgramNamingItsFileAndLine)
{
    const auto resampleAtNoRate = []
    {
        juce::ToneGeneratorAudioSource tone;
        juce::ResamplingAudioSource resampler (&tone, false);
        resampler.setResamplingRatio (0.0);
        std::exit (0);
    };

    EXPECT_EXIT (resampleAtNoRate(), testing::ExitedWithCode (1),
                 stoppedAt ("juce_ResamplingAudioSource.cpp:40"));
}

TEST_F (JuceAssertionsTest, OneOnAnotherThreadStopsTheProgram)
{
    EXPECT_EXIT (assertOnAnotherThread(), testing::ExitedWithCode (1),
                 stoppedAt ("JuceAssertionsTest.cpp:[0-9]+"));
}
