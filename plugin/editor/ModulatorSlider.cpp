/*
 * Binds a small rotary knob to an amount parameter and keeps its look in step with a source
 * parameter. Source changes go out through sourceAttachment and come back in sourceChanged, which
 * updates hasSource, modIndex and the knob's visibility. Mouse events reach the inner knob by
 * explicit calls and must come in the order down, drag, up: mouseDown stores the resting x,
 * mouseDrag may move the whole component to an edge of its parent, and mouseUp reads that position
 * to decide on removal.
 */
#include "ModulatorSlider.h"

#include <cmath>

ModulatorSlider::ModulatorSlider (juce::AudioProcessorValueTreeState& state, juce::String amountID,
                                  juce::String sourceID, Direction removalDirection,
                                  std::vector<juce::Colour> sourceColours)
    : apvts (state)
    , direction (removalDirection)
    , colours (std::move (sourceColours))
{
    addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountAttachment = std::make_unique<DSPTools::SliderAttachment> (*apvts.getParameter (amountID), slider,
                                                                     apvts.undoManager);
    slider.setInterceptsMouseClicks (false, false);
    // Tells the look-and-feel to draw this knob as a modulation pie.
    slider.getProperties().set ("Type", "Modulation");

    if (auto* source = apvts.getParameter (sourceID))
    {
        sourceAttachment = std::make_unique<DSPTools::ParameterValueAttachment> (*source, [this] (float value)
                                                                                 { sourceChanged (value); });
        sourceAttachment->sendInitialUpdate();
    }
    else
    {
        jassertfalse; // the slot's source id is not a parameter of the tree
    }

    // The owning ModulatorControl receives all mouse input and forwards it.
    setInterceptsMouseClicks (false, false);
}

ModulatorSlider::~ModulatorSlider() = default;

void ModulatorSlider::setModIndex (int index)
{
    if ((int) modIndex.getValue() == index || sourceAttachment == nullptr)
        return;

    sourceAttachment->setValueAsCompleteGesture ((float) index);
}

juce::Colour ModulatorSlider::colourForSource (int source) const
{
    jassert (!colours.empty());
    if (colours.empty())
        return juce::Colours::white;

    // Sources 0 and 1 share entry 0, source 2 takes entry 1 and source 3 entry 2. An index past
    // the list falls back to the last colour: with three colours, source 5 gives entry 4, limited
    // to 2.
    const auto entry = source >= 2 ? (size_t) (source - 1) : size_t { 0 };
    return colours[juce::jmin (entry, colours.size() - 1)];
}

void ModulatorSlider::sourceChanged (float newSource)
{
    hasSource = newSource > 0.0f;
    slider.setVisible (hasSource);
    slider.setEnabled (hasSource);

    if (hasSource)
        slider.setColour (juce::Slider::thumbColourId, colourForSource ((int) newSource));

    // A juce::Value tells its listeners asynchronously, so by then the visibility and colour set
    // above are in place.
    modIndex = newSource;
    repaint();
}

void ModulatorSlider::removeSource()
{
    if (sourceAttachment != nullptr)
        sourceAttachment->setValueAsCompleteGesture (0.0f);
}

void ModulatorSlider::mouseDown (const juce::MouseEvent& e)
{
    slider.mouseDown (e);
    savedX = getX();
}

void ModulatorSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (!hasSource)
        return;

    const auto width = getWidth();
    const auto dx = e.getDistanceFromDragStartX();
    const auto limit = 3 * width;

    // JUCE ignores a drag on a disabled slider, so the amount stops following the mouse past the
    // limit. A slot 20 px wide does this beyond 60 px, to either side.
    if (std::abs (dx) > limit)
        slider.setEnabled (false);
    else if (slider.isVisible())
        slider.setEnabled (true);

    slider.mouseDrag (e);

    // Away from the main knob by more than the limit, the knob sits at the slot's far edge.
    const auto away = direction == left ? -dx : std::abs (dx);
    const auto edgeX = direction == left ? 0 : getParentWidth() - width;

    // With direction right, away is an absolute distance, so a pull to either side moves the slot
    // to the right edge. At exactly the limit neither branch runs and the slot stays where it is.
    if (away > limit)
        setTopLeftPosition (edgeX, getY());
    else if (away < limit)
        setTopLeftPosition (savedX, getY());
}

void ModulatorSlider::mouseUp (const juce::MouseEvent& e)
{
    slider.mouseUp (e);

    // Must be read before the component returns to savedX below, since the position is the only
    // record that the drag passed the limit.
    const auto atRemovalEdge = direction == left ? getX() == 0 : getRight() == getParentWidth();

    if (atRemovalEdge)
        removeSource();

    setTopLeftPosition (savedX, getY());
    // Undoes the disabling a long drag may have done, but leaves the hidden knob of an empty slot
    // disabled.
    slider.setEnabled (slider.isVisible());
}

void ModulatorSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (slider.isEnabled())
        slider.mouseDoubleClick (e);
}

void ModulatorSlider::paint (juce::Graphics& g)
{
    const auto quarterWhite = juce::Colours::white.withAlpha ((juce::uint8) 0x40);

    if (dragHover)
    {
        g.setColour (quarterWhite);
        g.fillEllipse (getLocalBounds().toFloat());
    }

    if (hasSource)
        return;

    // An empty slot is a dashed ring.
    const auto inset = (float) getHeight() * 0.1f;
    juce::Path ring;
    ring.addEllipse (getLocalBounds().toFloat().reduced (inset));

    const float dashes[] = { 4.0f, 4.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, ring, dashes, 2);

    g.setColour (quarterWhite);
    g.fillPath (dashed);
}

void ModulatorSlider::resized()
{
    slider.setBounds (getLocalBounds());
}
