/*
 * Clicks the buttons of the editor's preset bar and checks what they load, save, ask or randomise.
 * The set-up stores one user preset and then opens the editor, so the preset box lists it after
 * the factory ones. Tests put a name in the box with show(), click, pump messages and read the
 * result from the processor, the box or the preset folder.
 */
#include "EditorFixture.h"
#include "MessageWindow.h"
#include "SaveDialogAnswer.h"

#include <optional>

namespace
{
class PresetBarTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // One user preset, so the menu ids run 1 ("Init") .. 16 (factory) and 17 ("Mine").
        setParameterValue (processor.apvts, "quality", 33.0f);
        // The file is written before the editor opens, as the tests count on the box listing
        // "Mine" from the start.
        auto folder = home.userPresetFolder();
        folder.createDirectory();
        processor.apvts.copyState().createXml()->writeTo (
            folder.getChildFile ("Mine.GlimberryBastowhelmPreset"));
        // Differs from the 33 stored in "Mine", so loading that file shows in the parameter.
        setParameterValue (processor.apvts, "quality", 100.0f);

        processor.windowSize = 720;
        openEditor();
    }

    // Makes name the current preset and waits until the box shows it.
    void show (const juce::String& name)
    {
        // Changes the name alone and loads no preset. A failed wait ends this helper, not the test
        // that called it.
        processor.presetValue = name;
        ASSERT_TRUE (pumpMessagesUntil ([this, name] { return editor->presetBox->getText() == name; }, 2000));
    }

    // The preset a click loaded, or nothing when it loaded none.
    std::optional<juce::String> loadedBy (juce::Button& button)
    {
        // Zero serves as the mark for "nothing loaded": a load during the click replaces it, even
        // when the preset's name stays the same.
        processor.lastLoadTimeMs = 0;
        click (button);
        pumpMessagesFor (20);

        if (processor.lastLoadTimeMs.load() == 0)
            return std::nullopt;

        return processor.presetValue.toString();
    }
};

TEST_F (PresetBarTest, LastAndNextWalkTheMenuIdsWithoutWrappingAround)
{
    const struct
    {
        const char* shown;
        bool next;
        // Empty when the click must load nothing, as at either end of the list.
        std::optional<juce::String> loaded;
    } cases[] = {
        { "Init", false, std::nullopt },
        { "Init", true, "Alien Geiger Percussion" },
        { "Flicker", false, "Drumth" },
        { "Zib-Fi Piano", true, "Mine" },
        { "Mine", true, std::nullopt },
        { "Mine", false, "Zib-Fi Piano" },
        // An edited name steps from its unedited preset.
        { "Flicker*", true, "Industrial" },
        { "Flicker*", false, "Drumth" },
        // A name without an item: "Next" starts at the top, "Last" does nothing.
        { "*deleted*", true, "Init" },
        { "*deleted*", false, std::nullopt },
    };

    // Ids 1 to 16 for "Init" and the factory presets plus 17 for "Mine"; the cases below depend on
    // this order.
    ASSERT_EQ (editor->presetBox->getNumItems(), 17);

    for (const auto& c : cases)
    {
        show (c.shown);
        const auto loaded = loadedBy (c.next ? *editor->nextButton : *editor->lastButton);

        EXPECT_EQ (loaded, c.loaded) << (c.next ? "Next" : "Last") << " from " << c.shown;
    }
}

TEST_F (PresetBarTest, NextIntoTheUserPresetsLoadsTheUserFile)
{
    show ("Zib-Fi Piano");
    EXPECT_EQ (loadedBy (*editor->nextButton), juce::String ("Mine"));
    // The set-up left the parameter at 100, so 33 can only come from the file, not from a mere
    // change of name.
    EXPECT_EQ (parameterValue (processor.apvts, "quality"), 33.0f);
}

TEST_F (PresetBarTest, SaveWritesTheChosenFileAndShowsItsName)
{
    const auto file = home.userPresetFolder().getChildFile ("Saved.GlimberryBastowhelmPreset");
    // Has to be in place before the click, which asks for the file.
    answerSaveDialogWith (processor, file);

    click (*editor->saveButton);
    // The result is not checked here, because the expectations below report a timeout in clearer
    // terms.
    pumpMessagesUntil ([this] { return editor->presetBox->getText() == "Saved"; }, 2000);

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (editor->presetBox->getText(), "Saved");
}

TEST_F (PresetBarTest, DeleteAsksOverTheEditorOnlyForAUserPreset)
{
    show ("Init");
    click (*editor->deleteButton);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a factory preset has no file";

    show ("Mine");
    click (*editor->deleteButton);
    // Gives null both when nothing is modal and when something other than the question is.
    auto* question = dynamic_cast<MessageWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getParentComponent(), editor.get());
    EXPECT_EQ (question->getBounds(), editor->getLocalBounds());

    // Cancelled: the question deletes itself once the modal manager has delivered the answer.
    juce::Component::SafePointer<MessageWindow> window (question);
    question->exitModalState (0);
    EXPECT_TRUE (pumpMessagesUntil ([&window] { return window == nullptr; }, 2000));
    EXPECT_TRUE (home.userPresetFolder().getChildFile ("Mine.GlimberryBastowhelmPreset").existsAsFile());
}

TEST_F (PresetBarTest, EachRandomButtonRandomisesItsOwnList)
{
    // Splits the parameters by whether their id starts with "step" and returns the current values
    // of one side, in a fixed order, so two snapshots of the same side compare directly.
    const auto snapshot = [this] (bool steps)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();

            if (id.startsWith ("step") == steps)
                values.push_back (parameter->getValue());
        }

        return values;
    };

    // The step randomiser sits on the sequencer page, so its tab is opened first.
    click (editor->seqTab);
    auto steps = snapshot (true);
    auto others = snapshot (false);
    click (*editor->stepRandomButton);
    EXPECT_NE (snapshot (true), steps);
    EXPECT_EQ (snapshot (false), others) << "the step randomiser touches the steps only";

    // Taken afresh, so the comparison below covers the second button's click alone.
    others = snapshot (false);
    click (*editor->randomButton);
    EXPECT_NE (snapshot (false), others);
}
} // namespace
