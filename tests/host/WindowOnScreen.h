#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

// A host window on the X display, the plug-in's embedded view included: its pixels as it paints
// them, whatever other windows on the display cover it, and clicks sent to whatever window lies
// under a point. The window must be on the display when this is made.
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
