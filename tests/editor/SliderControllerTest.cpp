/*
 * Exercises a modulatable knob inside a window: where its modulation arcs end, how its live tick
 * follows a published value, how it lays itself out, and what happens to updates still pending
 * when it is destroyed. Two paths feed the display. Parameter changes reach the arcs through
 * posted messages, while the slot sources and the published value are picked up by the poll, so
 * the tests pump messages until the expected state appears. open() builds the usual two-slot knob;
 * the page knob and lifetime tests build their own.
 */
#include "SliderController.h"
#include "ModulationTestSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace
{
class SliderControllerTest : public ::testing::Test
{
protected:
    // A modulatable knob as the editor sets it up: two slots, the published value, the 30 ms poll.
    void open (const juce::String& caption, const juce::String& id, double displayPower = 1.0)
    {
        window = std::make_unique<DropWindow> (400, 400);
        knob = std::make_unique<SliderController>();
        window->addAndMakeVisible (*knob);
        knob->setParameter (caption, "", id, processor.apvts, 2, ModulatorSlider::left, sourceColours);
        // The poll reads the value through this pointer, so it is set before polling starts. The
        // atomic belongs to the fixture and outlives the knob.
        knob->modParam = &published;
        knob->startPolling();
        // Chosen before setBounds(), so the first layout already uses this mode.
        knob->layoutMode = 2;
        knob->setBounds (0, 0, 400, 400);

        if (displayPower != 1.0)
        {
            // Setting the field alone is not relied on: updateDisplay() follows so that the
            // display takes up the new power.
            knob->displayPower = displayPower;
            knob->updateDisplay();
        }

        mouse = std::make_unique<Mouse> (*window);
    }

    void TearDown() override
    {
        // Taken down from the user to the used: the mouse works on the window and the knob is its
        // child. The final pump lets messages that are still queued run out while the processor
        // and the published value exist.
        mouse.reset();
        knob.reset();
        window.reset();
        pumpMessagesFor (20);
    }

    // Uses the slider's own mapping, so the cases can state plain parameter values and still match
    // a skewed travel.
    float proportionOf (double value) { return (float) knob->slider.valueToProportionOfLength (value); }

    FenwoldanAudioProcessor processor;
    std::atomic<float> published { 0.0f };
    std::unique_ptr<DropWindow> window;
    std::unique_ptr<SliderController> knob;
    std::unique_ptr<Mouse> mouse;
};

// The amount is a percentage of the room left in its direction. For "mix" at 40, +50 covers half
// of the 60 above and ends at 70, and -50 covers half of the 40 below and ends at 20. With
// displayPower 2, "gain" runs from -80 to 24: +25 ends at 12, the square root of a quarter of 24,
// and -25 ends at -5, the square of a quarter of 80.
struct ArcCase
{
    const char* name;
    const char* id;
    double displayPower;
    float value, amount;
    int source;
    double expectedEnd; // the value at which slot 1's arc ends
};

void PrintTo (const ArcCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModulationArcs : public SliderControllerTest, public ::testing::WithParamInterface<ArcCase>
{
};

TEST_P (ModulationArcs, EndWhereTheAmountCanPushTheValue)
{
    const auto c = GetParam();
    open ("Knob", c.id, c.displayPower);
    const auto id = juce::String (c.id);

    // The value and amount reach the arcs through the posted update, the source through the poll.
    setParameterValue (processor.apvts, id, c.value);
    setParameterValue (processor.apvts, id + "MA1", c.amount);
    setParameterValue (processor.apvts, id + "MS1", (float) c.source);

    const auto expected = proportionOf (c.expectedEnd);
    // A reference, so the wait below and its failure message read the arcs as they are at that
    // moment.
    const auto& arcs = knob->slider.modulationArcs;
    ASSERT_EQ (arcs.size(), 2u);

    // Source and end are tested together because they arrive by different routes and may be out of
    // step for a while.
    EXPECT_TRUE (pumpMessagesUntil (
        [&] { return arcs[0].source == c.source && std::abs (arcs[0].endProportion - expected) < 1.0e-4f; },
        1000))
        << "arc ends at " << arcs[0].endProportion << " of the travel, expected " << expected;
    EXPECT_EQ (arcs[1].source, 0);
    EXPECT_FLOAT_EQ (arcs[1].endProportion, proportionOf (c.value))
        << "an empty slot's arc ends at the knob's value";
}

INSTANTIATE_TEST_SUITE_P (
    Amounts, ModulationArcs,
    ::testing::Values (ArcCase { "GainUpAQuarter", "gain", 2.0, 0.0f, 25.0f, 1, 12.0 },
                       ArcCase { "GainDownAQuarter", "gain", 2.0, 0.0f, -25.0f, 2, -5.0 },
                       ArcCase { "GainFullUp", "gain", 2.0, 0.0f, 100.0f, 3, 24.0 },
                       ArcCase { "GainFullDown", "gain", 2.0, -6.0f, -100.0f, 1, -80.0 },
                       ArcCase { "EmptySlotEndsAtTheValue", "gain", 2.0, -6.0f, 50.0f, 0, -6.0 },
                       ArcCase { "MixHalfUp", "mix", 1.0, 40.0f, 50.0f, 2, 70.0 },
                       ArcCase { "MixHalfDown", "mix", 1.0, 40.0f, -50.0f, 3, 20.0 },
                       ArcCase { "SizeFullUp", "mSize", 1.0, 80.0f, 100.0f, 1, 200.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The proportion is (published - 50) / 150, held within 0 and 1: 150 gives 100 / 150, or two
// thirds, while 500 and infinity stop at 1 and -10 stops at 0.
struct TickCase
{
    float published;
    float expectedProportion;
};

void PrintTo (const TickCase& c, std::ostream* os)
{
    *os << "published" << c.published;
}

class LiveTick : public SliderControllerTest, public ::testing::WithParamInterface<TickCase>
{
};

TEST_P (LiveTick, FollowsThePublishedValueWithinTheRange)
{
    const auto c = GetParam();
    open ("Mic Size", "mSize");
    setParameterValue (processor.apvts, "mSize", 100.0f);

    // Storing the atomic posts nothing, so the tick can move only when the poll reads it.
    published = c.published;
    EXPECT_TRUE (pumpMessagesUntil (
        [&] { return std::abs (knob->slider.modulatedProportion - c.expectedProportion) < 1.0e-5f; }, 500))
        << "tick at " << knob->slider.modulatedProportion;
    EXPECT_FLOAT_EQ ((float) knob->slider.getValue(), 100.0f) << "the poll never moves the knob itself";
}

// "Mic Size" spans 50 .. 200.
INSTANTIATE_TEST_SUITE_P (Values, LiveTick,
                          ::testing::Values (TickCase { 150.0f, 2.0f / 3.0f }, TickCase { 50.0f, 0.0f },
                                             TickCase { 500.0f, 1.0f }, TickCase { -10.0f, 0.0f },
                                             TickCase { std::numeric_limits<float>::infinity(), 1.0f }));

TEST_F (SliderControllerTest, NotANumberIsReportedAndLeavesTheTick)
{
    open ("Mic Size", "mSize");
    published = 125.0f;
    // 125 is the middle of 50 .. 200, and 0.5 is exact in binary, so plain equality works. It also
    // gives the tick a known place to stay at.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return knob->slider.modulatedProportion == 0.5f; }, 500));

    // Capture starts once the tick has settled, so the output covers the time in which the value
    // is not a number.
    testing::internal::CaptureStdout();
    published = std::numeric_limits<float>::quiet_NaN();
    // At 30 ms a poll there is time for about six ticks; asking for three leaves room for a slow
    // timer.
    pumpMessagesFor (200);
    const auto output = juce::String (testing::internal::GetCapturedStdout());

    // Trimmed so that the final newline does not add an empty last line; the newline itself is
    // checked on the untrimmed output.
    const auto lines = juce::StringArray::fromLines (output.trimEnd());
    EXPECT_GE (lines.size(), 3) << "one line on every tick";
    for (const auto& line : lines)
        EXPECT_EQ (line, "NAN: Mic Size");
    EXPECT_TRUE (output.endsWith ("\n"));
    EXPECT_EQ (knob->slider.modulatedProportion, 0.5f);
}

TEST_F (SliderControllerTest, KnobDragIsOneGesture)
{
    open ("Mic Size", "mSize");
    const GestureLog log (processor);

    // The slider covers y 100 .. 400 and its text box the lowest 100, so its centre is at 250.
    // Starting at 210 and ending at 150 keeps the drag on the knob, above the text box.
    const auto start = centreOf (knob->slider, *window).translated (0.0f, -40.0f);
    mouse->dragAndDrop (start, start.translated (0.0f, -60.0f));

    EXPECT_GT (parameterValue (processor.apvts, "mSize"), 100.0f);
    EXPECT_EQ (gesturesOf (log, "mSize"), oneGesture);
}

TEST_F (SliderControllerTest, PageKnobHasNoSlots)
{
    // Built by hand, as open() would give it two slots. No mouse is made, and TearDown() copes
    // because resetting an empty pointer does nothing.
    window = std::make_unique<DropWindow> (200, 200);
    knob = std::make_unique<SliderController>();
    window->addAndMakeVisible (*knob);
    knob->setParameter ("Rate", "Hz", "rate", processor.apvts, 0, ModulatorSlider::left,
                        { juce::Colours::white });
    knob->setBounds (0, 0, 200, 200);

    EXPECT_TRUE (knob->modulators.empty());
    EXPECT_TRUE (knob->slider.modulationArcs.empty());
    EXPECT_EQ (knob->getNumChildComponents(), 2) << "caption and knob only";
    EXPECT_EQ (knob->label.getText(), "Rate");
    EXPECT_TRUE (knob->slider.getTextFromValue (1.0).endsWith ("Hz"));

    const juce::DragAndDropTarget::SourceDetails handle { "Modulator Source", nullptr, {} };
    EXPECT_FALSE (knob->isInterestedInDragSource (handle)) << "no slot to drop on";
}

// An empty knob rectangle means that the mode hides the knob and gives its room to the slots.
struct LayoutCase
{
    int mode;
    juce::Rectangle<int> caption;
    std::optional<juce::Rectangle<int>> knob;
    juce::Rectangle<int> slot1, slot2;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << "mode" << c.mode;
}

class Layout : public SliderControllerTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (Layout, PlacesCaptionKnobAndSlotsByMode)
{
    const auto c = GetParam();
    open ("Mic Size", "mSize");
    knob->layoutMode = c.mode;
    // open() has already left the size at 400 by 400, and JUCE lays a component out again only
    // when its size changes. Without the detour over 401 the new mode would not be applied.
    knob->setBounds (0, 0, 401, 401);
    knob->setBounds (0, 0, 400, 400);

    EXPECT_EQ (knob->label.getBounds(), c.caption);
    EXPECT_EQ (knob->slider.isVisible(), c.knob.has_value());
    if (c.knob.has_value())
    {
        EXPECT_EQ (knob->slider.getBounds(), *c.knob);
        EXPECT_EQ (knob->slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob->slider.isTextBoxEditable());
        EXPECT_EQ (knob->slider.getTextBoxWidth(), 200);
        EXPECT_EQ (knob->slider.getTextBoxHeight(), 100);
    }
    EXPECT_EQ (knob->modulators[0]->getBounds(), c.slot1);
    EXPECT_EQ (knob->modulators[1]->getBounds(), c.slot2);
}

// Modes 2 and 3 put the caption on the other side from 0 and 1. Without a knob the slots are 300
// wide and 150 high, stacked from y 100 to 250 to 400; they start at x 25 in mode 1 and, mirrored,
// at 400 - 300 - 25 = 75 in mode 3.
INSTANTIATE_TEST_SUITE_P (
    Modes, Layout,
    ::testing::Values (
        LayoutCase { 0,
                     { 0, 0, 200, 100 },
                     juce::Rectangle<int> { 0, 100, 200, 300 },
                     { 200, 100, 200, 100 },
                     { 200, 200, 200, 100 } },
        LayoutCase { 1, { 0, 0, 200, 100 }, std::nullopt, { 25, 100, 300, 150 }, { 25, 250, 300, 150 } },
        LayoutCase { 2,
                     { 200, 0, 200, 100 },
                     juce::Rectangle<int> { 200, 100, 200, 300 },
                     { 0, 100, 200, 100 },
                     { 0, 200, 200, 100 } },
        LayoutCase { 3, { 200, 0, 200, 100 }, std::nullopt, { 75, 100, 300, 150 }, { 75, 250, 300, 150 } }));

TEST (SliderControllerLifetime, PostedUpdatesNeverReachADestroyedKnob)
{
    FenwoldanAudioProcessor processor;
    std::atomic<float> published { 100.0f };

    // The knob is built in the test's own buffer, so its bytes can still be written after it is
    // destroyed; with heap memory that would not be allowed.
    alignas (SliderController) unsigned char storage[sizeof (SliderController)];
    auto* knob = new (storage) SliderController();
    knob->setParameter ("Mic Size", "%", "mSize", processor.apvts, 2, ModulatorSlider::right, sourceColours);
    knob->modParam = &published;

    // Each of these posts an update of the arcs; the knob is gone before they are delivered.
    setParameterValue (processor.apvts, "mSize", 120.0f);
    setParameterValue (processor.apvts, "mSizeMA1", 50.0f);
    // Placement new has no matching delete, so the destructor is called by hand, and the buffer,
    // being plain bytes, does not run it again.
    knob->~SliderController();

    // A stale call would now follow these bytes as pointers.
    std::memset (storage, 0xFF, sizeof (storage));
    pumpMessagesFor (100);
    // Getting this far is the result: a delivery to the old address would have crashed while
    // pumping.
    SUCCEED();
}
} // namespace
