/*
 * Sends mouse events through a small window to check how dropping a modulation source on a knob,
 * or on one of its two slots, changes the slots' source parameters, and draws the drag handle to
 * check its shape. The drop cases set two starting sources, open a gesture log, drag, pump
 * messages and then compare parameters, gestures and highlight. Sources are numbered from 1, with
 * 0 for an empty slot, so the colour of source n is element n - 1 of sourceColours.
 */
#include "ModulationSourceDragger.h"
#include "ModulationTestSupport.h"
#include "PluginProcessor.h"
#include "SliderController.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Starts a drag the way a handle does, with a description and property of its own choosing.
class DragStarter : public juce::Component
{
public:
    // Without an index the ModIndex property is never set, and reading it gives a void var, which
    // converts to 0.
    DragStarter (juce::String descriptionToUse, std::optional<int> index)
        : description (std::move (descriptionToUse))
    {
        if (index.has_value())
            getProperties().set ("ModIndex", *index);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        // Needs a DragAndDropContainer among its parents, which DropWindow provides. Passing this
        // as the source component lets a drop target read ModIndex from it.
        juce::DragAndDropContainer::findParentDragContainerFor (this)->startDragging (description, this);
    }

private:
    juce::String description;
};

// A "Mic Size" knob with its two slots to the right, and the three source handles to its left.
class ModulationDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DropWindow> (400, 200);
        knob.setParameter ("Mic Size", "%", "mSize", processor.apvts, 2, ModulatorSlider::right,
                           sourceColours);
        window->addAndMakeVisible (knob);
        knob.setBounds (100, 0, 200, 200);

        for (int i = 0; i < 3; ++i)
        {
            // Handle i carries source i + 1, while the colour list is counted from 0: handles[2]
            // is source 3 with sourceColours[2].
            handles[i].modIndex = i + 1;
            handles[i].colour = sourceColours[(size_t) i];
            window->addAndMakeVisible (handles[i]);
            handles[i].setBounds (10, 10 + 40 * i, 20, 20);
        }

        // Made after the window because Mouse keeps a reference to the window's peer.
        mouse = std::make_unique<Mouse> (*window);
    }

    // Lets messages still queued by the last drag run while the knob, handles and window exist.
    void TearDown() override { pumpMessagesFor (20); }

    // Slots are counted from 0 here and in highlighted, but source takes 1 or 2, as in the
    // parameter IDs.
    juce::Point<float> slotCentre (int slot) { return centreOf (*knob.modulators[(size_t) slot], *window); }
    juce::Point<float> knobCentre() { return centreOf (knob.slider, *window); }
    juce::Point<float> handleCentre (int modIndex) { return centreOf (handles[modIndex - 1], *window); }

    void setSources (int slot1, int slot2)
    {
        setParameterValue (processor.apvts, "mSizeMS1", (float) slot1);
        setParameterValue (processor.apvts, "mSizeMS2", (float) slot2);
    }

    int source (int slot) { return (int) parameterValue (processor.apvts, "mSizeMS" + juce::String (slot)); }

    bool highlighted (int slot) { return knob.modulators[(size_t) slot]->modulatorSlider->dragHover; }

    // Declared first and so destroyed last: the knob is tied to processor.apvts, and members go in
    // reverse order, the mouse before the window whose peer it refers to.
    FenwoldanAudioProcessor processor;
    std::unique_ptr<DropWindow> window;
    SliderController knob;
    ModulationSourceDragger handles[3];
    std::unique_ptr<Mouse> mouse;
};

enum class Target
{
    slot1,
    slot2,
    knob
};

// The sources of both slots before and after one drop; handle is a source number from 1 to 3.
struct DropCase
{
    const char* name;
    int slot1, slot2;
    int handle;
    Target target;
    int expected1, expected2;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case shows its name
// instead of the raw bytes of the struct.
void PrintTo (const DropCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in.
class HandleDrops : public ModulationDropTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P (HandleDrops, SetTheSlotSourceAsOneGesture)
{
    const auto c = GetParam();
    setSources (c.slot1, c.slot2);
    // Starts after setSources, so the log holds only what the drop causes.
    const GestureLog log (processor);

    const auto target
        = c.target == Target::knob ? knobCentre() : slotCentre (c.target == Target::slot1 ? 0 : 1);
    mouse->dragAndDrop (handleCentre (c.handle), target);
    pumpMessagesFor (20);

    EXPECT_EQ (source (1), c.expected1);
    EXPECT_EQ (source (2), c.expected2);
    // A changed slot must see one begin and one end, an unchanged one nothing. In
    // SlotReplacesItsSource slot 1 goes from 1 to 2 and expects { true, false }, while slot 2
    // stays 0 and expects an empty list.
    EXPECT_EQ (gesturesOf (log, "mSizeMS1"), c.expected1 != c.slot1 ? oneGesture : noGesture);
    EXPECT_EQ (gesturesOf (log, "mSizeMS2"), c.expected2 != c.slot2 ? oneGesture : noGesture);
    EXPECT_FALSE (highlighted (0) || highlighted (1)) << "the highlight ends with the drop";

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto expected = slot == 0 ? c.expected1 : c.expected2;
        // An empty slot has no source colour, and for 0 the index expected - 1 would wrap around
        // to a huge number.
        if (expected > 0)
            EXPECT_EQ (knob.modulators[(size_t) slot]->modulatorSlider->slider.findColour (
                           juce::Slider::thumbColourId),
                       sourceColours[(size_t) expected - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Drops, HandleDrops,
    ::testing::Values (DropCase { "EnvelopeOnAFreeSlot", 0, 0, 3, Target::slot1, 3, 0 },
                       DropCase { "KnobFillsSlot1First", 0, 0, 2, Target::knob, 2, 0 },
                       DropCase { "KnobFillsTheLowestFreeSlot", 1, 0, 3, Target::knob, 1, 3 },
                       DropCase { "KnobFillsSlot1WhenOnlyItIsFree", 0, 2, 1, Target::knob, 1, 2 },
                       DropCase { "SlotReplacesItsSource", 1, 0, 2, Target::slot1, 2, 0 },
                       DropCase { "FullKnobRefuses", 1, 2, 3, Target::knob, 1, 2 },
                       DropCase { "SlotOfAFullKnobStillAccepts", 1, 2, 3, Target::slot2, 1, 3 },
                       DropCase { "SameSourceSendsNoGesture", 2, 0, 2, Target::slot1, 2, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Slot 1 holds source 1 and slot 2 is empty, so the two targets differ: over slot 1 the drop would
// replace its source, over the knob it would go to slot 2.
TEST_F (ModulationDropTest, HoverHighlightsTheSlotThatWouldReceiveTheDrop)
{
    setSources (1, 0);
    const GestureLog log (processor);

    mouse->press (handleCentre (2));
    mouse->dragTo (handleCentre (2), slotCentre (0));
    EXPECT_TRUE (highlighted (0));
    EXPECT_FALSE (highlighted (1));

    mouse->dragTo (slotCentre (0), knobCentre());
    EXPECT_FALSE (highlighted (0)) << "slot 1 is taken, so the knob offers slot 2";
    EXPECT_TRUE (highlighted (1));

    // Right of the knob, whose edge is at x 300, so neither the knob nor a slot is under the
    // pointer.
    const juce::Point<float> nowhere { 380.0f, 190.0f };
    mouse->dragTo (knobCentre(), nowhere);
    EXPECT_FALSE (highlighted (0) || highlighted (1));

    mouse->release (nowhere);
    pumpMessagesFor (20);
    EXPECT_EQ (source (1), 1);
    EXPECT_EQ (source (2), 0);
    EXPECT_TRUE (log.events.empty());
}

// One drag from a DragStarter while slot 1 holds source 1. An expected1 of 1 therefore means the
// drag is refused, and another value that it is accepted.
struct ForeignCase
{
    const char* name;
    const char* description;
    std::optional<int> modIndex;
    Target target;
    int expected1;
};

void PrintTo (const ForeignCase& c, std::ostream* os)
{
    *os << c.name;
}

class OtherDrags : public ModulationDropTest, public ::testing::WithParamInterface<ForeignCase>
{
};

TEST_P (OtherDrags, OnlyTheHandleDescriptionIsAccepted)
{
    const auto c = GetParam();
    setSources (1, 0);
    DragStarter starter (c.description, c.modIndex);
    window->addAndMakeVisible (starter);
    starter.setBounds (10, 150, 20, 20);

    // Press, move and release are separate calls here so that the highlight can be read while the
    // drag is still under way.
    mouse->press (centreOf (starter, *window));
    const auto target = c.target == Target::knob ? knobCentre() : slotCentre (0);
    mouse->dragTo (centreOf (starter, *window), target);
    EXPECT_EQ (highlighted (0) || highlighted (1), c.expected1 != 1) << "only an accepted drag highlights";
    mouse->release (target);
    pumpMessagesFor (20);

    EXPECT_EQ (source (1), c.expected1);
    EXPECT_EQ (source (2), 0);
}

// LookalikeDescription differs by just a trailing space, so the description has to match in full.
// MissingIndexEmptiesTheSlot has the right description but no index, which counts as source 0, so
// slot 1 goes from 1 to 0.
INSTANTIATE_TEST_SUITE_P (
    Drags, OtherDrags,
    ::testing::Values (ForeignCase { "ForeignOnSlot", "Something Else", 2, Target::slot1, 1 },
                       ForeignCase { "ForeignOnKnob", "Something Else", 2, Target::knob, 1 },
                       ForeignCase { "LookalikeDescription", "Modulator Source ", 2, Target::slot1, 1 },
                       ForeignCase { "MissingIndexEmptiesTheSlot", "Modulator Source", std::nullopt,
                                     Target::slot1, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// A source component can be deleted while its drag is under way, and SourceDetails then holds a
// null reference. Calling itemDropped directly with such details covers the slot and the knob
// without a real drag.
TEST_F (ModulationDropTest, DropWhoseSourceIsGoneChangesNothing)
{
    setSources (1, 0);
    const juce::DragAndDropTarget::SourceDetails details { "Modulator Source", nullptr, {} };

    knob.modulators[0]->itemDropped (details);
    knob.itemDropped (details);

    EXPECT_EQ (source (1), 1);
    EXPECT_EQ (source (2), 0);
}

// A plain TestWindow is no drag container, so the handle finds nothing to start a drag with; the
// press must still store ModIndex.
TEST (ModulationSourceDragger, PressWithoutContainerOnlyMarksTheIndex)
{
    TestWindow window (100, 100);
    ModulationSourceDragger handle;
    handle.modIndex = 2;
    window.addAndMakeVisible (handle);
    handle.setBounds (10, 10, 20, 20);

    Mouse mouse (window);
    mouse.press (centreOf (handle, window));
    mouse.dragTo (centreOf (handle, window), { 90.0f, 90.0f });
    mouse.release ({ 90.0f, 90.0f });

    EXPECT_EQ ((int) handle.getProperties()["ModIndex"], 2);
    EXPECT_EQ (handle.getX(), 10) << "the handle itself never moves";
}

struct ArrowCase
{
    int width, height;
    std::vector<juce::Point<int>> covered, empty;
};

void PrintTo (const ArrowCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class ArrowGeometry : public ::testing::TestWithParam<ArrowCase>
{
};

TEST_P (ArrowGeometry, FourArrowheadsTouchTheCentredSquare)
{
    const auto c = GetParam();
    ModulationSourceDragger handle;
    handle.colour = juce::Colour (0xFF81FF81);
    handle.setSize (c.width, c.height);
    // At scale 1 one image pixel is one unit of the component, so the points of a case are
    // component coordinates.
    const auto image = handle.createComponentSnapshot (handle.getLocalBounds(), true, 1.0f);

    // An exact match needs pixels wholly inside the shape, as edge pixels are blended by
    // anti-aliasing. In the 40 × 20 case the square spans x 10 to 30, so the left head's (3, 10)
    // becomes (13, 10).
    for (const auto p : c.covered)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xFF81FF81) << p.toString();

    // In the 40 × 20 case (8, 10) lies 2 pixels left of the square, so arrows stretched to the
    // full width would fail here.
    for (const auto p : c.empty)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
}

// 20 × 20: tips on the edge midpoints, heads 5 long and 5 wide, shafts 1.25 thick.
INSTANTIATE_TEST_SUITE_P (Sizes, ArrowGeometry,
                          ::testing::Values (ArrowCase { 20,
                                                         20,
                                                         { { 10, 3 }, { 10, 16 }, { 3, 10 }, { 16, 10 } },
                                                         { { 2, 2 }, { 17, 17 }, { 7, 7 }, { 6, 3 } } },
                                             ArrowCase { 40,
                                                         20,
                                                         { { 13, 10 }, { 26, 10 }, { 20, 3 }, { 20, 16 } },
                                                         { { 5, 10 }, { 34, 10 }, { 8, 10 } } }));
} // namespace
