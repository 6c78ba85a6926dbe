#pragma once

#include <Modulation/ModulationSource.h>
#include <Utilities/AudioBufferInfo.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <functional>
#include <memory>

// A block of audio the effects process in place, with the view they take.
struct TestBlock
{
    juce::AudioBuffer<float> audio;
    DSPTools::AudioBufferInfo<float> info;

    TestBlock (int numChannels, int numSamples)
        : audio (numChannels, numSamples)
    {
        audio.clear();
        for (int ch = 0; ch < numChannels; ++ch)
            info.channelPointers.push_back (audio.getWritePointer (ch));
        info.numSamples = numSamples;
    }

    // Fills every channel from f (channel, sample).
    void fill (const std::function<float (int, int)>& f)
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, f (ch, i));
    }

    float at (int channel, int sample) const { return audio.getSample (channel, sample); }
};

// A modulation source whose block of values the test writes.
inline std::shared_ptr<DSPTools::ModulationSource<float>> makeSource (int numSamples, float value)
{
    auto source = std::make_shared<DSPTools::ModulationSource<float>>();
    source->setup (numSamples, 48000.0);
    std::fill (source->modulationBuffer.begin(), source->modulationBuffer.end(), value);
    return source;
}

// Puts source into slot 0 of the parameter with the given amount (-1..1); slot 1 stays empty.
template <typename Parameter>
void modulate (Parameter& parameter, float baseValue, float amount,
               std::shared_ptr<DSPTools::ModulationSource<float>> source)
{
    parameter.setParameterValue (baseValue, { amount, 0.0f });
    parameter.sources[0] = std::move (source);
    parameter.slotActive[0] = true;
}

// Runs silent blocks through a stage until its smoothers have settled.
template <typename Stage>
void settle (Stage& stage, int numChannels, int blockSize, double seconds, double sampleRate)
{
    TestBlock silence (numChannels, blockSize);
    for (int done = 0; done < static_cast<int> (seconds * sampleRate); done += blockSize)
    {
        silence.audio.clear();
        stage.processAudio (silence.info);
    }
}
