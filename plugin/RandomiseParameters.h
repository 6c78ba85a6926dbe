#pragma once

#include <JuceHeader.h>

#include <vector>

// Sets a fixed list of parameters to random values, each as its own host-visible edit.
class RandomiseParameters
{
public:
    struct ParamSettings
    {
        juce::String paramID;
        juce::NormalisableRange<float> range;
    };

    explicit RandomiseParameters (juce::AudioProcessorValueTreeState& apvts,
                                  std::vector<ParamSettings> settings = {});

    // Message thread: a freshly seeded generator on every call.
    void randomiseParams();

    std::vector<ParamSettings> settings;

private:
    juce::AudioProcessorValueTreeState* apvts;
};
