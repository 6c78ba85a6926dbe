#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <vector>

// Hosts hand normalised values over unchecked, and the framework's parameters take a NaN or an
// infinite one in (NaN passes their clamps, infinity becomes an end of the range). The guard puts
// such a parameter back to the value it had, before the parameter tree hears of the change: made
// after the tree, it listens after the tree's own listeners, and the framework calls the last
// added first. Any thread, no allocation.
class FiniteParameterGuard : private juce::AudioProcessorParameter::Listener
{
public:
    explicit FiniteParameterGuard (const juce::Array<juce::AudioProcessorParameter*>& parametersToGuard);
    ~FiniteParameterGuard() override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override { }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<std::atomic<float>> lastValues; // normalised, by parameter index

    JUCE_DECLARE_NON_COPYABLE (FiniteParameterGuard)
};
