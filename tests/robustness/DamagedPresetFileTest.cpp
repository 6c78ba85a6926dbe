/*
 * Turns the processor's state into preset text once, then in each case damages a copy, writes it
 * as a preset file and has the processor load it by name. One processor serves the whole campaign,
 * so the valid state that the closing checks restore is also the state the next case starts from.
 * The file is deleted at the end of a case, so the next load cannot find it.
 */
#include "ProcessorChecks.h"
#include "ProcessorTestSupport.h"
#include "RobustnessCampaign.h"
#include "TemporaryHome.h"
#include "XmlDamage.h"

#include <gtest/gtest.h>

using namespace Robustness;

// Damaged files in the user preset folder of a temporary home, loaded by name as the menu does.
TEST (DamagedPresetFile, LeavesTheProcessorSoundAndAValidStateRestoringExactly)
{
    // Declared before the processor, so the temporary home exists when the processor is built and
    // is still there when it is destroyed.
    TemporaryHome home;
    auto processor = ProcessorTest::makePreparedProcessor();
    const auto valid = editedState();
    restore (*processor, valid);
    const auto presetText = processor->apvts.copyState().createXml()->toString().toStdString();
    const auto folder = home.userPresetFolder();

    runCampaign (
        "DamagedPresetFile", 1500, 30,
        [&] (Case& current)
        {
            auto text = presetText;
            auto description = chance (current.random, 0.2) ? damageBytes (text, current.random)
                                                            : damageXml (text, current.random);

            // Files below sub-folders are matched by name too.
            const auto name = juce::String::fromUTF8 (
                pick (current.random,
                      std::array<const char*, 4> {
                          "Damaged", "Damaged \xc3\xa9t\xc3\xa9", "Sub/Damaged",
                          "A name long enough to be near what file systems take for a single file name" }));
            const auto file = folder.getChildFile (name + processor->presetExtension);
            file.getParentDirectory().createDirectory();
            // A failed write leaves only this lambda; the campaign then sees the failure and
            // stops.
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

            // "Sub/Damaged" is written below the folder Sub but loaded as "Damaged"; a name
            // without a slash stays whole.
            const auto loadedName = name.fromLastOccurrenceOf ("/", false, false);
            current.describe ("file \"" + name.toStdString() + "\": " + description);
            processor->loadPreset (loadedName, true);
            expectSoundAfterCase (*processor, valid, 512);
            file.deleteFile();
        });
}
