#pragma once

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Floating panel that shows one page of source settings at a time; it can be dragged by its
// background and always stays inside its parent.
class ModulationOverview : public juce::Component
{
public:
    ModulationOverview();
    ~ModulationOverview() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void checkBounds();

    std::function<void (juce::Graphics&, juce::Rectangle<int>)> paintCallback;
    std::string currentPage;
    juce::ComponentDragger dragger;
    // The components of each page; the editor owns them.
    std::map<std::string, std::vector<juce::Component*>> pages;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationOverview)
};
