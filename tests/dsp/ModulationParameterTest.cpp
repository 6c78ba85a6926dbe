/*
 * Drives a ModulationParameter through its public fields and checks how slot amounts and sources
 * push a base value towards its bounds. The helpers build a parameter with two channels and two
 * slots and put constant buffers into the slots. A test then hands base and amounts to
 * setParameterValue, which sets smoother targets, and draws with getNextModulatedParameterValue,
 * which takes a channel and a sample index. A draw advances the smoothers of its own channel
 * alone, so the number of draws matters.
 */
#include <Modulation/ModulationParameter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Parameter = DSPTools::ModulationParameter<float>;
using Source = DSPTools::ModulationSource<float>;

std::shared_ptr<Source> constantSource (float value, int numSamples = 8)
{
    auto source = std::make_shared<Source>();
    // setup sizes the buffer, so the fill must follow it. Draws may then use sample indices 0 to
    // numSamples - 1.
    source->setup (numSamples, 48000.0);
    std::fill (source->modulationBuffer.begin(), source->modulationBuffer.end(), value);
    return source;
}

// Two channels, two slots, range 0..10, no smoothing unless asked: targets land on the next sample.
Parameter makeParameter (float smoothingSeconds = 0.0f, float power = 1.0f)
{
    Parameter p;
    // In order: sample rate, channels, initial value, ramp seconds, slots, power. setup leaves the
    // bounds alone, so they are set separately.
    p.setup (48000.0, 2, 0.0f, smoothingSeconds, 2, power);
    p.minValue = 0.0f;
    p.maxValue = 10.0f;
    return p;
}

void assign (Parameter& p, int slot, std::shared_ptr<Source> source)
{
    // The flag is read before the move, because a moved-from shared_ptr is null and would leave
    // the slot inactive. Passing null clears the slot and its flag.
    p.slotActive[static_cast<size_t> (slot)] = source != nullptr;
    p.sources[static_cast<size_t> (slot)] = std::move (source);
}
} // namespace

TEST (ModulationParameter, SetupSizesEverythingAndRestsOnInitialValue)
{
    Parameter p;
    EXPECT_EQ (p.power, 1.0f);

    p.setup (44100.0, 3, 0.4f, 0.05f, 2, 2.0f);

    ASSERT_EQ (p.sources.size(), 2u);
    ASSERT_EQ (p.slotActive.size(), 2u);
    ASSERT_EQ (p.amountSmoothers.size(), 2u);
    ASSERT_EQ (p.valueSmoothers.size(), 3u);
    ASSERT_EQ (p.currentValue.size(), 3u);
    EXPECT_EQ (p.power, 2.0f);

    for (const auto& slot : p.amountSmoothers)
    {
        ASSERT_EQ (slot.size(), 3u);
        for (const auto& a : slot)
        {
            // Amounts rest on 0 whatever the initial value is; only the value smoothers start on
            // that.
            EXPECT_EQ (a.current, 0.0f);
            EXPECT_EQ (a.countdown, 0);
            EXPECT_EQ (a.rampSeconds, 0.05f);
            EXPECT_EQ (a.sampleRate, 44100.0);
        }
    }

    for (const auto& v : p.valueSmoothers)
    {
        EXPECT_EQ (v.current, 0.4f);
        EXPECT_EQ (v.target, 0.4f);
        EXPECT_EQ (v.countdown, 0);
        EXPECT_EQ (v.rampSeconds, 0.05f);
    }
}

TEST (ModulationParameter, RepeatedSetupRestartsAtRestAndClearsSlotFlags)
{
    auto p = makeParameter (0.05f);
    auto source = constantSource (1.0f);
    assign (p, 0, source);
    p.setParameterValue (8.0f, { 1.0f, 0.0f });
    // One draw out of 2400 leaves base and amount in mid-ramp, so the second setup has something
    // to reset.
    p.getNextModulatedParameterValue (0, 0);

    p.setup (48000.0, 2, 3.0f, 0.05f, 2, 1.0f);

    EXPECT_FALSE (p.slotActive[0]);
    EXPECT_EQ (p.sources[0], source) << "entries are kept; only the flags are cleared";
    EXPECT_EQ (p.amountSmoothers[0][0].current, 0.0f);
    EXPECT_EQ (p.amountSmoothers[0][0].target, 0.0f);
    EXPECT_EQ (p.minValue, 0.0f);
    EXPECT_EQ (p.maxValue, 10.0f);
    EXPECT_EQ (p.getNextModulatedParameterValue (0, 0), 3.0f);
}

TEST (ModulationParameter, BaseValueRampsOverSmoothingTime)
{
    auto p = makeParameter (0.05f);
    p.setParameterValue (10.0f, { 0.0f, 0.0f });

    float last = 0.0f;
    for (int i = 0; i < 2400; ++i)
        last = p.getNextModulatedParameterValue (0, 0);

    // The last step is a sum of single-precision additions and may miss 10 slightly; the next draw
    // would return the target itself.
    EXPECT_NEAR (last, 10.0f, 1.0e-3f);
    EXPECT_EQ (p.valueSmoothers[0].countdown, 0);
    EXPECT_EQ (p.valueSmoothers[1].countdown, 2400) << "each channel runs its own ramp";
}

TEST (ModulationParameter, WithoutActiveSlotReturnsClampedBaseAndKeepsRawValue)
{
    struct Case
    {
        float base, expectedReturn;
    };

    for (const auto c : { Case { 5.0f, 5.0f }, Case { 12.0f, 10.0f }, Case { -3.0f, 0.0f } })
    {
        auto p = makeParameter();
        p.sources[0] = constantSource (1.0f); // present but not flagged: ignored
        p.setParameterValue (c.base, { 1.0f, 1.0f });

        // The return value is clamped while currentValue keeps the raw one: base 12 gives 10 here
        // and 12 below.
        EXPECT_EQ (p.getNextModulatedParameterValue (1, 0), c.expectedReturn) << "base " << c.base;
        EXPECT_EQ (p.currentValue[1], c.base);
    }
}

TEST (ModulationParameter, NaNFromASourceGivesTheLowerBound)
{
    auto p = makeParameter();
    assign (p, 0, constantSource (std::numeric_limits<float>::quiet_NaN()));
    p.setParameterValue (5.0f, { 1.0f, 0.0f });

    // NaN compares false with every number, so the way a clamp compares decides where it ends.
    // Here it must land on minValue, while infinities go to the bound of their sign.
    EXPECT_EQ (p.getNextModulatedParameterValue (0, 0), 0.0f);
    EXPECT_EQ (p.limitedToBounds (p.currentValue[0]), 0.0f);
    EXPECT_EQ (p.limitedToBounds (std::numeric_limits<float>::infinity()), 10.0f);
    EXPECT_EQ (p.limitedToBounds (-std::numeric_limits<float>::infinity()), 0.0f);
}

TEST (ModulationParameter, InactiveSlotsFreezeAmountsUntilActivated)
{
    auto p = makeParameter (0.05f);
    p.setParameterValue (5.0f, { 1.0f, 0.0f });

    for (int i = 0; i < 100; ++i)
        p.getNextModulatedParameterValue (0, 0);

    // Setting the amount started a count of 2400, but 100 draws without an active slot have not
    // touched it.
    EXPECT_EQ (p.amountSmoothers[0][0].countdown, 2400);

    assign (p, 0, constantSource (1.0f));
    p.getNextModulatedParameterValue (0, 0);

    EXPECT_EQ (p.amountSmoothers[0][0].countdown, 2399);
    // Slot 1 has target 0 and already rests there, so it has no ramp to count down.
    EXPECT_EQ (p.amountSmoothers[1][0].countdown, 0);
}

// At power 1, amount times source is summed over the slots, limited to -1..1 and multiplied by the
// room on its side. twoSlotsAdd: 0.25 + 0.25 = 0.5, room 10 - 2 = 8, so 2 + 0.5 * 8 = 6.
// sourceScalesAmount: 0.4 * 0.5 = 0.2, so 5 + 0.2 * 5 = 6.
struct PushCase
{
    const char* name;
    float base;
    float amount1, source1;
    float amount2, source2;
    float expected;
};

class ModulationParameterPush : public ::testing::TestWithParam<PushCase>
{
};

// Range 0..10: a positive push covers its share of the room up to 10, a negative one of the room down to 0.
INSTANTIATE_TEST_SUITE_P (
    Sums, ModulationParameterPush,
    ::testing::Values (
        PushCase { "halfUp", 5.0f, 0.5f, 1.0f, 0.0f, 0.0f, 7.5f },
        PushCase { "halfDown", 5.0f, -0.5f, 1.0f, 0.0f, 0.0f, 2.5f },
        PushCase { "sourceScalesAmount", 5.0f, 0.4f, 0.5f, 0.0f, 0.0f, 6.0f },
        PushCase { "twoSlotsAdd", 2.0f, 0.25f, 1.0f, 0.25f, 1.0f, 6.0f },
        PushCase { "slotsCancel", 4.0f, 0.5f, 1.0f, -0.5f, 1.0f, 4.0f },
        PushCase { "sumOneReachesMax", 3.0f, 0.5f, 1.0f, 0.5f, 1.0f, 10.0f },
        PushCase { "sumOneAndAHalfActsAsOne", 3.0f, 0.75f, 1.0f, 0.75f, 1.0f, 10.0f },
        PushCase { "sumMinusOneAndAHalfActsAsMinusOne", 3.0f, -0.75f, 1.0f, -0.75f, 1.0f, 0.0f },
        PushCase { "maxStaysWithPositivePush", 10.0f, 0.5f, 1.0f, 0.0f, 0.0f, 10.0f },
        PushCase { "maxWithNegativePushUsesWholeRange", 10.0f, -0.25f, 1.0f, 0.0f, 0.0f, 7.5f },
        PushCase { "zeroSourceLeavesBase", 6.0f, 1.0f, 0.0f, 0.0f, 0.0f, 6.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_P (ModulationParameterPush, PushesTowardsTheBoundOfItsSign)
{
    const auto c = GetParam();
    auto p = makeParameter();
    assign (p, 0, constantSource (c.source1));
    assign (p, 1, constantSource (c.source2));
    p.setParameterValue (c.base, { c.amount1, c.amount2 });

    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 0), c.expected);
    // This needs the sum itself to be limited, not just the result: a sum of 1.5 on base 3 would
    // otherwise store 3 + 1.5 * 7 = 13.5.
    EXPECT_FLOAT_EQ (p.currentValue[0], c.expected) << "the push itself stays within the range";
    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (1, 0), c.expected);
}

TEST (ModulationParameter, RoomIsMeasuredFromTheBoundOnEachSide)
{
    auto p = makeParameter();
    // The room below 6 is now 4, so -0.5 gives 4; measured from zero it would give 3. Above, the
    // room is 10 - 6 = 4 and 0.5 gives 8.
    p.minValue = 2.0f;
    assign (p, 0, constantSource (1.0f));

    p.setParameterValue (6.0f, { -0.5f, 0.0f });
    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 0), 4.0f);

    p.setParameterValue (6.0f, { 0.5f, 0.0f });
    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (1, 0), 8.0f);
}

TEST (ModulationParameter, CurrentValueHoldsPushedValueBeforeClamp)
{
    auto p = makeParameter();
    assign (p, 0, constantSource (1.0f));
    p.setParameterValue (12.0f, { -0.5f, 0.0f }); // base above max: 12 - 0.5 * 12 = 6

    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 0), 6.0f);

    // Above the maximum the room is negative, so a positive push pulls the base back towards 10.
    p.setParameterValue (12.0f, { 0.5f, 0.0f }); // 12 + 0.5 * (10 - 12) = 11, returned as 10
    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (1, 0), 10.0f);
    EXPECT_FLOAT_EQ (p.currentValue[1], 11.0f);
}

TEST (ModulationParameter, ReadsSourceAtGivenSampleIndex)
{
    auto p = makeParameter();
    auto source = constantSource (0.0f);
    source->modulationBuffer[3] = 1.0f;
    assign (p, 0, source);
    p.setParameterValue (5.0f, { 1.0f, 0.0f });

    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 2), 5.0f);
    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 3), 10.0f);
}

TEST (ModulationParameter, EmptyButActiveSlotAddsNothingAndStillAdvancesItsAmount)
{
    auto p = makeParameter (0.05f);
    p.setParameterValue (5.0f, { 1.0f, 0.0f });
    for (int i = 0; i < 2400; ++i)
        p.getNextModulatedParameterValue (0, 0); // settle the base
    // The base target stays 5, so the settled base does not move. The amount target changes from 1
    // to 0.5, which restarts its ramp at 2400.
    p.setParameterValue (5.0f, { 0.5f, 0.0f });
    p.slotActive[0] = true; // flagged, no source
    const auto amountCountdown = p.amountSmoothers[0][0].countdown;

    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 0), 5.0f);

    EXPECT_EQ (p.amountSmoothers[0][0].countdown, amountCountdown - 10);
}

// Without an active slot the amounts stand still, so a source added later sees them where they stopped.
TEST (ModulationParameter, EverySlotAdvancesOnceAnyIsActive)
{
    auto p = makeParameter (0.05f);
    // One flagged slot is enough to make draws advance the amounts of both, from 2400 to 2300
    // after 100 draws.
    assign (p, 1, constantSource (1.0f));
    p.setParameterValue (5.0f, { 1.0f, 1.0f });

    for (int i = 0; i < 100; ++i)
        p.getNextModulatedParameterValue (0, 0);

    EXPECT_EQ (p.amountSmoothers[0][0].countdown, 2300) << "slot 0 has no source but advances";
    EXPECT_EQ (p.amountSmoothers[1][0].countdown, 2300);
    EXPECT_EQ (p.amountSmoothers[0][1].countdown, 2400) << "channel 1 has not been drawn";
}

// With power p, a positive amount a acts as a to the power 1/p, a negative one as minus |a| to the
// power p. Amounts of 1 and -1 map to themselves, and power 1 changes nothing.
struct PowerCase
{
    float power, amount, expected;
};

class ModulationParameterPower : public ::testing::TestWithParam<PowerCase>
{
};

// Base 5 in 0..10: a shaped amount a moves it to 5 + 5a.
INSTANTIATE_TEST_SUITE_P (Curves, ModulationParameterPower,
                          ::testing::Values (PowerCase { 2.0f, 0.25f, 7.5f },     // acts as 0.5
                                             PowerCase { 2.0f, -0.25f, 4.6875f }, // acts as -0.0625
                                             PowerCase { 2.0f, 1.0f, 10.0f }, PowerCase { 2.0f, -1.0f, 0.0f },
                                             PowerCase { 1.0f, 0.25f, 6.25f },
                                             PowerCase { 1.0f, -0.25f, 3.75f }));

TEST_P (ModulationParameterPower, AmountCurveIsRootUpAndPowerDown)
{
    const auto c = GetParam();
    auto p = makeParameter (0.0f, c.power);
    assign (p, 0, constantSource (1.0f));
    p.setParameterValue (5.0f, { c.amount, 0.0f });

    EXPECT_FLOAT_EQ (p.getNextModulatedParameterValue (0, 0), c.expected);
}

TEST (ModulationParameter, PositiveAmountRootIsTakenInDoublePrecision)
{
    auto p = makeParameter (0.0f, 3.0f);
    assign (p, 0, constantSource (1.0f));
    // Base 0 and upper bound 1 make the room exactly 1, so the result is the shaped amount itself,
    // down to its last bit.
    p.minValue = -1.0f;
    p.maxValue = 1.0f;
    p.setParameterValue (0.0f, { 0.1f, 0.0f }); // the single-precision root differs here in the last bit

    const auto shaped = static_cast<float> (std::pow (static_cast<double> (0.1f), 1.0 / 3.0));
    // Guards the choice of 0.1: if both roots rounded to the same float, the test could not tell
    // them apart.
    ASSERT_NE (shaped, std::pow (0.1f, 1.0f / 3.0f));
    // Compared exactly, as EXPECT_FLOAT_EQ accepts a few units in the last place and would hide
    // the difference.
    EXPECT_EQ (p.getNextModulatedParameterValue (0, 0), 0.0f + shaped * (1.0f - 0.0f));
}
