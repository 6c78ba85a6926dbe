/*
 * Runs the DSP tests without starting JUCE's GUI, stopping on assertions.
 */
#include <gtest/gtest.h>

#include "JuceAssertions.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    stopOnJuceAssertions();
    return RUN_ALL_TESTS();
}
