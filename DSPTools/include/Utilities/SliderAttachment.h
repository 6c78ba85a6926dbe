/*
 * Keeps a slider and a parameter in step in both directions. Construction first gives the slider
 * the parameter's text conversion, default and range, then its current value, and only then starts
 * listening to it. Parameter changes arrive through the attachment's callback and move the slider,
 * while slider moves go back through the attachment as parts of a gesture. A flag shared by the
 * two paths stops a parameter change from being written back.
 */
#pragma once

#include "ParameterValueAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace DSPTools
{

// Binds a slider to a parameter as the framework's slider attachment does (range, snapping,
// texts, double-click default, drags as gestures), but shows the parameter's own value.
class SliderAttachment : private juce::Slider::Listener
{
public:
    // The parameter and the slider must outlive this attachment.
    SliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& sliderToUse,
                      juce::UndoManager* undoManager = nullptr)
        : slider (sliderToUse)
        , attachment (
              parameter, [this] (float value) { setValue (value); }, undoManager)
    {
        // Both text functions go through the normalised 0 to 1 value. They stay on the slider
        // after this attachment is gone and hold the parameter by reference.
        slider.valueFromTextFunction = [&parameter] (const juce::String& text)
        { return (double) parameter.convertFrom0to1 (parameter.getValueForText (text)); };
        slider.textFromValueFunction = [&parameter] (double value)
        { return parameter.getText (parameter.convertTo0to1 ((float) value), 0); };
        slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
        slider.setNormalisableRange (sliderRangeOf (parameter.getNormalisableRange()));

        attachment.sendInitialUpdate();
        // Called explicitly because the initial update notifies nothing when the slider already
        // holds that value.
        slider.valueChanged();
        slider.addListener (this);
    }

    ~SliderAttachment() override { slider.removeListener (this); }

private:
    using Range = juce::NormalisableRange<float>;
    using Remap = float (Range::*) (float) const noexcept;

    // The parameter's mapping and snapping, kept whatever ends the slider gives the range.
    static juce::NormalisableRange<double> sliderRangeOf (const Range& range)
    {
        const auto following = [range] (Remap remap)
        {
            // Mutable because each call writes the slider's ends into its own copy of the range.
            // With a linear 0 to 10 range and ends 0 and 20, value 5 maps to 0.25, not 0.5.
            return [mapping = range, remap] (double start, double end, double value) mutable
            {
                mapping.start = (float) start;
                mapping.end = (float) end;
                return (double) (mapping.*remap) ((float) value);
            };
        };

        juce::NormalisableRange<double> sliderRange { range.start, range.end,
                                                      following (&Range::convertFrom0to1),
                                                      following (&Range::convertTo0to1),
                                                      following (&Range::snapToLegalValue) };
        // The constructor taking functions leaves these three at their defaults. The slider
        // derives its displayed decimal places from the interval.
        sliderRange.interval = range.interval;
        sliderRange.skew = range.skew;
        sliderRange.symmetricSkew = range.symmetricSkew;
        return sliderRange;
    }

    void setValue (float value)
    {
        // The notification must be synchronous: an asynchronous one would arrive after the flag is
        // restored and be sent to the parameter.
        const juce::ScopedValueSetter<bool> fromParameter (ignoreCallbacks, true);
        slider.setValue (value, juce::sendNotificationSync);
    }

    void sliderValueChanged (juce::Slider*) override
    {
        if (!ignoreCallbacks)
            attachment.setValueAsPartOfGesture ((float) slider.getValue());
    }

    // With an undo manager, each drag start also opens a new transaction.
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    ParameterValueAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderAttachment)
};

} // namespace DSPTools
