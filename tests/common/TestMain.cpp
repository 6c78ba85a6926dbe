/*
 * Runs the GoogleTest suites with JUCE's GUI initialised and stops at the first JUCE assertion.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "JuceAssertions.h"
#include "QuietXErrors.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    stopOnJuceAssertions();
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();
    return RUN_ALL_TESTS();
}
