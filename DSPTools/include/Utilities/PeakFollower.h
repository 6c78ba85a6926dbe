#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace DSPTools
{

// Peak envelope follower with attack and release times in milliseconds, per channel. It computes what
// the framework's BallisticsFilter computes in peak mode, operation for operation, but inline, so that
// the per-sample loops that drive it pay no call per sample.
template <typename SampleType>
class PeakFollower
{
public:
    PeakFollower() { updateConstants(); }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / spec.sampleRate;
        updateConstants();
        yold.assign (spec.numChannels, SampleType (0));
    }

    // The same time again keeps the constant it already gave.
    void setAttackTime (SampleType attackTimeMs)
    {
        if (!(attackTimeMs == attackTime))
        {
            attackTime = attackTimeMs;
            cteAT = limitedConstant (attackTime);
        }
    }

    void setReleaseTime (SampleType releaseTimeMs)
    {
        if (!(releaseTimeMs == releaseTime))
        {
            releaseTime = releaseTimeMs;
            cteRL = limitedConstant (releaseTime);
        }
    }

    void reset()
    {
        for (auto& old : yold)
            old = SampleType (0);
    }

    SampleType processSample (int channel, SampleType inputValue)
    {
        auto& old = yold[static_cast<std::size_t> (channel)];
        inputValue = std::abs (inputValue);
        const auto cte = inputValue > old ? cteAT : cteRL;
        old = inputValue + cte * (old - inputValue);
        return old;
    }

private:
    void updateConstants()
    {
        cteAT = limitedConstant (attackTime);
        cteRL = limitedConstant (releaseTime);
    }

    SampleType limitedConstant (SampleType timeMs) const
    {
        return timeMs < static_cast<SampleType> (1.0e-3)
                   ? 0
                   : static_cast<SampleType> (std::exp (expFactor / timeMs));
    }

    std::vector<SampleType> yold;
    double expFactor = -0.142;
    SampleType attackTime = 1, releaseTime = 100, cteAT = 0, cteRL = 0;
};

} // namespace DSPTools
