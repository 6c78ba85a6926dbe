#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <functional>
#include <memory>

// The processor's preset manager: factory presets from the embedded resources, user preset files
// under the documents folder, the preset menu, and the current preset name with its edited marker.
class DorvinPresets : public juce::AudioProcessorParameter::Listener,
                      public juce::Value::Listener,
                      private juce::Timer
{
public:
    // Shows the chooser and hands the chosen file (empty when cancelled) to the completion.
    using ChooserLauncher = std::function<void (juce::FileChooser&, std::function<void (const juce::File&)>)>;

    DorvinPresets();
    ~DorvinPresets() override;

    // Any thread, the audio thread under host automation: touches atomics only.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void valueChanged (juce::Value&) override;

    // Any thread; the new name is published after the tree and the load time.
    virtual void loadPreset (juce::String name, bool isUserPreset);
    virtual void savePreset (juce::Component& parent);

    // Message thread.
    void deletePreset (juce::Component* parent);
    void populatePresets();
    void addUserFilesToMenu (juce::File folder);
    void loadPresetFromComboBox();
    // Starts the display timer, or restarts it for a new editor's box.
    void startDisplayTimer();

    juce::String productName;
    juce::String presetExtension;

private:
    class PresetName;
    juce::ReferenceCountedObjectPtr<PresetName> presetName;

public:
    // Backed by a thread-safe source: read and assigned on any thread. Its listeners are called
    // on the message thread; the preset manager registers the only one, at construction.
    juce::Value presetValue;
    juce::PopupMenu presetMenu;
    juce::PopupMenu userMenu;
    std::shared_ptr<juce::ComboBox> presetBox;
    juce::AudioProcessorValueTreeState* apvts = nullptr;
    std::unique_ptr<juce::FileChooser> presetChooser;
    int factoryPresetCount = 0;
    std::atomic<juce::int64> lastLoadTimeMs { 0 };

    // Opens the "Save as" dialog; tests replace it to answer without a native dialog.
    ChooserLauncher launchChooser;

private:
    void timerCallback() override;
    void showPresetName();
    juce::File userPresetFolder() const;
    void loadUserPreset (const juce::String& name);
    void loadFactoryPreset (const juce::String& name);
    void replaceTreeWith (std::unique_ptr<juce::XmlElement> xml);
    void saveToFile (const juce::File& file);
    juce::File withPresetExtension (const juce::File& file) const;
    int nextUserMenuId() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DorvinPresets)
};
