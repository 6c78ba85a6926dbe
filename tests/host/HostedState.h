#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>
#include <optional>

// The state a host stores for the plug-in, taken apart. JUCE's host wraps the VST3 component's
// and controller's states in its own XML; the component's state is the plug-in's own blob
// (magic, length, XML, zero byte) followed by the framework's private data.
struct HostedState
{
    static std::optional<HostedState> of (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation (blob);
        return from (blob);
    }

    // The plug-in's XML in its current state; nullptr where the state cannot be taken apart.
    static std::unique_ptr<juce::XmlElement> pluginXmlOf (juce::AudioPluginInstance& plugin)
    {
        const auto state = of (plugin);
        return state ? state->pluginXml() : nullptr;
    }

    static std::optional<HostedState> from (const juce::MemoryBlock& blob)
    {
        auto host = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
            return std::nullopt;

        HostedState state;
        state.component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
        state.host = std::move (host);
        return state;
    }

    // The plug-in's XML, with its extra properties on the root.
    std::unique_ptr<juce::XmlElement> pluginXml() const
    {
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) pluginBlobSize());
    }

    juce::String pluginXmlText() const
    {
        const auto xml = pluginXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
    }

    // The plug-in's own blob: 8 header bytes, the XML text and its zero byte.
    size_t pluginBlobSize() const
    {
        if (component.getSize() < 8)
            return component.getSize();

        juce::uint32 length = 0;
        std::memcpy (&length, static_cast<const char*> (component.getData()) + 4, sizeof (length));
        return juce::jmin (component.getSize(), (size_t) juce::ByteOrder::swapIfBigEndian (length) + 9);
    }

    // Puts other bytes in place of the plug-in's blob; the framework's private data stays behind them.
    HostedState withPluginBlob (const juce::MemoryBlock& pluginBlob) const
    {
        juce::MemoryBlock newComponent (pluginBlob);
        const auto size = pluginBlobSize();
        newComponent.append (static_cast<const char*> (component.getData()) + size,
                             component.getSize() - size);

        HostedState result;
        result.host = std::make_unique<juce::XmlElement> (*host);
        result.component = newComponent;
        auto* element = result.host->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (newComponent.toBase64Encoding());
        return result;
    }

    HostedState withPluginXml (const juce::XmlElement& xml) const
    {
        juce::MemoryBlock pluginBlob;
        juce::AudioProcessor::copyXmlToBinary (xml, pluginBlob);
        return withPluginBlob (pluginBlob);
    }

    juce::MemoryBlock toBlob() const
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*host, blob);
        return blob;
    }

    void restoreInto (juce::AudioPluginInstance& plugin) const
    {
        const auto blob = toBlob();
        plugin.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    std::unique_ptr<juce::XmlElement> host;
    juce::MemoryBlock component;
};

// The current preset's name as the plug-in stores it.
inline juce::String presetNameOf (juce::AudioPluginInstance& plugin)
{
    const auto xml = HostedState::pluginXmlOf (plugin);
    return xml != nullptr ? xml->getStringAttribute ("Preset") : "<no state>";
}
