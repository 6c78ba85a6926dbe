#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>

namespace DSPTools
{

// Links a control to a parameter as the framework's ParameterAttachment does, but its callback
// receives the parameter's own value, never the number of the change notification: that one is
// the host's as it was handed over, NaN or infinite where the parameter refused it, and the
// framework's attachment converts it before its callback runs.
class ParameterValueAttachment : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    // Called on the message thread with the parameter's denormalised value.
    ParameterValueAttachment (juce::RangedAudioParameter& parameterToFollow,
                              std::function<void (float)> parameterChangedCallback,
                              juce::UndoManager* undoManagerToUse = nullptr)
        : parameter (parameterToFollow)
        , undoManager (undoManagerToUse)
        , parameterChanged (std::move (parameterChangedCallback))
    {
        parameter.addListener (this);
    }

    ~ParameterValueAttachment() override
    {
        parameter.removeListener (this);
        cancelPendingUpdate();
    }

    void sendInitialUpdate() { handleAsyncUpdate(); }

    void setValueAsCompleteGesture (float newDenormalisedValue)
    {
        if (!changes (newDenormalisedValue))
            return;

        beginGesture();
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (newDenormalisedValue));
        endGesture();
    }

    void beginGesture()
    {
        if (undoManager != nullptr)
            undoManager->beginNewTransaction();

        parameter.beginChangeGesture();
    }

    void setValueAsPartOfGesture (float newDenormalisedValue)
    {
        if (changes (newDenormalisedValue))
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (newDenormalisedValue));
    }

    void endGesture() { parameter.endChangeGesture(); }

private:
    bool changes (float newDenormalisedValue) const
    {
        return parameter.getValue() != parameter.convertTo0to1 (newDenormalisedValue);
    }

    void parameterValueChanged (int, float) override
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            cancelPendingUpdate();
            handleAsyncUpdate();
        }
        else
        {
            triggerAsyncUpdate();
        }
    }

    void parameterGestureChanged (int, bool) override { }

    void handleAsyncUpdate() override
    {
        if (parameterChanged != nullptr)
            parameterChanged (parameter.convertFrom0to1 (parameter.getValue()));
    }

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void (float)> parameterChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueAttachment)
};

} // namespace DSPTools
