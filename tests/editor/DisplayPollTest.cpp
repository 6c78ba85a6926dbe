/*
 * Counts how often a DisplayPoll calls back while the component it is bound to stays in a window,
 * loses it, changes to another or outlives it. Each test alters the window, then pumps the message
 * loop for a set time and compares the calls made meanwhile.
 */
#include "DisplayPoll.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class DisplayPollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TestWindow> (200, 100);
        window->addAndMakeVisible (display);
        display.setBounds (0, 0, 100, 100);
        poll = std::make_unique<DisplayPoll> (display, [this] { ++reads; });
    }

    void TearDown() override
    {
        // The poll's callback counts in this fixture, so the poll goes before the window, and the
        // pump then runs what the deletions left queued.
        poll.reset();
        window.reset();
        pumpMessagesFor (10);
    }

    int readsDuring (int milliseconds)
    {
        const auto before = reads;
        pumpMessagesFor (milliseconds);
        return reads - before;
    }

    juce::Component display;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<DisplayPoll> poll;
    int reads = 0;
};

TEST_F (DisplayPollTest, ReadsAboutEveryThirtyMillisecondsWhileTheWindowIsOpen)
{
    const auto count = readsDuring (1000);
    EXPECT_GE (count, 10);
    EXPECT_LE (count, 1000 / (int) DisplayPoll::minimumIntervalMs + 1);
}

// Taking a window from the desktop deletes its peer and tells none of its components.
TEST_F (DisplayPollTest, FollowsTheWindowOffTheDesktopAndBack)
{
    window->removeFromDesktop();
    EXPECT_EQ (readsDuring (200), 0);

    window->addToDesktop (0);
    EXPECT_GT (readsDuring (500), 0);
}

TEST_F (DisplayPollTest, FollowsTheDisplayIntoAnotherWindow)
{
    TestWindow other (200, 100);
    // Adding display here takes it out of the first window, so the reset below deletes a window
    // that no longer holds it.
    other.addAndMakeVisible (display);
    window.reset();
    EXPECT_GT (readsDuring (500), 0);
}

TEST_F (DisplayPollTest, OutlivesTheWindowItRead)
{
    window.reset();
    EXPECT_EQ (readsDuring (200), 0);
    poll.reset();
}
} // namespace
