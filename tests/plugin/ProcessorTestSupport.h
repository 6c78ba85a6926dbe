#pragma once

#include "PluginProcessor.h"

#include <JuceHeader.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

// Shared by the processor's tests; a namespace of their own keeps them apart from other test files.
namespace ProcessorTest
{
// A host transport that the tests set by hand.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void set (juce::Optional<double> bpm, juce::int64 timeInSamples, bool playing)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (playing);
        position = info;
    }
};

inline void setParameter (FenwoldanAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Sets every parameter to a value of its own away from its default, the same one each time.
inline void setAwayFromDefaults (FenwoldanAudioProcessor& processor)
{
    int index = 0;

    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost ((float) std::fmod (0.3 + 0.381966 * ++index, 1.0));

        if (parameter->getValue() == parameter->getDefaultValue())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }
}

inline float rawValue (FenwoldanAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Every parameter's value by its id.
using Snapshot = std::map<juce::String, float>;

inline Snapshot snapshot (FenwoldanAudioProcessor& processor)
{
    Snapshot values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = rawValue (processor, ranged->getParameterID());
    return values;
}

// The convolution engines take their responses over on the audio thread once their loader
// threads have built them: first the framework's one-sample unit impulse, then each response
// handed over in turn (a fresh stage hands one over at its load and another at its first block).
// An engine holds the last one once its length is that response's, resampled as the framework does.
inline bool holdsLastResponse (const DSPTools::ImpulseResponse<float>& stage)
{
    const auto factorReading = stage.irSampleRate / (double) stage.lastSize / stage.spec.sampleRate;
    const auto length = juce::roundToInt (juce::jmax (1.0, stage.irBuffer.getNumSamples() / factorReading));
    return stage.convolution->getCurrentIRSize() == length;
}

inline bool hasImpulseResponses (const FenwoldanAudioProcessor& processor)
{
    return holdsLastResponse (processor.micIR) && holdsLastResponse (processor.speakerIR);
}

inline bool waitForImpulseResponses (FenwoldanAudioProcessor& processor, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (!hasImpulseResponses (processor))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        buffer.clear();
        processor.processBlock (buffer, midi);
        juce::Thread::sleep (2);
    }

    return true;
}

inline std::unique_ptr<FenwoldanAudioProcessor> makePreparedProcessor (double sampleRate = 48000.0,
                                                                       int blockSize = 512)
{
    auto processor = std::make_unique<FenwoldanAudioProcessor>();
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

inline void fillSine (juce::AudioBuffer<float>& buffer, float amplitude, double frequency, double sampleRate,
                      juce::int64 startSample = 0)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i,
                              amplitude
                                  * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                      * (double) (startSample + i) / sampleRate));
}

// Runs blocks of silence; returns nothing but lets smoothers settle.
inline void processSilence (FenwoldanAudioProcessor& processor, int numBlocks, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

inline juce::MemoryBlock stateOf (FenwoldanAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The framework's wrapping of a state text: magic, length, text, zero byte.
inline juce::MemoryBlock stateBlobOf (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

inline void restore (FenwoldanAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace ProcessorTest
