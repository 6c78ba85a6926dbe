/*
 * Lets the mouse move the panel and pulls it back into its parent after each drag step and each
 * resize. Drawing is left to paintCallback, if one is set.
 */
#include "ModulationOverview.h"

ModulationOverview::ModulationOverview() = default;

ModulationOverview::~ModulationOverview() = default;

void ModulationOverview::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void ModulationOverview::mouseDrag (const juce::MouseEvent& e)
{
    // No constrainer is passed, so the new position may lie outside until checkBounds() corrects
    // it.
    dragger.dragComponent (this, e, nullptr);
    checkBounds();
}

void ModulationOverview::paint (juce::Graphics& g)
{
    if (paintCallback)
        paintCallback (g, getLocalBounds());
}

void ModulationOverview::resized()
{
    checkBounds();
}

void ModulationOverview::checkBounds()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto bounds = getBounds();
    // For example, a panel 100 wide at x = 350 in a parent 400 wide moves to 300.
    auto x = juce::jmax (bounds.getX(), 0);
    auto y = juce::jmax (bounds.getY(), 0);

    // A panel larger than its parent ends flush with the right or bottom edge.
    if (bounds.getRight() > parent->getWidth())
        x = parent->getWidth() - bounds.getWidth();

    if (bounds.getBottom() > parent->getHeight())
        y = parent->getHeight() - bounds.getHeight();

    if (x != bounds.getX() || y != bounds.getY())
        setBounds (x, y, bounds.getWidth(), bounds.getHeight());
}
