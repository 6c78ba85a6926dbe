#include "DisplayPoll.h"

DisplayPoll::DisplayPoll (juce::Component& displayToRead, std::function<void()> readPublished)
    : display (displayToRead)
    , read (std::move (readPublished))
{
    display.addComponentListener (this);
    followPeer();
}

DisplayPoll::~DisplayPoll()
{
    leavePeer();
    display.removeComponentListener (this);
}

void DisplayPoll::onVBlank()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (now - lastReadMs >= minimumIntervalMs)
    {
        lastReadMs = now;
        read();
    }
}

// Also when a window on the way up is added to or taken from the desktop.
void DisplayPoll::componentParentHierarchyChanged (juce::Component&)
{
    followPeer();
}

void DisplayPoll::followPeer()
{
    leavePeer();
    peer = display.getPeer();

    if (peer != nullptr)
        peer->addVBlankListener (this);
}

// A window taken from the desktop deletes its peer without telling the components inside it.
void DisplayPoll::leavePeer()
{
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->removeVBlankListener (this);

    peer = nullptr;
}
