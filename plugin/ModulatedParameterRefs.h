#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>

// The processor's view of one modulatable setting: its live raw values and, for the editor,
// the value it had after modulation in the last block. Owns nothing; the pointers live in the
// processor's parameter tree.
struct ModulatedParameterRefs
{
    std::atomic<float> modulatedValue { 0.0f };
    std::atomic<float>* value = nullptr;
    std::array<std::atomic<float>*, 2> amount {};
    std::array<std::atomic<float>*, 2> source {};

    // Resolves id and its slot parameters id + "MA"/"MS" + slot number.
    void resolve (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
    {
        value = rawValue (apvts, id);

        for (size_t slot = 0; slot < amount.size(); ++slot)
        {
            const auto number = juce::String ((int) slot + 1);
            amount[slot] = rawValue (apvts, id + "MA" + number);
            source[slot] = rawValue (apvts, id + "MS" + number);
        }
    }

    // Every id the processor reads exists in its layout; a null here means the two disagree.
    static std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
    {
        auto* raw = apvts.getRawParameterValue (id);
        jassert (raw != nullptr);
        return raw;
    }
};
