/*
 * Supplies what the editor tests share: a plain desktop window, snapshots, positions in window
 * coordinates, access to parameters by id and a log of their change gestures. The free functions
 * are inline so that several test files can include them.
 */
#pragma once

#include <JuceHeader.h>

#include "MessageLoop.h"
#include "TemporaryHome.h"

#include <cstdlib>
#include <utility>
#include <vector>

// A borderless top-level window at the desktop's origin, so that window, peer and screen
// coordinates agree exactly.
class TestWindow : public juce::Component
{
public:
    TestWindow (int width, int height)
    {
        setOpaque (false);
        setBounds (0, 0, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~TestWindow() override { removeFromDesktop(); }
};

inline juce::Image snapshotOf (juce::Component& component)
{
    // A scale of 1 makes each image pixel one unit of the component, so tests can use component
    // coordinates to probe it.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::Point<float> centreOf (const juce::Component& component, const juce::Component& window)
{
    // getBounds() is relative to the parent, so the conversion has to start from the parent.
    return window.getLocalArea (component.getParentComponent(), component.getBounds()).getCentre().toFloat();
}

inline void setParameterValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
{
    auto* parameter = apvts.getParameter (id);
    // The host side works with 0 to 1, so the real value is converted first. The id must exist, as
    // the pointer is used unchecked.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    return apvts.getRawParameterValue (id)->load();
}

// Records the change gestures of every parameter of a processor, in order: id and true for a
// begin, false for an end.
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        // The processor is held by reference, so it has to outlive the log.
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    std::vector<std::pair<juce::String, bool>> events;

private:
    void parameterValueChanged (int, float) override { }

    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override
    {
        auto* parameter
            = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[parameterIndex]);
        events.emplace_back (parameter != nullptr ? parameter->getParameterID() : juce::String(),
                             gestureIsStarting);
    }

    juce::AudioProcessor& processor;
};
