#pragma once

#include "../Modulation/ModulationParameter.h"
#include "AudioEffect.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <memory>

namespace DSPTools
{

// Convolution with an embedded impulse response that size, attack and decay reshape while it plays.
// One value of each parameter, drawn from channel 0, serves every channel.
template <typename SampleType>
class ImpulseResponse : public AudioEffect<SampleType>
{
public:
    std::unique_ptr<juce::dsp::Convolution> convolution;
    ModulationParameter<SampleType> size;   // percent
    ModulationParameter<SampleType> attack; // percent
    ModulationParameter<SampleType> decay;  // percent
    ModulationParameter<SampleType> mix;    // percent of the convolved signal
    juce::AudioBuffer<SampleType> irBuffer; // as read from the file, never altered
    juce::AudioBuffer<SampleType> shapedBuffer;
    double irSampleRate = 0;
    SampleType lastSize = SampleType (-1);
    SampleType lastAttack = SampleType (-1);
    SampleType lastDecay = SampleType (-1);
    int updateInterval = 0;
    int updateCounter = 0;
    juce::AudioBuffer<SampleType> wetBuffer;
    juce::dsp::ProcessSpec spec {};

    void setup (double sampleRate, int samplesPerBlock, int numChannels, int numModulators) override
    {
        spec = { sampleRate, static_cast<juce::uint32> (samplesPerBlock),
                 static_cast<juce::uint32> (numChannels) };

        setupPercent (size, SampleType (100), SampleType (0), SampleType (50), SampleType (200),
                      numModulators);
        setupPercent (attack, SampleType (0), SampleType (0), SampleType (0), SampleType (100),
                      numModulators);
        setupPercent (decay, SampleType (0), SampleType (0), SampleType (0), SampleType (100), numModulators);
        setupPercent (mix, SampleType (100), SampleType (0.1), SampleType (0), SampleType (100),
                      numModulators);

        // A fresh engine: the old one and its loader thread go away with it. The engine divides by its
        // largest block, so a host that announces empty blocks still gets one of a sample.
        convolution = std::make_unique<juce::dsp::Convolution>();
        auto engineSpec = spec;
        engineSpec.maximumBlockSize = std::max (engineSpec.maximumBlockSize, juce::uint32 { 1 });
        convolution->prepare (engineSpec);

        lastSize = lastAttack = lastDecay = SampleType (-1);

        // setSize leaves buffers of the right size alone.
        wetBuffer.setSize (numChannels, samplesPerBlock);

        // Starting at the interval lets the first block reshape at once.
        updateInterval = updateCounter = static_cast<int> (sampleRate / 100);
    }

    // Loads the first readable embedded response whose name matches; otherwise keeps the current one.
    void loadImpulseResponseFromBinaryData (const juce::String& name)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto* resourceName = BinaryData::namedResourceList[i];

            if (resourceNameMatches (resourceName, name) && readResource (resourceName))
            {
                prepareImpulseResponse (shapingFraction (clampedLastValue (attack)),
                                        shapingFraction (clampedLastValue (decay)),
                                        clampedLastValue (size) / SampleType (100));
                return;
            }
        }
    }

    void processAudio (AudioBufferInfo<SampleType>& buffer) override
    {
        const auto numSamples = buffer.numSamples;

        for (std::size_t ch = 0; ch < buffer.channelPointers.size(); ++ch)
            wetBuffer.copyFrom (static_cast<int> (ch), 0, buffer.channelPointers[ch], numSamples);

        convolveInSubBlocks (numSamples);

        // The block itself still holds the dry signal.
        this->forEachChunkOfValues (
            mix, 0, numSamples,
            [&] (int start, const SampleType* values, int count, bool steady)
            {
                for (std::size_t ch = 0; ch < buffer.channelPointers.size(); ++ch)
                {
                    const auto* wet = wetBuffer.getReadPointer (static_cast<int> (ch), start);
                    auto* samples = buffer.channelPointers[ch] + start;

                    if (steady)
                        mixWet (samples, wet, count, [m = values[0] / SampleType (100)] (int) { return m; });
                    else
                        mixWet (samples, wet, count,
                                [values] (int i) { return values[i] / SampleType (100); });
                }
            });
    }

    // Shapes a fresh copy of the response and queues it for the engine's loader thread.
    // a and d are fractions in 0..0.99, sizeFactor lies in 0.5..2.
    void prepareImpulseResponse (SampleType a, SampleType d, SampleType sizeFactor)
    {
        lastSize = sizeFactor;
        lastAttack = a;
        lastDecay = d;

        // The one allocation on the audio path: the engine takes ownership of the shaped copy.
        shapedBuffer.makeCopyOf (irBuffer);
        shapeAttackAndDecay (shapedBuffer, a, d);

        convolution->loadImpulseResponse (
            std::move (shapedBuffer), irSampleRate / static_cast<double> (sizeFactor),
            juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
            juce::dsp::Convolution::Normalise::yes);
    }

    // Silences and fades in the start (attack) and the end (decay) of every channel.
    static void shapeAttackAndDecay (juce::AudioBuffer<SampleType>& response, SampleType a, SampleType d)
    {
        const auto n = response.getNumSamples();

        const auto zeroEnd = silencedLength (a, n);
        const auto fadeEnd = fadedLength (a, n);
        response.clear (0, zeroEnd);
        if (fadeEnd > zeroEnd)
            response.applyGainRamp (zeroEnd, fadeEnd - zeroEnd, SampleType (0), SampleType (1));

        const auto zeroLength = silencedLength (d, n);
        const auto fadeLength = fadedLength (d, n);
        response.clear (n - zeroLength, zeroLength);
        if (fadeLength > zeroLength)
            response.applyGainRamp (n - fadeLength, fadeLength - zeroLength, SampleType (1), SampleType (0));
    }

    // The part of a resource name before its last "_" ("MicIR" for "MicIR_wav"), ignoring case.
    static bool resourceNameMatches (const juce::String& resourceName, const juce::String& name)
    {
        return resourceName.upToLastOccurrenceOf ("_", false, false).equalsIgnoreCase (name);
    }

private:
    void setupPercent (ModulationParameter<SampleType>& parameter, SampleType initialValue,
                       SampleType smoothingSeconds, SampleType minValue, SampleType maxValue,
                       int numModulators)
    {
        parameter.setup (spec.sampleRate, static_cast<int> (spec.numChannels), initialValue, smoothingSeconds,
                         numModulators, SampleType (1));
        parameter.minValue = minValue;
        parameter.maxValue = maxValue;
    }

    // Reads the whole file into irBuffer; false when the resource is empty or no format reads it.
    bool readResource (const char* resourceName)
    {
        int dataSize = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, dataSize);

        if (data == nullptr || dataSize <= 0)
            return false;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
            std::make_unique<juce::MemoryInputStream> (data, static_cast<std::size_t> (dataSize), false)));

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
            return false;

        const auto numChannels = static_cast<int> (reader->numChannels);
        const auto length = static_cast<int> (reader->lengthInSamples);
        irSampleRate = reader->sampleRate;
        irBuffer.setSize (numChannels, length);
        shapedBuffer.setSize (numChannels, length);
        reader->read (&irBuffer, 0, length, 0, true, true);
        return true;
    }

    // Walks the block in sub-blocks of updateInterval samples, reshaping at a sub-block start when a
    // value changed and the last reshaping is at least updateInterval samples old. The counter counts
    // every sample; it is brought up to date at each sub-block start and at the end.
    void convolveInSubBlocks (int numSamples)
    {
        const auto subBlock = std::min (updateInterval, numSamples);
        int next = 0;
        int counted = 0;
        SampleType sizes[AudioEffect<SampleType>::chunkSize];
        SampleType attacks[AudioEffect<SampleType>::chunkSize];
        SampleType decays[AudioEffect<SampleType>::chunkSize];

        for (int start = 0; start < numSamples; start += AudioEffect<SampleType>::chunkSize)
        {
            const auto count = std::min (AudioEffect<SampleType>::chunkSize, numSamples - start);
            size.getNextModulatedParameterValues (0, start, sizes, count);
            attack.getNextModulatedParameterValues (0, start, attacks, count);
            decay.getNextModulatedParameterValues (0, start, decays, count);

            while (next < start + count)
            {
                const auto j = next - start;
                updateCounter += next + 1 - counted;
                counted = next + 1;

                const auto sizeFactor = sizes[j] / SampleType (100);
                const auto a = shapingFraction (attacks[j]);
                const auto d = shapingFraction (decays[j]);
                const auto changed = sizeFactor != lastSize || a != lastAttack || d != lastDecay;

                if (changed && updateCounter >= updateInterval)
                {
                    prepareImpulseResponse (a, d, sizeFactor);
                    updateCounter = 0;
                }

                const auto length = std::min (subBlock, numSamples - next);
                auto stretch = juce::dsp::AudioBlock<SampleType> (wetBuffer).getSubBlock (
                    static_cast<std::size_t> (next), static_cast<std::size_t> (length));
                convolution->process (juce::dsp::ProcessContextReplacing<SampleType> (stretch));

                // Without an interval the first sub-block, empty, is the only one.
                next = length > 0 ? next + length : numSamples;
            }
        }

        updateCounter += numSamples - counted;
    }

    // Mixes the convolved signal, 12 dB up, into the dry one by the share m (i).
    template <typename ShareAt>
    static void mixWet (SampleType* samples, const SampleType* wet, int count, ShareAt shareAt)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto m = shareAt (i);
            const auto dry = static_cast<double> (samples[i]);
            const auto w = wet[i] * SampleType (3.9810717) * m;
            samples[i]
                = static_cast<SampleType> (dry * (1.0 - static_cast<double> (m)) + static_cast<double> (w));
        }
    }

    // Percent to the fraction used for shaping: 100 % leaves 1 % of the response.
    static SampleType shapingFraction (SampleType percent)
    {
        return static_cast<SampleType> (static_cast<double> (percent) / 100.0 * 0.99);
    }

    static SampleType clampedLastValue (const ModulationParameter<SampleType>& parameter)
    {
        return parameter.limitedToBounds (parameter.currentValue[0]);
    }

    // Both lie in 0..n for any fraction, NaN included.
    static int silencedLength (SampleType fraction, int n)
    {
        const auto f = static_cast<double> (fraction);
        return !(f > 0.5) ? 0 : static_cast<int> ((std::min (f, 1.0) - 0.5) * n * 2);
    }

    static int fadedLength (SampleType fraction, int n)
    {
        return static_cast<int> (std::min (1.0, std::max (0.0, 2.0 * static_cast<double> (fraction))) * n);
    }
};

} // namespace DSPTools
