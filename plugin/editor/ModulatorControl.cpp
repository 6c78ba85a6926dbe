/*
 * Surrounds one modulation slot's slider with a source label, a menu and a drop target. Mouse
 * events received here go on to the slider, except pop-up clicks, which open the menu. A new
 * source comes from the menu or from a dropped handle, and both hand its index to the slider's
 * setModIndex(). A change of modIndex then repaints the label. During a sideways drag dragAmount
 * fades in the remove symbol in place of the label.
 */
#include "ModulatorControl.h"

#include "ModulationSourceDragger.h"

#include <cmath>

namespace
{
// "Step Sequencer" becomes "Seq", while a name without one of these words, such as "LFO", stays as
// it is.
juce::String shortSourceName (const juce::String& fullName)
{
    return fullName.replace ("Envelope", "Env")
        .replace ("Velocity", "Vel")
        .replace ("Touch", "Tch")
        .replace ("Step Sequencer", "Seq");
}
} // namespace

ModulatorControl::ModulatorControl (juce::AudioProcessorValueTreeState& apvts, juce::String amountID,
                                    juce::String sourceID, ModulatorSlider::Direction removalDirection,
                                    std::vector<juce::Colour> colours)
    : direction (removalDirection)
{
    modulatorSlider
        = std::make_unique<ModulatorSlider> (apvts, amountID, sourceID, direction, std::move (colours));
    addAndMakeVisible (*modulatorSlider);
    modulatorSlider->modIndex.addListener (this);

    // If sourceID names no parameter, both name lists stay empty and the menu offers no sources.
    if (auto* source = apvts.getParameter (sourceID))
        fullNames = source->getAllValueStrings();

    // Both lists keep the parameter's order, so the source index selects the matching name in
    // either.
    for (const auto& name : fullNames)
        shortNames.add (shortSourceName (name));
}

ModulatorControl::~ModulatorControl() = default;

int ModulatorControl::getModIndex() const
{
    return (int) modulatorSlider->modIndex.getValue();
}

void ModulatorControl::setDragHover (bool shouldHover)
{
    modulatorSlider->dragHover = shouldHover;
    modulatorSlider->repaint();
}

void ModulatorControl::mouseDown (const juce::MouseEvent& e)
{
    const auto popup = e.mods.isPopupMenu();

    // An empty slot lights up while pressed, and holding it for 250 ms opens the menu; releasing
    // it earlier stops the timer.
    if (getModIndex() == 0)
    {
        setDragHover (true);

        // A pop-up click opens the menu at once; only a held plain press waits for it.
        if (!popup)
            startTimer (250);
    }

    if (popup)
        makeMenu();
    else
        modulatorSlider->mouseDown (e);
}

void ModulatorControl::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    modulatorSlider->mouseDrag (e);

    // Left and right count alike, and the exponent makes the fade start slowly. At a width of 80,
    // a drag of 40 pixels gives 0.25 and then 0.125; 160 pixels give the full 1.
    const auto sideways = (float) std::abs (e.getDistanceFromDragStartX()) * 0.5f / (float) getWidth();
    dragAmount = std::pow (juce::jlimit (0.0f, 1.0f, sideways), 1.5f);
    repaint();
}

void ModulatorControl::mouseUp (const juce::MouseEvent& e)
{
    if (getModIndex() == 0)
    {
        setDragHover (false);
        stopTimer();
    }

    // The slider was not told of a pop-up press, so it does not get the release either.
    if (e.mods.isPopupMenu())
        return;

    modulatorSlider->mouseUp (e);
    dragAmount = 0.0f;
    repaint();
}

void ModulatorControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        modulatorSlider->mouseDoubleClick (e);
}

void ModulatorControl::timerCallback()
{
    // The menu opens asynchronously and makeMenu() returns at once, so the timer is stopped after
    // a single tick.
    makeMenu();
    stopTimer();
}

void ModulatorControl::makeMenu()
{
    const auto current = getModIndex();

    // The menu may outlive the slot (an editor closed while it is open).
    const auto choose
        = [slot = juce::Component::SafePointer<ModulatorSlider> (modulatorSlider.get())] (int index)
    {
        // Each call of choose returns the action for one menu item, with that item's index fixed
        // in it.
        return [slot, index]
        {
            if (slot != nullptr)
                slot->setModIndex (index);
        };
    };

    juce::PopupMenu menu;
    // Index 0 is the empty slot. It is offered as the removal, greyed out when there is nothing to
    // remove, and the list of sources below starts at 1.
    menu.addItem ("Remove Modulator", current != 0, false, choose (0));

    juce::PopupMenu sources;
    for (int i = 1; i < fullNames.size(); ++i)
        sources.addItem (fullNames[i], true, i == current, choose (i));

    menu.addSubMenu ("Select Modulator", sources, true);
    menu.showMenuAsync (
        juce::PopupMenu::Options().withParentComponent (getTopLevelComponent()).withMousePosition());
}

void ModulatorControl::paintRemoveSymbol (juce::Graphics& g, float margin) const
{
    // With a label 40 wide and a margin of 4, the circle measures 32 and the cross inside it 16.
    const auto circle = labelArea.reduced (margin);
    const auto cross = circle.reduced (circle.getHeight() / 4.0f);

    juce::Path symbol;
    symbol.addEllipse (circle);
    symbol.startNewSubPath (cross.getTopLeft());
    symbol.lineTo (cross.getBottomRight());
    symbol.startNewSubPath (cross.getBottomLeft());
    symbol.lineTo (cross.getTopRight());

    // At rest dragAmount is 0, which makes the symbol fully transparent.
    g.setColour (juce::Colours::white.withAlpha (dragAmount));
    g.strokePath (symbol,
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ModulatorControl::paint (juce::Graphics& g)
{
    if (!modulatorSlider->hasSource)
        return;

    paintRemoveSymbol (g, (float) modulatorSlider->getHeight() * 0.1f);

    // The label's width limits the text height: 36 pixels allow at most 20, and a smaller current
    // font keeps its size.
    const auto font = g.getCurrentFont();
    g.setFont (font.withHeight (
        juce::jmin (font.getHeight(), (float) juce::roundToInt (labelArea.getWidth()) / 1.8f)));

    // The name gives way to the remove symbol as soon as a sideways drag starts.
    g.setColour (juce::Colours::white.withAlpha (dragAmount < 0.05f ? 1.0f : 0.0f));
    g.drawFittedText (shortNames[getModIndex()], labelArea.toNearestInt(), juce::Justification::centred, 1,
                      0.0f);
}

// Knob and label take half the width each, and half - knobX puts the label on the side the knob
// leaves free. At 80 by 60 both are 40 wide and start at y = 10; with direction left the knob is
// at x = 40 and the label at 0.
void ModulatorControl::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto half = w * 0.5f;
    const auto top = (h - half) * 0.5f;
    const auto knobX = direction == ModulatorSlider::left ? half : 0.0f;

    modulatorSlider->setBounds ((int) knobX, (int) top, (int) half, (int) juce::jmin (h, half));
    labelArea = { half - knobX, top, half, half };
}

void ModulatorControl::valueChanged (juce::Value&)
{
    repaint();
}

// The slot's current source plays no part here, so a drop on an occupied slot replaces its source.
bool ModulatorControl::isInterestedInDragSource (const SourceDetails& details)
{
    return ModulationSourceDragger::isModulationSourceDrag (details);
}

void ModulatorControl::itemDragEnter (const SourceDetails&)
{
    setDragHover (true);
}

void ModulatorControl::itemDragMove (const SourceDetails&) { }

void ModulatorControl::itemDragExit (const SourceDetails&)
{
    setDragHover (false);
}

// JUCE sends no itemDragExit() after a drop, so the highlight is cleared here as well. A source
// component without the index property counts as 0, which has the same effect as "Remove
// Modulator".
void ModulatorControl::itemDropped (const SourceDetails& details)
{
    setDragHover (false);

    // A handle destroyed before the drop arrives changes nothing.
    if (auto* source = details.sourceComponent.get())
        modulatorSlider->setModIndex (
            (int) source->getProperties().getWithDefault (ModulationSourceDragger::modIndexProperty, 0));
}
