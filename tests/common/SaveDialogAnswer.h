#pragma once

#include "DorvinPresets.h"

#include <functional>

// Answers the preset manager's "Save as" dialog with the file, as the user would, without a native
// dialog; an empty file cancels it.
inline void answerSaveDialogWith (DorvinPresets& presets, const juce::File& file)
{
    presets.launchChooser = [file] (juce::FileChooser&, std::function<void (const juce::File&)> completion)
    { completion (file); };
}
