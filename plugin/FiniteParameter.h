#pragma once

#include <JuceHeader.h>

#include <cmath>
#include <memory>

// Hosts hand normalised values over unchecked, and the framework's parameters assert on one
// outside 0..1 before they clamp it. This one owns a framework parameter, answers everything as
// it does, and hands it only finite values within 0..1: a non-finite value changes nothing, a
// finite one outside gives the nearest end. Any thread, no allocation.
template <typename JuceParameter>
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    explicit FiniteParameter (std::unique_ptr<JuceParameter> parameterToOwn)
        : RangedAudioParameter ({ parameterToOwn->getParameterID(), parameterToOwn->getVersionHint() },
                                parameterToOwn->name, attributesOf (*parameterToOwn))
        , owned (std::move (parameterToOwn))
    {
    }

    const JuceParameter& wrapped() const noexcept { return *owned; }

    float getValue() const override { return base().getValue(); }

    void setValue (float newValue) override
    {
        if (std::isfinite (newValue))
            base().setValue (juce::jlimit (0.0f, 1.0f, newValue));
    }

    float getDefaultValue() const override { return base().getDefaultValue(); }
    juce::String getName (int maximumLength) const override { return base().getName (maximumLength); }
    juce::String getLabel() const override { return base().getLabel(); }
    int getNumSteps() const override { return base().getNumSteps(); }
    bool isDiscrete() const override { return base().isDiscrete(); }
    bool isBoolean() const override { return base().isBoolean(); }

    // A host may ask for the text of any number, too.
    juce::String getText (float normalisedValue, int maximumLength) const override
    {
        const auto value
            = std::isfinite (normalisedValue) ? juce::jlimit (0.0f, 1.0f, normalisedValue) : getValue();
        return base().getText (value, maximumLength);
    }

    float getValueForText (const juce::String& text) const override { return base().getValueForText (text); }
    bool isOrientationInverted() const override { return base().isOrientationInverted(); }
    bool isAutomatable() const override { return base().isAutomatable(); }
    bool isMetaParameter() const override { return base().isMetaParameter(); }
    Category getCategory() const override { return base().getCategory(); }
    juce::String getCurrentValueAsText() const override { return base().getCurrentValueAsText(); }
    juce::StringArray getAllValueStrings() const override { return base().getAllValueStrings(); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override
    {
        return owned->getNormalisableRange();
    }

private:
    static juce::AudioProcessorParameterWithIDAttributes attributesOf (const JuceParameter& parameter)
    {
        return juce::AudioProcessorParameterWithIDAttributes()
            .withLabel (parameter.label)
            .withCategory (parameter.category)
            .withMeta (parameter.isMetaParameter())
            .withAutomatable (parameter.isAutomatable())
            .withInverted (parameter.isOrientationInverted());
    }

    // The framework keeps its parameters' overrides private: reach them through their base.
    juce::AudioProcessorParameter& base() noexcept { return *owned; }
    const juce::AudioProcessorParameter& base() const noexcept { return *owned; }

    std::unique_ptr<JuceParameter> owned;

    JUCE_DECLARE_NON_COPYABLE (FiniteParameter)
};
