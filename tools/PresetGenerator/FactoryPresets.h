#pragma once

#include <JuceHeader.h>

#include <vector>

struct ParameterSetting
{
    const char* id;
    float value;
};

// A factory preset: the values that differ from the parameter defaults, and the step values
// from "step1" up to the last step that differs from its default.
struct FactoryPreset
{
    const char* name;
    std::vector<ParameterSetting> settings;
    std::vector<float> steps;
};

// The 16 factory presets in the order of the embedded resources.
const std::vector<FactoryPreset>& getFactoryPresets();

// Sets the preset's values on a tree that holds the defaults; each value goes through its
// parameter, so it lands on the parameter's own grid. Fails on an id the tree does not know.
juce::Result applyFactoryPreset (juce::AudioProcessorValueTreeState& tree, const FactoryPreset& preset);

// The preset file of the tree's state, written the way the preset manager saves a preset.
juce::MemoryBlock createPresetFileData (juce::AudioProcessorValueTreeState& tree);

// The preset file of a factory preset, made on a fresh instance of the plug-in's parameter tree.
juce::Result createFactoryPresetFileData (const FactoryPreset& preset, juce::MemoryBlock& data);

// The file name of a factory preset: its name followed by the preset extension.
juce::String getFactoryPresetFileName (const FactoryPreset& preset);
