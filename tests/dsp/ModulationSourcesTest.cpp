/*
 * Checks the modulation sources and the oscillator under them, mostly against known output values.
 * A source is set up with a block size and rate, then gets its shape, increment or steps through
 * public fields, and prepareModulationBuffer writes a block that the fill helper copies out. LFO
 * and step sequencer run on an oscillator whose phase and gliding offset carry over between calls,
 * so successive fills continue the curve. The last test joins both to a ModulationParameter and
 * counts heap use over four blocks.
 */
#include "AllocationCounter.h"

#include <AudioSources/BasicOscillator.h>
#include <Modulation/Envelope.h>
#include <Modulation/LfoModulator.h>
#include <Modulation/ModulationParameter.h>
#include <Modulation/StepSequencer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
using Osc = DSPTools::BasicOscillator<float>;
using Lfo = DSPTools::LfoModulator<float>;
using Sequencer = DSPTools::StepSequencer<float>;
using Envelope = DSPTools::Envelope<float>;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// numSamples may not exceed the block size given to setup, since the copy reads that many entries
// of the buffer. The result is a copy because the next call writes into the same buffer.
std::vector<float> fill (DSPTools::ModulationSource<float>& source, int numSamples)
{
    source.prepareModulationBuffer (numSamples);
    return { source.modulationBuffer.begin(), source.modulationBuffer.begin() + numSamples };
}

// Like the processor: every LFO block sets both shapes.
Lfo makeLfo (int shape, float increment, bool smoothing = false)
{
    Lfo lfo;
    // setup comes first: the oscillator holds increment 0.1 after its own setup, so the wanted
    // increment must be written later.
    lfo.setup (blockSize, rate);
    lfo.shape = shape;
    lfo.osc.shape = shape;
    lfo.osc.increment = increment;
    lfo.smoothing = smoothing;
    return lfo;
}

// Like the processor: the widths follow from the step count and swing; the smoother is left wide open
// (its top cutoff at this rate).
void setSteps (Sequencer& seq, std::vector<float> values, float swing)
{
    seq.steps = std::move (values);
    seq.swing = swing;
    // There must be at least one step, or this divides by zero.
    seq.stepWidth = 1.0f / static_cast<float> (seq.steps.size());
    // swing is a percentage of half a step. Four steps with swing 50 have width 0.25 and offset
    // 0.25 * 0.5 * 0.5 = 0.0625, giving a long step of 0.3125 and a short one of 0.1875.
    seq.swingOffset = static_cast<float> (static_cast<double> (swing) * seq.stepWidth / 100.0 * 0.5);
    seq.longStep = seq.stepWidth + seq.swingOffset;
    seq.shortStep = seq.stepWidth - seq.swingOffset;
    seq.smoother.setCutoffFrequency (22000.0f);
}

Sequencer makeSequencer()
{
    Sequencer seq;
    seq.setup (blockSize, rate);
    return seq;
}
} // namespace

TEST (ModulationSource, SetupResizesKeepingValuesAndBaseFillDoesNothing)
{
    DSPTools::ModulationSource<float> source;
    EXPECT_EQ (source.sampleRate, 1.0);
    source.setup (2, 44100.0);
    source.modulationBuffer = { 0.25f, 0.75f };

    source.setup (4, 48000.0);
    // The base class fill writes nothing, so the two old values and the zeros appended by the
    // resize must still be there.
    source.prepareModulationBuffer (4);

    EXPECT_EQ (source.sampleRate, 48000.0);
    EXPECT_EQ (source.modulationBuffer, (std::vector<float> { 0.25f, 0.75f, 0.0f, 0.0f }));
    EXPECT_EQ (source.getModulationSample (1), 0.75f);
}

TEST (BasicOscillator, SetupRestartsPhaseAndOffsetButKeepsShape)
{
    Osc osc;
    osc.shape = Osc::square;
    osc.phase = 0.6f;
    osc.phaseOffset.current = 0.3f;

    osc.setup (44100.0);

    EXPECT_EQ (osc.shape, Osc::square);
    EXPECT_EQ (osc.phase, 0.0f);
    EXPECT_EQ (osc.increment, 0.1f);
    EXPECT_EQ (osc.phaseOffset.current, 0.0f);
    EXPECT_EQ (osc.phaseOffset.rampSeconds, 0.1f);
    EXPECT_EQ (osc.phaseOffset.sampleRate, 44100.0);

    osc.setFrequency (441.0f);
    EXPECT_EQ (osc.increment, 0.01f);
}

struct ShapeCase
{
    int shape;
    float phase;
    float expected;
};

class BasicOscillatorShape : public ::testing::TestWithParam<ShapeCase>
{
};

// Values run in -1..1. Saw is 2 * phase below 0.5 and 2 * phase - 2 from there, so 0.75 gives
// -0.5; ramp is 2 * phase - 1 over the whole period. At exactly 0.5 square and saw already belong
// to the second half, and unknown shapes give 0.
INSTANTIATE_TEST_SUITE_P (
    Shapes, BasicOscillatorShape,
    ::testing::Values (ShapeCase { Osc::sine, 0.0f, 0.0f }, ShapeCase { Osc::sine, 0.25f, 1.0f },
                       ShapeCase { Osc::sine, 0.75f, -1.0f }, ShapeCase { Osc::triangle, 0.0f, 0.0f },
                       ShapeCase { Osc::triangle, 0.125f, 0.5f }, ShapeCase { Osc::triangle, 0.25f, 1.0f },
                       ShapeCase { Osc::triangle, 0.5f, 0.0f }, ShapeCase { Osc::triangle, 0.75f, -1.0f },
                       ShapeCase { Osc::triangle, 0.875f, -0.5f }, ShapeCase { Osc::square, 0.0f, 1.0f },
                       ShapeCase { Osc::square, 0.499f, 1.0f }, ShapeCase { Osc::square, 0.5f, -1.0f },
                       ShapeCase { Osc::saw, 0.0f, 0.0f }, ShapeCase { Osc::saw, 0.25f, 0.5f },
                       ShapeCase { Osc::saw, 0.5f, -1.0f }, ShapeCase { Osc::saw, 0.75f, -0.5f },
                       ShapeCase { Osc::ramp, 0.0f, -1.0f }, ShapeCase { Osc::ramp, 0.5f, 0.0f },
                       ShapeCase { Osc::ramp, 0.75f, 0.5f }, ShapeCase { 5, 0.25f, 0.0f },
                       ShapeCase { -1, 0.25f, 0.0f }));

TEST_P (BasicOscillatorShape, ValueAtPhase)
{
    const auto c = GetParam();
    Osc osc;
    osc.setup (rate);
    osc.shape = c.shape;
    auto phase = c.phase;

    // With the last argument false the given phase stays where it is, so the call reads a single
    // point of the curve.
    EXPECT_NEAR (osc.getNextSample (phase, 0.0f, false), c.expected, 1.0e-6f);
    EXPECT_EQ (phase, c.phase);
}

TEST (BasicOscillator, SineUsesSinglePrecisionAngleThenDoubleSine)
{
    Osc osc;
    osc.setup (rate);
    // A phase where single, mixed and double precision give three different results; volatile keeps the
    // compiler from folding the sine at build time with its own rounding.
    volatile float given = 0.41f;
    float phase = given;

    // The product with pi is rounded to float; only the doubling and the sine are done in double.
    // The comparison below is exact, so this order of rounding has to be kept.
    const auto angle = phase * juce::MathConstants<float>::pi;
    EXPECT_EQ (osc.getNextSample (phase, 0.0f, false), static_cast<float> (std::sin (2.0 * angle)));
}

TEST (BasicOscillator, UnknownShapeStillAdvancesPhase)
{
    Osc osc;
    osc.setup (rate);
    osc.shape = 7;
    osc.increment = 0.25f;

    EXPECT_EQ (osc.getNextSample(), 0.0f);
    EXPECT_EQ (osc.phase, 0.25f);
}

struct IncrementCase
{
    float phase, increment, expected;
};

TEST (BasicOscillator, IncrementPhaseWrapsDownwardsOnly)
{
    Osc osc;
    // Sums of 1 or more lose their whole part: 0.2 + 2.5 = 2.7 becomes 0.7, and exactly 1 becomes
    // 0. Negative phases stay negative, as in -0.3 + 0.1 = -0.2.
    const IncrementCase cases[] = {
        { 0.2f, 2.5f, 0.7f },   { 0.5f, 0.5f, 0.0f },   { 0.9f, 0.2f, 0.1f },   { 0.0f, 0.3f, 0.3f },
        { -0.3f, 0.1f, -0.2f }, { -2.0f, 0.5f, -1.5f }, { 0.75f, 3.25f, 0.0f }, { 0.1f, 0.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        auto phase = c.phase;
        osc.incrementPhase (phase, c.increment);
        EXPECT_NEAR (phase, c.expected, 1.0e-6f) << c.phase << " + " << c.increment;
        EXPECT_LT (phase, 1.0f);
    }
}

TEST (BasicOscillator, EveryFormAdvancesOffsetOnceAndItsOwnPhase)
{
    Osc osc;
    osc.setup (rate);
    osc.increment = 0.1f;
    osc.phaseOffset.setTargetValue (0.5f);

    float external = 0.2f;
    osc.getNextSample();
    osc.getNextSample (external);
    EXPECT_FLOAT_EQ (external, 0.3f) << "the given phase moves by the own increment";
    osc.getNextSample (external, 0.25f, true);
    EXPECT_FLOAT_EQ (external, 0.55f);
    osc.getNextSample (external, 0.25f, false);
    EXPECT_FLOAT_EQ (external, 0.55f);

    EXPECT_FLOAT_EQ (osc.phase, 0.1f) << "only the own form moves the own phase";
    // Four calls take four steps of the 4800-sample glide (0.1 s); the call that held its phase
    // counts too.
    EXPECT_EQ (osc.phaseOffset.countdown, 4800 - 4);
}

TEST (LfoModulator, SineFromPhaseZero)
{
    auto lfo = makeLfo (Osc::sine, 0.25f);
    const auto values = fill (lfo, 5);
    // The LFO maps -1..1 to 0..1. The phase is read before it advances, so the first value belongs
    // to phase 0 and the fifth has wrapped back to it.
    const float expected[] = { 0.5f, 1.0f, 0.5f, 0.0f, 0.5f };

    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (values[i], expected[i], 1.0e-6f) << i;
}

TEST (LfoModulator, SquareIsOneThenZero)
{
    auto lfo = makeLfo (Osc::square, 1.0f / 128.0f); // exact in binary, so the edges fall on whole samples
    const auto values = fill (lfo, 256);

    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ (values[i], (i % 128) < 64 ? 1.0f : 0.0f) << i;
}

TEST (LfoModulator, SawRisesFromMiddleDropsAndComesBack)
{
    auto lfo = makeLfo (Osc::saw, 1.0f / 64.0f);
    const auto values = fill (lfo, 65);

    EXPECT_EQ (values[0], 0.5f);
    for (size_t i = 1; i < 32; ++i)
        EXPECT_GT (values[i], values[i - 1]) << i;
    // Sample 31 has phase 31/64, where the saw is 0.96875, mapped to about 0.984. Sample 32
    // reaches phase 0.5 and falls to -1, mapped to 0.
    EXPECT_LT (values[31], 1.0f);
    EXPECT_NEAR (values[31], 1.0f, 0.02f);
    EXPECT_EQ (values[32], 0.0f);
    for (size_t i = 33; i < 65; ++i)
        EXPECT_GT (values[i], values[i - 1]) << i;
    EXPECT_NEAR (values[64], 0.5f, 1.0e-6f);
}

TEST (LfoModulator, SmoothingTurnsSquareEdgesIntoTwentyMillisecondGlides)
{
    const int period = 9600; // 0.2 s: half a period is 100 ms, long enough to settle
    auto lfo = makeLfo (Osc::square, 1.0f / period, true);
    const auto values = fill (lfo, blockSize);
    auto more = fill (lfo, blockSize); // keep the block size the buffer was set up for
    std::vector<float> all (values);
    // 18 blocks give 9216 samples and 19 give 9728, so the loop ends just past the 9600 needed;
    // the block filled last is dropped.
    while (static_cast<int> (all.size()) < period)
    {
        all.insert (all.end(), more.begin(), more.end());
        more = fill (lfo, blockSize);
    }

    const int twentyMs = static_cast<int> (rate * 0.02);
    EXPECT_GT (all[0], 0.0f);
    EXPECT_LT (all[0], 0.01f) << "rises from rest instead of jumping to 1";
    EXPECT_NEAR (all[static_cast<size_t> (twentyMs)], 1.0f, 0.01f);

    const auto fallStart = static_cast<size_t> (period / 2);
    EXPECT_GT (all[fallStart], 0.99f) << "falls gradually";
    EXPECT_LT (all[fallStart], 1.0f);
    EXPECT_NEAR (all[fallStart + static_cast<size_t> (twentyMs)], 0.0f, 0.01f);
    for (size_t i = fallStart + 1; i < fallStart + static_cast<size_t> (twentyMs); ++i)
        ASSERT_LT (all[i], all[i - 1]) << i;
}

TEST (LfoModulator, SineAndTriangleIgnoreSmoothing)
{
    for (const int shape : { Osc::sine, Osc::triangle })
    {
        auto plain = makeLfo (shape, 1.0f / 300.0f, false);
        auto smoothed = makeLfo (shape, 1.0f / 300.0f, true);

        // Compared exactly: both run from phase 0 at the same increment, so the flag is the one
        // difference and must not alter a single bit.
        EXPECT_EQ (fill (plain, blockSize), fill (smoothed, blockSize)) << "shape " << shape;
    }
}

TEST (LfoModulator, RampAndSawAreSmoothedToo)
{
    for (const int shape : { Osc::saw, Osc::ramp })
    {
        auto plain = makeLfo (shape, 1.0f / 300.0f, false);
        auto smoothed = makeLfo (shape, 1.0f / 300.0f, true);

        // At 300 samples per period the block contains a drop of either shape, saw near sample 150
        // and ramp near 300, where smoothing must leave a trace.
        EXPECT_NE (fill (plain, blockSize), fill (smoothed, blockSize)) << "shape " << shape;
    }
}

// The offset glides linearly over 0.1 s; afterwards the LFO runs a quarter period ahead.
TEST (LfoModulator, PhaseOffsetGlidesToQuarterPeriodShift)
{
    const float increment = 1.0f / 1000.0f;
    auto shifted = makeLfo (Osc::sine, increment);
    auto reference = makeLfo (Osc::sine, increment);
    // The reference starts where the shifted LFO should end up, a quarter period ahead. Both are
    // filled by equal amounts, so their own phases keep that distance throughout.
    reference.osc.phase = 0.25f;
    shifted.osc.phaseOffset.setTargetValue (0.25f);

    const int glide = static_cast<int> (rate * 0.1);
    ASSERT_EQ (shifted.osc.phaseOffset.countdown, glide);

    float offsetHalfway = 0.0f;
    for (int done = 0; done < glide; done += 480)
    {
        fill (shifted, 480);
        fill (reference, 480);
        // After the fifth of ten passes 2400 of 4800 samples are done, so a linear glide stands at
        // 0.125.
        if (done + 480 == glide / 2)
            offsetHalfway = shifted.osc.phaseOffset.current;
    }
    EXPECT_NEAR (offsetHalfway, 0.125f, 1.0e-4f);

    const auto a = fill (shifted, blockSize);
    const auto b = fill (reference, blockSize);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-3f) << i;
}

TEST (StepSequencer, SetupUsesRampShape)
{
    auto seq = makeSequencer();
    EXPECT_EQ (seq.osc.shape, Osc::ramp);
    EXPECT_EQ (seq.currentStep, 0);
    EXPECT_EQ (seq.modulationBuffer.size(), static_cast<size_t> (blockSize));
}

// Even steps are long, odd ones short. Three steps at swing 100 have width 1/3 and offset 1/6: the
// long step takes 5000 samples, the short one 1667, and the third would take 5000 again but the
// ramp ends after 3333. A single step would be 1.5 wide and fills the pass.
struct SwingCase
{
    int numSteps;
    float swing;
    std::vector<int> expectedSamples; // per step, over one pass of 10000 samples
};

class StepSequencerWidths : public ::testing::TestWithParam<SwingCase>
{
};

INSTANTIATE_TEST_SUITE_P (Swing, StepSequencerWidths,
                          ::testing::Values (SwingCase { 4, 0.0f, { 2500, 2500, 2500, 2500 } },
                                             SwingCase { 4, 50.0f, { 3125, 1875, 3125, 1875 } },
                                             SwingCase { 4, 100.0f, { 3750, 1250, 3750, 1250 } },
                                             SwingCase { 3, 100.0f, { 5000, 1667, 3333 } },
                                             SwingCase { 1, 100.0f, { 10000 } }));

TEST_P (StepSequencerWidths, StepsOccupyTheirShareOfTheRamp)
{
    const auto c = GetParam();
    auto seq = makeSequencer();
    setSteps (seq, std::vector<float> (static_cast<size_t> (c.numSteps), 0.5f), c.swing);
    seq.osc.increment = 1.0f / 10000.0f;

    std::map<int, int> samplesPerStep;
    for (int i = 0; i < 10000; ++i)
    {
        // One sample at a time, because currentStep shows just the step reached at the end of the
        // call.
        seq.prepareModulationBuffer (1);
        ++samplesPerStep[seq.currentStep];
    }

    // A stray step index would add a map entry, so the size is checked before the counts.
    ASSERT_EQ (samplesPerStep.size(), c.expectedSamples.size());
    for (int step = 0; step < c.numSteps; ++step)
        EXPECT_NEAR (samplesPerStep[step], c.expectedSamples[static_cast<size_t> (step)], 2)
            << "step " << step;
}

TEST (StepSequencer, PositionExactlyOnStepEndBelongsToThatStep)
{
    struct Case
    {
        float phase; // ramp position equals phase
        int expectedStep;
    };

    auto seq = makeSequencer();
    setSteps (seq, { 0.1f, 0.2f, 0.3f, 0.4f }, 0.0f);
    // Increment 0 holds the phase where each case puts it. A step includes its upper end, so 0.25
    // is still step 0 and a position just above it is step 1.
    seq.osc.increment = 0.0f;

    for (const auto c : { Case { 0.0f, 0 }, Case { 0.25f, 0 }, Case { 0.2500001f, 1 }, Case { 0.5f, 1 },
                          Case { 0.75f, 2 }, Case { 0.9999f, 3 } })
    {
        seq.osc.phase = c.phase;
        seq.prepareModulationBuffer (1);
        EXPECT_EQ (seq.currentStep, c.expectedStep) << "phase " << c.phase;
    }
}

// Widths that do not cover the ramp (not set yet, or summed short by rounding) hold the last step.
TEST (StepSequencer, PositionBeyondAllStepsHoldsTheLastStep)
{
    for (const float width : { 0.1f, 0.0f })
    {
        auto seq = makeSequencer();
        setSteps (seq, { 0.1f, 0.2f, 0.3f, 0.7f }, 0.0f);
        // Overrides the widths from setSteps: four steps of 0.1 end at 0.4 and four of 0 end at 0,
        // both short of position 0.9.
        seq.longStep = width;
        seq.shortStep = width;
        seq.osc.phase = 0.9f;
        seq.osc.increment = 0.0f;

        const auto out = fill (seq, blockSize);

        // currentStep then equals the number of steps, one past the last index, while the output
        // holds the last value. In this state it is no valid index into steps.
        EXPECT_EQ (seq.currentStep, 4) << "width " << width;
        EXPECT_NEAR (out.back(), 0.7f, 1.0e-3f) << "width " << width;
    }
}

TEST (StepSequencer, OpenSmootherFollowsStepValues)
{
    auto seq = makeSequencer();
    setSteps (seq, { 0.2f, 0.9f }, 0.0f);
    seq.osc.increment = 1.0f / 2000.0f;

    std::vector<float> out;
    while (out.size() < 2000)
    {
        // Blocks of 500 fit the buffer and add up to exactly 2000, one pass with 1000 samples per
        // step. The checks below read late in each step, once the smoother has settled.
        const auto block = fill (seq, 500);
        out.insert (out.end(), block.begin(), block.end());
    }

    EXPECT_NEAR (out[900], 0.2f, 1.0e-3f);
    EXPECT_NEAR (out[1900], 0.9f, 1.0e-3f);
}

TEST (StepSequencer, LowCutoffGlidesBetweenSteps)
{
    auto seq = makeSequencer();
    setSteps (seq, { 0.0f, 1.0f }, 0.0f);
    // Must follow setSteps, which opens the smoother to 22000.
    seq.smoother.setCutoffFrequency (10.0f);
    seq.osc.phase = 0.6f; // on the second step
    seq.osc.increment = 0.0f;

    const auto out = fill (seq, 480); // 10 ms
    EXPECT_GT (out.back(), 0.05f);
    EXPECT_LT (out.back(), 0.9f);
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_GE (out[i], out[i - 1]);
}

TEST (StepSequencer, EmptyStepsSettleAtZeroAndKeepCurrentStep)
{
    auto seq = makeSequencer();
    setSteps (seq, { 1.0f, 1.0f }, 0.0f);
    seq.osc.increment = 1.0f / 1000.0f;
    fill (seq, blockSize);
    seq.osc.phase = 0.75f;
    fill (seq, 1);
    ASSERT_EQ (seq.currentStep, 1);

    seq.steps.clear();
    // Twenty blocks give the smoother time to fall from 1 to 0, as its output does not drop at
    // once when the steps are gone.
    for (int i = 0; i < 20; ++i)
        fill (seq, blockSize);

    EXPECT_EQ (seq.currentStep, 1);
    EXPECT_NEAR (seq.modulationBuffer[blockSize - 1], 0.0f, 1.0e-4f);
}

TEST (Envelope, SetupPreparesDetectorAtTheGivenRate)
{
    Envelope env;
    EXPECT_EQ (env.filterMode, 0);
    env.setup (256, 44100.0);

    EXPECT_EQ (env.modulationBuffer.size(), 256u);
    EXPECT_EQ (env.spec.sampleRate, 44100.0);
    EXPECT_EQ (env.spec.maximumBlockSize, 256u);
    EXPECT_EQ (env.spec.numChannels, 1u);
    EXPECT_EQ (env.cutoff.getNextValue(), 22000.0f);

    env.cutoff.setTargetValue (1000.0f);
    // The cutoff glides over 0.1 s, so a count of 4410 shows that the smoother got the 44100 Hz
    // rate.
    EXPECT_EQ (env.cutoff.countdown, 4410);
}

// The processor drives the follower and detector per sample; they must run at the prepared rate.
TEST (Envelope, FollowerAndDetectorRunAtPreparedRate)
{
    Envelope env;
    env.setup (blockSize, rate);
    env.detectorFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    env.detectorFilter.setCutoffFrequency (500.0f);
    // With attack and release at 0 the follower has no inertia and returns both inputs below at
    // once, on the way up and down.
    env.follower.setAttackTime (0.0f);
    env.follower.setReleaseTime (0.0f);

    EXPECT_EQ (env.follower.processSample (0, 0.7f), 0.7f);
    EXPECT_EQ (env.follower.processSample (0, 0.1f), 0.1f);

    auto peakOfTone = [&] (double hz)
    {
        // Clears the filter's memory so that one tone does not ring into the next.
        env.detectorFilter.reset();
        float peak = 0.0f;
        for (int i = 0; i < 4800; ++i)
        {
            const auto x
                = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
            const auto y = env.detectorFilter.processSample (0, x);
            // The first half lets the filter settle. The peak comes from the remaining 50 ms,
            // which hold about two and a half periods even at 50 Hz.
            if (i > 2400)
                peak = std::max (peak, std::abs (y));
        }
        return peak;
    };

    EXPECT_GT (peakOfTone (50.0), 0.99f);
    // This second-order lowpass at its default resonance passes 1 / sqrt(2) at the cutoff.
    // Prepared at another rate, the cutoff would sit at a different frequency and this peak would
    // move.
    EXPECT_NEAR (peakOfTone (500.0), std::sqrt (0.5f), 0.02f) << "-3 dB at the cutoff of this rate";
    EXPECT_LT (peakOfTone (10000.0), 0.01f);
}

// One block as the processor runs it: fill the sources, then draw a modulated value per channel and sample.
TEST (ModulationSources, FillingAndDrawingAllocatesNothing)
{
    if (!ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted under a sanitizer";

    auto lfo = std::make_shared<Lfo> (makeLfo (Osc::square, 1.0f / 300.0f, true));
    auto seq = std::make_shared<Sequencer>();
    seq->setup (blockSize, rate);
    setSteps (*seq, std::vector<float> (64, 0.5f), 50.0f);
    // 64 steps in 5000 samples are about 78 samples each on average, so the four blocks cross many
    // step edges.
    seq->osc.increment = 1.0f / 5000.0f;
    DSPTools::ModulationParameter<float> parameter;
    parameter.setup (rate, 2, 0.5f, 0.05f, 2, 2.0f);
    parameter.minValue = 0.0f;
    parameter.maxValue = 1.0f;
    parameter.sources = { lfo, seq };
    parameter.slotActive = { true, true };
    // Made before the counter starts, since building a vector inside the loop would itself be
    // counted.
    const std::vector<float> amounts { 0.5f, -0.5f };

    const ScopedAllocationCounter counter;
    for (int block = 0; block < 4; ++block)
    {
        // Changing targets from block to block keeps the smoothers ramping while heap use is
        // counted, and the two amounts of opposite sign take both the root and the power curve.
        lfo->osc.phaseOffset.setTargetValue (0.1f * static_cast<float> (block));
        lfo->prepareModulationBuffer (blockSize);
        seq->prepareModulationBuffer (blockSize);
        parameter.setParameterValue (0.25f * static_cast<float> (block), amounts);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                parameter.getNextModulatedParameterValue (ch, i);
    }
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.releases(), 0);
}
