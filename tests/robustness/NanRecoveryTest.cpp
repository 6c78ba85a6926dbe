#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using namespace ProcessorTest;

namespace
{
constexpr double sampleRate = 48000.0;
// Twins agree to about 2e-5, not exactly: their transforms need not be planned alike.
constexpr float tolerance = 1.0e-3f;

// Settings that put state after the input in every kind of stage: the responses, the held sample
// of a long rate reduction, the level compensation, the followed envelope's filter, the limiter.
struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

const Setting settings[] = {
    { "defaults", {} },
    { "lowest quality", { { "quality", 0.0f } } },
    { "envelope low-pass on the mix", { { "filter", 1.0f }, { "mixMS1", 3.0f }, { "mixMA1", -60.0f } } },
    { "no limiter", { { "limit", 0.0f } } },
};

// How long one bad input sample shows: the blocks after its own one and the samples from it to
// the last one that is non-finite, or that differs from a twin given a silent sample instead.
struct Recovery
{
    int nonFiniteBlocks = 0, nonFiniteSamples = 0;
    int differingBlocks = 0, differingSamples = 0;
};

class Twins
{
public:
    Twins (const Setting& setting, int blockSizeToUse)
        : blockSize (blockSizeToUse)
    {
        for (auto& processor : processors)
        {
            processor = makePreparedProcessor (sampleRate, blockSize);

            for (auto [id, value] : setting.values)
                setParameter (*processor, id, value);
        }

        // In step, on silence, until both engines hold their responses and a while after, for a
        // response that has the length of the one before: the same history for both.
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        juce::uint32 readySince = 0;

        while (juce::Time::getMillisecondCounter() < deadline
               && (readySince == 0 || juce::Time::getMillisecondCounter() < readySince + 300))
        {
            if (readySince == 0 && ready())
                readySince = juce::Time::getMillisecondCounter();

            for (auto& processor : processors)
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
            }

            juce::Thread::sleep (2);
        }
    }

    bool ready() const
    {
        return hasImpulseResponses (*processors[0]) && hasImpulseResponses (*processors[1]);
    }

    Recovery measure (float badSample)
    {
        constexpr int settleBlocks = 8;
        const auto cleanBlocks = (int) (sampleRate / blockSize);
        const auto badAt = settleBlocks * blockSize + blockSize / 2;
        juce::AudioBuffer<float> bad (2, blockSize), twin (2, blockSize);
        Recovery recovery;

        for (int block = 0; block < settleBlocks + 1 + cleanBlocks; ++block)
        {
            const auto position = (juce::int64) block * blockSize;
            fillSine (bad, 0.5f, 220.0, sampleRate, position);
            fillSine (twin, 0.5f, 220.0, sampleRate, position);

            if (block == settleBlocks)
            {
                bad.setSample (0, blockSize / 2, badSample);
                twin.setSample (0, blockSize / 2, 0.0f);
            }

            processors[0]->processBlock (bad, midi);
            processors[1]->processBlock (twin, midi);

            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto x = bad.getSample (channel, i);
                    const auto sinceBad = (int) (position + i - badAt) + 1;

                    if (!std::isfinite (x))
                    {
                        recovery.nonFiniteBlocks = block - settleBlocks;
                        recovery.nonFiniteSamples = sinceBad;
                    }

                    if (!(std::abs (x - twin.getSample (channel, i)) <= tolerance))
                    {
                        recovery.differingBlocks = block - settleBlocks;
                        recovery.differingSamples = sinceBad;
                    }
                }
        }

        return recovery;
    }

private:
    const int blockSize;
    std::unique_ptr<FenwoldanAudioProcessor> processors[2];
    juce::MidiBuffer midi;
};
} // namespace

// One non-finite input sample may spoil at most its own block; from the next block on the
// output is what it would have been had that sample been silent.
TEST (NanRecovery, OutputIsSoundFromTheBlockAfterANonFiniteSample)
{
    for (const auto& setting : settings)
        for (const auto blockSize : { 64, 512 })
            for (const auto badSample :
                 { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
            {
                Twins twins (setting, blockSize);
                ASSERT_TRUE (twins.ready());
                const auto recovery = twins.measure (badSample);

                std::printf (
                    "%s, blocks of %d, one %s sample: non-finite for %d samples (%d further blocks), "
                    "differs for %d samples (%d further blocks)\n",
                    setting.name, blockSize, std::isnan (badSample) ? "NaN" : "Inf",
                    recovery.nonFiniteSamples, recovery.nonFiniteBlocks, recovery.differingSamples,
                    recovery.differingBlocks);
                EXPECT_EQ (recovery.nonFiniteBlocks, 0) << setting.name << ", blocks of " << blockSize;
                EXPECT_EQ (recovery.differingBlocks, 0) << setting.name << ", blocks of " << blockSize;
            }
}
