#pragma once

#include "DisplayPoll.h"

#include <JuceHeader.h>

#include <Utilities/ParameterValueAttachment.h>

#include <atomic>
#include <memory>
#include <vector>

// Bar editor of the step sequencer: one bar per active step, drawn with the mouse, widths following
// the swing, tops rounded by the smoothing and the playing step highlighted.
class StepSequencerComponent : public juce::Component
{
public:
    StepSequencerComponent();
    ~StepSequencerComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void setup (juce::String stepIDPrefix, juce::String numStepsID, juce::String swingID,
                juce::AudioProcessorValueTreeState& apvts, int maxSteps);
    void setCurrentStep (std::atomic<int>* newCurrentStep);
    void setStepSmooth (std::atomic<float>* newStepSmooth);

    juce::Colour barColour;
    juce::Colour currentBarColour;
    juce::Colour laneColour;

private:
    void readPublishedValues();

    void startPolling();
    int findStepUnder (float x) const;
    DSPTools::ParameterValueAttachment* attachmentOf (int stepIndex) const;
    void beginStepGesture (int stepIndex);
    void endStepGesture (int stepIndex);
    void setStepCount (float value);

    std::vector<float> steps;
    std::vector<std::unique_ptr<DSPTools::ParameterValueAttachment>> stepAttachments;
    std::unique_ptr<DSPTools::ParameterValueAttachment> numStepsAttachment;
    std::unique_ptr<DSPTools::ParameterValueAttachment> swingAttachment;
    int dragIndex;
    float swing;
    std::atomic<int>* currentStep;
    std::atomic<float>* stepSmooth;
    // What the last poll read: a repaint only when the playing step or the smoothing moved.
    int polledStep = -1;
    float polledSmooth = 0.0f;
    std::unique_ptr<DisplayPoll> displayPoll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSequencerComponent)
};
