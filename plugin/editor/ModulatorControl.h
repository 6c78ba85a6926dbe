#pragma once

#include "ModulatorSlider.h"

// One modulation slot beside a knob: the small amount knob and the source's short name. A drop
// target for source handles; a held press or a pop-up click opens the slot menu.
class ModulatorControl : public juce::Component,
                         public juce::DragAndDropTarget,
                         public juce::Value::Listener,
                         private juce::Timer
{
public:
    ModulatorControl (juce::AudioProcessorValueTreeState& apvts, juce::String amountID, juce::String sourceID,
                      ModulatorSlider::Direction direction, std::vector<juce::Colour> colours);
    ~ModulatorControl() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void valueChanged (juce::Value&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // Shows the slot menu ("Remove Modulator", "Select Modulator") asynchronously.
    void makeMenu();

    // The slot's current source index (0 none).
    int getModIndex() const;

    float dragAmount = 0.0f;
    std::unique_ptr<ModulatorSlider> modulatorSlider;
    ModulatorSlider::Direction direction;
    juce::Rectangle<float> labelArea;
    juce::StringArray shortNames;
    juce::StringArray fullNames;

private:
    void timerCallback() override;
    void setDragHover (bool shouldHover);
    void paintRemoveSymbol (juce::Graphics&, float margin) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorControl)
};
