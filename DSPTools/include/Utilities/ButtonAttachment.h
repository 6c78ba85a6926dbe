#pragma once

#include "ParameterValueAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace DSPTools
{

// Binds a toggle button to a parameter as the framework's button attachment does (on from the
// middle of the range up, a click as one complete gesture), but shows the parameter's own value.
class ButtonAttachment : private juce::Button::Listener
{
public:
    // The parameter and the button must outlive this attachment.
    ButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& buttonToUse,
                      juce::UndoManager* undoManager = nullptr)
        : button (buttonToUse)
        , attachment (
              parameter, [this] (float value) { setValue (value); }, undoManager)
    {
        attachment.sendInitialUpdate();
        button.addListener (this);
    }

    ~ButtonAttachment() override { button.removeListener (this); }

private:
    void setValue (float value)
    {
        const juce::ScopedValueSetter<bool> fromParameter (ignoreCallbacks, true);
        button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
    }

    void buttonClicked (juce::Button*) override
    {
        if (!ignoreCallbacks)
            attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
    }

    juce::Button& button;
    ParameterValueAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonAttachment)
};

} // namespace DSPTools
