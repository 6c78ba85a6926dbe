/*
 * Clicks and drags in an open editor to check its modulation panel, which shows one of the pages
 * LFO, SEQ and ENV or is hidden. Tabs, close button and title area change that state, and
 * currentPage, the tab toggles, the panel's bounds and the visibility of its parts must then
 * agree. Further tests check buttons against their processor parameters, for sync in both
 * directions. Expected bounds are fixed pixels that rest on the window size chosen in SetUp.
 */
#include "EditorFixture.h"

#include <thread>

namespace
{
// Also the second entry of sourceColours. Its green is 0x81, or 129, against 255 for white, so
// containsColour with its tolerance of 8 tells the two apart.
constexpr juce::uint32 seqColour = 0xFFFF81FF;

class ModulationPagesTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Set before the editor opens, so that it comes up 720 wide and 350 high.
        processor.windowSize = 720;
        openEditor();
    }

    std::vector<juce::Component*> pageComponents (const std::string& key)
    {
        return editor->overview.pages[key];
    }

    // The page components that are shown, the shared close button counted once per page.
    int shownComponents (const std::string& key)
    {
        int shown = 0;

        // isVisible reads a component's own flag and ignores its parents, so a count of 0 means
        // the parts themselves are hidden, not just the panel around them.
        for (auto* component : pageComponents (key))
            shown += component->isVisible() ? 1 : 0;

        return shown;
    }

    // In the order LFO, SEQ, ENV, which the expected arrays follow.
    std::array<bool, 3> tabs()
    {
        return { editor->lfoTab.getToggleState(), editor->seqTab.getToggleState(),
                 editor->envTab.getToggleState() };
    }

    // A spot left of the close button, which starts at x 224 on the narrowest page. It is worked
    // out from the panel's present position, so it moves along when the panel is dragged.
    juce::Point<float> titleOfPanel()
    {
        return editor->overview.getPosition().toFloat() + juce::Point<float> (150.0f, 12.0f);
    }
};

TEST_F (ModulationPagesTest, NothingIsOpenAfterConstruction)
{
    EXPECT_TRUE (editor->overview.currentPage.empty());
    EXPECT_EQ (tabs(), (std::array<bool, 3> { false, false, false }));
    EXPECT_TRUE (editor->overview.getBounds().isEmpty());

    for (const auto* key : { "LFO", "SEQ", "ENV" })
    {
        EXPECT_EQ (shownComponents (key), 0) << key;

        for (auto* component : pageComponents (key))
            EXPECT_EQ (component->getParentComponent(), &editor->overview) << key;
    }

    // LFO and SEQ each have one part more than the tab test finds visible, 9 against 8 and 11
    // against 10, because one of their two rate knobs is hidden. ENV shows all of its 8.
    EXPECT_EQ (pageComponents ("LFO").size(), 9u);
    EXPECT_EQ (pageComponents ("SEQ").size(), 11u);
    EXPECT_EQ (pageComponents ("ENV").size(), 8u);
}

TEST_F (ModulationPagesTest, TabClicksOpenSwitchAndCloseThePages)
{
    struct Step
    {
        juce::TextButton* tab;
        const char* page;
        juce::Rectangle<int> panel;
        std::array<bool, 3> tabs;
        int shown;
    };

    // Each page opens 5 units right of its tab, at the tab's top; one rate knob of a page stays hidden.
    const Step steps[] = {
        { &editor->seqTab, "SEQ", { 95, 125, 310, 207 }, { false, true, false }, 10 },
        { &editor->lfoTab, "LFO", { 95, 75, 250, 130 }, { true, false, false }, 8 },
        { &editor->envTab, "ENV", { 95, 175, 250, 130 }, { false, false, true }, 8 },
    };

    // The steps share one editor, so from the second on a click switches away from an open page
    // instead of opening a hidden panel.
    for (const auto& step : steps)
    {
        click (*step.tab);

        EXPECT_EQ (editor->overview.currentPage, step.page);
        EXPECT_TRUE (editor->overview.isVisible());
        EXPECT_EQ (editor->overview.getBounds(), step.panel) << step.page;
        EXPECT_EQ (tabs(), step.tabs) << step.page;
        EXPECT_EQ (shownComponents (step.page), step.shown) << step.page;

        // The close button is shared by the pages and stays visible with the open one, so it is
        // left out of this check.
        for (const auto* other : { "LFO", "SEQ", "ENV" })
            if (std::string (other) != step.page)
                for (auto* component : pageComponents (other))
                    if (component != &editor->closeButton)
                        EXPECT_FALSE (component->isVisible())
                            << other << " while " << step.page << " is open";
    }

    // ENV is still open from the last step, so this second click on its tab closes the panel.
    click (editor->envTab);

    EXPECT_TRUE (editor->overview.currentPage.empty());
    EXPECT_FALSE (editor->overview.isVisible());
    EXPECT_EQ (tabs(), (std::array<bool, 3> { false, false, false }));
    EXPECT_EQ (shownComponents ("ENV"), 0);
}

TEST_F (ModulationPagesTest, ReopeningPlacesThePanelBesideItsTabAgain)
{
    click (editor->lfoTab);
    mouse->press (titleOfPanel());
    mouse->drag (titleOfPanel() + juce::Point<float> (200.0f, 100.0f));
    mouse->release (titleOfPanel() + juce::Point<float> (200.0f, 100.0f));
    // (95, 75) moved by (200, 100). A panel of 250 × 130 still fits there, so the editor's edges
    // play no part.
    EXPECT_EQ (editor->overview.getPosition(), juce::Point<int> (295, 175));

    click (editor->lfoTab);
    EXPECT_FALSE (editor->overview.isVisible());
    click (editor->lfoTab);

    EXPECT_EQ (editor->overview.getBounds(), juce::Rectangle<int> (95, 75, 250, 130));
}

TEST_F (ModulationPagesTest, CloseButtonClosesThePanelAndTurnsEveryTabOff)
{
    click (editor->seqTab);
    // The button sits 4 pixels from the right edge: 310 - 22 - 4 = 284 here, and 250 - 22 - 4 =
    // 224 on the narrower ENV page below, so opening a page has to place it anew.
    ASSERT_EQ (editor->closeButton.getBounds(), juce::Rectangle<int> (284, 4, 22, 22));
    click (editor->closeButton);

    EXPECT_TRUE (editor->overview.currentPage.empty());
    EXPECT_FALSE (editor->overview.isVisible());
    EXPECT_EQ (tabs(), (std::array<bool, 3> { false, false, false }));

    click (editor->envTab);
    EXPECT_EQ (editor->overview.getBounds(), juce::Rectangle<int> (95, 175, 250, 130));
    EXPECT_EQ (editor->closeButton.getBounds(), juce::Rectangle<int> (224, 4, 22, 22));
}

TEST_F (ModulationPagesTest, DraggedPanelStaysInsideTheEditor)
{
    click (editor->seqTab);
    // Run in order, each from where the last one ended. The first is stopped at x 410 and y 143,
    // the second in the top-left corner, and the third moves freely from there to (100, 40).
    const struct
    {
        juce::Point<float> by;
        juce::Point<int> expected;
    } drags[] = {
        { { 1000.0f, 1000.0f }, { 720 - 310, 350 - 207 } },
        { { -2000.0f, -2000.0f }, { 0, 0 } },
        { { 100.0f, 40.0f }, { 100, 40 } },
    };

    for (const auto& d : drags)
    {
        // Kept in a variable because titleOfPanel would give another point once the panel has
        // moved.
        const auto from = titleOfPanel();
        mouse->press (from);
        mouse->drag (from + d.by);
        mouse->release (from + d.by);

        EXPECT_EQ (editor->overview.getPosition(), d.expected);
        EXPECT_EQ (editor->overview.getBounds().getWidth(), 310) << "dragging never resizes";
    }
}

TEST_F (ModulationPagesTest, RateKnobFollowsTheSyncToggleAlsoWhenItChangesFromOutside)
{
    auto& ed = *editor;
    click (ed.lfoTab);
    ASSERT_TRUE (ed.syncButton.getToggleState()) << "sync is on by default";
    EXPECT_TRUE (ed.rateSyncSlider.isVisible());
    EXPECT_FALSE (ed.rateSlider.isVisible());

    click (ed.syncButton);
    EXPECT_EQ (parameterValue (processor.apvts, "sync"), 0.0f);
    EXPECT_TRUE (ed.rateSlider.isVisible());
    EXPECT_FALSE (ed.rateSyncSlider.isVisible());

    // Set on the message thread, the change must show at once, so nothing is pumped before the
    // checks.
    setParameterValue (processor.apvts, "sync", 1.0f);
    EXPECT_TRUE (ed.rateSyncSlider.isVisible());
    EXPECT_FALSE (ed.rateSlider.isVisible());

    // Host automation arrives on the audio thread.
    std::thread automation ([this] { setParameterValue (processor.apvts, "sync", 0.0f); });
    // The join blocks the message thread, so the parameter change must finish without waiting for
    // it. The knobs may follow later, which is why the next line pumps for up to two seconds.
    automation.join();
    EXPECT_TRUE (pumpMessagesUntil ([&ed] { return ed.rateSlider.isVisible(); }, 2000));
    EXPECT_FALSE (ed.rateSyncSlider.isVisible());
}

// A sync change must not reveal a knob of a closed page. Opening the page then has to use the
// present value: syncS is 0, so rateSSlider is the one shown.
TEST_F (ModulationPagesTest, ClosedPageIgnoresItsSyncUntilOpened)
{
    auto& ed = *editor;
    setParameterValue (processor.apvts, "syncS", 0.0f);

    EXPECT_FALSE (ed.rateSSlider.isVisible());
    EXPECT_FALSE (ed.rateSyncSSlider.isVisible());

    click (ed.seqTab);
    EXPECT_TRUE (ed.rateSSlider.isVisible());
    EXPECT_FALSE (ed.rateSyncSSlider.isVisible());
}

TEST_F (ModulationPagesTest, ToggleButtonsDriveTheirParameters)
{
    auto& ed = *editor;
    // The first value also tells the starting state: limit goes to 0, so it began on. The filter
    // parameter is 1 for low pass, 2 for high pass and 0 for neither. A null tab marks a button
    // that needs no page open.
    const struct
    {
        juce::TextButton* button;
        juce::TextButton* tab;
        const char* id;
        float afterFirstClick, afterSecondClick;
    } cases[] = {
        { &ed.limitButton, nullptr, "limit", 0.0f, 1.0f },
        { &ed.lfoSmoButton, &ed.lfoTab, "lfoSmo", 0.0f, 1.0f },
        { &ed.syncSButton, &ed.seqTab, "syncS", 0.0f, 1.0f },
        { &ed.lowPassButton, &ed.envTab, "filter", 1.0f, 0.0f },
        { &ed.highPassButton, &ed.envTab, "filter", 2.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // A click on the tab of an open page would close it, and the two filter buttons share
        // envTab.
        if (c.tab != nullptr && !c.tab->getToggleState())
            click (*c.tab);

        click (*c.button);
        EXPECT_EQ (parameterValue (processor.apvts, c.id), c.afterFirstClick) << c.button->getButtonText();
        click (*c.button);
        EXPECT_EQ (parameterValue (processor.apvts, c.id), c.afterSecondClick) << c.button->getButtonText();
    }

    // Both buttons are off here, as the loop's last click left the filter at 0.
    click (ed.lowPassButton);
    click (ed.highPassButton);
    EXPECT_EQ (parameterValue (processor.apvts, "filter"), 2.0f);
    EXPECT_FALSE (ed.lowPassButton.getToggleState()) << "one filter button at a time";
}

TEST_F (ModulationPagesTest, StepRandomIconLightsUpUnderTheMouse)
{
    click (editor->seqTab);
    auto& button = *editor->stepRandomButton;
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (30, 5, 20, 20));
    // This corner lies outside the panel, which ends at x 405 and y 332, so the button is drawn
    // without the mouse over it.
    mouse->move ({ 700.0f, 340.0f });

    EXPECT_TRUE (containsColour (snapshotOf (button), juce::Colours::white));
    EXPECT_FALSE (containsColour (snapshotOf (button), juce::Colour (seqColour)));

    mouse->move (centreOf (button, *editor));
    EXPECT_TRUE (containsColour (snapshotOf (button), juce::Colour (seqColour)));
}
} // namespace
