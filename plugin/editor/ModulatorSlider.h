#pragma once

#include <JuceHeader.h>

#include <Utilities/ParameterValueAttachment.h>
#include <Utilities/SliderAttachment.h>

#include <memory>
#include <vector>

// The small amount knob of one modulation slot, bound to the slot's amount and source parameters.
// It takes no mouse input itself: its ModulatorControl forwards every event.
class ModulatorSlider : public juce::Component
{
public:
    // The side to which the small knob is dragged to remove the source.
    enum Direction
    {
        left = 0,
        right = 1
    };

    ModulatorSlider (juce::AudioProcessorValueTreeState& apvts, juce::String amountID, juce::String sourceID,
                     Direction direction, std::vector<juce::Colour> colours);
    ~ModulatorSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Sets the source parameter to index as one complete host gesture, unless it is already set.
    void setModIndex (int index);

    juce::Slider slider;
    std::unique_ptr<DSPTools::SliderAttachment> amountAttachment;
    std::unique_ptr<DSPTools::ParameterValueAttachment> sourceAttachment;
    juce::AudioProcessorValueTreeState& apvts;
    int savedX = 0;
    juce::Value modIndex;
    Direction direction;
    bool hasSource = false;
    bool dragHover = false;
    std::vector<juce::Colour> colours;

private:
    void sourceChanged (float newSource);
    void removeSource();
    juce::Colour colourForSource (int source) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorSlider)
};
