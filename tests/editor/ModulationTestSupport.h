#pragma once

#include "EditorTestSupport.h"

#include <algorithm>
#include <functional>

// A borderless top-level window at the desktop's origin that runs drag-and-drop, as the editor
// does. It takes the input focus: pop-up menus close themselves while no window of the process
// has it.
class DropWindow : public TestWindow, public juce::DragAndDropContainer
{
public:
    DropWindow (int width, int height)
        : TestWindow (width, height)
    {
        auto* peer = getPeer();
        peer->grabFocus();
        pumpMessagesUntil ([peer] { return peer->isFocused(); }, 1000);
    }

    // Off the desktop before the container's drag images go.
    ~DropWindow() override { removeFromDesktop(); }
};

// The three sources' colours, as the editor hands them to the slots.
inline const std::vector<juce::Colour> sourceColours { juce::Colour (0xFFFFCB67), juce::Colour (0xFFFF81FF),
                                                       juce::Colour (0xFF81FF81) };

// Feeds mouse events into a window's peer, the path the windowing system's own events take.
// The clock is shared by every instance and only moves on, so clicks of two tests never make
// a double-click.
class Mouse
{
public:
    explicit Mouse (juce::Component& window)
        : peer (*window.getPeer())
    {
    }

    void move (juce::Point<float> position) { send (position, {}, 20); }

    void press (juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (position, {}, 1000);
        held = buttons;
        send (position, held, 20);
    }

    void drag (juce::Point<float> position) { send (position, held, 20); }

    // Moves with the button held in steps of at most 10 pixels, as a hand does.
    void dragTo (juce::Point<float> from, juce::Point<float> to)
    {
        const auto steps = juce::jmax (1, (int) std::ceil (from.getDistanceFrom (to) / 10.0f));

        for (int i = 1; i <= steps; ++i)
            drag (from + (to - from) * ((float) i / (float) steps));
    }

    void release (juce::Point<float> position)
    {
        held = {};
        send (position, {}, 20);
    }

    void click (juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press (position, buttons);
        release (position);
    }

    void doubleClick (juce::Point<float> position)
    {
        click (position);
        held = juce::ModifierKeys::leftButtonModifier;
        send (position, held, 60);
        release (position);
    }

    // Press, move to the target and release there.
    void dragAndDrop (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        dragTo (from, to);
        release (to);
    }

private:
    static juce::int64& clock()
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time;
    }

    void send (juce::Point<float> position, juce::ModifierKeys mods, int millisecondsLater)
    {
        auto& time = clock();
        time = juce::jmax (time + millisecondsLater, juce::Time::currentTimeMillis());
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    }

    juce::ComponentPeer& peer;
    juce::ModifierKeys held;
};

// The begin and end gestures that one parameter received, in order.
inline std::vector<bool> gesturesOf (const GestureLog& log, const juce::String& id)
{
    std::vector<bool> gestures;

    for (const auto& [parameterID, starting] : log.events)
        if (parameterID == id)
            gestures.push_back (starting);

    return gestures;
}

inline const std::vector<bool> oneGesture { true, false };
inline const std::vector<bool> noGesture {};

// The pop-up menus open in a window: their components, whose accessibility describes the items.
inline std::vector<juce::Component*> openMenus (juce::Component& window)
{
    std::vector<juce::Component*> menus;

    for (auto* child : window.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::popupMenu && child->isVisible())
                menus.push_back (child);

    return menus;
}

inline juce::AccessibilityHandler* menuItem (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getTitle() == text)
                return handler;

    return nullptr;
}

inline bool canChoose (juce::AccessibilityHandler& item)
{
    return item.getActions().contains (juce::AccessibilityActionType::press);
}

inline bool isTicked (juce::AccessibilityHandler& item)
{
    return item.getCurrentState().isChecked();
}

inline void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (50);
}

// Does any pixel of the image have this colour (within a small tolerance per channel)?
inline bool containsColour (const juce::Image& image, juce::Colour colour, int tolerance = 8)
{
    const auto near
        = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() == 255 && near (p.getRed(), colour.getRed())
                && near (p.getGreen(), colour.getGreen()) && near (p.getBlue(), colour.getBlue()))
                return true;
        }

    return false;
}
