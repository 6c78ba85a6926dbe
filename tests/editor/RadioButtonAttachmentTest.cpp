/*
 * Binds groups of buttons to the "filter" parameter and checks both directions: a parameter change
 * must light the right button silently, and a mouse click must write the choice as one gesture.
 * The fixture uses the offset, where value 0 means no button is lit; a separate test covers a
 * group without it. Clicks go through a window and a simulated mouse, and GestureLog records what
 * is sent out. Changes made by the test thread are checked at once, whereas a change from another
 * thread needs the message loop to run.
 */
#include "Utilities/RadioButtonAttachment.h"
#include "ModulationTestSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// JUCE calls buttonClicked for a click and also for a toggle change made with notification, so a
// count of zero shows that the lights were switched without one.
class ClickCounter : public juce::Button::Listener
{
public:
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// The envelope filter pair as the editor binds it: offset on, "Low-Pass" first.
class RadioButtonAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* button : { &lowPass, &highPass })
        {
            window.addAndMakeVisible (*button);
            button->addListener (&counter);
        }

        lowPass.setBounds (10, 10, 60, 30);
        highPass.setBounds (10, 50, 60, 30);
        // The offset and both buttons are in place before setParameter() binds them. The order of
        // addButton() fixes the values: index 0 plus the offset makes "Low-Pass" 1, and index 1
        // makes "High-Pass" 2.
        filter.offsetByOne = true;
        filter.addButton (&lowPass);
        filter.addButton (&highPass);
        filter.setParameter (processor.apvts, "filter");
    }

    int filterValue() { return (int) parameterValue (processor.apvts, "filter"); }
    std::pair<bool, bool> lit() const { return { lowPass.getToggleState(), highPass.getToggleState() }; }

    // Declared first and so destroyed last, which keeps the parameters alive for as long as the
    // attachment is bound to them.
    FenwoldanAudioProcessor processor;
    DropWindow window { 100, 100 };
    Mouse mouse { window };
    ClickCounter counter;
    DSPTools::RadioButtonAttachment filter; // before the buttons, whose callbacks refer to it
    juce::TextButton lowPass { "Low-Pass" };
    juce::TextButton highPass { "High-Pass" };
};

struct LitCase
{
    int value;
    bool low, high;
};

void PrintTo (const LitCase& c, std::ostream* os)
{
    *os << "filter" << c.value;
}

class ParameterLights : public RadioButtonAttachmentTest, public ::testing::WithParamInterface<LitCase>
{
};

TEST_P (ParameterLights, OnlyTheButtonOfTheChoice)
{
    const auto c = GetParam();
    // Starts from a different value so that the change under test is a real one: 0 is reached from
    // 1, 1 from 2 and 2 from 0.
    setParameterValue (processor.apvts, "filter", (float) ((c.value + 1) % 3));
    // The log and the counter start after that preparation, so they see nothing but the change
    // under test.
    const GestureLog log (processor);
    counter.clicks = 0;

    // As a preset load does: a plain parameter change.
    setParameterValue (processor.apvts, "filter", (float) c.value);

    // Read without pumping messages: on this thread the lights have to follow before the setter
    // returns.
    EXPECT_EQ (lit(), std::make_pair (c.low, c.high));
    EXPECT_EQ (counter.clicks, 0) << "no click notification";
    EXPECT_TRUE (log.events.empty()) << "nothing goes back to the host";
    EXPECT_EQ (filterValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P (Choices, ParameterLights,
                          ::testing::Values (LitCase { 0, false, false }, LitCase { 1, true, false },
                                             LitCase { 2, false, true }));

// One click from a known start. In "LitLowSwitchesOff" the value is 1 and "Low-Pass" is clicked
// again, so the value falls to 0 and both lights go out; clicking the unlit button moves the light
// instead.
struct ClickCase
{
    const char* name;
    int initial;
    bool clickLow;
    int expected;
    bool low, high;
};

void PrintTo (const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class Clicks : public RadioButtonAttachmentTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P (Clicks, SetTheChoiceAsOneGesture)
{
    const auto c = GetParam();
    setParameterValue (processor.apvts, "filter", (float) c.initial);
    // Created after the initial value is set, so that change is not counted as part of the click's
    // gesture.
    const GestureLog log (processor);

    mouse.click (centreOf (c.clickLow ? lowPass : highPass, window));

    EXPECT_EQ (filterValue(), c.expected);
    EXPECT_EQ (lit(), std::make_pair (c.low, c.high));
    EXPECT_EQ (gesturesOf (log, "filter"), oneGesture);
}

INSTANTIATE_TEST_SUITE_P (Buttons, Clicks,
                          ::testing::Values (ClickCase { "LowWhileHighIsLit", 2, true, 1, true, false },
                                             ClickCase { "LitLowSwitchesOff", 1, true, 0, false, false },
                                             ClickCase { "HighFromOff", 0, false, 2, false, true },
                                             ClickCase { "LitHighSwitchesOff", 2, false, 0, false, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (RadioButtonAttachmentTest, ChangeFromAnotherThreadArrivesOnTheMessageThread)
{
    std::thread automation ([this] { setParameterValue (processor.apvts, "filter", 2.0f); });
    // Joining first means the change is complete before any message is handled, so what the wait
    // sees is the delivery alone.
    automation.join();

    EXPECT_TRUE (pumpMessagesUntil ([this] { return lit() == std::make_pair (false, true); }, 1000));
}

// Without the offset every choice has a button, and a lit button stays lit when clicked.
TEST (RadioButtonAttachmentWithoutOffset, ButtonIndexIsTheChoice)
{
    FenwoldanAudioProcessor processor;
    DropWindow window (100, 130);
    Mouse mouse (window);
    DSPTools::RadioButtonAttachment attachment;
    juce::TextButton buttons[3];

    for (int i = 0; i < 3; ++i)
    {
        window.addAndMakeVisible (buttons[i]);
        // The buttons start at y 10, 50 and 90; the last ends at 120, inside the window height of
        // 130, so each can be hit by the mouse.
        buttons[i].setBounds (10, 10 + 40 * i, 60, 30);
        attachment.addButton (&buttons[i]);
    }

    attachment.setParameter (processor.apvts, "filter");
    // No change has been made yet: binding alone has to light the button of the current value.
    EXPECT_TRUE (buttons[0].getToggleState()) << "choice 0 lights the first button";

    const GestureLog log (processor);
    // Choice 0 is lit already. With the offset this click would switch it off, but here there is
    // no value for "none", so the light stays and no gesture is sent.
    mouse.click (centreOf (buttons[0], window));
    EXPECT_TRUE (buttons[0].getToggleState());
    EXPECT_EQ (parameterValue (processor.apvts, "filter"), 0.0f);
    EXPECT_EQ (gesturesOf (log, "filter"), noGesture) << "the value did not change";

    mouse.click (centreOf (buttons[2], window));
    EXPECT_EQ (parameterValue (processor.apvts, "filter"), 2.0f);
    EXPECT_EQ (gesturesOf (log, "filter"), oneGesture);
    EXPECT_FALSE (buttons[0].getToggleState() || buttons[1].getToggleState());
    EXPECT_TRUE (buttons[2].getToggleState());
}

TEST (RadioButtonAttachmentUnbound, ClickBeforeTheParameterChangesNothing)
{
    DropWindow window (100, 50);
    Mouse mouse (window);
    DSPTools::RadioButtonAttachment attachment;
    juce::TextButton button;
    window.addAndMakeVisible (button);
    button.setBounds (10, 10, 60, 30);
    // With the offset a bound button would toggle to value 1. As setParameter() is never called
    // there is no value to set, and the click must not leave the button lit.
    attachment.offsetByOne = true;
    attachment.addButton (&button);

    mouse.click (centreOf (button, window));
    EXPECT_FALSE (button.getToggleState());
}
} // namespace
