#pragma once

#include "ParameterValueAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace DSPTools
{

// Binds a group of toggle buttons to one choice parameter: exactly the button of the current
// choice is lit, and a click sets the parameter as one complete host gesture. With offsetByOne,
// choice 0 lights no button and button i stands for choice i + 1.
class RadioButtonAttachment
{
public:
    RadioButtonAttachment() = default;

    // The button's onClick is replaced; the button must be destroyed before this attachment.
    void addButton (juce::Button* button)
    {
        const auto index = (int) buttons.size();
        button->setClickingTogglesState (true);
        button->onClick = [this, button, index] { buttonClicked (*button, index); };
        buttons.push_back (button);
    }

    // paramID must name a parameter of apvts.
    void setParameter (juce::AudioProcessorValueTreeState& apvts, juce::String paramID)
    {
        auto* parameter = apvts.getParameter (paramID);
        jassert (parameter != nullptr);
        attachment = std::make_unique<ParameterValueAttachment> (*parameter, [this] (float value)
                                                                 { parameterChanged (value); });
        attachment->sendInitialUpdate();
    }

private:
    void parameterChanged (float value)
    {
        const auto lit = offsetByOne ? value - 1.0f : value;

        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState ((float) i == lit, juce::dontSendNotification);
    }

    // Runs after the button has flipped its own toggle state.
    void buttonClicked (juce::Button& button, int index)
    {
        if (attachment == nullptr)
        {
            // Not bound yet: undo the button's own flip, there is no parameter to follow.
            button.setToggleState (!button.getToggleState(), juce::dontSendNotification);
            return;
        }

        if (offsetByOne)
        {
            attachment->setValueAsCompleteGesture (button.getToggleState() ? (float) (index + 1) : 0.0f);
            return;
        }

        button.setToggleState (true, juce::dontSendNotification);
        attachment->setValueAsCompleteGesture ((float) index);
    }

    std::unique_ptr<ParameterValueAttachment> attachment;
    std::vector<juce::Button*> buttons;

public:
    // Set by the owner before use.
    bool offsetByOne = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButtonAttachment)
};

} // namespace DSPTools
