/*
 * Checks the decimation, bit reduction, dry/wet mix and gain stages by feeding them blocks whose
 * correct output can be worked out by hand. A test prepares a stage, sets its parameter, usually
 * lets the smoothing run out, then processes a block in place and compares samples. The order
 * matters: a value that is still ramping would blur the expected numbers, so the helpers settle a
 * stage before handing it over, while tests about ramps or fresh state prepare the stage
 * themselves. Several tests write directly to a stage's public state, such as hold counters,
 * smoothers or the dry buffer, to start from a known point. The last test runs all four stages
 * modulated and expects no heap activity.
 */
#include "AllocationCounter.h"
#include "EffectTestSupport.h"

#include <Processors/Bitcrush.h>
#include <Processors/Decimation.h>
#include <Processors/Gain.h>
#include <Processors/Mix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int numChannels = 2;
constexpr int blockSize = 512;

// A ramp 1, 2, 3 ... per channel (channel 1 negated) shows which input sample a held output came from.
void fillWithIndices (TestBlock& block, int offset = 0)
{
    // Counting starts at 1 so that 0 can only mean that nothing has been taken yet. The offset
    // continues the ramp over successive blocks: with offset 512, the first sample is 513.
    block.fill ([offset] (int ch, int i)
                { return (ch == 0 ? 1.0f : -1.0f) * static_cast<float> (offset + i + 1); });
}

// Input indices at which channel 0 took a new held sample.
std::vector<int> takenIndices (const TestBlock& block)
{
    std::vector<int> taken;
    // Starting from 0 leaves out the silence before the first take. A held value of 3 is recorded
    // as index 2, because the ramp runs one ahead of the index.
    float previous = 0.0f;
    for (int i = 0; i < block.info.numSamples; ++i)
    {
        if (block.at (0, i) != previous)
        {
            taken.push_back (static_cast<int> (block.at (0, i)) - 1);
            previous = block.at (0, i);
        }
    }
    return taken;
}

// A stage prepared at sampleRate whose parameter has settled on value, unmodulated.
template <typename Stage>
Stage makeSettled (DSPTools::ModulationParameter<float> Stage::*parameter, float value, double seconds,
                   double sampleRate = 48000.0)
{
    Stage stage;
    stage.setup (sampleRate, blockSize, numChannels, 2);
    (stage.*parameter).setParameterValue (value, { 0.0f, 0.0f });
    settle (stage, numChannels, blockSize, seconds, sampleRate);
    return stage;
}

DSPTools::Decimation<float> makeDecimation (double sampleRate, float targetRate)
{
    return makeSettled (&DSPTools::Decimation<float>::targetRate, targetRate, 0.06, sampleRate);
}

DSPTools::Bitcrush<float> makeBitcrush (float bits)
{
    // 0.06 s is a little longer than the 0.05 s ramp of the bit depth.
    return makeSettled (&DSPTools::Bitcrush<float>::bitDepth, bits, 0.06);
}

DSPTools::Mix<float> makeMix (float percent)
{
    return makeSettled (&DSPTools::Mix<float>::mix, percent, 0.11);
}
} // namespace

TEST (Decimation, TargetRateAtOrAboveTheSampleRatePassesAudioUnchanged)
{
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        // The ratio of sample rate to target rate is about 0.92 at 44100 Hz and exactly 1 at 48000
        // Hz, so both sides of "at or above" are covered.
        auto decimation = makeDecimation (sampleRate, 48000.0f);
        TestBlock block (numChannels, blockSize);
        block.fill ([] (int ch, int i) { return std::sin (0.01f * static_cast<float> (i * (ch + 1))); });
        // A copy is needed because the stage overwrites the block in place.
        const auto input = block.audio;

        decimation.processAudio (block.info);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.at (ch, i), input.getSample (ch, i)) << sampleRate << " Hz, sample " << i;
    }
}

TEST (Decimation, HoldOfTwoAndAHalfTakesAfterThreeThenTwoSamples)
{
    auto decimation = makeDecimation (48000.0, 19200.0f); // hold 2.5
    // Settling may leave the counters partway through a hold; from 0 the positions below are
    // predictable.
    decimation.holdCounters.assign (numChannels, 0.0f);
    TestBlock block (numChannels, 16);
    fillWithIndices (block);

    decimation.processAudio (block.info);

    // Takes fall on the multiples of 2.5 rounded up to whole samples: 2.5, 5, 7.5 and 10 become
    // the 3rd, 5th, 8th and 10th sample, which are indices 2, 4, 7 and 9.
    EXPECT_EQ (takenIndices (block), (std::vector<int> { 2, 4, 7, 9, 12, 14 }));
    // One rate serves every channel: channel 1 holds the same positions.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (block.at (1, i), -block.at (0, i)) << i;
}

TEST (Decimation, HoldLengthsMatchTheRateRatio)
{
    struct Case
    {
        double sampleRate;
        float targetRate;
        // The whole-sample lengths next to the ratio: 44100 / 1000 = 44.1 allows holds of 44 or
        // 45, while 48000 / 1000 = 48 allows only 48.
        int shortest, longest;
    };
    for (const auto& c : { Case { 48000.0, 1000.0f, 48, 48 }, Case { 44100.0, 1000.0f, 44, 45 },
                           Case { 48000.0, 20.0f, 2400, 2400 }, Case { 48000.0, 7000.0f, 6, 7 } })
    {
        auto decimation = makeDecimation (c.sampleRate, c.targetRate);
        decimation.holdCounters.assign (numChannels, 0.0f);
        std::vector<int> taken;
        // Kept outside the block loop, so a hold that runs over a block boundary is not recorded
        // twice.
        float previous = 0.0f;
        // The 40 blocks make 20480 samples, enough for eight takes even at the longest hold of
        // 2400.
        for (int offset = 0; offset < 40 * blockSize; offset += blockSize)
        {
            TestBlock block (numChannels, blockSize);
            fillWithIndices (block, offset);
            decimation.processAudio (block.info);
            for (int i = 0; i < blockSize; ++i)
                if (block.at (0, i) != previous)
                    taken.push_back (static_cast<int> (previous = block.at (0, i)) - 1);
        }

        ASSERT_GE (taken.size(), 2u) << c.targetRate;
        const auto ratio = c.sampleRate / c.targetRate;
        // The first take comes once a full hold has been counted: a ratio of 44.1 is reached on
        // the 45th sample, index 44.
        EXPECT_EQ (taken.front(), static_cast<int> (std::ceil (ratio)) - 1) << c.targetRate;
        for (size_t k = 1; k < taken.size(); ++k)
        {
            const auto length = taken[k] - taken[k - 1];
            ASSERT_TRUE (length >= c.shortest && length <= c.longest) << c.targetRate << " Hz: " << length;
        }
        const auto spans = static_cast<double> (taken.size() - 1);
        // Single holds may be a sample short or long, but their mean must approach the exact
        // ratio. The tolerance shrinks as more holds are measured, so a drift that the range check
        // above lets through still shows up here.
        EXPECT_NEAR (static_cast<double> (taken.back() - taken.front()) / spans, ratio, c.longest / spans)
            << c.targetRate;
    }
}

TEST (Decimation, NewPreparationRestartsCountingButKeepsTheHeldSample)
{
    auto decimation = makeDecimation (48000.0, 1000.0f); // hold 48
    // 100 samples are more than two holds of 48, so 0.75 is certain to have been taken whatever
    // the counters held before.
    TestBlock first (numChannels, 100);
    first.fill ([] (int, int) { return 0.75f; });
    decimation.processAudio (first.info);
    ASSERT_EQ (first.at (0, 99), 0.75f);

    decimation.setup (48000.0, blockSize, numChannels, 2);
    decimation.targetRate.setParameterValue (1000.0f, { 0.0f, 0.0f });
    TestBlock second (numChannels, 100);
    second.fill ([] (int, int) { return -0.25f; });
    decimation.processAudio (second.info);

    // The counters start from 0 again; until the rate has a new sample the old one is held.
    EXPECT_EQ (second.at (0, 0), 0.75f);
    EXPECT_EQ (second.at (1, 0), 0.75f);
    // With counters restarted at 0, the first take is at index 47, well before this sample.
    EXPECT_EQ (second.at (0, 99), -0.25f);
}

TEST (Decimation, FreshStageOutputsSilenceUntilItsFirstTake)
{
    DSPTools::Decimation<float> decimation;
    decimation.setup (48000.0, blockSize, numChannels, 2);
    decimation.targetRate.setParameterValue (48000.0f, { 0.0f, 0.0f });
    decimation.targetRate.valueSmoothers[0].current = 1000.0f; // hold 48 from the first sample
    // Current and target are set alike so that no ramp runs and the hold is 48 throughout. Only
    // channel 0's smoother is changed, and only channel 0 is checked.
    decimation.targetRate.valueSmoothers[0].target = 1000.0f;
    TestBlock block (numChannels, 60);
    fillWithIndices (block);

    decimation.processAudio (block.info);

    // The 48th sample completes the first hold. Index 46 is therefore still the initial silence,
    // and index 47 carries its own ramp value, 48.
    EXPECT_EQ (block.at (0, 46), 0.0f);
    EXPECT_EQ (block.at (0, 47), 48.0f);
}

TEST (Bitcrush, QuantisesToTheLevelsOfTheBitCount)
{
    struct Case
    {
        float bits, input, expected;
    };
    // The expected values follow from clamping the input to -1..1, spreading that range evenly
    // over the level numbers 0 to n - 1 and rounding. At 2 bits, -0.4 gives 0.3 × 3 = 0.9, so
    // level number 1, which is 0, although -0.5 lies nearer. At 1.5 bits, 0.5 gives 0.75 × 2 =
    // 1.5, a tie that goes up to level number 2, which is 1.
    const Case cases[] = {
        // 1 bit: two levels 0 and 1, everything at or below 0 becomes 0
        { 1.0f, -1.0f, 0.0f },
        { 1.0f, -0.3f, 0.0f },
        { 1.0f, 0.0f, 0.0f },
        { 1.0f, 0.001f, 1.0f },
        { 1.0f, 1.0f, 1.0f },
        { 1.0f, 3.0f, 1.0f },
        { 1.0f, -7.0f, 0.0f },
        // 1.5 bits: three levels -1, 0, 1; an odd count rounds a tie up
        { 1.5f, -1.0f, -1.0f },
        { 1.5f, -0.6f, -1.0f },
        { 1.5f, -0.5f, 0.0f },
        { 1.5f, 0.4f, 0.0f },
        { 1.5f, 0.5f, 1.0f },
        { 1.5f, 1.0f, 1.0f },
        { 1.5f, -2.0f, -1.0f },
        // 2 bits: four levels -0.5, 0, 0.5, 1; an even count rounds a tie down (0 lies halfway)
        { 2.0f, -1.0f, -0.5f },
        { 2.0f, -0.7f, -0.5f },
        { 2.0f, -0.4f, 0.0f },
        { 2.0f, 0.0f, 0.0f },
        { 2.0f, 0.34f, 0.5f },
        { 2.0f, 0.7f, 1.0f },
        { 2.0f, 1.0f, 1.0f },
        // 3 bits: eight levels from -0.75 in steps of 0.25
        { 3.0f, -1.0f, -0.75f },
        { 3.0f, 0.0f, 0.0f },
        { 3.0f, -0.1f, 0.0f },
        { 3.0f, 0.1f, 0.25f },
        { 3.0f, 5.0f, 1.0f },
        // 16 bits: an input beyond -1 lands on the lowest level, one step above -1
        { 16.0f, -4.0f, 2.0f / 65536.0f - 1.0f },
        { 16.0f, 1.0f, 1.0f },
        { 16.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto bitcrush = makeBitcrush (c.bits);
        TestBlock block (numChannels, 4);
        block.fill ([&] (int, int) { return c.input; });

        bitcrush.processAudio (block.info);

        for (int ch = 0; ch < numChannels; ++ch)
            EXPECT_NEAR (block.at (ch, 3), c.expected, 1e-6f) << c.bits << " bits, input " << c.input;
    }
}

TEST (Bitcrush, SixteenBitsMoveNoSampleByMoreThanThreeLevelsWorth)
{
    auto bitcrush = makeBitcrush (16.0f);
    TestBlock block (numChannels, blockSize);
    // The ramp covers -1 to 1 inclusive. Channel 1 lies 0.0001 lower, so it meets other rounding
    // positions and begins below -1.
    block.fill ([] (int ch, int i)
                { return -1.0f + 2.0f * static_cast<float> (i) / (blockSize - 1) - 0.0001f * ch; });
    const auto input = block.audio;

    bitcrush.processAudio (block.info);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            // Input below -1 is limited by the stage, so the error is measured from the limited
            // value.
            const auto in = juce::jlimit (-1.0f, 1.0f, input.getSample (ch, i));
            // Near -1 the lowest level already lies 2 / 65536 above the input, and rounding can
            // add half a step, 1 / 65536. Together they give the bound of 3 / 65536.
            ASSERT_LE (std::abs (block.at (ch, i) - in), 3.0f / 65536.0f) << i;
        }
}

TEST (Bitcrush, SineAtOneBitBecomesAnOffsetSquareAndAtOneAndAHalfThreeLevels)
{
    struct Case
    {
        float bits;
        std::vector<float> levels;
    };
    for (const auto& c : { Case { 1.0f, { 0.0f, 1.0f } }, Case { 1.5f, { -1.0f, 0.0f, 1.0f } } })
    {
        auto bitcrush = makeBitcrush (c.bits);
        TestBlock block (numChannels, blockSize);
        // Four whole periods fit into the block. A peak of 0.9 passes the switching points at -0.5
        // and 0.5 of the three-level case, so every expected level occurs.
        block.fill ([] (int, int i)
                    { return 0.9f * std::sin (juce::MathConstants<float>::twoPi * i / 128.0f); });

        bitcrush.processAudio (block.info);

        std::vector<float> seen;
        for (int i = 0; i < blockSize; ++i)
            if (std::find (seen.begin(), seen.end(), block.at (0, i)) == seen.end())
                seen.push_back (block.at (0, i));
        std::sort (seen.begin(), seen.end());
        // Comparing the whole sorted set also fails on a stray extra level, which a search for the
        // expected ones would miss.
        EXPECT_EQ (seen, c.levels) << c.bits;
    }
}

TEST (Bitcrush, EachChannelFollowsItsOwnSmoothedBitDepth)
{
    DSPTools::Bitcrush<float> bitcrush;
    // Prepared for 4096 samples because the block below is longer than blockSize.
    bitcrush.setup (48000.0, 4096, numChannels, 2);
    bitcrush.bitDepth.setParameterValue (1.0f, { 0.0f, 0.0f }); // 0.05 s ramp from 16 bits down to 1

    // 0.05 s at 48000 Hz is 2400 samples, so this block spans exactly the whole ramp.
    TestBlock block (1, 2400);
    block.fill ([] (int, int) { return 0.3f; });
    bitcrush.processAudio (block.info); // only channel 0 advances

    // Before the ramp, 0.3 is kept nearly exactly; at its end, one bit gives 1.
    EXPECT_NEAR (block.at (0, 0), 0.3f, 3.0f / 65536.0f);
    EXPECT_EQ (block.at (0, 2399), 1.0f);

    // Channel 0 has finished its ramp and gives 1, while channel 1 is processed here for the first
    // time and so is still near 16 bits.
    TestBlock stereo (numChannels, 1);
    stereo.fill ([] (int, int) { return 0.3f; });
    bitcrush.processAudio (stereo.info);
    EXPECT_EQ (stereo.at (0, 0), 1.0f);
    EXPECT_NEAR (stereo.at (1, 0), 0.3f, 3.0f / 65536.0f); // channel 1 starts its own ramp
}

TEST (Mix, CrossfadesProcessedAgainstTheDryCopy)
{
    struct Case
    {
        float percent, processed, dry, expected;
    };
    // At 33 % only the double-precision weights give 0.29799998; single precision ends on 0.298000008.
    for (const auto& c : { Case { 100.0f, 0.123f, -0.9f, 0.123f }, Case { 0.0f, 0.123f, -0.9f, -0.9f },
                           Case { 50.0f, 1.0f, 0.5f, 0.75f }, Case { 25.0f, 1.0f, 0.5f, 0.625f },
                           Case { 33.0f, 0.7f, 0.1f, 0.29799998f } })
    {
        // The stage must be set up first, since that sizes the dry buffer which the loop below
        // fills by hand.
        auto mix = makeMix (c.percent);
        TestBlock block (numChannels, blockSize);
        // Channel 1 carries the negated values, so mixing one channel with the other's dry signal
        // would show. At 25 %, channel 0 gives 0.25 × 1 + 0.75 × 0.5 = 0.625 and channel 1 gives
        // -0.625.
        block.fill ([&] (int ch, int) { return ch == 0 ? c.processed : -c.processed; });
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                mix.dryBuffer.setSample (ch, i, ch == 0 ? c.dry : -c.dry);

        mix.processAudio (block.info);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (block.at (0, i), c.expected) << c.percent << " %";
            ASSERT_EQ (block.at (1, i), -c.expected) << c.percent << " %";
        }
    }
}

TEST (Mix, SetupSizesTheDryBufferForTheLargestBlockAndKeepsAnEqualOne)
{
    DSPTools::Mix<float> mix;
    mix.setup (48000.0, 256, numChannels, 2);
    EXPECT_EQ (mix.dryBuffer.getNumChannels(), numChannels);
    EXPECT_EQ (mix.dryBuffer.getNumSamples(), 256);

    // A marker in the last sample of the last channel: it survives the next setup only if a buffer
    // of equal size is neither cleared nor replaced, even though the sample rate changes.
    mix.dryBuffer.setSample (1, 255, 0.5f);
    mix.setup (44100.0, 256, numChannels, 2);
    EXPECT_EQ (mix.dryBuffer.getSample (1, 255), 0.5f);

    mix.setup (48000.0, 1024, 1, 2);
    EXPECT_EQ (mix.dryBuffer.getNumChannels(), 1);
    EXPECT_EQ (mix.dryBuffer.getNumSamples(), 1024);
}

namespace
{
// The processor's own preparation of the gain stage: -80..+24 dB, -80 dB is silence.
DSPTools::Gain<float> makeProcessorGain()
{
    DSPTools::Gain<float> gain;
    gain.gain.setup (48000.0, numChannels, 0.0f, 0.05f, 2, 2.0f);
    // The mute floor equals the lower bound, so the lowest setting gives exactly 0 instead of the
    // 0.0001 that -80 dB would otherwise amount to.
    gain.muteFloorDb = -80.0f;
    gain.gain.minValue = -80.0f;
    gain.gain.maxValue = 24.0f;
    return gain;
}

float gainFactorAfterSettling (DSPTools::Gain<float>& gain)
{
    settle (gain, numChannels, blockSize, 0.06, 48000.0);
    TestBlock block (numChannels, 8);
    // With an input of 1, the output is the gain factor itself.
    block.fill ([] (int, int) { return 1.0f; });
    gain.processAudio (block.info);
    EXPECT_EQ (block.at (0, 7), block.at (1, 7));
    return block.at (0, 7);
}
} // namespace

TEST (Gain, DecibelsToFactorWithTheMuteFloorSilent)
{
    struct Case
    {
        // False keeps the bounds of the stage's own setup, -100 to 0 dB, where +20 dB is limited
        // to 0 dB and gives 1. True uses -80 to +24 dB, where +20 dB gives 10.
        bool processorBounds;
        float decibels, factor;
    };
    for (const auto& c :
         { Case { false, 0.0f, 1.0f }, Case { false, -100.0f, 0.0f }, Case { false, -150.0f, 0.0f },
           Case { false, 20.0f, 1.0f }, Case { false, -20.0f, 0.1f }, Case { true, 0.0f, 1.0f },
           Case { true, -80.0f, 0.0f }, Case { true, -200.0f, 0.0f }, Case { true, 20.0f, 10.0f },
           Case { true, -79.9f, 1.0116e-4f }, Case { true, 24.0f, 15.848932f } })
    {
        DSPTools::Gain<float> gain;
        if (c.processorBounds)
            gain = makeProcessorGain();
        else
            gain.setup (48000.0, blockSize, numChannels, 2);
        gain.gain.setParameterValue (c.decibels, { 0.0f, 0.0f });

        const auto factor = gainFactorAfterSettling (gain);

        // Silence and unity must be exact. Other factors get a relative tolerance, because a fixed
        // one would be too coarse for 1.0116e-4 or too tight for 15.8.
        if (c.factor == 0.0f || c.factor == 1.0f)
            EXPECT_EQ (factor, c.factor) << c.decibels << " dB";
        else
            EXPECT_NEAR (factor, c.factor, c.factor * 1e-4f) << c.decibels << " dB";
    }
}

TEST (Gain, AmountCurveActsMoreStronglyUpwardsAndModulationToTheFloorMutes)
{
    struct Case
    {
        float base, amount, expectedDb;
    };
    // Stage bounds -100..0: +0.25 acts as 0.5 of the room above, -0.25 as -0.0625 of the room below.
    for (const auto& c : { Case { -50.0f, 0.25f, -25.0f }, Case { -50.0f, -0.25f, -53.125f },
                           Case { -50.0f, -1.0f, -100.0f }, Case { -50.0f, 1.0f, 0.0f } })
    {
        DSPTools::Gain<float> gain;
        gain.setup (48000.0, blockSize, numChannels, 2);
        modulate (gain.gain, c.base, c.amount, makeSource (blockSize, 1.0f));

        const auto factor = gainFactorAfterSettling (gain);

        const auto expected = c.expectedDb == -100.0f ? 0.0f : juce::Decibels::decibelsToGain (c.expectedDb);
        EXPECT_NEAR (factor, expected, 1e-6f) << c.amount;
        // The tolerance above would accept a tiny remainder, but a muted stage has to give exactly
        // 0.
        if (c.expectedDb == -100.0f)
        {
            EXPECT_EQ (factor, 0.0f);
        }
    }
}

TEST (EffectStages, ProcessingAllocatesNothing)
{
    // Without counting, both totals would stay 0 and the checks would pass without testing
    // anything.
    if (!ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted under a sanitizer";

    DSPTools::Decimation<float> decimation;
    DSPTools::Bitcrush<float> bitcrush;
    DSPTools::Mix<float> mix;
    DSPTools::Gain<float> gain;
    decimation.setup (48000.0, blockSize, numChannels, 2);
    bitcrush.setup (48000.0, blockSize, numChannels, 2);
    mix.setup (48000.0, blockSize, numChannels, 2);
    gain.setup (48000.0, blockSize, numChannels, 2);
    // One source drives all four parameters, so the modulated path of each stage is measured too.
    auto source = makeSource (blockSize, 0.5f);
    modulate (decimation.targetRate, 8000.0f, -0.5f, source);
    modulate (bitcrush.bitDepth, 8.0f, 0.5f, source);
    modulate (mix.mix, 50.0f, 0.5f, source);
    modulate (gain.gain, -6.0f, -0.5f, source);
    TestBlock block (numChannels, blockSize);
    block.fill ([] (int ch, int i) { return std::sin (0.05f * static_cast<float> (i + ch)); });

    // Created only after every setup and buffer, so that their allocations stay out of the count.
    const ScopedAllocationCounter counter;
    // Repeated blocks also catch an allocation that happens only after the first call.
    for (int n = 0; n < 4; ++n)
    {
        decimation.processAudio (block.info);
        bitcrush.processAudio (block.info);
        gain.processAudio (block.info);
        mix.processAudio (block.info);
    }
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.releases(), 0);
}
