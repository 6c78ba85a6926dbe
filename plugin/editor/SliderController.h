#pragma once

#include "AnimatedSlider.h"
#include "DisplayPoll.h"
#include "ModulatorControl.h"

#include <Utilities/SliderAttachment.h>

#include <atomic>
#include <memory>
#include <vector>

// A captioned knob bound to one parameter, with one modulation slot widget per slot. It keeps
// the knob's modulation rings and live value tick up to date and passes source drops on the
// knob to its lowest free slot.
class SliderController : public juce::Component, public juce::DragAndDropTarget, public juce::Slider::Listener
{
public:
    SliderController();
    ~SliderController() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void sliderValueChanged (juce::Slider*) override;

    // Called once, right after construction. numSlots is 2 for the modulatable parameters, 0 otherwise.
    void setParameter (juce::String name, juce::String suffix, juce::String paramID,
                       juce::AudioProcessorValueTreeState& apvts, int numSlots,
                       ModulatorSlider::Direction direction, std::vector<juce::Colour> colours);

    // Recomputes the modulation rings and repaints the knob.
    void updateDisplay();

    // The owner starts the poll of modParam, about every 30 ms, for the modulatable knobs.
    void startPolling();
    bool isPolling() const;

    int dropSlotIndex = 0;
    AnimatedSlider slider;
    juce::Label label;
    std::unique_ptr<DSPTools::SliderAttachment> attachment;
    std::vector<std::unique_ptr<ModulatorControl>> modulators;
    std::vector<int> lastModSource;
    // The processor's published modulated value; stays null for knobs without slots.
    std::atomic<float>* modParam = nullptr;
    double displayPower = 1.0;
    int layoutMode = 0;

private:
    void readPublishedValues();
    void postUpdateDisplay();
    void updateModulatedProportion();
    float arcEndProportion (const ModulatorControl&);

    std::unique_ptr<DisplayPoll> displayPoll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderController)
};
