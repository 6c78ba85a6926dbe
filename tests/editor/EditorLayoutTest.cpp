/*
 * Compares the editor's bounds, scale, colours and knob wiring with fixed expected values at
 * several window sizes. Tests set the stored width or theme on the processor before openEditor(),
 * then read the components or look at pixels of a snapshot. A design unit is one pixel at 720 ×
 * 350; at other sizes the tighter of width / 720 and height / 350 sets the scale, and space left
 * over in the other direction becomes letterbox bands.
 */
#include "EditorFixture.h"

#include <limits>

namespace
{
// ARGB values that the snapshots are searched for. The sheet and grid colours equal the dark and
// light of the "blueprint" theme below, so the rendering tests depend on a fresh processor using
// that theme.
constexpr juce::uint32 letterboxColour = 0xFF1A1C27;
constexpr juce::uint32 sheetColour = 0xFF1C75BC;
constexpr juce::uint32 gridColour = 0xFF2590D8;
constexpr juce::uint32 lfoColour = 0xFFFFCB67;

// stored is what the processor holds before the editor opens; width and height are the size the
// editor must then have.
struct StoredWidth
{
    int stored, width, height;
};

// GoogleTest finds this overload by its argument's namespace and uses it in messages in place of
// the raw bytes.
void PrintTo (const StoredWidth& c, std::ostream* os)
{
    *os << "stored width " << c.stored;
}

class WindowSize : public EditorFixture, public ::testing::WithParamInterface<StoredWidth>
{
};

TEST_P (WindowSize, OpensAtTheStoredWidthWithinTheLimitsAndStoresWhatItGot)
{
    const auto c = GetParam();
    processor.windowSize = c.stored;

    auto& ed = openEditor();

    EXPECT_EQ (ed.getWidth(), c.width);
    EXPECT_EQ (ed.getHeight(), c.height);
    // The limited width is written back, so a stored 300 becomes 410 and a stored 2000 becomes
    // 1000.
    EXPECT_EQ (processor.windowSize.load(), c.width);
}

// The heights keep the 720 : 350 shape: 410 × 350 / 720 is 199.3, giving 199, and 1000 × 350 / 720
// is 486.1, giving 486.
INSTANTIATE_TEST_SUITE_P (Editor, WindowSize,
                          ::testing::Values (StoredWidth { 1000, 1000, 486 }, StoredWidth { 300, 410, 199 },
                                             StoredWidth { 2000, 1000, 486 }, StoredWidth { 720, 720, 350 },
                                             // A host state carries any number.
                                             StoredWidth { 0, 410, 199 }, StoredWidth { -50, 410, 199 },
                                             StoredWidth { std::numeric_limits<int>::max(), 1000, 486 }),
                          [] (const auto& info)
                          {
                              // A test name cannot contain a minus sign, so -50 becomes "Minus50".
                              // Widening before std::abs keeps the result in range for every int.
                              const auto stored = info.param.stored;
                              return (stored < 0 ? "Minus" : "Stored")
                                     + std::to_string (std::abs ((long long) stored));
                          });

// The bounds are relative to the component's parent, one set for each of the two window widths
// tested.
struct Placement
{
    const char* name;
    juce::Rectangle<int> at720, at1000;
};

// Looks a placement's name up among the editor's members. An unknown name throws, so a misspelt
// entry fails the test and is not passed over.
juce::Component& mainViewComponent (FenwoldanAudioProcessorEditor& ed, const juce::String& name)
{
    const std::pair<const char*, juce::Component*> components[] = {
        { "preset box", ed.presetBox.get() },
        { "Delete", ed.deleteButton.get() },
        { "Random", ed.randomButton.get() },
        { "Mic Size", &ed.mSizeSlider },
        { "Quality", &ed.qualitySlider },
        { "Limit", &ed.limitButton },
        { "Spkr. Mix", &ed.sMixSlider },
        { "Mix", &ed.mixSlider },
        { "Env", &ed.envTab },
        { "envelope handle", &ed.envDragger },
    };

    for (const auto& [componentName, component] : components)
        if (name == componentName)
            return *component;

    throw std::invalid_argument (name.toStdString());
}

// Pixel bounds are truncated, not rounded. At 1000 × 486 the preset box's 5, 200 and 30 units come
// to 6.94, 277.7 and 41.7 pixels and are expected as 6, 277 and 41.
TEST_F (EditorFixture, MainViewSitsOnTheScaledCanvas)
{
    // At 1000 × 486 one design unit is 486 / 350 = 1.38857 pixels; in single precision 175 units come
    // to just under 243 pixels, so the "Env" tab starts at 242.
    const Placement placements[] = {
        { "preset box", { 260, 5, 200, 30 }, { 361, 6, 277, 41 } },
        { "Delete", { 180, 5, 30, 30 }, { 249, 6, 41, 41 } },
        { "Random", { 550, 5, 30, 30 }, { 763, 6, 41, 41 } },
        { "Mic Size", { 135, 40, 100, 100 }, { 187, 55, 138, 138 } },
        { "Quality", { 385, 150, 100, 100 }, { 534, 208, 138, 138 } },
        { "Limit", { 385, 260, 50, 20 }, { 534, 361, 69, 27 } },
        { "Spkr. Mix", { 485, 240, 100, 100 }, { 673, 333, 138, 138 } },
        { "Mix", { 585, 240, 100, 100 }, { 812, 333, 138, 138 } },
        { "Env", { 30, 175, 60, 30 }, { 41, 242, 83, 41 } },
        { "envelope handle", { 100, 180, 20, 20 }, { 138, 249, 27, 27 } },
    };

    for (const auto width : { 720, 1000 })
    {
        processor.windowSize = width;
        auto& ed = openEditor();
        // Neither size leaves room for bands: at 1000 × 486 the canvas is 720 × 1.38857 = 999.8
        // pixels wide, and the fraction left over gives no offset.
        EXPECT_EQ (ed.offsetX, 0);
        EXPECT_EQ (ed.offsetY, 0);

        for (const auto& p : placements)
            EXPECT_EQ (mainViewComponent (ed, p.name).getBounds(), width == 720 ? p.at720 : p.at1000)
                << p.name << " at width " << width;
    }
}

TEST_F (EditorFixture, ScaleSetsTheSharedLineThicknessAndFontHeight)
{
    processor.windowSize = 720;
    auto& ed = openEditor();
    EXPECT_FLOAT_EQ (ed.scaleX, 1.0f);
    EXPECT_FLOAT_EQ (ed.scaleY, 1.0f);
    EXPECT_FLOAT_EQ (ed.lookAndFeel->lineThickness, 5.0f / 3.0f);
    EXPECT_FLOAT_EQ (ed.lookAndFeel->fontHeight, 15.0f);

    // The line would now be 5 / 3 × 1.38857 = 2.31 pixels thick, so the limit of 2 applies, while
    // the font height grows freely to 15 × 1.38857 = 20.83.
    ed.setSize (1000, 486);
    EXPECT_NEAR (ed.scaleX, 1.38857f, 1.0e-4f);
    EXPECT_NEAR (ed.scaleY, 1.38857f, 1.0e-4f);
    EXPECT_FLOAT_EQ (ed.lookAndFeel->lineThickness, 2.0f) << "capped";
    EXPECT_NEAR (ed.lookAndFeel->fontHeight, 20.83f, 0.01f);
}

TEST_F (EditorFixture, HostForcedWidthIsLetterboxedAndPagesKeepTheirInnerLayout)
{
    processor.windowSize = 720;
    auto& ed = openEditor();
    ed.SetModKey ("SEQ", nullptr);
    const auto stepViewAt720 = ed.stepSequencerComponent.getBounds();

    // A host sets the size directly, without the editor's constrainer.
    ed.setBounds (0, 0, 1000, 350);

    // The height permits a scale of only 350 / 350 = 1, so the canvas stays 720 wide and the 280
    // spare pixels split into 140 on each side. Main view components move by that offset, the mic
    // size knob to 135 + 140 = 275. The step view's bounds are relative to its own parent and so
    // stay the same.
    EXPECT_EQ (ed.offsetX, 140);
    EXPECT_EQ (ed.offsetY, 0);
    EXPECT_FLOAT_EQ (ed.scaleX, 1.0f);
    EXPECT_EQ (ed.mSizeSlider.getBounds(), juce::Rectangle<int> (275, 40, 100, 100));
    EXPECT_EQ (ed.lfoTab.getBounds(), juce::Rectangle<int> (170, 75, 60, 30));
    EXPECT_EQ (ed.stepSequencerComponent.getBounds(), stepViewAt720);
    EXPECT_EQ (stepViewAt720, juce::Rectangle<int> (2, 130, 306, 75));
    // What is stored is the width of the whole window, bands included, not that of the canvas.
    EXPECT_EQ (processor.windowSize.load(), 1000);
}

TEST_F (EditorFixture, ResizeKeepsTheOpenPageAtItsScaledSize)
{
    processor.windowSize = 720;
    auto& ed = openEditor();
    ed.setSize (1000, 486);
    EXPECT_EQ (ed.overview.getBounds().getWidth(), 0) << "no page open";
    EXPECT_EQ (ed.overview.getBounds().getHeight(), 0);

    ed.SetModKey ("SEQ", &ed.seqTab);
    ed.setSize (500, 243);

    // 310 × 207 units at 243 / 350 = 0.694 pixels per unit.
    EXPECT_EQ (ed.overview.getWidth(), 215);
    EXPECT_EQ (ed.overview.getHeight(), 143);
    EXPECT_EQ (ed.closeButton.getBounds(), juce::Rectangle<int> (197, 2, 15, 15));

    // At 461 × 224 a unit is 0.64 pixels: 250 units are exactly 160 in single precision, as the layout
    // computes, and just under in double precision, as opening a page does.
    ed.setSize (461, 224);
    ed.SetModKey ("LFO", nullptr);
    EXPECT_EQ (ed.overview.getWidth(), 159);
    // The height still sets the scale, 224 / 350, so the extra pixel of width changes only one
    // thing: it makes the editor lay out the open page again. That goes through the
    // single-precision path and gives 160 where opening gave 159.
    ed.setSize (462, 224);
    EXPECT_EQ (ed.overview.getWidth(), 160);
}

// dark and light are the ARGB values expected in themeColours[0] and themeColours[1].
struct Theme
{
    const char* name;
    juce::uint32 dark, light;
};

void PrintTo (const Theme& c, std::ostream* os)
{
    *os << "theme \"" << c.name << "\"";
}

class ThemeColours : public EditorFixture, public ::testing::WithParamInterface<Theme>
{
};

TEST_P (ThemeColours, FollowTheStoredName)
{
    const auto c = GetParam();
    processor.backgroundColour = c.name;

    auto& ed = openEditor();

    EXPECT_EQ (ed.themeColours[0].getARGB(), c.dark);
    EXPECT_EQ (ed.themeColours[1].getARGB(), c.light);
    EXPECT_EQ (processor.backgroundColour, c.name) << "the stored name is left as it was";
}

// The cases pin how names are matched: " Red " gives the same colours as "red" despite its spaces
// and capital, whereas "Blueprint" gives transparent black where "blueprint" gives the blues.
INSTANTIATE_TEST_SUITE_P (
    Editor, ThemeColours,
    ::testing::Values (Theme { "blueprint", 0xFF1C75BC, 0xFF2590D8 },
                       Theme { "Blueprint", 0x00000000, 0x00000000 }, Theme { "red", 0xFFB60000, 0xFFFF0000 },
                       Theme { "white", 0xFFB6B6B6, 0xFFFFFFFF }, Theme { " Red ", 0xFFB60000, 0xFFFF0000 },
                       Theme { "", 0x00000000, 0x00000000 }),
    [] (const auto& info)
    {
        // Test names allow no spaces, so only letters are kept, and the index keeps names
        // distinct: " Red ", fifth in the list, becomes "Name4Red".
        const auto name = juce::String (info.param.name)
                              .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        return "Name" + std::to_string (info.index) + name.toStdString();
    });

// These knobs must poll the processor and hold two modulators each; CaptionFit joins this list
// with the next one.
std::vector<SliderController*> modulatableKnobs (FenwoldanAudioProcessorEditor& ed)
{
    return { &ed.mSizeSlider,   &ed.mAttackSlider, &ed.mDecaySlider,  &ed.mMixSlider,
             &ed.qualitySlider, &ed.sSizeSlider,   &ed.sAttackSlider, &ed.sDecaySlider,
             &ed.sMixSlider,    &ed.mixSlider,     &ed.gainSlider };
}

// These knobs must neither poll nor hold modulators. A knob added to the editor has to be entered
// in one of the two lists to be covered by the polling and caption tests.
std::vector<SliderController*> pageKnobs (FenwoldanAudioProcessorEditor& ed)
{
    return { &ed.shapeSlider,  &ed.rateSlider,      &ed.phaseSlider,    &ed.rateSyncSlider,
             &ed.rateSSlider,  &ed.rateSyncSSlider, &ed.numStepsSlider, &ed.swingSlider,
             &ed.smoothSlider, &ed.attackSlider,    &ed.releaseSlider,  &ed.cutoffSlider };
}

TEST_F (EditorFixture, OnlyTheModulatableKnobsPollTheProcessor)
{
    auto& ed = openEditor();

    for (auto* knob : modulatableKnobs (ed))
    {
        EXPECT_TRUE (knob->isPolling()) << knob->label.getText();
        EXPECT_EQ (knob->modulators.size(), 2u) << knob->label.getText();
    }

    for (auto* knob : pageKnobs (ed))
    {
        EXPECT_FALSE (knob->isPolling()) << knob->label.getText();
        EXPECT_TRUE (knob->modulators.empty()) << knob->label.getText();
    }

    // Compared by address: the knob has to read the very value the processor publishes, not a copy
    // of it.
    EXPECT_EQ (ed.mSizeSlider.modParam, &processor.mSizeRefs.modulatedValue);
    EXPECT_EQ (ed.gainSlider.modParam, &processor.gainRefs.modulatedValue);
    EXPECT_TRUE (pumpMessagesUntil ([&ed] { return !ed.isTimerRunning(); }, 1000)) << "the editor's one-shot";
}

class CaptionFit : public EditorFixture, public ::testing::WithParamInterface<int>
{
};

// The label draws squeezed, down to 0.7 of its width, and then cut short with "..." whatever does
// not fit its text area; every caption must fit whole at every window size.
TEST_P (CaptionFit, EveryKnobCaptionFitsItsBoxUnsqueezed)
{
    processor.windowSize = GetParam();
    auto& ed = openEditor();
    // If the editor opened at another width, the measurements below would describe the wrong size,
    // so the test stops here.
    ASSERT_EQ (ed.getWidth(), GetParam());
    auto knobs = modulatableKnobs (ed);
    const auto onPages = pageKnobs (ed);
    knobs.insert (knobs.end(), onPages.begin(), onPages.end());

    for (auto* knob : knobs)
    {
        const auto& label = knob->label;
        const auto font = ed.lookAndFeel->getLabelFont (knob->label);
        // The label's border is taken off its local bounds, leaving the space the text really has.
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        EXPECT_LE (font.getStringWidthFloat (label.getText()), (float) textArea.getWidth())
            << label.getText() << " at width " << GetParam();
        EXPECT_LE (font.getHeight(), (float) textArea.getHeight()) << label.getText();
    }
}

// 410 and 1000 are the narrowest and widest the WindowSize cases allow, and 720 is the unscaled
// size.
INSTANTIATE_TEST_SUITE_P (Editor, CaptionFit, ::testing::Values (410, 720, 1000),
                          [] (const auto& info) { return "Width" + std::to_string (info.param); });

TEST_F (EditorFixture, OpenEditorsShareOneLookAndFeel)
{
    auto& first = openEditor();
    // Held here and not by the fixture, so closeEditor() deletes only the first editor and this
    // one remains to use the shared object.
    auto second = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    auto* shared = &first.lookAndFeel.get();

    EXPECT_EQ (&dynamic_cast<FenwoldanAudioProcessorEditor&> (*second).lookAndFeel.get(), shared);
    closeEditor();

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared) << "kept for the editor still open";
    EXPECT_EQ (snapshotOf (*second).getPixelAt (24, 61).getARGB(), sheetColour);
}

// Renders as the editor renderer tool does: a freshly loaded plug-in's editor in a window.
class EditorRendering : public EditorFixture
{
protected:
    juce::Image render (int width, int height)
    {
        processor.windowSize = width;
        auto& ed = openEditor();
        // The stored width alone leads to a window of the canvas's shape. Setting the bounds
        // directly also gives shapes such as 1000 × 350, which need letterboxing.
        ed.setBounds (0, 0, width, height);
        return snapshotOf (ed);
    }

    // Counts exact matches only, so pixels blended at an antialiased edge are left out.
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;

        return count;
    }
};

TEST_F (EditorRendering, SheetAndGridInTheThemeColours)
{
    // Between the frame at y 40 and the first fine lines at x 20, x 30 and y 50.
    EXPECT_EQ (render (720, 350).getPixelAt (24, 44).getARGB(), sheetColour);

    // At 1000 × 486 the heavy line at x 60 is 2 pixels wide around x 83.3, so column 83 is covered.
    const auto large = render (1000, 486);
    // The same gap after scaling: x 20 and 30 land at 27.8 and 41.7, y 40 and 50 at 55.5 and 69.4,
    // so (34, 61) touches no line.
    EXPECT_EQ (large.getPixelAt (34, 61).getARGB(), sheetColour);
    EXPECT_EQ (large.getPixelAt (83, 62).getARGB(), gridColour);
}

TEST_F (EditorRendering, LetterboxBandsAroundTheContent)
{
    const auto image = render (1000, 350);

    // The canvas covers columns 140 to 859. Columns 70 and 930 are therefore the middles of the
    // two bands, and 164 is column 24 of the sheet moved by 140.
    EXPECT_EQ (image.getPixelAt (70, 175).getARGB(), letterboxColour);
    EXPECT_EQ (image.getPixelAt (930, 175).getARGB(), letterboxColour);
    EXPECT_EQ (image.getPixelAt (164, 44).getARGB(), sheetColour);
}

TEST_F (EditorRendering, DroppedSourceColoursTheKnobsRing)
{
    render (720, 350);
    auto& ed = *editor;
    const auto knob = boundsInEditor (ed.mSizeSlider.slider);
    // Finding none before the drop means that the pixels counted at the end come from the new
    // modulation.
    EXPECT_EQ (countPixels (snapshotOf (ed), knob, lfoColour), 0);

    mouse->dragAndDrop (centreOf (ed.lfoDragger, ed), centreOf (ed.mSizeSlider.slider, ed));
    pumpMessagesFor (50);
    // The drop is stored as a parameter of the knob's first modulator, where 1 stands for the LFO.
    // The amount is a separate parameter, set next to give the ring a length.
    EXPECT_EQ (parameterValue (processor.apvts, "mSizeMS1"), 1.0f);

    // The ring spans from the knob's value to where the amount reaches.
    setParameterValue (processor.apvts, "mSizeMA1", 100.0f);
    pumpMessagesFor (50);
    EXPECT_GT (countPixels (snapshotOf (ed), knob, lfoColour), 20);
}

TEST_F (EditorRendering, PanelOutlinesVanishBelowTheirThreshold)
{
    // At 350 pixels the outlines are 1 pixel; the right edge of the SEQ panel is column 309.
    render (720, 350);
    editor->SetModKey ("SEQ", nullptr);
    auto panel = snapshotOf (editor->overview);
    EXPECT_EQ (panel.getPixelAt (309, 120).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (panel.getPixelAt (305, 120).getARGB(), sheetColour);

    // Below 210 pixels they are not drawn, the dark fill still is.
    render (410, 199);
    // render() opened a new editor with no page, so the page has to be chosen again.
    editor->SetModKey ("SEQ", nullptr);
    panel = snapshotOf (editor->overview);
    // The last column, where the outline ran at the larger size, now shows the fill.
    EXPECT_EQ (panel.getPixelAt (panel.getWidth() - 1, 60).getARGB(), sheetColour);
}
} // namespace
