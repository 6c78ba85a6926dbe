#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

// A host window as the X display shows it, the plug-in's embedded view included: its pixels
// read back as a screenshot would, and clicks sent to whatever window lies under a point.
class WindowOnScreen
{
public:
    explicit WindowOnScreen (juce::Component& topLevelWindow);
    ~WindowOnScreen();

    // The pixels of an area of the window, or nothing while it is not on the display.
    std::vector<std::uint8_t> picture (juce::Rectangle<int> areaInWindow) const;

    // A left click at a point of the window, delivered to the deepest window under it.
    void click (juce::Point<int> positionInWindow) const;

private:
    juce::Component& window;
    void* display;

    JUCE_DECLARE_NON_COPYABLE (WindowOnScreen)
};
