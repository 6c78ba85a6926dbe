/*
 * Renders the step sequencer to images and sends it mouse input, checking single pixels, the step
 * parameters and the recorded gestures. The standard setup shows 16 steps in 320 by 100 pixels, so
 * a bar takes 20 columns and a height of y stands for the value 1 - y / 100; most coordinates
 * below follow from that. Drawing takes the swing, the playing step and the smoothing into
 * account, while selection by mouse divides the width evenly. Parameter changes from the test
 * thread show in the next snapshot, and those from another thread after messages are pumped.
 */
#include "StepSequencerComponent.h"
#include "EditorTestSupport.h"
#include "ModulationTestSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Colours are written alpha first, so the lane is white at half opacity.
constexpr juce::uint32 white = 0xFFFFFFFF;
constexpr juce::uint32 playingColour = 0xFFFF81FF;
constexpr juce::uint32 laneColour = 0x80FFFFFF;

using Gestures = std::vector<std::pair<juce::String, bool>>;

// The translucent lane reads back with the rounding of premultiplied alpha.
bool isLane (juce::Colour colour)
{
    // The alpha has to match exactly, while each channel may fall up to 7 short of 0xFF.
    return colour.getAlpha() == 0x80 && colour.getRed() >= 0xF8 && colour.getGreen() >= 0xF8
           && colour.getBlue() >= 0xF8;
}

class StepSequencerComponentTest : public ::testing::Test
{
protected:
    static constexpr int width = 320;
    static constexpr int height = 100;

    void SetUp() override { open (width, height, 16); }

    void open (int windowWidth, int windowHeight, int numSteps)
    {
        // May be called again to change the size or the step count. The component goes before the
        // window that holds it, and the mouse is made last because it needs the new window.
        steps.reset();
        window.reset();
        // Set before setup(), so the component starts with the right number of bars.
        setParameterValue (processor.apvts, "numSteps", (float) numSteps);
        window = std::make_unique<TestWindow> (windowWidth, windowHeight);
        steps = std::make_unique<StepSequencerComponent>();
        window->addAndMakeVisible (*steps);
        steps->setBounds (window->getLocalBounds());
        steps->barColour = juce::Colour (white);
        steps->currentBarColour = juce::Colour (playingColour);
        steps->laneColour = juce::Colour (laneColour);
        steps->setup ("step", "numSteps", "swing", processor.apvts, 64);
        mouse = std::make_unique<Mouse> (*window);
    }

    void TearDown() override
    {
        mouse.reset();
        steps.reset();
        window.reset();
    }

    // Step numbers start at 1, as in the parameter ids, whereas the published current step counts
    // from 0.
    void setStep (int number, float value)
    {
        setParameterValue (processor.apvts, "step" + juce::String (number), value);
    }
    float step (int number) { return parameterValue (processor.apvts, "step" + juce::String (number)); }

    // Renders the whole component on each call, so it shows the current state; tests that read
    // many pixels take one snapshot instead.
    juce::uint32 pixel (int x, int y) { return snapshotOf (*steps).getPixelAt (x, y).getARGB(); }
    bool laneAt (int x, int y) { return isLane (snapshotOf (*steps).getPixelAt (x, y)); }

    FenwoldanAudioProcessor processor;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<StepSequencerComponent> steps;
    std::unique_ptr<Mouse> mouse;
};

// Columns that a bar or its lane covers, read along the top row of the component.
std::vector<bool> coveredColumns (const juce::Image& image, int count)
{
    std::vector<bool> covered;

    // Lanes reach the top edge, so row 0 shows a column as covered even where the bar itself is
    // low.
    for (int x = 0; x < count; ++x)
        covered.push_back (image.getPixelAt (x, 0).getAlpha() != 0);

    return covered;
}

// Bar 1 takes 20 columns plus up to half as many again with the swing, and bar 2 gets the rest of
// the 40. At 50 that is 25 and 15; with one empty column on each side, they cover 1 .. 23 and 26
// .. 38.
struct SwingCase
{
    float swing;
    int evenStart, evenEnd, oddStart, oddEnd; // pixel columns [start, end) of bars 1 and 2
};

void PrintTo (const SwingCase& c, std::ostream* os)
{
    *os << "swing " << c.swing;
}

class StepWidths : public StepSequencerComponentTest, public ::testing::WithParamInterface<SwingCase>
{
};

TEST_P (StepWidths, EvenBarsGrowAndOddBarsShrinkByTheSwing)
{
    const auto c = GetParam();
    setParameterValue (processor.apvts, "swing", c.swing);

    // 16 steps over 320 pixels: a pair of bars spans 40 pixels whatever the swing.
    const auto covered = coveredColumns (snapshotOf (*steps), 80);

    for (int x = 0; x < 80; ++x)
    {
        // The pattern repeats every 40 columns, so two pairs are checked against the same four
        // edges.
        const auto pairX = x % 40;
        const auto expected
            = (pairX >= c.evenStart && pairX < c.evenEnd) || (pairX >= c.oddStart && pairX < c.oddEnd);
        EXPECT_EQ (covered[(size_t) x], expected) << "column " << x << " at swing " << c.swing;
    }
}

INSTANTIATE_TEST_SUITE_P (Swing, StepWidths,
                          ::testing::Values (SwingCase { 0.0f, 1, 19, 21, 39 },
                                             SwingCase { 50.0f, 1, 24, 26, 39 },
                                             SwingCase { 100.0f, 1, 29, 31, 39 }),
                          [] (const auto& info)
                          { return "Swing" + std::to_string ((int) info.param.swing); });

TEST_F (StepSequencerComponentTest, BarHeightsFollowTheStepsOverTranslucentLanes)
{
    // A value of 0.25 puts the top at y 75 and 0.75 puts it at y 25. The probes sit three pixels
    // to either side, clear of any blending at the edge.
    setStep (1, 0.25f);
    setStep (2, 0.75f);
    const auto image = snapshotOf (*steps);

    EXPECT_TRUE (isLane (image.getPixelAt (10, 72)));
    EXPECT_EQ (image.getPixelAt (10, 78).getARGB(), white);
    EXPECT_TRUE (isLane (image.getPixelAt (30, 22)));
    EXPECT_EQ (image.getPixelAt (30, 28).getARGB(), white);
    EXPECT_EQ (image.getPixelAt (20, 99).getAlpha(), 0) << "the gap between two bars stays empty";
}

TEST_F (StepSequencerComponentTest, OnlyThePlayingStepIsColoured)
{
    // Index 3 is the fourth bar, columns 60 .. 79, which is why x 70 is probed; x 50 lies in the
    // bar before it.
    std::atomic<int> currentStep { 3 };
    std::atomic<float> smooth { 0.0f };
    const auto bottom = height - 1;

    for (int number = 1; number <= 16; ++number)
        setStep (number, 1.0f);

    EXPECT_EQ (pixel (70, bottom), white) << "no published step yet";

    steps->setCurrentStep (&currentStep);
    steps->setStepSmooth (&smooth);
    EXPECT_EQ (pixel (70, bottom), playingColour);
    EXPECT_EQ (pixel (50, bottom), white);

    // Just below the range, the first index past 16 bars, and one far beyond: none of them may
    // colour a bar.
    for (const auto outside : { -1, 16, 63 })
    {
        currentStep = outside;
        const auto image = snapshotOf (*steps);

        for (int bar = 0; bar < 16; ++bar)
            EXPECT_EQ (image.getPixelAt (bar * 20 + 10, bottom).getARGB(), white) << "step " << outside;
    }
}

TEST_F (StepSequencerComponentTest, SmoothingRoundsTheTopsOfTheBars)
{
    // No step is playing, so the bars stay white and the probes tell bar from lane.
    std::atomic<int> currentStep { -1 };
    std::atomic<float> smooth { 0.0f };
    steps->setCurrentStep (&currentStep);
    steps->setStepSmooth (&smooth);
    setStep (1, 0.5f);

    // Bar 1 spans columns 1..18 and its top lies at y 50.
    EXPECT_EQ (pixel (1, 50), white) << "square corner";
    EXPECT_EQ (pixel (10, 52), white);

    // The bar is 18 columns wide, so a full half circle has a radius of 9 and ends at y 59. That
    // leaves y 61 on the straight side, while the corner at y 50 shows the lane.
    smooth = 100.0f;
    EXPECT_TRUE (laneAt (1, 50)) << "the corner of a half circle is cut away";
    EXPECT_EQ (pixel (10, 52), white) << "the middle of the top stays";
    EXPECT_EQ (pixel (1, 61), white) << "the round top ends half a bar width down";
}

TEST_F (StepSequencerComponentTest, PressSetsTheStepFromTheHeightAndDragsBeyondTheEdgesClamp)
{
    GestureLog log (processor);

    // Column 50 / 20 gives index 2, which is step 3, and y 0 gives the full value.
    mouse->click ({ 50.0f, 0.0f });
    EXPECT_NEAR (step (3), 1.0f, 1.0e-5f);

    mouse->press ({ 70.0f, 75.0f });
    EXPECT_NEAR (step (4), 0.25f, 1.0e-5f);
    // Both drags leave the component, at y -40 and then 180; unclamped they would give 1.4 and
    // -0.8.
    mouse->drag ({ 70.0f, -40.0f });
    EXPECT_NEAR (step (4), 1.0f, 1.0e-5f);
    mouse->drag ({ 70.0f, 180.0f });
    EXPECT_NEAR (step (4), 0.0f, 1.0e-5f);
    mouse->release ({ 70.0f, 180.0f });

    // One begin and one end for each press: the drags within step 4 open no gesture of their own.
    EXPECT_EQ (log.events,
               (Gestures { { "step3", true }, { "step3", false }, { "step4", true }, { "step4", false } }));
}

TEST_F (StepSequencerComponentTest, DragAcrossBarsMovesTheGestureAndSkipsTheBarsBetween)
{
    // Remembered so that the bars the drag jumps over can be shown to keep their values.
    const auto step4 = step (4);
    const auto step5 = step (5);
    GestureLog log (processor);

    mouse->press ({ 50.0f, 20.0f });
    // Column 110 / 20 gives index 5, so the pointer goes from step 3 to step 6 in one event. The
    // 0.4 set here is replaced by 0.1 in the next drag, at y 90.
    mouse->drag ({ 110.0f, 60.0f });
    mouse->drag ({ 400.0f, 90.0f });
    mouse->release ({ 400.0f, 90.0f });

    EXPECT_NEAR (step (3), 0.8f, 1.0e-5f);
    EXPECT_NEAR (step (4), step4, 1.0e-5f);
    EXPECT_NEAR (step (5), step5, 1.0e-5f);
    EXPECT_NEAR (step (6), 0.1f, 1.0e-5f) << "dragging past the right end keeps editing the last bar reached";
    // The gesture on step 3 has to end before the one on step 6 begins, so the two never overlap.
    EXPECT_EQ (log.events,
               (Gestures { { "step3", true }, { "step3", false }, { "step6", true }, { "step6", false } }));
}

TEST_F (StepSequencerComponentTest, SelectionUsesEqualWidthsWhateverTheSwing)
{
    setParameterValue (processor.apvts, "swing", 100.0f);
    const auto step1 = step (1);

    // Column 25 is drawn as part of the widened first bar but selects the second step.
    mouse->click ({ 25.0f, 50.0f });

    // Index 25 / 20 is 1, so step 2 takes the 0.5 from y 50 and step 1 stays as it was.
    EXPECT_NEAR (step (1), step1, 1.0e-5f);
    EXPECT_NEAR (step (2), 0.5f, 1.0e-5f);
}

TEST_F (StepSequencerComponentTest, PressInNoBarEditsTheLastBar)
{
    // 23 bars over 201 pixels: through rounding the last fraction of a pixel lies in no bar. No
    // window delivers a position that fine, so the events go to the component directly.
    open (201, height, 23);
    GestureLog log (processor);
    const auto step22 = step (22);
    // The largest float below 201, so it is still inside the component's width; y 30 stands for
    // 0.7.
    const juce::Point<float> position { std::nextafter (201.0f, 0.0f), 30.0f };
    const auto now = juce::Time::getCurrentTime();
    // The component is given as both the event's and the original component, so the position is
    // taken as local to it.
    const juce::MouseEvent press (
        juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, steps.get(), steps.get(), now, position, now, 1, false);

    steps->mouseDown (press);
    steps->mouseUp (press);

    EXPECT_NEAR (step (23), 0.7f, 1.0e-5f);
    // Exact equality, since the neighbour must not be written at all.
    EXPECT_EQ (step (22), step22);
    EXPECT_EQ (log.events, (Gestures { { "step23", true }, { "step23", false } }));
}

TEST_F (StepSequencerComponentTest, GrowingTheStepCountShowsTheStoredValues)
{
    // Steps 9 to 12 are stored while just 8 are shown, so after growing to 12 the new bars have to
    // take their heights from the parameters.
    setParameterValue (processor.apvts, "numSteps", 8.0f);
    const float stored[] = { 0.2f, 0.4f, 0.6f, 0.8f };

    for (int k = 0; k < 4; ++k)
        setStep (9 + k, stored[k]);

    setParameterValue (processor.apvts, "numSteps", 12.0f);
    const auto image = snapshotOf (*steps);
    const auto barWidth = (float) width / 12.0f;

    for (int k = 0; k < 4; ++k)
    {
        // The middle of the bar: a bar is 320 / 12 = 26.67 wide, so step 9 is probed at x 226. Its
        // 0.2 puts the top at y 80, and the probes at 78 and 82 leave room for rounding.
        const auto x = (int) ((float) (8 + k) * barWidth + barWidth / 2.0f);
        const auto top = (int) ((float) height * (1.0f - stored[k]));
        EXPECT_TRUE (isLane (image.getPixelAt (x, top - 2))) << "step " << 9 + k;
        EXPECT_EQ (image.getPixelAt (x, top + 2).getARGB(), white) << "step " << 9 + k;
    }
}

TEST_F (StepSequencerComponentTest, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    std::thread automation ([this] { setStep (1, 0.0f); });
    automation.join();

    // At zero step 1 has no bar left, so the lane shows at half height once the change has been
    // delivered.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return laneAt (10, 50); }, 2000));
}
} // namespace
