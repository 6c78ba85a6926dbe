#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <memory>

// Reads the plug-in's own XML: host states and preset files. Both are flat (one root element whose
// children carry attributes only), so anything else, or of a size no state or preset reaches, is
// refused before the framework's parser sees it: that parser hangs, reads past its buffer, recurses
// without bound or takes minutes on some damaged input. A child's "value" that a decimal-comma
// locale wrote reads as the number it meant; one that reads as a non-finite number is dropped, so
// that its parameter takes its default as for a missing one.
// Refusals return null and print nothing; any thread.
class FlatXmlReader
{
public:
    // Text in UTF-8, up to its end or its first zero byte, with or without a byte order mark.
    static std::unique_ptr<juce::XmlElement> fromText (const char* utf8, size_t numBytes);

    // A state as the framework wraps it: magic number, text length, text.
    static std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

    static std::unique_ptr<juce::XmlElement> fromFile (const juce::File& file);

    // Far above a full state (about 8 KB) or preset (about 6 KB).
    static constexpr size_t maximumBytes = 256 * 1024;
    static constexpr size_t maximumValueBytes = 4096;
    static constexpr int maximumChildren = 4096;
    static constexpr int maximumAttributes = 64;
};
