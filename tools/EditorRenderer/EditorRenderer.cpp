// Usage: EditorRenderer <output folder>
// Writes editor-<width>x<height>-<view>.png for the views main, lfo, seq and env.
#include "JuceAssertions.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "QuietXErrors.h"

#include <JuceHeader.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void runMessagesFor (int milliseconds)
{
    // Nothing else here runs a message loop, so queued callbacks, timers and repaints are
    // delivered only during these calls.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A host's first steps: construct, prepare (which loads "Init") and process a little silence, so
// the knobs have published values to show.
void prepare (FenwoldanAudioProcessor& processor)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // 20 blocks of 512 samples are 10240 samples, about 213 ms at 48 kHz.
    for (int i = 0; i < 20; ++i)
    {
        // processBlock writes its output into the same buffer, which would otherwise be the next
        // block's input.
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so an old image has to go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

bool renderSize (FenwoldanAudioProcessor& processor, int width, const juce::File& folder)
{
    processor.windowSize = width;
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<FenwoldanAudioProcessorEditor*> (created.get());

    if (editor == nullptr)
        return false;

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessagesFor (200);

    const std::pair<const char*, const char*> views[]
        = { { "main", "" }, { "lfo", "LFO" }, { "seq", "SEQ" }, { "env", "ENV" } };
    // Named by the size the editor really has, which need not be the width asked for.
    const auto stem
        = "editor-" + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight());
    auto ok = true;

    for (const auto& [name, page] : views)
    {
        juce::TextButton* tabs[] = { &editor->lfoTab, &editor->seqTab, &editor->envTab };
        juce::Button* tab = nullptr;

        // A page that matches no tab's text leaves tab null, and SetModKey is then called with the
        // null.
        for (auto* candidate : tabs)
            if (juce::String (page).equalsIgnoreCase (candidate->getButtonText()))
                tab = candidate;

        editor->SetModKey (page, tab);
        runMessagesFor (100);

        const auto file = folder.getChildFile (stem + "-" + name + ".png");
        const auto written = writePng (editor->createComponentSnapshot (editor->getLocalBounds()), file);
        std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
        // One failed image makes the result false for good, but the remaining views are still
        // written.
        ok = ok && written;
    }

    // As a host's wrapper does before it deletes the editor.
    editor->removeFromDesktop();
    // The processor keeps a pointer to its active editor, so it is told while the editor still
    // exists; created deletes it on return.
    processor.editorBeingDeleted (editor);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: EditorRenderer <output folder>" << std::endl;
        return 2;
    }

    stopOnJuceAssertions();
    // Declared ahead of the processors and editors, so JUCE shuts down only after they are all
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();

    // A home of its own, so the renders show no user presets of this machine.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("editor-renderer-home", "", false);
    home.createDirectory();
    // Set before the first processor is constructed, so that even its constructor sees the
    // temporary home.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // A relative argument is resolved against the working directory; getChildFile takes an
    // absolute path as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    auto ok = true;

    // Each width gets a fresh processor, so no editor or state carries over from the size before.
    for (const auto width : { 410, 720, 1000 })
    {
        FenwoldanAudioProcessor processor;
        prepare (processor);
        // renderSize stands left of the && so that it runs even when an earlier width has failed.
        ok = renderSize (processor, width, folder) && ok;
    }

    // The last processor is gone by now, so none is left using the folder.
    home.deleteRecursively();
    return ok ? 0 : 1;
}
