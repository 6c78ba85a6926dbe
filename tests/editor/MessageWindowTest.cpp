/*
 * Opens a MessageWindow as a modal child of an editor-sized component and checks how it is
 * answered, what it keeps from the editor and what it draws. Clicks go in through the desktop
 * peer, and keys there or straight to the window. The modal callback stores the answer in result,
 * which the tests wait for by pumping messages. The drawing tests paint the window by itself into
 * an image and examine its pixels.
 */
#include "MessageWindow.h"
#include "MessageLoop.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 350;

// An editor-sized window on the (virtual) desktop that opens the question the way its owner does.
class MessageWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        editor.setBounds (0, 0, editorWidth, editorHeight);
        editor.addAndMakeVisible (buttonBehind);
        buttonBehind.setBounds (0, 0, 100, 30);
        buttonBehind.onClick = [this] { ++clicksBehind; };
        editor.setVisible (true);
        editor.addToDesktop (0);
        // Input is sent through the peer, and a fatal failure in SetUp keeps the test body from
        // running without one.
        ASSERT_NE (editor.getPeer(), nullptr);
    }

    void TearDown() override
    {
        // Only a question still open needs dismissing. Its deletion comes later, from the message
        // loop, so the pump waits for the pointer to turn null before the editor leaves the
        // desktop.
        if (window != nullptr)
            window->exitModalState (0);

        pumpMessagesUntil ([this] { return window == nullptr; }, 2000);
        editor.removeFromDesktop();
    }

    void open (const juce::String& message = "Are you sure you want to delete 'Mine'?")
    {
        window = new MessageWindow();
        editor.addAndMakeVisible (window.getComponent());
        window->setMessage ("Delete Preset", message, "Delete", "Cancel");
        window->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
        // The last argument makes JUCE delete the window once it is dismissed, so nothing in these
        // tests may delete it; the SafePointer then turns null. The first argument asks for the
        // keyboard focus.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }),
                                 true);
    }

    // Searches the window's direct children by their text and returns null if none matches.
    juce::TextButton* button (const juce::String& text) const
    {
        for (auto* child : window->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    void clickThroughPeer (juce::Component& target)
    {
        auto* peer = editor.getPeer();
        // The peer expects positions in the editor's coordinates, so the target's centre is
        // converted first. A press with the left button and a release 20 ms later with none then
        // make one click.
        const auto position = editor.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (mouse, position, juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
        peer->handleMouseEvent (mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, time + 20);
    }

    // True means that something under the peer used the key.
    bool pressThroughPeer (const juce::KeyPress& key) { return editor.getPeer()->handleKeyPress (key); }

    bool answered()
    {
        // The callback runs from the message loop, not within the click or key press, so the
        // answer shows up only after pumping.
        return pumpMessagesUntil ([this] { return result.has_value(); }, 2000);
    }

    juce::Component editor;
    juce::TextButton buttonBehind { "Behind" };
    int clicksBehind = 0;
    juce::Component::SafePointer<MessageWindow> window;
    // Empty until the question is answered, which tells "no answer yet" apart from the 0 that
    // Cancel gives.
    std::optional<int> result;
};

//==============================================================================
struct ButtonCase
{
    const char* text;
    // The value handed to the modal callback: 1 for the confirming button, 0 for Cancel.
    int expectedResult;
};

class MessageWindowButtons : public MessageWindowTest, public testing::WithParamInterface<ButtonCase>
{
};

TEST_P (MessageWindowButtons, AClickEndsTheQuestionWithItsResultAndTheWindowGoes)
{
    open();
    auto* b = button (GetParam().text);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());

    clickThroughPeer (*b);

    ASSERT_TRUE (answered());
    EXPECT_EQ (*result, GetParam().expectedResult);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return window == nullptr; }, 2000));
}

INSTANTIATE_TEST_SUITE_P (OkAndCancel, MessageWindowButtons,
                          testing::Values (ButtonCase { "Delete", 1 }, ButtonCase { "Cancel", 0 }));

//==============================================================================
struct KeyCase
{
    int keyCode;
    int expectedResult;
};

class MessageWindowKeys : public MessageWindowTest, public testing::WithParamInterface<KeyCase>
{
};

TEST_P (MessageWindowKeys, PlainKeyAnswersAsSoonAsTheWindowOpens)
{
    open();

    // Nothing is pumped between opening and pressing, so the window has to take keys at once,
    // before any queued message has run.
    EXPECT_TRUE (pressThroughPeer (juce::KeyPress (GetParam().keyCode)));

    ASSERT_TRUE (answered());
    EXPECT_EQ (*result, GetParam().expectedResult);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return window == nullptr; }, 2000));
}

INSTANTIATE_TEST_SUITE_P (ReturnAndEscape, MessageWindowKeys,
                          testing::Values (KeyCase { juce::KeyPress::returnKey, 1 },
                                           KeyCase { juce::KeyPress::escapeKey, 0 }));

TEST_F (MessageWindowTest, KeysWithAModifierAreLeftAlone)
{
    open();
    // Outside Apple's platforms JUCE's command modifier is the same flag as Ctrl, so there one
    // combination is simply tried twice.
    const int modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                              juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };

    for (const auto keyCode : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
        for (const auto modifier : modifiers)
        {
            const juce::KeyPress key (keyCode, juce::ModifierKeys (modifier), 0);
            // Asking the window directly shows that it declines the key; sending the key through
            // the peer as well shows that nothing else on its usual route turns it into an answer.
            EXPECT_FALSE (window->keyPressed (key, window.getComponent())) << key.getTextDescription();
            pressThroughPeer (key);
        }

    pumpMessagesFor (100);
    EXPECT_FALSE (result.has_value());
    EXPECT_TRUE (window->isCurrentlyModal());
}

TEST_F (MessageWindowTest, OtherKeysAreNotUsed)
{
    open();

    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('a'), window.getComponent()));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), window.getComponent()));
    // Returning false leaves key changes to whatever else listens, whether a key went down or up.
    EXPECT_FALSE (window->keyStateChanged (true, window.getComponent()));
    EXPECT_FALSE (window->keyStateChanged (false, window.getComponent()));

    pumpMessagesFor (50);
    EXPECT_FALSE (result.has_value());
}

TEST_F (MessageWindowTest, TheEditorBehindGetsNoClicksWhileTheQuestionIsOpen)
{
    // This first click proves that the route to the button works, so a count still at 1 later is
    // the effect of the open question.
    clickThroughPeer (buttonBehind);
    pumpMessagesFor (20);
    ASSERT_EQ (clicksBehind, 1);

    open();
    clickThroughPeer (buttonBehind);
    pumpMessagesFor (50);

    EXPECT_EQ (clicksBehind, 1);
    EXPECT_FALSE (result.has_value());
}

TEST_F (MessageWindowTest, CancelButtonDoesNotHoldTheFocusOnOpening)
{
    open();
    // Focus may still move while queued messages run, so it is examined only after they have.
    pumpMessagesFor (50);

    // Were it focused, Return would click it before the window could confirm.
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), button ("Cancel"));
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), button ("Delete"));
}

//==============================================================================
struct GeometryCase
{
    int width, height;
    // left is (width - 250) / 2 truncated, which is also where Cancel starts, and okLeft lies 150
    // further right, so that the 100-pixel button ends with the 250-pixel area. Width 720 gives
    // 235 and 385; width 301 gives 25.5, so 25 and 175. A window narrower than 250 gives a
    // negative left, -25 at width 200.
    int left, buttonTop, okLeft;
};

class MessageWindowGeometry : public MessageWindowTest, public testing::WithParamInterface<GeometryCase>
{
};

// For height 350 the area's top is 116.67 - 25 = 91.67, so 91, and the buttons start at 91 + 25 +
// 20 = 136. Height 20 shows the truncation towards zero: -18.33 becomes -18, not -19, and the
// buttons start at 27.
TEST_P (MessageWindowGeometry, ButtonsSitBelowTheReferenceArea)
{
    const auto& c = GetParam();
    // open() sizes the window relative to the editor, so the editor needs its size first.
    editor.setSize (c.width, c.height);
    open();

    ASSERT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
    EXPECT_EQ (button ("Cancel")->getBounds(), juce::Rectangle<int> (c.left, c.buttonTop, 100, 25));
    EXPECT_EQ (button ("Delete")->getBounds(), juce::Rectangle<int> (c.okLeft, c.buttonTop, 100, 25));
}

// The reference area's top is a third of the height less 25, truncated towards zero; the buttons
// sit 20 below its 25-pixel height.
INSTANTIATE_TEST_SUITE_P (Sizes, MessageWindowGeometry,
                          testing::Values (GeometryCase { 720, 350, 235, 136, 385 },
                                           GeometryCase { 1000, 486, 375, 182, 525 },
                                           GeometryCase { 301, 151, 25, 70, 175 },
                                           GeometryCase { 200, 20, -25, 27, 125 }));

//==============================================================================
// The window's own drawing, without its buttons, on a transparent image.
juce::Image paintWindowOnly (MessageWindow& window)
{
    // The image starts cleared, so a pixel's alpha is what the window itself painted.
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    juce::Graphics g (image);
    window.paint (g);
    return image;
}

TEST_F (MessageWindowTest, DarkensTheEditorAndDrawsTheBoxAroundTheTexts)
{
    open();
    const auto image = paintWindowOnly (*window);
    const auto background = window->findColour (juce::AlertWindow::backgroundColourId);
    const auto outline = window->findColour (juce::AlertWindow::outlineColourId);

    // Reference area at (235, 91): the box spans x 215..504 and y 26..180.
    const auto dim = image.getPixelAt (5, 340);
    EXPECT_EQ (dim.getAlpha(), 0x80);
    // The alpha is checked on its own above and then forced to opaque, so that this line compares
    // the colour alone.
    EXPECT_EQ (dim.withAlpha ((juce::uint8) 0xff), juce::Colours::black);

    struct Probe
    {
        int x, y;
        bool inBox;
    };
    // Each side is probed one pixel beyond its edge, at x 214 and 505 and y 25 and 181. The two
    // inner points, at y 30 and 175, lie above the title and below the message, so text cannot
    // cover them.
    for (const auto& p : { Probe { 214, 100, false }, Probe { 505, 100, false }, Probe { 300, 25, false },
                           Probe { 300, 181, false }, Probe { 220, 30, true }, Probe { 500, 175, true } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), p.inBox ? background : dim) << p.x << ", " << p.y;

    for (const auto& corner : { juce::Point<int> (215, 26), juce::Point<int> (504, 26),
                                juce::Point<int> (215, 180), juce::Point<int> (504, 180) })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), outline) << corner.toString();
}

// Rows inside the box that hold anything but the box's own background.
juce::SparseSet<int> rowsWithText (const juce::Image& image, juce::Rectangle<int> inside,
                                   juce::Colour background)
{
    // Neighbouring rows merge into one range, so lines of text with a blank row between them are
    // counted by getNumRanges().
    juce::SparseSet<int> rows;

    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                rows.addRange ({ y, y + 1 });
                // One differing pixel settles the row.
                break;
            }

    return rows;
}

TEST_F (MessageWindowTest, TitleAndMessageStayInTheirBands)
{
    open();
    const auto image = paintWindowOnly (*window);
    const auto background = window->findColour (juce::AlertWindow::backgroundColourId);
    // The area is the 290 × 155 box less its 1-pixel outline, which would otherwise make every row
    // count as text.
    const auto rows = rowsWithText (image, { 216, 27, 288, 153 }, background);

    // Title band y 46..70, message band 71..135 (reference area top 91).
    ASSERT_FALSE (rows.isEmpty());
    EXPECT_GE (rows.getRange (0).getStart(), 46);
    // A range's end is exclusive, so 136 allows row 135 as the last one with text.
    EXPECT_LE (rows.getRange (rows.getNumRanges() - 1).getEnd(), 136);
}

// The reference area covers x 235 to 484. The columns probed at the end lie in the box's margins
// on both sides of it, from 216 to 234 and from 486 to 503, and must hold background on every row
// inside the outline.
TEST_F (MessageWindowTest, ALongMessageWrapsOntoAtMostFiveLinesInsideItsArea)
{
    juce::String longMessage;
    for (int i = 0; i < 80; ++i)
        longMessage << "preset" << i << ' ';

    open (longMessage);
    // The title is emptied so that the rows found belong to the message alone.
    window->setMessage ("", longMessage, "Delete", "Cancel");
    const auto image = paintWindowOnly (*window);
    const auto background = window->findColour (juce::AlertWindow::backgroundColourId);
    const auto rows = rowsWithText (image, { 216, 27, 288, 153 }, background);

    // At least two separate ranges show that the text wrapped; the upper bound below is the
    // five-line limit.
    ASSERT_GE (rows.getNumRanges(), 2);
    EXPECT_LE (rows.getNumRanges(), 5);
    EXPECT_GE (rows.getRange (0).getStart(), 71);
    EXPECT_LE (rows.getRange (rows.getNumRanges() - 1).getEnd(), 136);

    // Nothing is squeezed sideways out of the 250-pixel width either.
    for (int y = 27; y < 180; ++y)
        for (const auto x : { 216, 217, 218, 219, 220, 230, 234, 486, 500, 503 })
            EXPECT_EQ (image.getPixelAt (x, y), background) << x << ", " << y;
}
} // namespace
