#include <Utilities/SmoothedValue.h>

#include <gtest/gtest.h>

#include <algorithm>

using Smoother = DSPTools::SmoothedValue<float>;

namespace
{
Smoother restingAt (float value, float rampSeconds, double sampleRate)
{
    Smoother s;
    s.current = value;
    s.target = value;
    s.rampSeconds = rampSeconds;
    s.sampleRate = sampleRate;
    return s;
}

void advance (Smoother& s, int samples)
{
    for (int i = 0; i < samples; ++i)
        s.getNextValue();
}
} // namespace

TEST (SmoothedValue, DefaultIsAtRestAtZero)
{
    Smoother s;
    EXPECT_EQ (s.current, 0.0f);
    EXPECT_EQ (s.target, 0.0f);
    EXPECT_EQ (s.countdown, 0);
    EXPECT_EQ (s.sampleRate, 1.0);
    EXPECT_EQ (s.getNextValue(), 0.0f);
}

struct RampLengthCase
{
    float rampSeconds;
    double sampleRate;
    int expectedSamples;
};

class SmoothedValueRampLength : public ::testing::TestWithParam<RampLengthCase>
{
};

// The length is truncated from a double product: 0.7f seconds is a hair under 0.7, so one sample short.
INSTANTIATE_TEST_SUITE_P (Lengths, SmoothedValueRampLength,
                          ::testing::Values (RampLengthCase { 0.05f, 48000.0, 2400 },
                                             RampLengthCase { 0.1f, 44100.0, 4410 },
                                             RampLengthCase { 0.1f, 96000.0, 9600 },
                                             RampLengthCase { 0.7f, 48000.0, 33599 },
                                             RampLengthCase { 0.00003f, 48000.0, 1 }));

TEST_P (SmoothedValueRampLength, RampTakesTruncatedSecondsTimesRate)
{
    const auto c = GetParam();
    auto s = restingAt (0.0f, c.rampSeconds, c.sampleRate);

    s.setTargetValue (1.0f);
    EXPECT_EQ (s.countdown, c.expectedSamples);
    EXPECT_EQ (s.step, static_cast<float> (1.0 / (static_cast<double> (c.rampSeconds) * c.sampleRate)));

    float previous = 0.0f;
    for (int i = 0; i < c.expectedSamples; ++i)
    {
        const auto v = s.getNextValue();
        ASSERT_GT (v, previous) << "sample " << i;
        previous = v;
    }

    // The step comes from the untruncated length and the steps add up in single precision: the last stepped
    // value lands within one step, or the accumulated rounding, of the target.
    EXPECT_NEAR (previous, 1.0f, std::max (1.0e-3f, s.step));
    EXPECT_EQ (s.getNextValue(), 1.0f);
    EXPECT_EQ (s.getNextValue(), 1.0f);
}

TEST (SmoothedValue, UnchangedTargetKeepsRunningRamp)
{
    auto s = restingAt (0.0f, 0.05f, 48000.0);
    s.setTargetValue (1.0f);
    advance (s, 1000);
    const auto stepBefore = s.step;

    s.setTargetValue (1.0f);

    EXPECT_EQ (s.countdown, 1400);
    EXPECT_EQ (s.step, stepBefore);
}

TEST (SmoothedValue, ChangedTargetRestartsFullRampFromCurrent)
{
    auto s = restingAt (0.0f, 0.05f, 48000.0);
    s.setTargetValue (1.0f);
    advance (s, 1000);
    const auto from = s.current;

    s.setTargetValue (-1.0f);

    EXPECT_EQ (s.countdown, 2400);
    EXPECT_EQ (s.step, static_cast<float> (static_cast<double> (-1.0f - from) / 2400.0));
    EXPECT_LT (s.getNextValue(), from);
}

// A finished ramp leaves current where its last step ended; the next ramp starts there, not at target.
TEST (SmoothedValue, NextRampStartsFromLastSteppedValue)
{
    auto s = restingAt (0.0f, 0.01f, 44100.0);
    s.setTargetValue (0.3f);
    advance (s, 1000);
    const auto ended = s.current;
    ASSERT_NE (ended, 0.3f) << "pick values whose ramp does not land exactly";
    ASSERT_EQ (s.getNextValue(), 0.3f);

    s.setTargetValue (0.6f);

    EXPECT_EQ (s.step, static_cast<float> (static_cast<double> (0.6f - ended) / (0.01f * 44100.0)));
}

TEST (SmoothedValue, NoRampTimeReachesTargetOnNextSample)
{
    for (const float rampSeconds : { 0.0f, -1.0f })
    {
        auto s = restingAt (0.25f, rampSeconds, 48000.0);
        s.setTargetValue (0.75f);
        EXPECT_EQ (s.countdown, 1);
        EXPECT_EQ (s.getNextValue(), 0.75f);
        EXPECT_EQ (s.getNextValue(), 0.75f);
    }
}

TEST (SmoothedValue, RampShorterThanOneSampleJumpsWithoutMovingCurrent)
{
    auto s = restingAt (0.25f, 0.00001f, 48000.0);
    s.setTargetValue (0.75f);

    EXPECT_EQ (s.countdown, 0);
    EXPECT_EQ (s.getNextValue(), 0.75f);
    EXPECT_EQ (s.current, 0.25f);
}

// Going back to exactly where the ramp stands lets the ramp run on; its end still returns the new target.
TEST (SmoothedValue, TargetEqualToCurrentLetsRampRunAndEndsOnIt)
{
    auto s = restingAt (0.0f, 0.001f, 48000.0);
    s.setTargetValue (1.0f);
    advance (s, 10);
    const auto here = s.current;

    s.setTargetValue (here);

    EXPECT_EQ (s.countdown, 38);
    EXPECT_GT (s.getNextValue(), here);
    advance (s, 37);
    EXPECT_EQ (s.getNextValue(), here);
}
