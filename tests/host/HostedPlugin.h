#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built bundle as a host sees it: found by its path, created through the VST3 format.
struct HostedPlugin
{
    static std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());

        juce::OwnedArray<juce::PluginDescription> types;
        juce::VST3PluginFormat vst3;
        vst3.findAllTypesForFile (types, juce::File (GLIMBERRY_VST3_BUNDLE).getFullPathName());
        if (types.isEmpty())
            return nullptr;

        juce::String error;
        return formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    }
};
