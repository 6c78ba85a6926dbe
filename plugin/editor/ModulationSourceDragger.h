#pragma once

#include <JuceHeader.h>

// The handle from which a modulation source is dragged onto a knob or a modulation slot.
class ModulationSourceDragger : public juce::Component
{
public:
    // What every drop target checks: the drag's description and the source index property.
    static inline const juce::String dragDescription { "Modulator Source" };
    static inline const juce::Identifier modIndexProperty { "ModIndex" };

    ModulationSourceDragger();
    ~ModulationSourceDragger() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Set by the owner after construction (1 LFO, 2 step sequencer, 3 envelope).
    int modIndex = 0;
    juce::Colour colour { juce::Colours::white };

    // True for a drag that a handle started.
    static bool isModulationSourceDrag (const juce::DragAndDropTarget::SourceDetails&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSourceDragger)
};
