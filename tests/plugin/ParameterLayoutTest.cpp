/*
 * Pins down the parameters the processor builds: their order, ids, names, ranges, defaults, choice
 * lists and value texts. Each fixture test gets its own processor, which it neither prepares nor
 * edits, so the values read are those that construction leaves. Lookups go by id through
 * parameter(), and textFor() and defaultOf() build on it to move between real and normalised
 * values. wrappedAs() looks behind the FiniteParameter wrapper where the framework type matters.
 * The choice lists and text functions are also tested directly, without a processor.
 */
#include "CommaLocale.h"
#include "FiniteParameter.h"
#include "PluginProcessor.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// The sequence matters as well as the content: expectedOrder() takes the first 55 positions from
// it, and a swapped pair would shift the expected ids.
const char* const modulatableIds[] = { "quality", "mSize",  "mAttack", "mDecay", "mMix", "sSize",
                                       "sAttack", "sDecay", "sMix",    "mix",    "gain" };

// The stored order of the 136 parameters, written out from the position table.
std::vector<juce::String> expectedOrder()
{
    std::vector<juce::String> ids;
    // The plain id comes first, then slot 1, then slot 2: quality, qualityMA1, qualityMS1,
    // qualityMA2, qualityMS2, and only then mSize.
    for (juce::String id : modulatableIds)
        for (auto suffix : { "", "MA1", "MS1", "MA2", "MS2" })
            ids.push_back (id + suffix);

    for (auto id : { "numSteps", "swing", "smooth" })
        ids.push_back (id);
    // Step ids count from 1 without leading zeros. With 11 * 5 modulatable entries and 3 more
    // before them, step1 stands at position 59 and step64 at 122.
    for (int step = 1; step <= 64; ++step)
        ids.push_back ("step" + juce::String (step));
    for (auto id : { "rateSyncS", "rateS", "syncS", "lfoSmo", "sync", "shape", "rateSync", "rate", "phase",
                     "attack", "release", "filter", "cutoff", "limit" })
        ids.push_back (id);
    return ids;
}

// The framework parameter behind one of ours, if it is of that type.
template <typename JuceParameter>
const JuceParameter* wrappedAs (juce::RangedAudioParameter& parameter)
{
    // The cast looks for the wrapper, not for the framework type itself. Any other type gives
    // nullptr, so callers check the result before they use it.
    auto* finite = dynamic_cast<FiniteParameter<JuceParameter>*> (&parameter);
    return finite == nullptr ? nullptr : &finite->wrapped();
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    FenwoldanAudioProcessor processor;

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        // An unknown id throws instead of returning null, so a mistyped id ends the test with its
        // name in the message rather than with a crash at the dereference.
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    juce::String textFor (const juce::String& id, float value)
    {
        // getText() expects a normalised value, so the real one is converted first. The text is
        // therefore made from a value that has been through 0..1 and may differ from the literal
        // in its last bits.
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (value), 0);
    }

    float defaultOf (const juce::String& id)
    {
        // getDefaultValue() is normalised. The way back to the real value can cost a little
        // precision, most likely on skewed ranges, so callers with uneven defaults compare with a
        // tolerance.
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }
};

TEST_F (ParameterLayoutTest, HasAll136ParametersInTheStoredOrder)
{
    const auto expected = expectedOrder();
    const auto& parameters = processor.getParameters();
    // Checks the list written here before the processor: 11 * 5 + 3 + 64 + 14 = 136. Both size
    // checks must stop the test, because the loop uses the same index on both sides.
    ASSERT_EQ (expected.size(), 136u);
    ASSERT_EQ ((size_t) parameters.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // getParameters() hands out base class pointers that know no id, so the cast is needed to
        // reach paramID and the version hint.
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i]) << "position " << i + 1;
        EXPECT_EQ (p->getVersionHint(), 1) << p->paramID;
        EXPECT_TRUE (p->isAutomatable()) << p->paramID;
        EXPECT_FALSE (p->isMetaParameter()) << p->paramID;
        EXPECT_TRUE (p->getLabel().isEmpty()) << p->paramID;
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter) << p->paramID;
    }
}

TEST_F (ParameterLayoutTest, OnlyTheLfoPhaseNameEndsInABlank)
{
    for (auto* p : processor.getParameters())
    {
        const auto name = p->getName (100);
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
        // Comparing two truth values checks both directions: the phase name must end in a blank
        // and no other name may.
        EXPECT_EQ (name.endsWithChar (' '), id == "phase") << id << " '" << name << "'";
    }
    EXPECT_EQ (parameter ("phase").getName (100), "LFO Phase ");
}

enum class Kind
{
    floating,
    choice,
    boolean
};

// One expected parameter. A choice has a range from 0 to the number of entries less one, in steps
// of 1, and its default is an index; a boolean runs from 0 to 1.
struct LayoutRow
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
};

TEST_F (ParameterLayoutTest, DecisiveParametersHaveTheirNamesRangesAndDefaults)
{
    // A selection, not the whole layout. For choices the numbers follow from the lists: 21 note
    // values give 0 to 20, where default 10 is "1/4" and 15 is "1 Bar".
    const LayoutRow rows[] = {
        { "quality", "Quality", Kind::floating, 0, 100, 1, 1, 100 },
        { "qualityMA1", "Quality Mod 1", Kind::floating, -100, 100, 0.1f, 1, 0 },
        { "qualityMS1", "Quality Mod Type 1", Kind::choice, 0, 3, 1, 1, 0 },
        { "mSize", "Mic Size", Kind::floating, 50, 200, 1, 1, 100 },
        { "mSizeMS2", "Mic Size Mod Type 2", Kind::choice, 0, 3, 1, 1, 0 },
        { "mMix", "Mic Mix", Kind::floating, 0, 100, 1, 1, 100 },
        { "sDecayMA2", "Speaker Decay Mod 2", Kind::floating, -100, 100, 0.1f, 1, 0 },
        { "mix", "Mix", Kind::floating, 0, 100, 1, 1, 100 },
        { "gain", "Gain", Kind::floating, -80, 24, 0.1f, 1, 0 },
        { "gainMS1", "Gain Mod Type 1", Kind::choice, 0, 3, 1, 1, 0 },
        { "numSteps", "Step Sequencer Steps", Kind::floating, 1, 64, 1, 1, 16 },
        { "swing", "Swing", Kind::floating, 0, 100, 1, 1, 0 },
        { "smooth", "Smooth", Kind::floating, 0, 100, 1, 1, 1 },
        { "step1", "Step Sequencer Step 1", Kind::floating, 0, 1, 0.001f, 1, 1 },
        { "step64", "Step Sequencer Step 64", Kind::floating, 0, 1, 0.001f, 1, 0.9619397521f },
        { "rateSyncS", "Step Sequencer Rate Sync", Kind::choice, 0, 20, 1, 1, 10 },
        { "rateS", "Step Sequencer Rate", Kind::floating, 0.01f, 20, 0.01f, 1, 1 },
        { "syncS", "Step Sequencer Sync", Kind::boolean, 0, 1, 1, 1, 1 },
        { "lfoSmo", "LFO Smooth", Kind::boolean, 0, 1, 1, 1, 1 },
        { "sync", "LFO Sync", Kind::boolean, 0, 1, 1, 1, 1 },
        { "shape", "LFO Shape", Kind::choice, 0, 3, 1, 1, 0 },
        { "rateSync", "LFO Rate Sync", Kind::choice, 0, 20, 1, 1, 15 },
        { "rate", "LFO Rate", Kind::floating, 0.01f, 20, 0.01f, 1, 1 },
        { "phase", "LFO Phase ", Kind::floating, 0, 100, 1, 1, 0 },
        { "attack", "Attack", Kind::floating, 0, 10000, 1, 0.7f, 0 },
        { "release", "Release", Kind::floating, 0, 10000, 1, 0.7f, 250 },
        { "filter", "Env Filter Type", Kind::choice, 0, 2, 1, 1, 0 },
        { "cutoff", "Env Cutoff", Kind::floating, 10, 22000, 1, 0.3f, 12000 },
        { "limit", "Limit", Kind::boolean, 0, 1, 1, 1, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& p = parameter (row.id);
        EXPECT_EQ (p.getName (100), row.name);

        switch (row.kind)
        {
            case Kind::floating:
                EXPECT_NE (wrappedAs<juce::AudioParameterFloat> (p), nullptr);
                break;
            case Kind::choice:
                EXPECT_NE (wrappedAs<juce::AudioParameterChoice> (p), nullptr);
                break;
            case Kind::boolean:
                EXPECT_NE (wrappedAs<juce::AudioParameterBool> (p), nullptr);
                break;
        }

        const auto& range = p.getNormalisableRange();
        // The limits, interval and skew must match exactly. Only the default below gets a
        // tolerance, since it is read back through the normalised form and step64 lies off its
        // 0.001 grid.
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_NEAR (defaultOf (row.id), row.defaultValue, 1.0e-3f);
    }
}

TEST_F (ParameterLayoutTest, EverySlotStartsWithoutModulation)
{
    for (juce::String id : modulatableIds)
        for (juce::String slot : { "1", "2" })
        {
            SCOPED_TRACE (id + slot);
            // Two separate things keep a slot silent at the start: an amount of 0 and source index
            // 0, which must read "Off".
            EXPECT_EQ (defaultOf (id + "MA" + slot), 0.0f);
            EXPECT_EQ (defaultOf (id + "MS" + slot), 0.0f);
            EXPECT_EQ (parameter (id + "MS" + slot).getCurrentValueAsText(), "Off");
        }
}

TEST_F (ParameterLayoutTest, StepDefaultsFollowOneCosinePeriodPerSixteenSteps)
{
    // 0.5 + 0.5 * cos (2 * pi * (step - 1) / 16), rounded to 0.001. Step 2 gives 0.96194 and so
    // 0.962; step 64 has index 63 % 16 = 15, again 0.962.
    const float onGrid[] = { 1.0f, 0.962f, 0.854f, 0.691f, 0.5f, 0.309f, 0.146f, 0.038f,
                             0.0f, 0.038f, 0.146f, 0.309f, 0.5f, 0.691f, 0.854f, 0.962f };

    for (int step = 1; step <= 64; ++step)
    {
        const juce::String id = "step" + juce::String (step);
        const auto& range = parameter (id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.snapToLegalValue (defaultOf (id)), onGrid[(step - 1) % 16]) << id;
    }

    // The parameter itself starts on the exact cosine, handed over as a float, not on a grid value.
    auto* step2 = wrappedAs<juce::AudioParameterFloat> (parameter ("step2"));
    ASSERT_NE (step2, nullptr);
    // The cosine is worked out in double and narrowed once. The comparison is exact, so computing
    // it in float or storing the grid value 0.962 would fail here.
    EXPECT_EQ (step2->get(), (float) (0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi / 8)));
}

TEST_F (ParameterLayoutTest, ChoiceParametersUseTheirLists)
{
    struct ChoiceRow
    {
        const char* id;
        // A reference to the list the parameter should have been built from, so the whole list is
        // compared, not just its length.
        const juce::StringArray& choices;
        const char* defaultText;
    };
    const ChoiceRow rows[] = {
        { "mDecayMS1", sourceChoices, "Off" },    { "shape", shapeChoices, "Sine" },
        { "rateSyncS", noteValueChoices, "1/4" }, { "rateSync", noteValueChoices, "1 Bar" },
        { "filter", filterChoices, "Off" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* choice = wrappedAs<juce::AudioParameterChoice> (parameter (row.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, row.choices);
        EXPECT_EQ (choice->getCurrentValueAsText(), row.defaultText);
    }
}

// A choice parameter's value is an index into its list. Inserting or moving an entry would give
// stored numbers another meaning, so the order is fixed here word for word. By length, "1/16 T" is
// 1/24 of a whole note, "1/32 D" 3/64 and "1/16" 4/64.
TEST (ChoiceLists, HoldTheStoredIndices)
{
    EXPECT_EQ (sourceChoices, juce::StringArray ({ "Off", "LFO", "Step Sequencer", "Envelope" }));
    EXPECT_EQ (shapeChoices, juce::StringArray ({ "Sine", "Triangle", "Square", "Saw" }));
    EXPECT_EQ (filterChoices, juce::StringArray ({ "Off", "Low-pass", "High-pass" }));

    // Ordered by length, so the triplet and dotted values sit between the plain ones.
    EXPECT_EQ (noteValueChoices,
               juce::StringArray ({ "1/32 T", "1/32",  "1/16 T", "1/32 D", "1/16",   "1/8 T",   "1/16 D",
                                    "1/8",    "1/4 T", "1/8 D",  "1/4",    "1/2 T",  "1/4 D",   "1/2",
                                    "1/2 D",  "1 Bar", "2 Bars", "4 Bars", "8 Bars", "16 Bars", "32 Bars" }));
}

TEST_F (ParameterLayoutTest, SwitchesStartOnAndShowOnOff)
{
    for (auto id : { "syncS", "lfoSmo", "sync", "limit" })
    {
        SCOPED_TRACE (id);
        // The raw value is the real one, not the normalised one; for a switch both are 1 when it
        // is on.
        EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(), 1.0f);
        EXPECT_EQ (parameter (id).getText (1.0f, 0), "On");
        EXPECT_EQ (parameter (id).getText (0.0f, 0), "Off");
    }
}

TEST_F (ParameterLayoutTest, NumStepsIsAContinuousFloatOverOneToSixtyFour)
{
    auto& p = parameter ("numSteps");
    // Neither a choice nor a boolean, although it counts steps: whole numbers come only from the
    // interval of 1 in its range. Half way is 1 + 63 * 0.5 = 32.5.
    ASSERT_NE (wrappedAs<juce::AudioParameterFloat> (p), nullptr);
    EXPECT_EQ (p.convertFrom0to1 (0.0f), 1.0f);
    EXPECT_EQ (p.convertFrom0to1 (1.0f), 64.0f);
    EXPECT_EQ (p.convertFrom0to1 (0.5f), 33.0f); // 32.5 snapped to the whole-step grid
    EXPECT_EQ (processor.apvts.getRawParameterValue ("numSteps")->load(), 16.0f);
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

// The pairs sit on both sides of the switches in format: -80 reads "-inf" but -79.9 is a number,
// and 999 stays in milliseconds while 1000 turns into seconds with two decimals. Two tests share
// the table, one of them under another locale.
const TextCase valueTextCases[] = {
    { "gain", -80.0f, "-inf" },        { "gain", -79.9f, "-79.9" },    { "gain", 0.0f, "0.0" },
    { "gain", -6.5f, "-6.5" },         { "gain", 24.0f, "24.0" },      { "attack", 0.0f, "0ms" },
    { "attack", 999.0f, "999ms" },     { "attack", 1000.0f, "1.00s" }, { "release", 2679.0f, "2.68s" },
    { "release", 10000.0f, "10.00s" }, { "release", 250.0f, "250ms" },
};

TEST_F (ParameterLayoutTest, ValueTextsOfGainAndTimes)
{
    for (const auto& c : valueTextCases)
        EXPECT_EQ (textFor (c.id, c.value), c.text) << c.id << " " << c.value;

    EXPECT_EQ (parameter ("release").getCurrentValueAsText(), "250ms");
    EXPECT_EQ (parameter ("gain").getCurrentValueAsText(), "0.0");
}

TEST (ValueTextFunctions, RoundAndIgnoreTheLength)
{
    // The value is rounded, not cut off, or this would read "249ms". The lengths passed here are
    // shorter than the expected texts, which must still come out whole.
    EXPECT_EQ (timeToText (249.99998f, 2), "250ms");
    EXPECT_EQ (timeToText (1234.5f, 1), "1.23s");
    EXPECT_EQ (gainToText (-80.0f, 1), "-inf");
    EXPECT_EQ (gainToText (-79.99f, 1), "-80.0"); // only the exact minimum reads "-inf"
    EXPECT_EQ (gainToText (12.34f, 1), "12.3");

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // NaN must still give a text. Its spelling may differ in case or sign between platforms, so
    // only the letters are looked for.
    EXPECT_TRUE (gainToText (nan, 0).containsIgnoreCase ("nan"));
    EXPECT_TRUE (timeToText (nan, 0).endsWith ("ms"));
}

TEST_F (ParameterLayoutTest, ValueTextsIgnoreTheUsersLocale)
{
    const CommaLocale locale;
    // A stream takes over the global locale when it is constructed, so the probe has to be created
    // after the locale object.
    std::ostringstream probe;
    probe << 1.5;
    ASSERT_EQ (probe.str(), "1,5"); // the locale is really in force

    for (const auto& c : valueTextCases)
        EXPECT_EQ (textFor (c.id, c.value), c.text) << c.id << " " << c.value;

    // Calls the functions directly as well, so the result does not depend on the path through the
    // parameter.
    EXPECT_EQ (timeToText (1234.5f, 0), "1.23s");
    EXPECT_EQ (gainToText (-6.5f, 0), "-6.5");
}
} // namespace
