#pragma once

#include "ModulationOverview.h"
#include "ModulationSourceDragger.h"
#include "PluginProcessor.h"
#include "SliderController.h"
#include "StepSequencerComponent.h"
#include "UserInterface.h"

#include <Utilities/ButtonAttachment.h>
#include <Utilities/RadioButtonAttachment.h>

#include <array>
#include <memory>
#include <string>

// The plug-in's window: a blueprint sheet on a 720 × 350 design canvas, scaled uniformly into the
// largest area of that ratio and letterboxed, with the preset bar, the modulatable knobs, the source
// handles and the floating pages of the three modulation sources.
class FenwoldanAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::DragAndDropContainer,
                                      public juce::Button::Listener,
                                      public juce::Timer
{
public:
    using ButtonAttachment = DSPTools::ButtonAttachment;

    FenwoldanAudioProcessorEditor (FenwoldanAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~FenwoldanAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    void addButton (juce::String name, juce::String paramID, juce::Button& button,
                    std::unique_ptr<ButtonAttachment>& attachment);
    // Shows the page "LFO", "SEQ" or "ENV" beside source, or closes the panel for the empty key.
    void SetModKey (std::string key, juce::Button* source);
    // Shows the free or the tempo-synced rate knob of each open page, as its "Sync" toggle says.
    void showSync();

    std::array<float, 2> inverseDesignSize {};
    std::unique_ptr<juce::Drawable> logo;
    FenwoldanAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& apvts;
    DSPTools::RadioButtonAttachment filterAttachment;

    SliderController mSizeSlider, mAttackSlider, mDecaySlider, qualitySlider, sSizeSlider, sAttackSlider,
        sDecaySlider, mixSlider, gainSlider, mMixSlider, sMixSlider, shapeSlider, rateSlider, phaseSlider,
        rateSyncSlider, rateSSlider, rateSyncSSlider, numStepsSlider, swingSlider, smoothSlider, attackSlider,
        releaseSlider, cutoffSlider;

    ModulationSourceDragger lfoDragger, seqDragger, envDragger, lfoPageDragger, envPageDragger,
        seqPageDragger;

    juce::TextButton syncButton, lfoSmoButton, syncSButton, closeButton, lfoTab, seqTab, envTab,
        highPassButton, lowPassButton, limitButton;

    juce::Label lfoLabel, seqLabel, envLabel;

    int offsetX = 0;
    float scaleX = 0.0f;
    int offsetY = 0;
    float scaleY = 0.0f;

    std::shared_ptr<juce::ComboBox> presetBox;
    std::unique_ptr<juce::DrawableButton> saveButton, deleteButton, lastButton, nextButton, randomButton;
    std::shared_ptr<juce::DrawableButton> stepRandomButton;
    std::unique_ptr<juce::Drawable> saveIcon, deleteIcon, randomHighlightIcon, randomIcon, lastIcon, nextIcon;
    std::unique_ptr<ButtonAttachment> syncAttachment, lfoSmoAttachment, syncSAttachment, limitAttachment;

    // {dark, light}: the sheet and the grid.
    std::array<juce::Colour, 2> themeColours {};
    juce::SharedResourcePointer<UserInterface> lookAndFeel;
    double aspectRatio = 0.0;
    std::unique_ptr<juce::Drawable> microphoneDrawable, line1Drawable, line2Drawable;
    ModulationOverview overview;
    StepSequencerComponent stepSequencerComponent;

private:
    struct ContentArea
    {
        float x, y, width, height;
    };

    ContentArea contentArea() const;
    juce::Rectangle<int> canvasBounds (float x, float y, float w, float h) const;
    juce::Rectangle<float> canvasArea (float x, float y, float w, float h) const;
    // A page rectangle in the panel, in single precision as the layout places it, or in double
    // precision as opening a page sizes the panel.
    juce::Rectangle<int> pageBounds (float x, float y, float w, float h) const;
    juce::Rectangle<int> pageBoundsInDouble (float x, float y, float w, float h) const;
    using PageConversion
        = juce::Rectangle<int> (FenwoldanAudioProcessorEditor::*) (float, float, float, float) const;

    void setThemeFromName (const juce::String& name);
    void createTabs();
    void createPresetBar();
    void createModulatableKnobs();
    void createPageLabels();
    void createSourceHandles();
    void createStepView();
    void createPageControls();
    void createFilterButtons();
    void fillPages();
    void applySizeRules();

    void stepThroughPresets (int direction);
    void switchPage (const std::string& key);
    void sizeOverviewFor (const std::string& key, PageConversion toPixels);
    void paintOverview (juce::Graphics&, juce::Rectangle<int> bounds);
    void layOutMainView();
    void layOutPages();
    void fitPictures();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FenwoldanAudioProcessorEditor)
};
