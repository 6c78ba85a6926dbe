/*
 * Checks how a randomiser turns its list of ids and ranges into parameter changes, from two
 * outside views: the gestures and values a host listener receives, and the lines printed to
 * std::cout. The fixture registers the listener around each test, and tests that read or silence
 * the printing keep a capture object alive while they call randomiseParams. Draws are random, so
 * the expectations are either exact rules that hold for any number or counts with room for chance.
 */
#include "PluginProcessor.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace
{
// Catches what the randomiser prints for the lifetime of the object.
class CapturedOutput
{
public:
    CapturedOutput()
        : previous (std::cout.rdbuf (text.rdbuf()))
    {
    }
    // Runs before the members are destroyed, so std::cout is never left writing into a dead
    // buffer.
    ~CapturedOutput() { std::cout.rdbuf (previous); }

    // Splits a copy of the text printed so far; the newline that ends the last line adds no empty
    // entry.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::istringstream stream (text.str());
        for (std::string line; std::getline (stream, line);)
            result.push_back (line);
        return result;
    }

private:
    // Must stay declared before previous, whose initialiser already hands this stream's buffer to
    // std::cout.
    std::ostringstream text;
    std::streambuf* previous;
};

// What the host sees of the parameters: gestures and changes, in order.
struct HostRecord : juce::AudioProcessorListener
{
    // Values are normalised to 0..1, whatever the parameter's own units; gestures carry 0 as a
    // filler.
    struct Event
    {
        char kind; // 'b' begin, 'c' change, 'e' end
        int index;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'c', index, value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }

    std::vector<Event> events;
};

RandomiseParameters::ParamSettings entry (const char* id,
                                          juce::NormalisableRange<float> range = { 0.0f, 1.0f })
{
    return { id, range };
}

class RandomiseParametersTest : public testing::Test
{
protected:
    void SetUp() override { processor.addListener (&host); }
    // The listener is declared after the processor and is destroyed first, so it has to be
    // unregistered here.
    void TearDown() override { processor.removeListener (&host); }

    // The id has to exist, because the result of the lookup is used without a check.
    int indexOf (const juce::String& id) { return processor.apvts.getParameter (id)->getParameterIndex(); }

    std::vector<float> changesOf (const juce::String& id)
    {
        std::vector<float> values;
        for (const auto& event : host.events)
            if (event.kind == 'c' && event.index == indexOf (id))
                values.push_back (event.value);
        return values;
    }

    FenwoldanAudioProcessor processor;
    HostRecord host;
};

TEST_F (RandomiseParametersTest, EveryEntryIsOneGestureInListOrderAndUnknownIdsAreSkipped)
{
    RandomiseParameters randomiser (
        processor.apvts, { entry ("mix"), entry ("no such parameter"), entry ("gain"), entry ("step5") });
    CapturedOutput output;

    randomiser.randomiseParams();

    // Three known entries times begin, change and end; entry i fills events 3i to 3i + 2, so
    // "gain" is at 3, 4 and 5.
    ASSERT_EQ (host.events.size(), 9u);
    const int expectedOrder[] = { indexOf ("mix"), indexOf ("gain"), indexOf ("step5") };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (host.events[3 * i].kind, 'b');
        EXPECT_EQ (host.events[3 * i + 1].kind, 'c');
        EXPECT_EQ (host.events[3 * i + 2].kind, 'e');
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (host.events[3 * i + k].index, expectedOrder[i]);
    }
    EXPECT_EQ (output.lines().size(), 3u);
}

TEST_F (RandomiseParametersTest, PrintsOneLinePerEntryWithTheValueHandedToTheParameter)
{
    const char* ids[] = { "quality", "mSize", "rateSync", "limit", "step64" };
    RandomiseParameters randomiser (processor.apvts);
    for (const auto* id : ids)
        randomiser.settings.push_back (entry (id));
    CapturedOutput output;

    randomiser.randomiseParams();

    const auto lines = output.lines();
    ASSERT_EQ (lines.size(), std::size (ids));
    const std::regex format (R"(^(\S+) Random: (\S+) Mapped : (\S+)$)");

    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::smatch parts;
        ASSERT_TRUE (std::regex_match (lines[i], parts, format)) << lines[i];
        EXPECT_EQ (parts[1].str(), ids[i]);
        const auto random = std::stod (parts[2].str());
        const auto mapped = std::stod (parts[3].str());
        EXPECT_GE (random, 0.0);
        EXPECT_LT (random, 1.0);
        EXPECT_EQ (parts[2].str(), parts[3].str()) << "a 0..1 range hands the number on unchanged";

        // Six significant digits, as the stream prints a float.
        const auto handedOn = changesOf (ids[i]);
        ASSERT_EQ (handedOn.size(), 1u);
        EXPECT_NEAR (handedOn.front(), mapped, 5e-6 * std::max (1.0, std::abs (mapped)));
    }

    // The parameter's own range turns the normalised number into its units: 0..100 in steps of 1.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("quality")->load(),
               std::round (changesOf ("quality").front() * 100.0f));
}

TEST_F (RandomiseParametersTest, TheEntrysRangeMapsAndSnapsTheNumber)
{
    std::vector<float> drawn;
    // The first function maps 0..1 to the range, so it sees each raw draw before any mapping; it
    // writes into drawn, which therefore has to outlive the randomiser.
    juce::NormalisableRange<float> recording (
        0.0f, 1.0f,
        [&drawn] (float, float, float v)
        {
            drawn.push_back (v);
            return v;
        },
        [] (float, float, float v) { return v; });
    // The first range has five legal values, all eighths and thus exact as floats: a draw of 0.3
    // maps to 0.4 and snaps to 0.375.
    RandomiseParameters randomiser (processor.apvts,
                                    { entry ("mix", { 0.25f, 0.75f, 0.125f }), entry ("gain", recording),
                                      entry ("mSize", { 0.0f, 1.0f, 0.0f, 3.0f }) });
    CapturedOutput output;

    for (int i = 0; i < 200; ++i)
        randomiser.randomiseParams();

    const auto mixValues = changesOf ("mix");
    const std::set<float> snapped (mixValues.begin(), mixValues.end());
    for (const auto v : snapped)
        EXPECT_TRUE (v == 0.25f || v == 0.375f || v == 0.5f || v == 0.625f || v == 0.75f) << v;
    // An end value takes an eighth of the draws and an inner one a quarter, so 200 draws are
    // nearly sure to show four of the five.
    EXPECT_GE (snapped.size(), 4u);

    ASSERT_EQ (drawn.size(), 200u);
    for (const auto v : drawn)
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 0.9999999f);
    }

    // A skewed range hands on the skewed value: with skew 3, mapped = v^(1/3) lies mostly high.
    const auto skewed = changesOf ("mSize");
    const auto above = std::count_if (skewed.begin(), skewed.end(), [] (float v) { return v > 0.5f; });
    // The cube root exceeds 0.5 once the draw exceeds 0.125, so about 175 of 200 are expected; an
    // unskewed range would give about 100.
    EXPECT_GT (above, 150);
}

TEST_F (RandomiseParametersTest, EveryCallDrawsFreshValues)
{
    RandomiseParameters randomiser (processor.apvts);
    for (int step = 1; step <= 64; ++step)
        randomiser.settings.push_back ({ "step" + juce::String (step), { 0.0f, 1.0f } });
    CapturedOutput output;

    randomiser.randomiseParams();
    std::vector<float> first;
    for (int step = 1; step <= 64; ++step)
        first.push_back (processor.apvts.getRawParameterValue ("step" + juce::String (step))->load());

    // A second object with the same list, so two randomisers created in one run must not repeat
    // the same sequence either.
    RandomiseParameters other (processor.apvts, randomiser.settings);
    other.randomiseParams();

    int differing = 0;
    for (int step = 1; step <= 64; ++step)
        differing += processor.apvts.getRawParameterValue ("step" + juce::String (step))->load()
                     != first[(size_t) step - 1];

    EXPECT_GE (differing, 60);
}

TEST_F (RandomiseParametersTest, RandomisingAfterALoadMarksThePresetName)
{
    processor.presetValue = "Drumth";
    processor.lastLoadTimeMs = juce::Time::currentTimeMillis() - 1000;
    CapturedOutput output;

    processor.stepRandomiser->randomiseParams();

    // Exactly one star, however many parameters that one call has changed.
    EXPECT_EQ (processor.presetValue.toString(), "Drumth*");
}
} // namespace
