// Writes the factory preset files that are embedded in the plug-in.
#include "FactoryPresets.h"
#include "JuceAssertions.h"

#include <iostream>

// Builds each factory preset's data in memory, then writes it to the folder given as the one
// argument. The first failure ends the run with exit code 1, leaving files already written in
// place; wrong usage returns 2.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: PresetGenerator <output folder>\n";
        return 2;
    }

    stopOnJuceAssertions();
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (folder.createDirectory().failed())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& preset : getFactoryPresets())
    {
        juce::MemoryBlock data;
        const auto result = createFactoryPresetFileData (preset, data);
        const auto file = folder.getChildFile (getFactoryPresetFileName (preset));

        // The result is tested first, so a preset that failed to build never replaces an existing
        // file.
        if (result.failed() || !file.replaceWithData (data.getData(), data.getSize()))
        {
            std::cerr << (result.failed() ? result.getErrorMessage()
                                          : "cannot write " + file.getFullPathName())
                      << "\n";
            return 1;
        }

        std::cout << file.getFileName() << ": " << data.getSize() << " bytes\n";
    }

    return 0;
}
