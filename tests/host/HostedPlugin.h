#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

// The built bundle as a host sees it: found by its path, created through the VST3 format.
struct HostedPlugin
{
    static std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0,
                                                              int blockSize = 512)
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

    // Created and prepared for playing, as a host does before its first block.
    static std::unique_ptr<juce::AudioPluginInstance> createPrepared (double sampleRate = 48000.0,
                                                                      int blockSize = 512)
    {
        auto plugin = create (sampleRate, blockSize);
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }
};

// Hosted parameters carry numeric VST3 ids, so a host test finds them by their names.
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

inline std::map<juce::String, float> hostedValues (juce::AudioProcessor& plugin)
{
    std::map<juce::String, float> values;

    for (auto* parameter : plugin.getParameters())
        values[parameter->getName (1024)] = parameter->getValue();

    return values;
}

// The test program's main thread is the message thread: the wrapper and the host deliver
// parameter and name changes through it.
inline void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessagesFor (5);
    }

    return true;
}

// Until a view is attached, the plug-in's JUCE runs its own message thread, and values that the
// plug-in changes itself reach the host with the next processed block (VST3 output parameter
// changes), as they would in a DAW that keeps its audio running.
inline bool processUntil (juce::AudioProcessor& plugin, const std::function<bool()>& condition,
                          int timeoutMs = 5000)
{
    juce::AudioBuffer<float> buffer (2, plugin.getBlockSize() > 0 ? plugin.getBlockSize() : 512);
    juce::MidiBuffer midi;

    return pumpMessagesUntil (
        [&]
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            return condition();
        },
        timeoutMs);
}

// A rolling transport: the wrapper then applies the host's parameter changes on the audio
// thread, as a DAW's automation does.
// One value the host hands every parameter, on the audio thread while the transport plays or
// through the controller while it stands.
struct HostAutomation
{
    const char* description;
    bool playing;
    float value;
};

inline std::ostream& operator<< (std::ostream& stream, const HostAutomation& automation)
{
    return stream << automation.description;
}

struct PlayingTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        return info;
    }

    juce::int64 position = 0;
};

inline void fillSine (juce::AudioBuffer<float>& buffer, juce::int64 startSample, double sampleRate,
                      double frequency = 440.0, float amplitude = 0.5f)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i,
                              amplitude
                                  * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                      * (double) (startSample + i) / sampleRate));
}

// Runs blocks of a sine through the plug-in; returns the number of samples played so far.
inline juce::int64 playSine (juce::AudioProcessor& plugin, juce::int64 startSample, int numBlocks,
                             int blockSize = 512, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        fillSine (buffer, startSample, sampleRate);
        plugin.processBlock (buffer, midi);
        startSample += blockSize;
    }

    return startSample;
}
