#pragma once

#include <JuceHeader.h>

#include <functional>

// Reads what the processor publishes for one display, about every 30 ms, on the refreshes of the
// window the display shows in. JUCE refreshes an open window at the display's rate anyway, so the
// displays of an idle editor wake the message thread no more often than the window itself does.
class DisplayPoll : private juce::ComponentPeer::VBlankListener, private juce::ComponentListener
{
public:
    DisplayPoll (juce::Component& display, std::function<void()> read);
    ~DisplayPoll() override;

    // The first refresh this long after the last read reads again: every second one at 60 Hz.
    static constexpr juce::uint32 minimumIntervalMs = 25;

private:
    void onVBlank() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void followPeer();
    void leavePeer();

    juce::Component& display;
    std::function<void()> read;
    juce::ComponentPeer* peer = nullptr;
    juce::uint32 lastReadMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayPoll)
};
