/*
 * Joins a caption, a main knob and its modulation slots to one parameter and shows how far
 * modulation can move the value. setParameter comes first: it creates the slots and sizes the
 * per-slot lists, which the other methods index alike. Slider movements post a call to
 * updateDisplay, which recomputes the rings. Once startPolling has run, window refreshes lead to
 * readPublishedValues, which moves the live tick and posts the same update when a slot's source
 * has changed. For drops, isInterestedInDragSource picks the slot and the item callbacks forward
 * to it.
 */
#include "SliderController.h"

#include "ModulationSourceDragger.h"

#include <cmath>
#include <iostream>

SliderController::SliderController() = default;

// displayPoll is declared after the slider, the slots and lastModSource, so it is destroyed before
// them and its callback cannot run on members that are gone.
SliderController::~SliderController() = default;

void SliderController::paint (juce::Graphics&) { }

void SliderController::setParameter (juce::String name, juce::String suffix, juce::String paramID,
                                     juce::AudioProcessorValueTreeState& apvts, int numSlots,
                                     ModulatorSlider::Direction direction, std::vector<juce::Colour> colours)
{
    addAndMakeVisible (slider);
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextValueSuffix (suffix);

    if (name.isNotEmpty())
    {
        addAndMakeVisible (label);
        label.setText (name, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        // The whole box is the caption's: a label's fixed side margins do not scale with the editor,
        // and at the smaller sizes they squeeze the longer captions or cut them short.
        label.setBorderSize ({ 1, 0, 1, 0 });
    }

    attachment = std::make_unique<DSPTools::SliderAttachment> (*apvts.getParameter (paramID), slider,
                                                               apvts.undoManager);

    const auto slots = (size_t) juce::jmax (0, numSlots);
    // Starting at 0 makes the first poll treat a slot that already has a source as changed, which
    // refreshes the rings once more.
    lastModSource.resize (slots, 0);
    modulators.resize (slots);

    if (slots > 0)
    {
        for (size_t i = 0; i < slots; ++i)
        {
            const auto n = juce::String ((int) i + 1);
            auto slot = std::make_unique<ModulatorControl> (apvts, paramID + "MA" + n, paramID + "MS" + n,
                                                            direction, colours);
            // Moving a slot's amount changes where its ring ends, so the amount knobs report to
            // the same sliderValueChanged as the main knob.
            slot->modulatorSlider->slider.addListener (this);
            addAndMakeVisible (*slot);
            modulators[i] = std::move (slot);
        }

        slider.addListener (this);
        // updateDisplay writes modulationArcs[i] for each slot without a bounds check, so the list
        // must have its full size before the call below.
        slider.modulationArcs.resize (slots);
    }

    updateDisplay();
}

void SliderController::resized()
{
    if (layoutMode < 0 || layoutMode > 3)
        return;

    // Modes 2 and 3 mirror 0 and 1: caption and knob on the right half; 1 and 3 hide the knob.
    const auto mirrored = layoutMode >= 2;
    const auto knobShown = layoutMode % 2 == 0;
    const auto knobX = mirrored ? 0.5f : 0.0f;
    const auto n = (float) modulators.size();

    label.setBoundsRelative (knobX, 0.0f, 0.5f, 0.25f);
    slider.setVisible (knobShown);

    if (knobShown)
    {
        slider.setBoundsRelative (knobX, 0.25f, 0.5f, 0.75f);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (getWidth() * 0.5f),
                                (int) (getHeight() * 0.25f));
    }

    // The slots share the lower three quarters of the height, but none is taller than 0.375: two
    // slots get 0.375 each, three get 0.25. Without slots the division gives infinity, the limit
    // applies and the loop below does not run.
    const auto c = juce::jmin (0.75f / n, 0.375f);
    const auto slotCentre = mirrored ? 0.375f : 0.25f;

    for (size_t i = 0; i < modulators.size(); ++i)
    {
        // Beside a visible knob the slots fill the other half, from 0.25 to 0.75 of the height,
        // level with the dial and above the row of the text box. Two slots are 0.25 high each.
        // With the knob hidden, two slots are 0.75 wide and start at 0.0625, or at 0.1875 when
        // mirrored.
        if (knobShown)
            modulators[i]->setBoundsRelative (0.5f - knobX, 0.25f + (float) i * 0.5f / n, 0.5f, 0.5f / n);
        else
            modulators[i]->setBoundsRelative (slotCentre - c / 2.0f, 0.25f + (float) i * c, 2.0f * c, c);
    }
}

float SliderController::arcEndProportion (const ModulatorControl& slot)
{
    const auto amount = slot.modulatorSlider->slider.getValue() / 100.0;

    // The same amount curve as the processor applies for this parameter.
    auto shaped = amount;
    // The exponent is inverted between the signs. With displayPower 0.5, an amount of 0.5 becomes
    // 0.25, while -0.25 becomes -0.5.
    if (displayPower != 1.0)
        shaped = amount < 0.0 ? -std::pow (std::abs (amount), displayPower)
                              : std::pow (amount, 1.0 / displayPower);

    const auto value = slider.getValue();
    const auto lo = slider.getMinimum();
    const auto hi = juce::jmax (slider.getMaximum(), lo);
    // The shaped amount is a share of the travel left on its side, so the end stays in range for
    // amounts from -1 to 1. On a 0 to 100 knob at 40, 0.5 ends at 70 and -0.5 at 20.
    const auto end = shaped >= 0.0 ? value + (hi - value) * shaped : value - std::abs (shaped) * (value - lo);

    return (float) slider.valueToProportionOfLength (end);
}

void SliderController::updateDisplay()
{
    for (size_t i = 0; i < modulators.size(); ++i)
    {
        const auto& slot = *modulators[i];
        const auto source = slot.getModIndex();

        // An empty slot's arc ends at the knob's own value, so it has no length.
        if (source < 1)
            slider.modulationArcs[i] = { 0, (float) slider.valueToProportionOfLength (slider.getValue()) };
        else
            slider.modulationArcs[i] = { source, arcEndProportion (slot) };
    }

    slider.repaint();
}

void SliderController::postUpdateDisplay()
{
    // The knob may be gone (editor closed) before the message arrives.
    juce::MessageManager::callAsync (
        [knob = juce::Component::SafePointer<SliderController> (this)]
        {
            if (knob != nullptr)
                knob->updateDisplay();
        });
}

void SliderController::sliderValueChanged (juce::Slider*)
{
    postUpdateDisplay();
}

void SliderController::updateModulatedProportion()
{
    const auto published = modParam->load();

    // A NaN compares unequal to everything, so it would pass the change test below and repaint on
    // each read. Returning here keeps the last good tick.
    if (std::isnan (published))
    {
        std::cout << "NAN: " << label.getText() << '\n' << std::flush;
        return;
    }

    // jlimit needs its lower bound to be no greater than its upper one, which the jmax ensures.
    const auto lo = slider.getMinimum();
    const auto hi = juce::jmax (slider.getMaximum(), lo);
    const auto proportion
        = (float) slider.valueToProportionOfLength (juce::jlimit (lo, hi, (double) published));

    if (proportion != slider.modulatedProportion)
    {
        slider.modulatedProportion = proportion;
        slider.repaint();
    }
}

void SliderController::startPolling()
{
    if (!isPolling())
        displayPoll = std::make_unique<DisplayPoll> (*this, [this] { readPublishedValues(); });
}

bool SliderController::isPolling() const
{
    return displayPoll != nullptr;
}

void SliderController::readPublishedValues()
{
    if (modParam != nullptr)
        updateModulatedProportion();

    // A source set by the host, a preset or a menu moves no slider, so it is noticed here.
    for (size_t i = 0; i < modulators.size(); ++i)
    {
        const auto source = modulators[i]->getModIndex();

        if (source != lastModSource[i])
        {
            lastModSource[i] = source;
            postUpdateDisplay();
        }
    }
}

bool SliderController::isInterestedInDragSource (const SourceDetails& details)
{
    // The lowest free slot receives a handle dropped anywhere on the knob.
    for (size_t i = 0; i < modulators.size(); ++i)
    {
        if (modulators[i]->getModIndex() != 0)
            continue;

        if (!ModulationSourceDragger::isModulationSourceDrag (details))
            return false;

        // The answer also stores the chosen slot, and the item callbacks below use it as an index
        // unchecked. They rely on this method having returned true first, which it cannot do for a
        // knob without slots.
        dropSlotIndex = (int) i;
        return true;
    }

    return false;
}

void SliderController::itemDragEnter (const SourceDetails& details)
{
    modulators[(size_t) dropSlotIndex]->itemDragEnter (details);
}

void SliderController::itemDragMove (const SourceDetails& details)
{
    modulators[(size_t) dropSlotIndex]->itemDragMove (details);
}

void SliderController::itemDragExit (const SourceDetails& details)
{
    modulators[(size_t) dropSlotIndex]->itemDragExit (details);
}

void SliderController::itemDropped (const SourceDetails& details)
{
    modulators[(size_t) dropSlotIndex]->itemDropped (details);
}
