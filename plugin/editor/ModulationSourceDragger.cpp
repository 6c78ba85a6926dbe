/*
 * Starts a drag as soon as the mouse goes down on the handle, which is drawn as a cross with four
 * arrowheads. The fixed description tells a target what kind of drag it is, while the source index
 * travels as a property of this component.
 */
#include "ModulationSourceDragger.h"

ModulationSourceDragger::ModulationSourceDragger()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ModulationSourceDragger::~ModulationSourceDragger() = default;

bool ModulationSourceDragger::isModulationSourceDrag (const juce::DragAndDropTarget::SourceDetails& details)
{
    return details.description.toString() == dragDescription;
}

void ModulationSourceDragger::mouseDown (const juce::MouseEvent&)
{
    // Drop targets read the index from the source component at drop time.
    getProperties().set (modIndexProperty, modIndex);

    // Without a drag container among the parents, a press starts nothing.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (dragDescription, this);
}

void ModulationSourceDragger::mouseDrag (const juce::MouseEvent&) { }

void ModulationSourceDragger::mouseUp (const juce::MouseEvent&) { }

void ModulationSourceDragger::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = juce::jmin (w, h);
    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;

    juce::Path cross;
    cross.startNewSubPath (cx - s / 2.0f, cy);
    cross.lineTo (cx + s / 2.0f, cy);
    cross.startNewSubPath (cx, cy - s / 2.0f);
    cross.lineTo (cx, cy + s / 2.0f);

    juce::Path arrows;
    // All sizes follow the shorter side: at 32 pixels the lines are 2 wide and the arrowheads 8 by
    // 8.
    juce::PathStrokeType (s / 16.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokeWithArrowheads (arrows, cross, s / 4.0f, s / 4.0f, s / 4.0f, s / 4.0f);

    g.setColour (colour);
    g.fillPath (arrows);
}

void ModulationSourceDragger::resized() { }
