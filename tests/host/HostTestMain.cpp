#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "QuietXErrors.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();
    return RUN_ALL_TESTS();
}
