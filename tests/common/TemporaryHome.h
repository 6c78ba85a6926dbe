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

        // A name of its own: test programs run side by side, and a free name that two of them
        // see at once would give both the same folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("glimberry-home-" + juce::Uuid().toString());
        folder.createDirectory();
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
