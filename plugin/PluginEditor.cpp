/*
 * Builds the plug-in window: knobs, tabs and a preset bar over a blueprint backdrop, and a
 * floating panel, overview, that shows one of three pages of controls. The constructor creates the
 * controls, moves the page controls into the panel and sets the size last; that reaches resized(),
 * which takes offset and scale from contentArea() and places everything from tables in design
 * units. A tab click goes through SetModKey, which swaps the page, sizes the panel and has
 * showSync choose the rate knob. Modulated values and step position are handed to the controls as
 * pointers into the processor, which has to outlive them.
 */
#include "PluginEditor.h"

#include "BinaryData.h"

#include <algorithm>

namespace
{
// Positions in the layout tables and in paint() are units of this canvas. applySizeRules() repeats
// the two numbers for aspectRatio, so a change has to be made in both places.
constexpr float designWidth = 720.0f;
constexpr float designHeight = 350.0f;
constexpr int minimumWidth = 410;
constexpr int maximumWidth = 1000;
// The colour that makeIcon looks for: an icon takes on another colour only where its picture uses
// exactly this one.
constexpr juce::uint32 iconColour = 0xFF42DFB0;
const juce::Colour white { 0xFFFFFFFF };
const juce::Colour blueprintDark { 0xFF1C75BC };
const juce::Colour blueprintLight { 0xFF2590D8 };
const juce::Colour stepSequencerColour { 0xFFFF81FF };

// Occasion and date of the title block.
const juce::String occasionCaption { "Small Mic, Small Speaker" };
const juce::String dateCaption { "2026" };

std::unique_ptr<juce::Drawable> makeDrawable (const char* data, int size)
{
    // Null when the data cannot be read as a picture; makeIcon, fitPictures and paint allow for
    // that.
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> makeIcon (const char* data, int size, juce::Colour colour)
{
    auto icon = makeDrawable (data, size);

    // Swaps this one colour and leaves the picture's others, so the same file can give a white and
    // a highlighted icon.
    if (icon != nullptr)
        icon->replaceColour (juce::Colour (iconColour), colour);

    return icon;
}

// Outlines get thinner below a content height of 420 pixels and vanish below 210.
float lineThicknessFor (float contentHeight)
{
    // A height of 350 gives 350 / 30 / 7, about 1.67 pixels; from 420 on the result stays at 2.
    return std::min (contentHeight / 30.0f / 7.0f, 2.0f);
}

// A component's rectangle in design units.
struct Place
{
    juce::Component* component;
    float x, y, w, h;
};

juce::PathStrokeType strokeOf (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

FenwoldanAudioProcessorEditor::FenwoldanAudioProcessorEditor (FenwoldanAudioProcessor& p,
                                                              juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p)
    , logo (makeDrawable (BinaryData::LogoFillWhite_svg, BinaryData::LogoFillWhite_svgSize))
    , audioProcessor (p)
    , apvts (vts)
    , saveIcon (makeIcon (BinaryData::Save_svg, BinaryData::Save_svgSize, white))
    , deleteIcon (makeIcon (BinaryData::Delete_svg, BinaryData::Delete_svgSize, white))
    , randomHighlightIcon (
          makeIcon (BinaryData::Randomize_svg, BinaryData::Randomize_svgSize, stepSequencerColour))
    , randomIcon (makeIcon (BinaryData::Randomize_svg, BinaryData::Randomize_svgSize, white))
    , lastIcon (makeIcon (BinaryData::Arrow_left_svg, BinaryData::Arrow_left_svgSize, white))
    , nextIcon (makeIcon (BinaryData::Arrow_right_svg, BinaryData::Arrow_right_svgSize, white))
{
    // As the default it also reaches windows that are not children of this editor, such as popup
    // menus.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());

    setThemeFromName (audioProcessor.backgroundColour);
    createTabs();
    // Has to come before fillPages(), which dereferences the stepRandomButton made here.
    createPresetBar();
    createModulatableKnobs();

    microphoneDrawable = makeDrawable (BinaryData::Microphone3_svg, BinaryData::Microphone3_svgSize);
    line1Drawable = makeDrawable (BinaryData::Line1_svg, BinaryData::Line1_svgSize);
    line2Drawable = makeDrawable (BinaryData::Line2_svg, BinaryData::Line2_svgSize);

    createPageLabels();
    createSourceHandles();
    addButton ("Limit", "limit", limitButton, limitAttachment);
    createStepView();
    createPageControls();
    createFilterButtons();
    fillPages();
    // Last, because setSize() runs resized(), which dereferences the buttons and the preset box
    // made above.
    applySizeRules();
}

FenwoldanAudioProcessorEditor::~FenwoldanAudioProcessorEditor()
{
    // The preset manager keeps the box after this editor has gone; its callback must not outlive us.
    presetBox->onChange = nullptr;
    logo.reset();
}

//==============================================================================
void FenwoldanAudioProcessorEditor::setThemeFromName (const juce::String& name)
{
    // The lookup answers with its fallback for unknown names; two different fallbacks tell them apart.
    const auto colour = juce::Colours::findColourForName (name, juce::Colours::transparentBlack);
    const auto known = colour == juce::Colours::findColourForName (name, juce::Colours::transparentWhite);

    // A known name gives the same colour both times. The darkened form fills the background and
    // the colour itself draws the grid: a channel of 255 becomes 182, and alpha is kept. An
    // unknown name other than "blueprint" leaves themeColours as it was.
    if (known)
    {
        constexpr float darkening = 5.0f / 7.0f;
        const auto darken = [] (juce::uint8 c) { return (juce::uint8) ((float) c * darkening); };
        themeColours = { juce::Colour (darken (colour.getRed()), darken (colour.getGreen()),
                                       darken (colour.getBlue()), colour.getAlpha()),
                         colour };
    }
    else if (name == "blueprint")
    {
        themeColours = { blueprintDark, blueprintLight };
    }
}

void FenwoldanAudioProcessorEditor::createTabs()
{
    struct Tab
    {
        juce::TextButton& button;
        const char* text;
        const char* page;
    };

    // The third field is the page key. fillPages, sizeOverviewFor, SetModKey and resized use the
    // same strings, so renaming a page means changing all of them.
    for (const auto& tab :
         { Tab { lfoTab, "LFO", "LFO" }, Tab { seqTab, "Seq", "SEQ" }, Tab { envTab, "Env", "ENV" } })
    {
        auto& button = tab.button;
        const std::string page = tab.page;
        addAndMakeVisible (button);
        button.setButtonText (tab.text);
        button.setClickingTogglesState (true);
        // The click has already flipped the toggle: on opens the page, off closes the panel.
        button.onClick
            = [this, &button, page] { SetModKey (button.getToggleState() ? page : std::string(), &button); };
    }
}

void FenwoldanAudioProcessorEditor::createPresetBar()
{
    constexpr auto style = juce::DrawableButton::ImageOnButtonBackground;
    saveButton = std::make_unique<juce::DrawableButton> ("Save", style);
    deleteButton = std::make_unique<juce::DrawableButton> ("Delete", style);
    lastButton = std::make_unique<juce::DrawableButton> ("Last", style);
    nextButton = std::make_unique<juce::DrawableButton> ("Next", style);
    randomButton = std::make_unique<juce::DrawableButton> ("Random", style);
    stepRandomButton = std::make_shared<juce::DrawableButton> ("Random", juce::DrawableButton::ImageFitted);

    const std::pair<juce::DrawableButton*, juce::Drawable*> pictures[]
        = { { saveButton.get(), saveIcon.get() },
            { deleteButton.get(), deleteIcon.get() },
            { randomButton.get(), randomIcon.get() },
            { lastButton.get(), lastIcon.get() },
            { nextButton.get(), nextIcon.get() } };

    // One picture serves all eight button states; hovering and pressing show in the button
    // background that this style draws.
    for (const auto& [button, icon] : pictures)
        button->setImages (icon, icon, icon, icon, icon, icon, icon, icon);

    // In order: normal, over, down and disabled while off, then the same four while on. This style
    // draws no button background, so the coloured icon is what marks hovering and pressing.
    stepRandomButton->setImages (randomIcon.get(), randomHighlightIcon.get(), randomHighlightIcon.get(),
                                 randomIcon.get(), randomHighlightIcon.get(), randomHighlightIcon.get(),
                                 randomHighlightIcon.get(), randomIcon.get());

    presetBox = std::make_shared<juce::ComboBox>();
    addAndMakeVisible (*presetBox);
    presetBox->onChange = [this] { audioProcessor.loadPresetFromComboBox(); };

    // Handed over before the calls below, so that the display timer is restarted for this box and
    // not for the one of an earlier window.
    audioProcessor.presetBox = presetBox;
    audioProcessor.populatePresets();
    // Silent, because a notification would run onChange and load the preset again just for opening
    // the window.
    presetBox->setText (audioProcessor.presetValue.toString(), juce::dontSendNotification);
    audioProcessor.startDisplayTimer();

    for (auto* button :
         { saveButton.get(), deleteButton.get(), lastButton.get(), nextButton.get(), randomButton.get() })
        addAndMakeVisible (*button);

    saveButton->onClick = [this] { audioProcessor.savePreset (*this); };
    deleteButton->onClick = [this] { audioProcessor.deletePreset (this); };
    lastButton->onClick = [this] { stepThroughPresets (-1); };
    nextButton->onClick = [this] { stepThroughPresets (1); };
    randomButton->onClick = [this] { audioProcessor.randomiser->randomiseParams(); };
    stepRandomButton->onClick = [this] { audioProcessor.stepRandomiser->randomiseParams(); };
}

void FenwoldanAudioProcessorEditor::createModulatableKnobs()
{
    struct Row
    {
        SliderController& knob;
        const char* label;
        const char* suffix;
        const char* id;
        ModulatorSlider::Direction direction;
        int layoutMode;
        ModulatedParameterRefs& refs;
    };

    auto& ap = audioProcessor;
    const auto right = ModulatorSlider::right;
    const auto left = ModulatorSlider::left;
    // The rows with direction left and layout 2 are the knobs that layOutMainView() puts in the
    // two right-hand columns, from 485 units on; the others have direction right and layout 0.
    const Row rows[] = {
        { mSizeSlider, "Mic Size", "%", "mSize", right, 0, ap.mSizeRefs },
        { mAttackSlider, "Mic Attack", "%", "mAttack", right, 0, ap.mAttackRefs },
        { mDecaySlider, "Mic Decay", "%", "mDecay", right, 0, ap.mDecayRefs },
        { mMixSlider, "Mic Mix", "%", "mMix", right, 0, ap.mMixRefs },
        { qualitySlider, "Quality", "%", "quality", right, 0, ap.qualityRefs },
        { sSizeSlider, "Spkr. Size", "%", "sSize", left, 2, ap.sSizeRefs },
        { sAttackSlider, "Spkr. Atk.", "%", "sAttack", left, 2, ap.sAttackRefs },
        { sDecaySlider, "Spkr. Decay", "%", "sDecay", left, 2, ap.sDecayRefs },
        { sMixSlider, "Spkr. Mix", "%", "sMix", left, 2, ap.sMixRefs },
        { mixSlider, "Mix", "%", "mix", left, 2, ap.mixRefs },
        { gainSlider, "Gain", "dB", "gain", left, 2, ap.gainRefs },
    };

    for (const auto& row : rows)
    {
        addAndMakeVisible (row.knob);
        row.knob.setParameter (row.label, row.suffix, row.id, apvts, 2, row.direction,
                               lookAndFeel->modColours);
        // The knob gets the address of the processor's own atomic. refs is a reference, so the
        // pointer stays valid after this table is gone, for as long as the processor lives.
        row.knob.modParam = &row.refs.modulatedValue;
        row.knob.startPolling();

        if (row.layoutMode == 2)
        {
            row.knob.layoutMode = 2;
            // layoutMode is a plain field: assigning it moves nothing, so the knob is told to lay
            // itself out again.
            row.knob.resized();
        }
    }

    // The same curve as the gain stage applies to its modulation amounts.
    gainSlider.displayPower = 2.0;
    // setParameter() ran before the power was assigned, so the display has to be worked out again.
    gainSlider.updateDisplay();
}

void FenwoldanAudioProcessorEditor::createPageLabels()
{
    const std::pair<juce::Label*, const char*> labels[]
        = { { &lfoLabel, "LFO" }, { &seqLabel, "Step Sequencer" }, { &envLabel, "Envelope" } };

    // Clicks go through to the panel, so it can be dragged by its title.
    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
    }
}

void FenwoldanAudioProcessorEditor::createSourceHandles()
{
    const auto& colours = lookAndFeel->modColours;
    ModulationSourceDragger* handles[] = { &lfoDragger, &seqDragger, &envDragger };
    ModulationSourceDragger* pageHandles[] = { &lfoPageDragger, &seqPageDragger, &envPageDragger };

    for (int i = 0; i < 3; ++i)
    {
        for (auto* handle : { handles[i], pageHandles[i] })
        {
            // Sources count from 1 (LFO 1, sequencer 2, envelope 3), while modColours counts from
            // 0. The handle in the main view and the one on the page get the same pair, so both
            // stand for the same source.
            handle->modIndex = i + 1;
            handle->colour = colours[(size_t) i];
            handle->repaint();
        }

        // The page handles get their parent in fillPages().
        addAndMakeVisible (*handles[i]);
    }
}

void FenwoldanAudioProcessorEditor::createStepView()
{
    addAndMakeVisible (stepSequencerComponent);
    stepSequencerComponent.barColour = white;
    // Entry 1 is the sequencer's colour, the one createSourceHandles() gives to its handles.
    stepSequencerComponent.currentBarColour = lookAndFeel->modColours[1];
    // The cast picks the overload that takes a byte, where 0x80 is about half. A plain int would
    // be ambiguous between that one and the overload that takes a float from 0 to 1.
    stepSequencerComponent.laneColour = white.withAlpha ((juce::uint8) 0x80);
    stepSequencerComponent.setup ("step", "numSteps", "swing", apvts, 64);
    // The view gets addresses inside the processor, not copies, which ties it to the processor's
    // lifetime.
    stepSequencerComponent.setCurrentStep (&audioProcessor.currentStep);
    stepSequencerComponent.setStepSmooth (&audioProcessor.stepSmooth);
}

void FenwoldanAudioProcessorEditor::createPageControls()
{
    struct Row
    {
        SliderController& knob;
        const char* label;
        const char* suffix;
        const char* id;
    };

    const auto addKnobs = [this] (std::initializer_list<Row> rows)
    {
        for (const auto& row : rows)
        {
            addAndMakeVisible (row.knob);
            // Unlike the main knobs, these get a single colour, no modulated value to show and no
            // polling.
            row.knob.setParameter (row.label, row.suffix, row.id, apvts, 0, ModulatorSlider::left, { white });
        }
    };

    addKnobs ({ { numStepsSlider, "Num Steps", "", "numSteps" },
                { smoothSlider, "Smooth", "%", "smooth" },
                { swingSlider, "Swing", "%", "swing" },
                { rateSyncSSlider, "Rate", "", "rateSyncS" },
                { rateSSlider, "Rate", "Hz", "rateS" } });

    addButton ("Smooth", "lfoSmo", lfoSmoButton, lfoSmoAttachment);
    addButton ("Sync", "sync", syncButton, syncAttachment);
    // The attachment listens to the button on its own, so this callback adds the swap of the rate
    // knobs without replacing the update of the parameter.
    syncButton.onClick = [this] { showSync(); };

    addKnobs ({ { shapeSlider, "Shape", "", "shape" },
                { rateSyncSlider, "Rate", "", "rateSync" },
                { rateSlider, "Rate", "Hz", "rate" },
                { phaseSlider, "Phase", "%", "phase" } });

    addButton ("Sync", "syncS", syncSButton, syncSAttachment);
    syncSButton.onClick = [this] { showSync(); };

    addKnobs ({ { attackSlider, "Attack", "", "attack" },
                { releaseSlider, "Release", "", "release" },
                { cutoffSlider, "Cutoff", "Hz", "cutoff" } });

    cutoffSlider.displayPower = 0.5;
    // As with the gain knob, the new power shows only after the display is worked out again.
    cutoffSlider.updateDisplay();
}

void FenwoldanAudioProcessorEditor::createFilterButtons()
{
    for (auto [button, text] :
         { std::pair (&highPassButton, "High-Pass"), std::pair (&lowPassButton, "Low-Pass") })
    {
        addAndMakeVisible (*button);
        button->setButtonText (text);
        button->setName (text);
        button->setClickingTogglesState (true);
    }

    // Neither lit is "Off"; "Low-Pass" is choice 1 and "High-Pass" choice 2.
    filterAttachment.offsetByOne = true;
    // The order of these two calls decides the choice numbers, so it must not follow the loop
    // above, which names the buttons the other way round.
    filterAttachment.addButton (&lowPassButton);
    filterAttachment.addButton (&highPassButton);
    filterAttachment.setParameter (apvts, "filter");
}

void FenwoldanAudioProcessorEditor::fillPages()
{
    addAndMakeVisible (*stepRandomButton);
    closeButton.setButtonText ("X");
    closeButton.onClick = [this] { SetModKey ({}, nullptr); };
    overview.paintCallback
        = [this] (juce::Graphics& g, juce::Rectangle<int> bounds) { paintOverview (g, bounds); };

    // switchPage() shows and hides by these lists, and closeButton is in all three. A page control
    // left out of its list would stay a child of the editor, outside the panel.
    const std::pair<std::string, std::vector<juce::Component*>> pages[] = {
        { "LFO",
          { &shapeSlider, &rateSlider, &rateSyncSlider, &syncButton, &phaseSlider, &lfoLabel, &closeButton,
            &lfoPageDragger, &lfoSmoButton } },
        { "SEQ",
          { &numStepsSlider, &stepSequencerComponent, &rateSSlider, &seqLabel, &swingSlider, &smoothSlider,
            &rateSyncSSlider, &closeButton, &syncSButton, &seqPageDragger, stepRandomButton.get() } },
        { "ENV",
          { &attackSlider, &releaseSlider, &envLabel, &closeButton, &envPageDragger, &cutoffSlider,
            &lowPassButton, &highPassButton } },
    };

    for (const auto& [key, components] : pages)
    {
        for (auto* component : components)
        {
            // Adding a component to the panel takes it away from the editor, where addKnobs and
            // addButton had put theirs. They stay hidden until SetModKey() opens their page.
            overview.addAndMakeVisible (component);
            component->setVisible (false);
        }

        overview.pages[key] = components;
    }

    // Above every control; only the corner resizer, added later, lies above the panel.
    addAndMakeVisible (overview);
}

void FenwoldanAudioProcessorEditor::applySizeRules()
{
    // resized() multiplies by these and contentArea() divides by the ratio, so both have to be set
    // before setSize() below.
    inverseDesignSize = { 1.0f / designWidth, 1.0f / designHeight };
    aspectRatio = 720.0 / 350.0;

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // The width that resized() stored last, so a window opened again on the same processor comes
    // back at its former size.
    const auto width = audioProcessor.windowSize.load();
    setSize (width, (int) (width / aspectRatio));
    // The heights follow from the ratio and are cut to whole pixels: 410 gives 199 and 1000 gives
    // 486.
    setResizeLimits (minimumWidth, (int) (minimumWidth / aspectRatio), maximumWidth,
                     (int) (maximumWidth / aspectRatio));

    startTimer (1);
}

void FenwoldanAudioProcessorEditor::addButton (juce::String name, juce::String paramID, juce::Button& button,
                                               std::unique_ptr<ButtonAttachment>& attachment)
{
    addAndMakeVisible (button);
    button.setName (name);
    button.setButtonText (name);
    button.setClickingTogglesState (true);
    // paramID has to exist in the tree, because the result of getParameter() is dereferenced at
    // once. The caller's pointer owns the attachment, and the button stays bound to the parameter
    // for as long as that exists.
    attachment
        = std::make_unique<ButtonAttachment> (*apvts.getParameter (paramID), button, apvts.undoManager);
}

void FenwoldanAudioProcessorEditor::timerCallback()
{
    stopTimer();
}

void FenwoldanAudioProcessorEditor::buttonClicked (juce::Button*) { }

//==============================================================================
void FenwoldanAudioProcessorEditor::stepThroughPresets (int direction)
{
    auto box = audioProcessor.presetBox;

    if (box == nullptr)
        return;

    // An edited name selects the item of the unedited preset.
    box->setText (box->getText().removeCharacters ("*"), juce::dontSendNotification);
    // 0 when the text matches no item; stepping forward then loads item 1, and stepping back does
    // nothing.
    const auto id = box->getSelectedId();
    const auto target = id + direction;

    // No wrap-around at either end of the menu.
    if (direction < 0 ? id < 2 : id >= box->getNumItems())
        return;

    // Silent, because onChange loads the preset too, and the call below would then load it a
    // second time.
    box->setSelectedId (target, juce::dontSendNotification);
    audioProcessor.loadPresetFromComboBox();
}

//==============================================================================
void FenwoldanAudioProcessorEditor::switchPage (const std::string& key)
{
    // An empty or unknown key matches no page and changes nothing. Closing relies on that: the old
    // page is hidden and none is shown in its place.
    const auto setPageVisible = [this] (bool visible)
    {
        if (const auto page = overview.pages.find (overview.currentPage); page != overview.pages.end())
            for (auto* component : page->second)
                component->setVisible (visible);
    };

    // Hide first, then show: closeButton is on all three pages, and in the other order it would
    // end up hidden.
    setPageVisible (false);
    overview.currentPage = key;
    setPageVisible (true);
}

void FenwoldanAudioProcessorEditor::sizeOverviewFor (const std::string& key, PageConversion toPixels)
{
    // The sequencer page is 310 by 207 units, the other two are 250 by 130. The close button ends
    // 4 units short of the right edge on both: 284 + 22 = 306 and 224 + 22 = 246.
    const auto wide = key == "SEQ";
    const auto panel = (this->*toPixels) (0, 0, wide ? 310.0f : 250.0f, wide ? 207.0f : 130.0f);

    overview.setSize (panel.getWidth(), panel.getHeight());
    closeButton.setBounds ((this->*toPixels) (wide ? 284.0f : 224.0f, 4, 22, 22));
}

// Opens the page named by key, or closes the panel when key is empty. The panel moves beside
// source when one is given; with null, as from the close button, it keeps its position.
void FenwoldanAudioProcessorEditor::SetModKey (std::string key, juce::Button* source)
{
    switchPage (key);

    // The tabs act as a radio group in which none may be lit. The changes are silent, since a
    // notification would run the tabs' onClick and come back here.
    lfoTab.setToggleState (key == "LFO", juce::dontSendNotification);
    envTab.setToggleState (key == "ENV", juce::dontSendNotification);
    seqTab.setToggleState (key == "SEQ", juce::dontSendNotification);

    if (!key.empty())
    {
        overview.setVisible (true);
        sizeOverviewFor (key, &FenwoldanAudioProcessorEditor::pageBoundsInDouble);
    }
    else
    {
        overview.setSize ((int) scaleX, (int) scaleY);
        overview.setVisible (false);
    }

    // Has to follow switchPage(), which has just made both rate knobs of the page visible; this
    // hides one of them again.
    showSync();

    if (source != nullptr && overview.isVisible())
    {
        // Converts from the coordinates of the tab's parent to the editor's. At scale 1 without an
        // offset the LFO tab ends at 90, so the panel is put at 95, level with the tab's top.
        const auto sourceBounds = getLocalArea (source->getParentComponent(), source->getBounds());
        overview.setTopLeftPosition ((int) (sourceBounds.getRight() + 5.0 * (double) scaleX),
                                     sourceBounds.getY());
        overview.checkBounds();
    }
}

void FenwoldanAudioProcessorEditor::showSync()
{
    const std::tuple<juce::Button&, juce::Component&, juce::Component&> pairs[] = {
        { syncButton, rateSlider, rateSyncSlider },
        { syncSButton, rateSSlider, rateSyncSSlider },
    };

    for (const auto& [sync, freeRate, syncedRate] : pairs)
    {
        // A sync button is visible only while its page is open. Without this test a rate knob of a
        // closed page would be switched on and appear among the controls of the open one.
        if (sync.isVisible())
        {
            freeRate.setVisible (!sync.getToggleState());
            syncedRate.setVisible (sync.getToggleState());
        }
    }
}

void FenwoldanAudioProcessorEditor::paintOverview (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.fillAll (themeColours[0]);

    // Taken from the height of the window, not of the content, and cut to whole pixels: 350 gives
    // 1, 420 and more give 2, and less than 210 gives 0.
    const auto thickness = (int) std::min (getHeight() / 30.0 / 7.0, 2.0);
    g.setColour (white);
    g.drawRect (bounds, thickness);
    // The strip at the top that holds the page's handle, title and close button, 30 units high.
    g.drawRect (juce::Rectangle<int> (0, 0, bounds.getWidth(), (int) (30.0f * scaleY)), thickness);
}

//==============================================================================
FenwoldanAudioProcessorEditor::ContentArea FenwoldanAudioProcessorEditor::contentArea() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto ratio = (float) w / (float) h;
    float cw, ch;

    // Finds the largest rectangle of the design's shape that fits the window, then centres it. 900
    // by 350 is too wide: the height stays, the width becomes 720 and starts at 90. 720 by 400 is
    // too tall: the content is 350 high and starts at 25.
    if (aspectRatio > (double) ratio)
    {
        cw = (float) w;
        ch = (float) ((double) w / aspectRatio);
    }
    else
    {
        ch = (float) h;
        cw = (float) (aspectRatio * (double) h);
    }

    return { (float) (w / 2) - cw / 2.0f, (float) (h / 2) - ch / 2.0f, cw, ch };
}

// For what lies directly on the editor: scale first, then offset, both as the last resized() left
// them.
juce::Rectangle<float> FenwoldanAudioProcessorEditor::canvasArea (float x, float y, float w, float h) const
{
    return { scaleX * x + (float) offsetX, scaleY * y + (float) offsetY, scaleX * w, scaleY * h };
}

juce::Rectangle<int> FenwoldanAudioProcessorEditor::canvasBounds (float x, float y, float w, float h) const
{
    const auto area = canvasArea (x, y, w, h);
    return { (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight() };
}

// For children of the panel, whose coordinates start at its own corner; hence no offset.
juce::Rectangle<int> FenwoldanAudioProcessorEditor::pageBounds (float x, float y, float w, float h) const
{
    return { (int) (scaleX * x), (int) (scaleY * y), (int) (scaleX * w), (int) (scaleY * h) };
}

// Differs from pageBounds() in rounding only. A scale of 0.7 is held as a float slightly below
// 0.7, so 10 units come to 6.9999999: float arithmetic rounds that to 7, while double arithmetic
// keeps it and the cast cuts it to 6.
juce::Rectangle<int> FenwoldanAudioProcessorEditor::pageBoundsInDouble (float x, float y, float w,
                                                                        float h) const
{
    const auto across = [this] (float units) { return (int) ((double) scaleX * (double) units); };
    const auto down = [this] (float units) { return (int) ((double) scaleY * (double) units); };
    return { across (x), down (y), across (w), down (h) };
}

void FenwoldanAudioProcessorEditor::resized()
{
    audioProcessor.windowSize.exchange (getWidth());

    const auto content = contentArea();
    // The controls get an offset in whole pixels, while paint() draws its lines from the unrounded
    // origin. Offset and scale have to be set before the layout calls below, which read them.
    offsetX = (int) content.x;
    offsetY = (int) content.y;
    scaleX = content.width * inverseDesignSize[0];
    scaleY = content.height * inverseDesignSize[1];

    // Shared by every open editor: the one resized last sets them for all.
    lookAndFeel->lineThickness = lineThicknessFor (content.height);
    // 15 units high; paint() takes the height of its captions from here.
    lookAndFeel->fontHeight = scaleY * 15.0f;

    fitPictures();
    layOutMainView();
    layOutPages();

    const auto& page = overview.currentPage;

    // An open panel takes its size from the new scale and keeps its top left corner; a closed one
    // shrinks to nothing.
    if (page == "LFO" || page == "ENV" || page == "SEQ")
        sizeOverviewFor (page, &FenwoldanAudioProcessorEditor::pageBounds);
    else
        overview.setSize (0, 0);
}

void FenwoldanAudioProcessorEditor::fitPictures()
{
    const std::pair<juce::Drawable*, juce::Rectangle<float>> pictures[] = {
        { logo.get(), canvasArea (10, 5, 30, 30) },
        { microphoneDrawable.get(), canvasArea (370, 50, 80, 280) },
        { line1Drawable.get(), canvasArea (281, 70, 89, 82) },
        { line2Drawable.get(), canvasArea (450, 253, 85, 67) },
    };

    // These pictures are not placed as child components: the transform set here decides where
    // paint() draws them.
    for (const auto& [picture, area] : pictures)
        if (picture != nullptr)
            picture->setTransformToFit (area, juce::RectanglePlacement::centred);
}

void FenwoldanAudioProcessorEditor::layOutMainView()
{
    // Each handle starts 10 units right of its tab and 5 units below the tab's top, for the LFO at
    // 100 and 80 beside a tab that ends at 90 and starts at 75; move the two together.
    const Place places[] = {
        { deleteButton.get(), 180, 5, 30, 30 },
        { lastButton.get(), 220, 5, 30, 30 },
        { presetBox.get(), 260, 5, 200, 30 },
        { nextButton.get(), 470, 5, 30, 30 },
        { saveButton.get(), 510, 5, 30, 30 },
        { randomButton.get(), 550, 5, 30, 30 },
        { &mSizeSlider, 135, 40, 100, 100 },
        { &mAttackSlider, 135, 140, 100, 100 },
        { &mDecaySlider, 235, 40, 100, 100 },
        { &mMixSlider, 235, 140, 100, 100 },
        { &qualitySlider, 385, 150, 100, 100 },
        { &limitButton, 385, 260, 50, 20 },
        { &sSizeSlider, 485, 40, 100, 100 },
        { &sAttackSlider, 485, 140, 100, 100 },
        { &sMixSlider, 485, 240, 100, 100 },
        { &sDecaySlider, 585, 40, 100, 100 },
        { &gainSlider, 585, 140, 100, 100 },
        { &mixSlider, 585, 240, 100, 100 },
        { &lfoTab, 30, 75, 60, 30 },
        { &seqTab, 30, 125, 60, 30 },
        { &envTab, 30, 175, 60, 30 },
        { &lfoDragger, 100, 80, 20, 20 },
        { &seqDragger, 100, 130, 20, 20 },
        { &envDragger, 100, 180, 20, 20 },
    };

    for (const auto& place : places)
        place.component->setBounds (canvasBounds (place.x, place.y, place.w, place.h));
}

void FenwoldanAudioProcessorEditor::layOutPages()
{
    // All pages are placed, hidden ones too, so SetModKey() has only the panel and its close
    // button left to size. The free and the synced rate knob of a page share one place, because
    // showSync() shows one of them at a time.
    const Place places[] = {
        { &lfoLabel, 0, 5, 250, 20 },          { &lfoPageDragger, 5, 5, 20, 20 },
        { &shapeSlider, 10, 30, 100, 100 },    { &rateSlider, 70, 30, 100, 100 },
        { &rateSyncSlider, 70, 30, 100, 100 }, { &syncButton, 125, 45, 60, 30 },
        { &lfoSmoButton, 125, 85, 60, 30 },    { &phaseSlider, 190, 30, 100, 100 },
        { &envLabel, 0, 5, 250, 20 },          { &envPageDragger, 5, 5, 20, 20 },
        { &attackSlider, 10, 30, 100, 100 },   { &releaseSlider, 70, 30, 100, 100 },
        { &highPassButton, 125, 45, 60, 30 },  { &lowPassButton, 125, 85, 60, 30 },
        { &cutoffSlider, 190, 30, 100, 100 },  { &seqLabel, 0, 5, 310, 20 },
        { &seqPageDragger, 5, 5, 20, 20 },     { &numStepsSlider, 10, 30, 100, 100 },
        { &rateSSlider, 70, 30, 100, 100 },    { &rateSyncSSlider, 70, 30, 100, 100 },
        { &syncSButton, 125, 65, 60, 30 },     { &swingSlider, 190, 30, 100, 100 },
        { &smoothSlider, 250, 30, 100, 100 },  { &stepSequencerComponent, 2, 130, 306, 75 },
    };

    for (const auto& place : places)
        place.component->setBounds (pageBounds (place.x, place.y, place.w, place.h));

    // Beside the page's handle, which is placed above.
    stepRandomButton->setBounds ((int) (5.0f * scaleX + (float) seqPageDragger.getRight()),
                                 (int) (scaleY * 5.0f), (int) (scaleX * 20.0f), (int) (scaleY * 20.0f));
}

//==============================================================================
void FenwoldanAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Stays visible only at the sides, or above and below, when the window's shape differs from
    // the design's.
    g.fillAll (findColour (juce::MPEKeyboardComponent::whiteNoteColourId));

    const auto content = contentArea();
    const auto t = lineThicknessFor (content.height);
    // Keeps fractions of a pixel for the lines; cell below cuts to whole pixels, because the text
    // call takes an integer rectangle.
    const auto point = [&] (float x, float y)
    { return juce::Point<float> (content.x + x * scaleX, content.y + y * scaleY); };
    const auto area = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (point (x, y), point (x + w, y + h)); };
    const auto cell = [&] (float x, float y, float w, float h)
    {
        const auto a
            = juce::Rectangle<float> (content.x + x * scaleX, content.y + y * scaleY, w * scaleX, h * scaleY);
        return juce::Rectangle<int> ((int) a.getX(), (int) a.getY(), (int) a.getWidth(), (int) a.getHeight());
    };
    const auto addLine = [&] (juce::Path& path, float x1, float y1, float x2, float y2)
    {
        path.startNewSubPath (point (x1, y1));
        path.lineTo (point (x2, y2));
    };
    // A mesh of lines every spacing units, reaching 10 units beyond its outermost lines.
    const auto addGrid
        = [&] (juce::Path& path, float firstX, float lastX, float firstY, float lastY, float spacing)
    {
        // Counting in floats still reaches the last line, because the starts and spacings in use
        // are whole numbers, which floats add exactly. The ends of the lines are fixed at the
        // frame's edges, whatever the spacing.
        for (auto x = firstX; x <= lastX; x += spacing)
            addLine (path, x, 40, x, 340);

        for (auto y = firstY; y <= lastY; y += spacing)
            addLine (path, 10, y, 710, y);
    };

    g.setColour (themeColours[0]);
    g.fillRect (content.x, content.y, content.width, content.height);

    g.setColour (themeColours[1]);
    juce::Path fineGrid, heavyGrid;
    // 69 upright and 29 level thin lines, then 13 and 5 heavy ones. The heavy lines start on
    // multiples of 10 as well, so they cover thin ones instead of falling between them.
    addGrid (fineGrid, 20, 700, 50, 330, 10);
    addGrid (heavyGrid, 60, 660, 90, 290, 50);
    g.strokePath (fineGrid, strokeOf (0.25f * t));
    g.strokePath (heavyGrid, strokeOf (t));

    g.setColour (white);
    juce::Path frame;
    frame.addRectangle (area (10, 40, 700, 300));
    g.strokePath (frame, strokeOf (1.5f * t));

    juce::Path titleBlock;
    // Draws just the top and the right side of the block; the frame above supplies the left side
    // at 10 and the bottom at 340. The four lines that follow divide it into cells.
    titleBlock.startNewSubPath (point (10, 240));
    titleBlock.lineTo (point (310, 240));
    titleBlock.lineTo (point (310, 340));
    addLine (titleBlock, 230, 240, 230, 340);
    addLine (titleBlock, 10, 270, 230, 270);
    addLine (titleBlock, 10, 310, 230, 310);
    addLine (titleBlock, 230, 290, 310, 290);
    g.strokePath (titleBlock, strokeOf (t));

    // Keeps each caption on one line and squeezes it to fit; the final 0 leaves the limit of the
    // squeezing to the framework's default.
    const auto drawCaption = [&] (const juce::String& text, juce::Rectangle<int> bounds)
    { g.drawFittedText (text, bounds, juce::Justification::centred, 1, 0.0f); };

    g.setFont (g.getCurrentFont().withHeight (lookAndFeel->fontHeight));
    drawCaption (occasionCaption, cell (10, 310, 220, 30));
    drawCaption ("Dorvin Audio", cell (10, 240, 220, 30));
    drawCaption ("1.0.0", cell (230, 240, 80, 50));
    drawCaption (dateCaption, cell (230, 290, 80, 50));

    // 1.2 times 15 makes 18 units for the middle cell, which is also the tallest of the three on
    // the left.
    g.setFont (g.getCurrentFont().withHeight (1.2f * lookAndFeel->fontHeight));
    drawCaption ("Glimberry Bastowhelm", cell (10, 270, 220, 40));

    // Drawn last, so that the pictures lie over the grid and the title block.
    for (auto* picture : { microphoneDrawable.get(), line1Drawable.get(), line2Drawable.get(), logo.get() })
        if (picture != nullptr)
            picture->draw (g, 1.0f);
}
