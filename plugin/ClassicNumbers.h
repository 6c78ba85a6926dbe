#pragma once

#include <JuceHeader.h>

#include <charconv>
#include <memory>

// Numbers in the plug-in's texts and XML as the framework writes them in the classic "C" locale.
// JUCE 7 formats a double through a stream that follows the process's global C++ locale, which
// a host or another plug-in may have set to one with a decimal comma and grouped thousands;
// the framework reads numbers back in the classic form only. Any thread.
class ClassicNumbers
{
public:
    // As std::to_chars writes it: never a locale's separators.
    static juce::String format (double value, std::chars_format format, int precision);

    // The framework's text of a double, as it is under the classic locale.
    static juce::String toText (double value);

    // The tree's XML, with every double property written by toText. The tree's doubles become
    // those texts: hand it a copy of its own, as copyState makes.
    static std::unique_ptr<juce::XmlElement> createXml (juce::ValueTree copyOfTree);

    // A number that the framework wrote under a locale with a decimal comma ("1.266,5", "0,") or
    // with commas between thousands ("1,266.5"), in the classic form ("1266.5"); any other text,
    // classic numbers included, as it is.
    static juce::String fromLocaleText (const juce::String& text);
};
