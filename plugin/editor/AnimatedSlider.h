#pragma once

#include <JuceHeader.h>

#include <vector>

// One modulation slot's ring on a knob: its source and where the reachable range ends.
struct ModulationArc
{
    int source = 0;
    float endProportion = 0.0f;
};

// A rotary knob that carries what the look-and-feel needs to draw the modulation rings and the
// live value tick.
class AnimatedSlider : public juce::Slider
{
public:
    AnimatedSlider() = default;
    ~AnimatedSlider() override;

    // One entry per modulation slot of the owning knob; written only by SliderController.
    std::vector<ModulationArc> modulationArcs;
    // The modulated value the processor published, as a proportion of the knob's travel.
    float modulatedProportion = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedSlider)
};
