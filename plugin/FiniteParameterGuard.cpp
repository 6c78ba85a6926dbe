#include "FiniteParameterGuard.h"

#include <cmath>

FiniteParameterGuard::FiniteParameterGuard (
    const juce::Array<juce::AudioProcessorParameter*>& parametersToGuard)
    : parameters (parametersToGuard)
    , lastValues ((size_t) parametersToGuard.size())
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        lastValues[(size_t) i] = parameters[i]->getValue();
        parameters[i]->addListener (this);
    }
}

FiniteParameterGuard::~FiniteParameterGuard()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void FiniteParameterGuard::parameterValueChanged (int parameterIndex, float newValue)
{
    if (!juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return;

    auto& parameter = *parameters.getUnchecked (parameterIndex);
    auto& lastValue = lastValues[(size_t) parameterIndex];

    // Set without notifying: to everyone after this, nothing changed.
    if (!std::isfinite (newValue))
    {
        parameter.setValue (lastValue);
        return;
    }

    // A switch keeps any value it is handed and reports it back; the others limit it themselves.
    if (newValue < 0.0f || newValue > 1.0f)
        parameter.setValue (juce::jlimit (0.0f, 1.0f, newValue));

    lastValue = parameter.getValue();
}
