/*
 * Checks that an open editor stays undrawn while the processor's values stand still and is drawn
 * again once they change. A transparent component over the editor counts paints; open() shows a
 * page, waits for the first drawing to settle and zeroes the count, which the tests read after
 * pumping messages. Values are written straight into the processor, without processing audio.
 */
#include "EditorFixture.h"

#include <cmath>
#include <string>

namespace
{
// Lies over the whole editor and paints nothing: any repaint of the window paints it too.
class PaintCounter : public juce::Component
{
public:
    PaintCounter() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};

class EditorIdleTest : public EditorFixture
{
protected:
    void open (const std::string& page)
    {
        auto& ed = openEditor();

        // An empty page matches none of these keys, so no page opens and the main view is
        // measured.
        const std::pair<const char*, juce::Button*> tabs[]
            = { { "LFO", &ed.lfoTab }, { "SEQ", &ed.seqTab }, { "ENV", &ed.envTab } };
        // As its tab opens it, but with no mouse over the editor to move anything.
        for (const auto& [key, tab] : tabs)
            if (page == key)
                ed.SetModKey (key, tab);

        ed.addAndMakeVisible (counter);
        counter.setBounds (ed.getLocalBounds());
        pumpMessagesFor (500);
        counter.paints = 0;
    }

    void TearDown() override
    {
        // The editor is null if a test never opened one. The counter belongs to this fixture, so
        // it is taken out before the base class deletes the editor.
        if (editor != nullptr)
            editor->removeChildComponent (&counter);

        EditorFixture::TearDown();
    }

    PaintCounter counter;
};

class NothingMoving : public EditorIdleTest, public ::testing::WithParamInterface<std::string>
{
};

// The knobs, the step view and the preset box read the processor on the window's refreshes;
// while nothing they read changes, nothing is drawn again.
TEST_P (NothingMoving, RepaintsNothing)
{
    open (GetParam());
    pumpMessagesFor (1000);
    EXPECT_EQ (counter.paints, 0);
}

INSTANTIATE_TEST_SUITE_P (Views, NothingMoving, ::testing::Values ("", "LFO", "SEQ", "ENV"),
                          [] (const auto& info)
                          { return info.param.empty() ? std::string ("Main") : info.param; });

TEST_F (EditorIdleTest, TheKnobsLiveMarksFollowThePublishedValues)
{
    open ("");
    auto& ed = *editor;
    const std::pair<SliderController*, ModulatedParameterRefs*> knobs[] = {
        { &ed.mSizeSlider, &processor.mSizeRefs },     { &ed.mAttackSlider, &processor.mAttackRefs },
        { &ed.mDecaySlider, &processor.mDecayRefs },   { &ed.mMixSlider, &processor.mMixRefs },
        { &ed.qualitySlider, &processor.qualityRefs }, { &ed.sSizeSlider, &processor.sSizeRefs },
        { &ed.sAttackSlider, &processor.sAttackRefs }, { &ed.sDecaySlider, &processor.sDecayRefs },
        { &ed.sMixSlider, &processor.sMixRefs },       { &ed.mixSlider, &processor.mixRefs },
        { &ed.gainSlider, &processor.gainRefs },
    };

    for (const auto proportion : { 1.0, 0.5, 0.0 })
    {
        for (const auto& [knob, refs] : knobs)
            refs->modulatedValue = (float) knob->slider.proportionOfLengthToValue (proportion);

        // A structured binding cannot be captured directly in C++17, hence the copy. Each knob has
        // up to a second to follow, since the values arrive on a later refresh.
        for (const auto& [knob, refs] : knobs)
            EXPECT_TRUE (pumpMessagesUntil (
                [knob = knob, proportion]
                { return std::abs (knob->slider.modulatedProportion - proportion) < 1.0e-4; },
                1000))
                << knob->label.getText() << " at " << proportion;
    }

    EXPECT_GT (counter.paints, 0);
}

TEST_F (EditorIdleTest, ThePlayingStepIsDrawnAgainWhenItMoves)
{
    // Set before opening, so that the first drawing already shows step 0 and is not counted.
    processor.currentStep = 0;
    open ("SEQ");

    processor.currentStep = 5;
    EXPECT_TRUE (pumpMessagesUntil ([this] { return counter.paints > 0; }, 1000));
}
} // namespace
