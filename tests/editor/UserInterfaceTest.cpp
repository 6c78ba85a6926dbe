/*
 * Draws controls through the shared UserInterface look-and-feel and compares single pixels with
 * expected colours; other tests cover its fonts, embedded resources, preset box layout and
 * lifetime. The fixture installs the look-and-feel as the default before a test body runs, so
 * controls created there pick it up without being told. The parameterised suites build on that
 * fixture: a case sets up one control at a fixed size, the control is rendered to an image, and
 * points worked out from its geometry are read back. Tests may change ui->fontHeight or
 * ui->lineThickness, which belong to the shared object and not to a single control.
 */
#include "UserInterface.h"
#include "AnimatedSlider.h"
#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Opaque ARGB values, compared for exact equality, so a tested point must lie clear of antialiased
// edges.
constexpr juce::uint32 lfoColour = 0xFFFFCB67;
constexpr juce::uint32 blue = 0xFF1C75BC;
constexpr juce::uint32 white = 0xFFFFFFFF;

// The casts cut off the fraction, so a point picks the pixel that contains it: (71.75, 50.0) reads
// pixel (71, 50).
juce::uint32 argbAt (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) x, (int) y).getARGB();
}

// The look-and-feel installed as the process default, as the editor does.
class UserInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&ui.get()); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::SharedResourcePointer<UserInterface> ui;
};

TEST_F (UserInterfaceTest, EmbeddedResourcesLoad)
{
    ASSERT_NE (ui->typeface, nullptr) << "the embedded font";
    EXPECT_GT (ui->typeface->getStringWidth ("Mic Size"), 0.0f);
    EXPECT_NE (ui->resizerIcon, nullptr) << "the resize corner's picture";
}

TEST_F (UserInterfaceTest, EveryFontUsesTheEmbeddedTypeface)
{
    ASSERT_NE (ui->typeface, nullptr);

    // A font looks up its typeface through the default look-and-feel, which has to give the same
    // object whatever the name, height or style.
    for (const auto& font :
         { juce::Font (12.0f), juce::Font ("Serif", 20.0f, juce::Font::bold),
           juce::Font ("Monospace", 9.0f, juce::Font::italic),
           juce::Font (juce::Font::getDefaultSansSerifFontName(), 30.0f, juce::Font::plain) })
        EXPECT_EQ (font.getTypefacePtr(), ui->typeface) << font.getTypefaceName();

    // Whatever a component asks for, the controls draw the standard font at fontHeight.
    ui->fontHeight = 21.0f;
    juce::Label label;
    label.setFont (juce::Font ("Serif", 40.0f, juce::Font::bold));
    juce::TextButton button;
    juce::ComboBox box;

    for (const auto& font : { ui->getLabelFont (label), ui->getTextButtonFont (button, 80),
                              ui->getComboBoxFont (box), ui->getPopupMenuFont() })
    {
        EXPECT_EQ (font.getTypefacePtr(), ui->typeface);
        EXPECT_FLOAT_EQ (font.getHeight(), 21.0f);
    }
}

TEST_F (UserInterfaceTest, PresetBoxTextSitsInsideThePill)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 200, 30);

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    ui->positionComboBoxText (box, *label);

    // 15 pixels stay free at each end, half the height of 30, and one above and below: 200 - 2 *
    // 15 = 170 wide, 30 - 2 = 28 high.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (15, 1, 170, 28));
    EXPECT_EQ (label->getDescription(), "Presets");
    EXPECT_EQ (label->getFont().getHeight(), ui->fontHeight);
}

// A plain TEST, since the fixture would hold a share of its own for the whole test and keep the
// object alive past the inner block.
TEST (UserInterfaceLifetime, ComponentsOutlivingTheLastShareFallBackToTheFrameworkDefault)
{
    AnimatedSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setSize (60, 60);
    knob.modulationArcs = { { 1, 1.0f } };

    {
        juce::SharedResourcePointer<UserInterface> share;
        juce::LookAndFeel::setDefaultLookAndFeel (&share.get());
        EXPECT_EQ (&knob.getLookAndFeel(), &share.get());
        snapshotOf (knob);
    }

    // The default refers to it weakly, so nothing dangles once the last editor let go.
    EXPECT_EQ (dynamic_cast<UserInterface*> (&knob.getLookAndFeel()), nullptr);
    EXPECT_FALSE (snapshotOf (knob).isNull());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A 100 × 100 knob at its middle value: pointer at 12 o'clock, rings inside the disc.
struct KnobCase
{
    // Serves as the test name suffix as well as in messages, so it must be unique in the suite and
    // hold only letters, digits or underscores.
    const char* name;
    bool enabled;
    // The first number of an arc is its source, where 0 stands for none; the second is the
    // proportion of the range its ring reaches to.
    std::vector<ModulationArc> arcs;
    bool valueArcOpaque, ringShown, tickShown;
};

// GoogleTest finds this by argument-dependent lookup and prints the name on failure instead of raw
// bytes; it must stay in the namespace of KnobCase.
void PrintTo (const KnobCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface is mixed in because the fixture already derives from testing::Test;
// TestWithParam would add a second Test base.
class KnobDrawing : public UserInterfaceTest, public ::testing::WithParamInterface<KnobCase>
{
};

TEST_P (KnobDrawing, RingsAndTickOnlyWithASource)
{
    const auto c = GetParam();
    AnimatedSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    knob.setEnabled (c.enabled);
    knob.setSize (100, 100);
    knob.modulationArcs = c.arcs;
    // Differs from the value of 0.5, so the tick lies on the value arc, away from the pointer. The
    // cases without a source get it too and must show no tick.
    knob.modulatedProportion = 0.25f;

    const auto image = snapshotOf (knob);
    const auto params = knob.getRotaryParameters();
    // Rotary angles run clockwise from 12 o'clock, hence the sine for x and the subtracted cosine
    // for y. 1.5 pi is 9 o'clock: at radius 37 that gives x = 13, y = 50.
    const auto pointAt = [] (float angle, float radius)
    { return juce::Point<float> (50.0f + radius * std::sin (angle), 50.0f - radius * std::cos (angle)); };

    // radius 40, line width 6, arc radius 37; slot 1's ring at 0.75 · 37 − 6.
    const auto valueArc = pointAt (juce::MathConstants<float>::pi * 1.5f, 37.0f);
    // 2.5 pi is 3 o'clock, a quarter turn past the pointer, where a ring from the middle value to
    // the top passes. Radius 27.75 - 6 = 21.75 gives x = 71.75.
    const auto ring = pointAt (juce::MathConstants<float>::pi * 2.5f, 0.75f * 37.0f - 6.0f);
    // A quarter of the way through the rotary range: limits of 1.2 pi and 2.8 pi, for example,
    // would put it at 1.6 pi.
    const auto tick = pointAt (
        params.startAngleRadians + 0.25f * (params.endAngleRadians - params.startAngleRadians), 37.0f);

    EXPECT_EQ (argbAt (image, valueArc.x, valueArc.y) == white, c.valueArcOpaque);
    EXPECT_GT (image.getPixelAt ((int) valueArc.x, (int) valueArc.y).getAlpha(), 100)
        << "the track is always there";
    EXPECT_EQ (argbAt (image, ring.x, ring.y) == lfoColour, c.ringShown);
    EXPECT_EQ (argbAt (image, tick.x, tick.y) == juce::Colours::darkgrey.getARGB(), c.tickShown);
    EXPECT_EQ (argbAt (image, 50.0f, 35.0f), white) << "the pointer runs from the centre to 12 o'clock";
}

INSTANTIATE_TEST_SUITE_P (
    States, KnobDrawing,
    ::testing::Values (
        KnobCase { "EmptySlots", true, { { 0, 0.5f }, { 0, 0.5f } }, true, false, false },
        KnobCase { "LfoUpToTheTop", true, { { 1, 1.0f }, { 0, 0.5f } }, true, true, true },
        KnobCase { "DisabledKeepsRingsAndTick", false, { { 1, 1.0f }, { 0, 0.5f } }, false, true, true },
        KnobCase { "PlainSlider", true, {}, true, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// The inner disc of a 100 × 100 knob in a window: radius 0.75 · 37 around the centre, filled
// translucent white under its outline and pointer, whichever way the pointer turns.
class KnobDisc : public UserInterfaceTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (KnobDisc, FillsEveryPixelOfTheDisc)
{
    TestWindow window (100, 100);
    AnimatedSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (0.0, 1.0);
    knob.setValue (GetParam());
    window.addAndMakeVisible (knob);
    knob.setBounds (window.getLocalBounds());

    const auto image = snapshotOf (window);
    const juce::Point<float> centre (50.0f, 50.0f);
    const auto discRadius = 0.75f * 37.0f;
    int inside = 0, filled = 0;

    // Pixels whose centres lie a pixel or more inside the rim, clear of its antialiasing.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) <= discRadius - 1.0f)
            {
                ++inside;
                // A lower bound, not equality: outline and pointer drawn over the fill raise the
                // alpha.
                filled += image.getPixelAt (x, y).getAlpha() >= 0x21 ? 1 : 0;
            }

    // Keeps the test from passing with next to nothing examined: a radius of 26.75 covers about
    // 2248 pixels.
    EXPECT_GT (inside, 2200);
    EXPECT_EQ (filled, inside);
}

INSTANTIATE_TEST_SUITE_P (Values, KnobDisc, ::testing::Values (0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0));

// The amount knob of a slot, 60 × 60 filling its slot: a pie inside the ring 6 pixels in.
struct PieCase
{
    const char* name;
    double amount;
    std::vector<juce::Point<int>> filled, empty;
};

void PrintTo (const PieCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmountPie : public UserInterfaceTest, public ::testing::WithParamInterface<PieCase>
{
};

TEST_P (AmountPie, FillsClockwiseForPositiveAmounts)
{
    const auto c = GetParam();
    ui->lineThickness = 3.0f;
    juce::Component slot;
    slot.setSize (60, 60);
    juce::Slider amount;
    slot.addAndMakeVisible (amount);
    amount.setBounds (slot.getLocalBounds());
    amount.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amount.setRange (-100.0, 100.0);
    amount.setValue (c.amount);
    // The slider is a plain juce::Slider; this property marks it for the look-and-feel as an
    // amount knob.
    amount.getProperties().set ("Type", "Modulation");
    amount.setColour (juce::Slider::thumbColourId, juce::Colour (lfoColour));

    const auto image = snapshotOf (amount);

    for (const auto p : c.filled)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), lfoColour) << p.toString();
    for (const auto p : c.empty)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
    EXPECT_EQ (image.getPixelAt (30, 5).getARGB(), lfoColour) << "the ring";
}

// The pie starts at 12 o'clock and sweeps 180 degrees at 100, so 50 covers 90 degrees. With the
// centre at (30, 30), (40, 20) lies in that quarter, while (40, 40) is past 3 o'clock and (20, 20)
// on the other side.
INSTANTIATE_TEST_SUITE_P (
    Amounts, AmountPie,
    ::testing::Values (
        PieCase { "FullUpFillsTheRightHalf", 100.0, { { 45, 30 }, { 35, 45 } }, { { 15, 30 }, { 25, 45 } } },
        PieCase {
            "FullDownFillsTheLeftHalf", -100.0, { { 15, 30 }, { 25, 45 } }, { { 45, 30 }, { 35, 45 } } },
        PieCase { "HalfUpFillsTwelveToThree", 50.0, { { 40, 20 } }, { { 40, 40 }, { 20, 20 } } },
        PieCase { "ZeroFillsNothing", 0.0, {}, { { 45, 30 }, { 15, 30 }, { 30, 30 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

struct MenuItemCase
{
    bool ticked, highlighted;
    // Expected colours at the dot's place and away from it. An unticked item shows its background
    // at the dot's place; a highlighted one has a blue background, so its dot turns white.
    juce::uint32 dot, background;
};

void PrintTo (const MenuItemCase& c, std::ostream* os)
{
    *os << (c.ticked ? "Ticked" : "Plain") << (c.highlighted ? "Highlighted" : "");
}

class MenuItemDrawing : public UserInterfaceTest, public ::testing::WithParamInterface<MenuItemCase>
{
};

TEST_P (MenuItemDrawing, DotMarksTheTickedItem)
{
    const auto c = GetParam();
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    {
        // The Graphics object ends before the pixels are read, so that buffered drawing has
        // reached the image.
        juce::Graphics g (image);
        ui->drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, c.highlighted, c.ticked, false, "", "",
                               nullptr, nullptr);
    }

    // The icon column starts 6 pixels in and is 17 wide; its centre carries the dot.
    EXPECT_EQ (image.getPixelAt (14, 11).getARGB(), c.dot);
    EXPECT_EQ (image.getPixelAt (100, 4).getARGB(), c.background);
}

INSTANTIATE_TEST_SUITE_P (Items, MenuItemDrawing,
                          ::testing::Values (MenuItemCase { true, false, blue, 0 },
                                             MenuItemCase { false, false, 0, 0 },
                                             MenuItemCase { true, true, white, blue },
                                             MenuItemCase { false, true, blue, blue }));

struct PillCase
{
    bool toggled, highlighted;
    juce::uint8 centreAlpha;
};

void PrintTo (const PillCase& c, std::ostream* os)
{
    *os << (c.toggled ? "On" : "Off") << (c.highlighted ? "Highlighted" : "");
}

class ButtonPill : public UserInterfaceTest, public ::testing::WithParamInterface<PillCase>
{
};

TEST_P (ButtonPill, OutlineAlwaysFillByState)
{
    const auto c = GetParam();
    ui->lineThickness = 2.0f;
    juce::TextButton button;
    button.setSize (60, 30);
    button.setToggleState (c.toggled, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 60, 30, true);
    {
        juce::Graphics g (image);
        ui->drawButtonBackground (g, button, juce::Colours::red, c.highlighted, false);
    }

    EXPECT_EQ (image.getPixelAt (30, 1).getARGB(), white) << "the outline";
    EXPECT_EQ (image.getPixelAt (30, 15).getAlpha(), c.centreAlpha);
}

// The toggle state wins over the highlight: on gives 0x33 (51 of 255) either way, highlight alone
// gives 0x1A (26), and neither leaves the centre transparent.
INSTANTIATE_TEST_SUITE_P (States, ButtonPill,
                          ::testing::Values (PillCase { true, false, 0x33 }, PillCase { true, true, 0x33 },
                                             PillCase { false, true, 0x1A }, PillCase { false, false, 0 }));
} // namespace
