#pragma once

#include <JuceHeader.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points HOME at a fresh folder for the object's lifetime: without an XDG user-dirs file there,
// the framework takes HOME/Documents as the documents folder, so the user preset folder is the
// test's own.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;

        // Named and made in one step, so test programs run side by side never share one.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("glimberry-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (const auto* made = mkdtemp (pattern.data()))
            folder = juce::File (juce::String (made));
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previous.has_value())
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

    juce::File userPresetFolder() const
    {
        return folder.getChildFile ("Documents/Dorvin Audio/Glimberry Bastowhelm/User Presets");
    }

    juce::File folder;

private:
    std::optional<std::string> previous;
};
