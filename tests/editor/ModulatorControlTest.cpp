/*
 * Drives one modulation slot with mouse events and checks its pop-up menu, removal drag, amount
 * drag and double-click. The fixture puts the slot in its own window and feeds a Mouse into that
 * window's peer; results are read back as parameter values, open menus and the begin and end
 * gestures in a GestureLog. Menus and their choices run on the message loop, so tests pump
 * messages between such an event and its check. The source parameter holds 0 for an empty slot, 1
 * for the LFO, 2 for the step sequencer and 3 for the envelope.
 */
#include "ModulatorControl.h"
#include "ModulationTestSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Slot 1 of "Mic Size", 100 × 50 in a wide window: its small knob is 50 pixels wide, so the
// removal drag needs more than 150 pixels sideways.
class ModulatorControlTest : public ::testing::Test
{
protected:
    // The removal cases call open() again with their own direction, so this slot may be replaced
    // within a test.
    void SetUp() override { open (ModulatorSlider::right); }

    void open (ModulatorSlider::Direction direction)
    {
        // The mouse refers to the old window's peer and the slot is a child of the old window, so
        // both go before the assignment below destroys that window.
        mouse.reset();
        slot.reset();
        window = std::make_unique<DropWindow> (600, 200);
        slot = std::make_unique<ModulatorControl> (processor.apvts, "mSizeMA1", "mSizeMS1", direction,
                                                   sourceColours);
        window->addAndMakeVisible (*slot);
        // Facing right, the knob rests on the slot's left half with its centre at x = 275 in the
        // window. A drag of 160 pixels either way ends at 115 or 435, still inside the 600.
        slot->setBounds (250, 50, 100, 50);
        mouse = std::make_unique<Mouse> (*window);
    }

    void TearDown() override
    {
        // Open menus are children of the window, so they are dismissed while it still exists.
        closeMenus();
        mouse.reset();
        slot.reset();
        window.reset();
    }

    // Refers into the current slot, so a reference kept across open() dangles.
    ModulatorSlider& knob() { return *slot->modulatorSlider; }
    juce::Point<float> knobCentre() { return centreOf (knob(), *window); }

    void setSource (int index) { setParameterValue (processor.apvts, "mSizeMS1", (float) index); }
    int source() { return (int) parameterValue (processor.apvts, "mSizeMS1"); }
    void setAmount (float amount) { setParameterValue (processor.apvts, "mSizeMA1", amount); }
    float amount() { return parameterValue (processor.apvts, "mSizeMA1"); }

    // Null when no menu is open and also when several are, so a non-null result proves there is
    // exactly one.
    juce::Component* onlyMenu()
    {
        const auto menus = openMenus (*window);
        return menus.size() == 1 ? menus.front() : nullptr;
    }

    // Opens "Select Modulator" of the open menu and returns the sub-menu.
    juce::Component* openSourceMenu (juce::Component& menu)
    {
        auto* select = menuItem (menu, "Select Modulator");
        if (select == nullptr)
            return nullptr;

        // The accessibility action opens the sub-menu without the mouse hovering over the item.
        // The sub-menu joins the same window, where the loop below finds it as the menu that was
        // not passed in.
        select->getActions().invoke (juce::AccessibilityActionType::showMenu);
        pumpMessagesFor (20);

        for (auto* m : openMenus (*window))
            if (m != &menu)
                return m;

        return nullptr;
    }

    // Declared first and so destroyed last, because the slot is built on its parameter tree. It
    // also survives open(), so parameter values carry over to the new slot.
    FenwoldanAudioProcessor processor;
    std::unique_ptr<DropWindow> window;
    std::unique_ptr<ModulatorControl> slot;
    std::unique_ptr<Mouse> mouse;
};

TEST_F (ModulatorControlTest, EmptySlotShowsOnlyTheDashedRing)
{
    EXPECT_FALSE (knob().slider.isVisible());
    EXPECT_FALSE (knob().hasSource);

    setSource (2);
    EXPECT_TRUE (knob().slider.isVisible() && knob().slider.isEnabled());
    // Sources count from 1 and the colours from 0, so source 2 takes sourceColours[1].
    EXPECT_EQ (knob().slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xFFFF81FF));
    EXPECT_EQ (slot->getModIndex(), 2);

    setSource (0);
    EXPECT_FALSE (knob().slider.isVisible() || knob().slider.isEnabled());
}

TEST_F (ModulatorControlTest, PressHeldOnAnEmptySlotOpensTheMenu)
{
    const GestureLog log (processor);
    mouse->press (knobCentre());
    EXPECT_TRUE (knob().dragHover) << "the press highlights the empty slot";

    pumpMessagesFor (120);
    EXPECT_TRUE (openMenus (*window).empty()) << "not before 250 ms";

    ASSERT_TRUE (pumpMessagesUntil ([this] { return onlyMenu() != nullptr; }, 1000));
    auto& menu = *onlyMenu();
    mouse->release (knobCentre());
    EXPECT_FALSE (knob().dragHover);

    auto* remove = menuItem (menu, "Remove Modulator");
    ASSERT_NE (remove, nullptr);
    EXPECT_FALSE (canChoose (*remove)) << "nothing to remove";

    auto* sources = openSourceMenu (menu);
    ASSERT_NE (sources, nullptr);

    for (const auto* name : { "LFO", "Step Sequencer", "Envelope" })
    {
        auto* item = menuItem (*sources, name);
        ASSERT_NE (item, nullptr) << name;
        EXPECT_TRUE (canChoose (*item)) << name;
        EXPECT_FALSE (isTicked (*item)) << name;
    }

    EXPECT_EQ (menuItem (*sources, "Off"), nullptr) << "\"Off\" is the remove item's job";

    // The choice reaches the parameter through the message loop, hence the wait instead of a
    // direct check.
    menuItem (*sources, "Envelope")->getActions().invoke (juce::AccessibilityActionType::press);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return source() == 3; }, 1000));
    EXPECT_EQ (gesturesOf (log, "mSizeMS1"), oneGesture);
}

TEST_F (ModulatorControlTest, QuickPressOnAnEmptySlotOpensNoMenu)
{
    mouse->press (knobCentre());
    pumpMessagesFor (100);
    mouse->release (knobCentre());
    // With the 100 ms held, this reaches 400 ms after the press, past the 250 ms delay. A delay
    // that outlived the release would open its menu within this wait.
    pumpMessagesFor (300);

    EXPECT_TRUE (openMenus (*window).empty());
    EXPECT_FALSE (knob().dragHover);
}

TEST_F (ModulatorControlTest, HeldRightPressOnAnEmptySlotOpensOneMenu)
{
    // The right button opens the menu without the delay, and the hold below lasts beyond 250 ms.
    // If the delayed opening ran as well, it would show as a second menu.
    mouse->press (knobCentre(), juce::ModifierKeys::rightButtonModifier);

    // The most menus open at once while the button is held, however slowly a loaded machine opens
    // them; another program's window taking the display's focus may close one early.
    size_t most = 0;
    const auto heldUntil = juce::Time::getMillisecondCounter() + 400;
    pumpMessagesUntil (
        [&]
        {
            most = std::max (most, openMenus (*window).size());
            // Both conditions are needed: the hold must outlast the delay, and a slow machine gets
            // up to 5 seconds to show its first menu.
            return most > 0 && juce::Time::getMillisecondCounter() > heldUntil;
        },
        5000);

    EXPECT_EQ (most, 1u);
    mouse->release (knobCentre());
}

struct MenuCase
{
    // Becomes part of the test's name, so it must be unique in the suite and hold letters, digits
    // and underscores only.
    const char* name;
    int initial;
    // Whether the item is looked up in the "Select Modulator" sub-menu or in the menu itself.
    bool inSourceMenu;
    const char* item;
    int expected;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct.
void PrintTo (const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotMenu : public ModulatorControlTest, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P (SlotMenu, RightClickOpensTheMenuAtOnce)
{
    const auto c = GetParam();
    setSource (c.initial);
    // Starts after the initial source is set, so the log holds what the menu choice causes and
    // nothing from the preparation.
    const GestureLog log (processor);

    mouse->click (knobCentre(), juce::ModifierKeys::rightButtonModifier);
    pumpMessagesFor (20);
    auto* menu = onlyMenu();
    ASSERT_NE (menu, nullptr);

    auto* remove = menuItem (*menu, "Remove Modulator");
    ASSERT_NE (remove, nullptr);
    EXPECT_EQ (canChoose (*remove), c.initial != 0);

    auto* sources = openSourceMenu (*menu);
    ASSERT_NE (sources, nullptr);

    for (int index = 1; index <= 3; ++index)
    {
        // The names are indexed by source value; 0 is skipped because the remove item stands for
        // it.
        auto* item = menuItem (*sources, slot->fullNames[index]);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (isTicked (*item), index == c.initial) << slot->fullNames[index];
    }

    auto* chosen = menuItem (c.inSourceMenu ? *sources : *menu, c.item);
    ASSERT_NE (chosen, nullptr);
    chosen->getActions().invoke (juce::AccessibilityActionType::press);
    // The menus may close before the choice has been delivered, so a little more pumping follows.
    pumpMessagesUntil ([this] { return openMenus (*window).empty(); }, 1000);
    pumpMessagesFor (20);

    EXPECT_EQ (source(), c.expected);
    // Choosing the ticked source again (1 to 1) must not even begin a gesture, while 1 to 2 gives
    // one begin and one end.
    EXPECT_EQ (gesturesOf (log, "mSizeMS1"), c.expected != c.initial ? oneGesture : noGesture);
}

INSTANTIATE_TEST_SUITE_P (Choices, SlotMenu,
                          ::testing::Values (MenuCase { "RemoveTheLfo", 1, false, "Remove Modulator", 0 },
                                             MenuCase { "SameSourceChangesNothing", 1, true, "LFO", 1 },
                                             MenuCase { "LfoToSequencer", 1, true, "Step Sequencer", 2 },
                                             MenuCase { "EmptyToEnvelope", 0, true, "Envelope", 3 }),
                          [] (const auto& info) { return std::string (info.param.name); });

struct RemovalCase
{
    const char* name;
    ModulatorSlider::Direction direction;
    std::vector<float> path; // horizontal distances from the press, in order
    int knobXAtEnd;          // the small knob's x in the slot before the release
    bool removed;
};

void PrintTo (const RemovalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemovalDrag : public ModulatorControlTest, public ::testing::WithParamInterface<RemovalCase>
{
};

TEST_P (RemovalDrag, SidewaysBeyondThreeKnobWidthsRemovesTheSource)
{
    const auto c = GetParam();
    open (c.direction);
    setSource (1);
    setAmount (30.0f);
    const auto savedX = knob().getX();
    const GestureLog log (processor);

    // Taken once, because knobCentre() follows the knob, which jumps by 50 pixels during the drag.
    const auto start = knobCentre();
    mouse->press (start);
    auto at = start;

    // Distances count from the press, not from the last point: { 160, 20 } goes 160 to the right,
    // then 140 back.
    for (const auto dx : c.path)
    {
        mouse->dragTo (at, start.translated (dx, 0.0f));
        at = start.translated (dx, 0.0f);
    }

    // Checked with the button still down, since the release puts the knob back whether or not the
    // source goes.
    EXPECT_EQ (knob().getX(), c.knobXAtEnd);
    EXPECT_EQ (knob().getY(), 0) << "a sideways drag never moves the knob up or down";
    mouse->release (at);
    pumpMessagesFor (20);

    EXPECT_EQ (source(), c.removed ? 0 : 1);
    EXPECT_EQ (gesturesOf (log, "mSizeMS1"), c.removed ? oneGesture : noGesture);
    EXPECT_FLOAT_EQ (amount(), 30.0f) << "no vertical movement, no amount change";
    EXPECT_EQ (knob().getX(), savedX);
    EXPECT_EQ (slot->dragAmount, 0.0f);
    EXPECT_EQ (knob().slider.isEnabled(), !c.removed);
}

// Past 150 pixels the knob jumps to the other half: from x = 0 to 50 facing right, from 50 to 0
// facing left. Coming back to exactly 150 leaves it there and the release removes the source;
// coming back to 20 returns the knob and keeps the source.
INSTANTIATE_TEST_SUITE_P (
    Drags, RemovalDrag,
    ::testing::Values (
        RemovalCase { "RightwardsPastTheLimit", ModulatorSlider::right, { 160.0f }, 50, true },
        RemovalCase { "RightDirectionAlsoLeftwards", ModulatorSlider::right, { -160.0f }, 50, true },
        RemovalCase { "WithinTheLimit", ModulatorSlider::right, { 140.0f }, 0, false },
        RemovalCase {
            "ExactlyAtTheLimitStaysAtTheEdge", ModulatorSlider::right, { 160.0f, 150.0f }, 50, true },
        RemovalCase { "BackFromTheEdgeKeeps", ModulatorSlider::right, { 160.0f, 20.0f }, 0, false },
        RemovalCase { "LeftwardsPastTheLimit", ModulatorSlider::left, { -160.0f }, 0, true },
        RemovalCase { "LeftDirectionNeverRightwards", ModulatorSlider::left, { 160.0f }, 50, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// The brightest alpha in the half of the slot that shows the source's name.
int brightestNamePixel (ModulatorControl& slot)
{
    // Facing right, the name fills the right half and the knob rests on the left. Beyond the
    // removal limit the knob would cover the half measured here.
    const auto image = snapshotOf (slot);
    auto brightest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = image.getWidth() / 2; x < image.getWidth(); ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getAlpha());

    return brightest;
}

TEST_F (ModulatorControlTest, SidewaysDragFadesTheNameIntoTheRemoveSymbol)
{
    setSource (1);
    EXPECT_EQ (brightestNamePixel (*slot), 255) << "the name \"LFO\"";

    const auto start = knobCentre();
    mouse->press (start);
    mouse->dragTo (start, start.translated (-20.0f, 0.0f));
    EXPECT_EQ (brightestNamePixel (*slot), 255) << "still the name";

    mouse->dragTo (start.translated (-20.0f, 0.0f), start.translated (-40.0f, 0.0f));
    EXPECT_LT (brightestNamePixel (*slot), 40) << "the name is gone, the symbol barely there";

    // Still within the removal limit, so the small knob stays on its own half.
    mouse->dragTo (start.translated (-40.0f, 0.0f), start.translated (-140.0f, 0.0f));
    const auto symbol = brightestNamePixel (*slot);
    EXPECT_GT (symbol, 120) << "the remove symbol fades in";
    EXPECT_LT (symbol, 180);

    // Returns to the press point, so the release ends a drag that went sideways and came back,
    // which must keep the source.
    mouse->dragTo (start.translated (-140.0f, 0.0f), start);
    mouse->release (start);
    EXPECT_EQ (source(), 1);
}

TEST_F (ModulatorControlTest, VerticalDragChangesTheAmountAsOneGesture)
{
    setSource (1);
    const GestureLog log (processor);

    const auto start = knobCentre();
    // Upwards is negative y. The 50 pixels arrive as five moves of 10, which must still make a
    // single begin and end.
    mouse->dragAndDrop (start, start.translated (0.0f, -50.0f));

    EXPECT_GT (amount(), 10.0f);
    EXPECT_EQ (gesturesOf (log, "mSizeMA1"), oneGesture);
    EXPECT_EQ (gesturesOf (log, "mSizeMS1"), noGesture);
}

TEST_F (ModulatorControlTest, EmptySlotIgnoresAmountDrags)
{
    setAmount (30.0f);
    const GestureLog log (processor);

    const auto start = knobCentre();
    mouse->dragAndDrop (start, start.translated (0.0f, -50.0f));

    EXPECT_FLOAT_EQ (amount(), 30.0f);
    // Looks at the whole log, so a gesture on the source parameter, or one that changed no value,
    // fails too.
    EXPECT_TRUE (log.events.empty());
}

struct ResetCase
{
    int source;
    float expectedAmount;
};

void PrintTo (const ResetCase& c, std::ostream* os)
{
    *os << "source" << c.source;
}

class DoubleClick : public ModulatorControlTest, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P (DoubleClick, ResetsTheAmountOfAnAssignedSlotOnly)
{
    const auto c = GetParam();
    setSource (c.source);
    setAmount (40.0f);
    const GestureLog log (processor);

    // The second press follows the first release by 60 ms on the mouse's clock, close enough to
    // count as a double-click.
    mouse->doubleClick (knobCentre());
    pumpMessagesFor (20);

    EXPECT_FLOAT_EQ (amount(), c.expectedAmount);

    // The number of gestures is left open, as two presses are involved; begins and ends just have
    // to balance.
    const auto gestures = gesturesOf (log, "mSizeMA1");
    EXPECT_EQ (std::count (gestures.begin(), gestures.end(), true),
               std::count (gestures.begin(), gestures.end(), false))
        << "every gesture the host sees is closed";
}

// With source 2 the amount falls from 40 to 0; the empty slot keeps its 40.
INSTANTIATE_TEST_SUITE_P (Slots, DoubleClick,
                          ::testing::Values (ResetCase { 2, 0.0f }, ResetCase { 0, 40.0f }));
} // namespace
