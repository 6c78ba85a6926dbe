/*
 * Runs each sample through a compressor with fixed settings and then through one with the chosen
 * threshold and release, multiplies the block by a make-up gain and clips it to -1..1. Both
 * setters end in update, which derives the stages' constants and the make-up gain from the two
 * stored settings. prepare has to run before process, since it sizes the envelopes' state for each
 * channel and gives the volume ramp its sample rate.
 */
#pragma once

#include "../Utilities/PeakFollower.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace DSPTools
{

// The framework's two-stage limiter (juce::dsp::Limiter), operation for operation, with its two
// compressors inline: the framework's run a call per sample and stage, and a follower call in each.
template <typename SampleType>
class Limiter
{
public:
    void setThreshold (SampleType newThreshold)
    {
        thresholddB = newThreshold;
        update();
    }

    void setRelease (SampleType newRelease)
    {
        releaseTime = newRelease;
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        firstStage.envelope.prepare (spec);
        secondStage.envelope.prepare (spec);
        // Comes before reset, which jumps the volume to its target: the gain computed here then
        // holds from the first sample instead of ramping in.
        update();
        reset();
    }

    void reset()
    {
        firstStage.envelope.reset();
        secondStage.envelope.reset();
        outputVolume.reset (sampleRate, 0.001);
    }

    void process (const juce::dsp::ProcessContextReplacing<SampleType>& context) noexcept
    {
        auto& block = context.getOutputBlock();
        const auto numChannels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();

        if (context.isBypassed)
            return;

        // Each channel runs through the first stage and then the second, as the framework's does.
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = block.getChannelPointer (channel);

            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = secondStage.processSample ((int) channel,
                                                        firstStage.processSample ((int) channel, samples[i]));
        }

        // One call for the whole block, because the ramp advances once per sample position and all
        // channels must get the same gain there.
        block.multiplyBy (outputVolume);

        for (size_t channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::clip (block.getChannelPointer (channel),
                                               block.getChannelPointer (channel), (SampleType) -1.0,
                                               (SampleType) 1.0, (int) numSamples);
    }

private:
    // juce::dsp::Compressor; the defaults are its own before any setting.
    struct Compressor
    {
        PeakFollower<SampleType> envelope;
        SampleType threshold = 1, thresholdInverse = 1, ratioInverse = 1;

        void set (SampleType thresholdDb, SampleType ratio, SampleType attackTime, SampleType releaseTime)
        {
            threshold = juce::Decibels::decibelsToGain (thresholdDb, static_cast<SampleType> (-200.0));
            thresholdInverse = static_cast<SampleType> (1.0) / threshold;
            ratioInverse = static_cast<SampleType> (1.0) / ratio;
            envelope.setAttackTime (attackTime);
            envelope.setReleaseTime (releaseTime);
        }

        SampleType processSample (int channel, SampleType inputValue)
        {
            const auto env = envelope.processSample (channel, inputValue);
            // Level above the threshold is divided by the ratio. With -10 dB and ratio 4, an
            // envelope at -2 dB is 8 dB over, so the gain is -6 dB and the level ends at -8 dB.
            const auto gain = (env < threshold) ? static_cast<SampleType> (1.0)
                                                : std::pow (env * thresholdInverse,
                                                            ratioInverse - static_cast<SampleType> (1.0));
            return gain * inputValue;
        }
    };

    void update()
    {
        firstStage.set ((SampleType) -10.0, (SampleType) 4.0, (SampleType) 2.0, (SampleType) 200.0);
        secondStage.set (thresholddB, (SampleType) 1000.0, (SampleType) 0.001, releaseTime);

        // Repeats the first stage's ratio of 4, so the two have to change together. The line below
        // makes 3.75 dB of it, and the threshold is then undone: at -10 dB the total is 13.75 dB,
        // a factor of about 4.87.
        const auto ratioInverse = (SampleType) (1.0 / 4.0);

        auto gain = (SampleType) std::pow (10.0, 10.0 * (1.0 - ratioInverse) / 40.0);
        gain *= juce::Decibels::decibelsToGain (-thresholddB, (SampleType) -100.0);

        outputVolume.setTargetValue (gain);
    }

    Compressor firstStage, secondStage;
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> outputVolume;
    double sampleRate = 44100.0;
    SampleType thresholddB = -10.0, releaseTime = 100.0;
};

} // namespace DSPTools
