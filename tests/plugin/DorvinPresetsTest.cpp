/*
 * Runs the processor's preset functions on real files in a temporary home folder and checks the
 * parameters, files, menu and preset name they leave behind. The tests share one fixture, which
 * builds a fresh processor per test and can write preset files without going through the save
 * function. A load replaces the parameters, stamps the load time and then sets the name; a later
 * parameter change compares itself with that stamp and may put a star on the name. The combo box
 * learns the name through messages, so checks of its text pump the message loop, while parameters
 * and name can be read at once. The last group repeats loads and changes on other threads.
 */
#include "DamagedXml.h"
#include "MessageLoop.h"
#include "MessageWindow.h"
#include "PluginProcessor.h"
#include "SaveDialogAnswer.h"
#include "TemporaryHome.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace
{
const juce::String extension (".GlimberryBastowhelmPreset");

// Takes the value in the parameter's own units, such as 37 for mix, and converts it because
// setValueNotifyingHost expects 0 to 1. Listeners are told as they are for host automation, which
// is what can mark the preset name. The id must exist, since the pointer is used unchecked.
void setParameter (FenwoldanAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Walks all sub-menus as well. Entries with ID 0, such as sub-menu headings, cannot be chosen and
// are left out, so the result can be compared with the box's item count.
std::vector<int> itemIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;

    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        if (item.getItem().itemID != 0)
            ids.push_back (item.getItem().itemID);

    return ids;
}

// Looks at one level only; deeper menus are reached by nesting calls. The result belongs to the
// menu item, so it must not be kept across a call that rebuilds the menu. It is null when there is
// no such sub-menu, and callers that dereference it directly count on its being there.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        if (item.getItem().subMenu != nullptr && item.getItem().text == name)
            return item.getItem().subMenu.get();

    return nullptr;
}

// The entries of one menu level in order: item texts, and sub-menu names in brackets.
juce::StringArray entries (const juce::PopupMenu& menu)
{
    juce::StringArray result;

    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        result.add (item.getItem().subMenu != nullptr ? "[" + item.getItem().text + "]"
                                                      : item.getItem().text);

    return result;
}

// Searches the sub-menus too and returns the first match in menu order, so for a name that is both
// a factory and a user preset the caller should pass the sub-menu it means. 0 stands for not
// found, as no selectable item has that ID.
int idOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        if (item.getItem().text == text && item.getItem().itemID != 0)
            return item.getItem().itemID;

    return 0;
}

// Folders are listed along with files, so comparing two results also reveals a folder that was
// created or removed. Changed file contents do not show, as only paths are collected.
std::set<juce::String> filesBelow (const juce::File& folder)
{
    std::set<juce::String> paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        paths.insert (file.getFullPathName());

    return paths;
}

class DorvinPresetsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // A test may end with its question still open. Dismissing a window takes effect through
        // the message loop, so the loop is pumped until the editor has no such child, and all this
        // happens while the editor and processor still exist.
        for (auto* window : openWindows())
            window->exitModalState (0);

        pumpMessagesUntil ([this] { return openWindows().empty(); }, 2000);

        if (editor.isOnDesktop())
            editor.removeFromDesktop();
    }

    juce::File documents() const { return home.folder.getChildFile ("Documents"); }
    juce::File productFolder() const
    {
        return documents().getChildFile ("Dorvin Audio").getChildFile ("Glimberry Bastowhelm");
    }
    juce::File userFolder() const { return productFolder().getChildFile ("User Presets"); }
    juce::File userFile (const juce::String& name) const
    {
        return userFolder().getChildFile (name + extension);
    }

    // The name as the processor holds it, including a star; the box may still show an older one
    // until messages have run.
    juce::String currentName() const { return processor->presetValue.toString(); }
    float value (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float newValue) { setParameter (*processor, id, newValue); }

    // populatePresets leaves the disk alone while there is no box, so the box has to be set first.
    // With one attached, the call also creates the user preset folder, which is why tests take
    // their file snapshots after this.
    void attachBox()
    {
        processor->presetBox = std::make_shared<juce::ComboBox>();
        processor->populatePresets();
    }

    juce::ComboBox& box() const { return *processor->presetBox; }
    juce::PopupMenu& rootMenu() const { return *box().getRootMenu(); }

    // The text arrives by message rather than during the call that changes the name, so this waits
    // up to two seconds and returns false if the text never appears.
    bool boxShows (const juce::String& text)
    {
        return pumpMessagesUntil ([this, text] { return box().getText() == text; }, 2000);
    }

    // Answers the "Save as" dialog with the file; an empty file cancels it.
    void saveAs (const juce::File& file)
    {
        // The answer has to be in place before savePreset asks for a file. Tests read the file and
        // the name straight afterwards, so they also rely on the save being complete when
        // savePreset returns.
        answerSaveDialogWith (*processor, file);
        processor->savePreset (editor);
    }

    // A preset file of the current parameters with some of them replaced.
    void writePreset (const juce::File& file, const std::map<juce::String, float>& values,
                      const juce::String& rootTag = "Pemberlock")
    {
        // Starting from the processor's own state gives a file with the full set of parameters;
        // the processor itself is not changed.
        auto xml = processor->apvts.copyState().createXml();
        xml->setTagName (rootTag);

        // An id in the map that matches no parameter is passed over silently, so a misspelt one
        // leaves the file at the current value.
        for (auto* parameter : xml->getChildIterator())
            if (const auto found = values.find (parameter->getStringAttribute ("id")); found != values.end())
                parameter->setAttribute ("value", found->second);

        file.getParentDirectory().createDirectory();
        // A fatal assertion in a helper returns from the helper only; the calling test is marked
        // as failed but goes on.
        ASSERT_TRUE (xml->writeTo (file));
    }

    // Ten seconds is far beyond the 200 ms in which changes count as part of a load, so the next
    // parameter change marks the name.
    void loadedLongAgo() { processor->lastLoadTimeMs = juce::Time::currentTimeMillis() - 10000; }

    void showEditor()
    {
        editor.setBounds (0, 0, 720, 350);
        editor.setVisible (true);
        editor.addToDesktop (0);
    }

    // Finds direct children of the editor only; a modal window placed elsewhere needs the modal
    // component count instead.
    std::vector<MessageWindow*> openWindows() const
    {
        std::vector<MessageWindow*> windows;

        for (auto* child : editor.getChildren())
            if (auto* window = dynamic_cast<MessageWindow*> (child))
                windows.push_back (window);

        return windows;
    }

    // Members are built in this order and destroyed in reverse, so the temporary folder is there
    // before the processor is constructed and stays until after it has gone.
    TemporaryHome home;
    std::unique_ptr<FenwoldanAudioProcessor> processor = std::make_unique<FenwoldanAudioProcessor>();
    juce::Component editor;
};

//==============================================================================
TEST_F (DorvinPresetsTest, SavedPresetIsAPresetFileThatReloadsEveryParameter)
{
    attachBox();
    set ("mix", 37.0f);
    set ("mSize", 150.0f);
    set ("rateSyncS", 3.0f);
    set ("limit", 0.0f);

    saveAs (userFile ("Mine"));

    const auto text = userFile ("Mine").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Pemberlock>\r\n"
                                  "  <PARAM id=\"attack\" value=\"0.0\"/>\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\n</Pemberlock>\r\n"));
    EXPECT_TRUE (text.contains ("  <PARAM id=\"mix\" value=\"37.0\"/>\r\n"));
    // With all CR LF pairs removed, any line feed left over would be a bare one, so this proves
    // that the line endings are uniform.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    juce::StringArray lines;
    lines.addLines (text.trimEnd());
    EXPECT_EQ (lines.size(), 140); // declaration, empty line, the root's two tags and 136 parameters
    EXPECT_EQ (lines.indexOf ("  <PARAM id=\"syncS\" value=\"1.0\"/>"), 138);

    EXPECT_EQ (currentName(), "Mine");
    EXPECT_TRUE (boxShows ("Mine"));
    // Init and the 15 factory presets hold IDs 1 to 16, so the first user preset gets 17.
    EXPECT_EQ (box().getSelectedId(), 17);

    // All four values are moved away from the saved ones first; otherwise a load that did nothing
    // would pass.
    set ("mix", 5.0f);
    set ("mSize", 60.0f);
    set ("rateSyncS", 12.0f);
    set ("limit", 1.0f);
    processor->loadPreset ("Mine", true);

    EXPECT_EQ (value ("mix"), 37.0f);
    EXPECT_EQ (value ("mSize"), 150.0f);
    EXPECT_EQ (value ("rateSyncS"), 3.0f);
    EXPECT_EQ (value ("limit"), 0.0f);
    EXPECT_EQ (currentName(), "Mine");
}

TEST_F (DorvinPresetsTest, SavingOverAnExistingPresetReplacesIt)
{
    attachBox();
    set ("mix", 37.0f);
    saveAs (userFile ("Mine"));
    set ("mix", 80.0f);
    saveAs (userFile ("Mine"));

    set ("mix", 5.0f);
    processor->loadPreset ("Mine", true);

    EXPECT_EQ (value ("mix"), 80.0f);
    EXPECT_EQ (entries (*subMenu (rootMenu(), "User")), juce::StringArray ("Mine"));
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true).size(), 1);
    EXPECT_TRUE (boxShows ("Mine"));
}

TEST_F (DorvinPresetsTest, CancelledSaveChangesNoFileMenuOrName)
{
    attachBox();
    // The box is still blank because no message has run yet. Giving it a text makes a change
    // caused by the cancelled save visible.
    box().setText ("Init", juce::dontSendNotification);
    const auto itemsBefore = box().getNumItems();
    const auto filesBefore = filesBelow (home.folder);

    saveAs (juce::File());
    // Lets messages that the cancelled save may have posted arrive before the checks that nothing
    // changed.
    pumpMessagesFor (50);

    EXPECT_EQ (filesBelow (home.folder), filesBefore);
    EXPECT_EQ (box().getNumItems(), itemsBefore);
    EXPECT_EQ (box().getText(), "Init");
    EXPECT_EQ (currentName(), "Init");
}

TEST_F (DorvinPresetsTest, SaveWritesWhereTheUserChoseAndMakesMissingFolders)
{
    attachBox();
    const auto chosen = userFolder().getChildFile ("New Folder").getChildFile ("Deep" + extension);

    saveAs (chosen);

    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (currentName(), "Deep");
    EXPECT_EQ (entries (*subMenu (*subMenu (rootMenu(), "User"), "New Folder")), juce::StringArray ("Deep"));
}

TEST_F (DorvinPresetsTest, SaveWithoutTheExtensionAddsItSoThePresetIsListed)
{
    attachBox();
    set ("mix", 37.0f);

    // The dot makes ".Name" look like an extension. The preset extension must be appended to it
    // and not put in its place, or the preset would be called "Typed".
    saveAs (userFolder().getChildFile ("Typed.Name"));

    EXPECT_TRUE (userFile ("Typed.Name").existsAsFile());
    EXPECT_FALSE (userFolder().getChildFile ("Typed.Name").existsAsFile());
    EXPECT_EQ (currentName(), "Typed.Name");
    EXPECT_EQ (entries (*subMenu (rootMenu(), "User")), juce::StringArray ("Typed.Name"));
}

//==============================================================================
struct DeleteAnswer
{
    const char* button;
    bool fileRemoved;
    const char* nameAfter;
};

// Runs once per button, from the same saved preset, so both answers meet identical files and
// menus.
class DorvinPresetsDelete : public DorvinPresetsTest, public testing::WithParamInterface<DeleteAnswer>
{
};

TEST_P (DorvinPresetsDelete, AsksFirstAndDeletesOnlyWhenConfirmed)
{
    showEditor();
    attachBox();
    saveAs (userFile ("Mine"));
    ASSERT_EQ (currentName(), "Mine");

    processor->deletePreset (&editor);

    const auto windows = openWindows();
    ASSERT_EQ (windows.size(), 1u);
    auto* window = windows.front();
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (window->getBounds(), editor.getLocalBounds());
    // The question alone must not touch the file; it may go only after the answer.
    EXPECT_TRUE (userFile ("Mine").existsAsFile());

    // The button is found by its label, because the window is seen here only through its child
    // components.
    juce::TextButton* answer = nullptr;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == GetParam().button)
            answer = button;

    ASSERT_NE (answer, nullptr);
    // triggerClick posts the click instead of running it, so the window is still open on return
    // and has to be waited for.
    answer->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return openWindows().empty(); }, 2000));
    // Messages still queued when the window goes get time to run before files, name and menu are
    // compared.
    pumpMessagesFor (20);

    EXPECT_EQ (userFile ("Mine").existsAsFile(), !GetParam().fileRemoved);
    EXPECT_EQ (currentName(), GetParam().nameAfter);
    EXPECT_EQ (idOf (rootMenu(), "Mine") != 0, !GetParam().fileRemoved);
    EXPECT_TRUE (boxShows (GetParam().nameAfter));
}

INSTANTIATE_TEST_SUITE_P (Answers, DorvinPresetsDelete,
                          testing::Values (DeleteAnswer { "Delete", true, "*deleted*" },
                                           DeleteAnswer { "Cancel", false, "Mine" }));

TEST_F (DorvinPresetsTest, DeleteWithoutATopLevelUserFileShowsNothing)
{
    showEditor();
    writePreset (userFile ("Mine"), {});
    writePreset (userFolder().getChildFile ("Drums").getChildFile ("Kick" + extension), {});
    const auto filesBefore = filesBelow (home.folder);

    // None of these names a file directly in the user folder: Kick lies in a sub-folder and Drumth
    // is a factory preset. "Mine*" is the marked name of an existing file, and would match that
    // file if the star were used as a wildcard.
    for (const auto* name : { "Mine*", "*deleted*", "Drumth", "Kick", "" })
    {
        processor->presetValue = name;
        processor->deletePreset (&editor);

        EXPECT_TRUE (openWindows().empty()) << name;
        // Also catches a modal window that is not a child of the editor.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << name;
    }

    EXPECT_EQ (filesBelow (home.folder), filesBefore);
}

// Names from a host session or the menu never reach a file outside the user preset folder,
// nor a file in one of its sub-folders through a path.
TEST_F (DorvinPresetsTest, NamesThatAreNoPlainFileNameMatchNoFile)
{
    showEditor();
    // Relative to the user folder, "../Outside" lands in the product folder and "../../../../Top"
    // climbs past Documents to the temporary home, the same place as the absolute path after it.
    const juce::String names[]
        = { "../Outside", "../../Escape", "../../../../Top", home.folder.getFullPathName() + "/Top",
            "Drums/Kick", "..",           "..\\Outside",     "./Mine" };

    // The files are really created where the paths lead, so a lookup that just joined folder and
    // name would find them and the test would notice.
    for (const auto& name : names)
        writePreset (userFolder().getChildFile (name + extension), { { "mix", 11.0f } });

    const auto filesBefore = filesBelow (home.folder);

    for (const auto& name : names)
    {
        processor->presetValue = name;
        processor->deletePreset (&editor);
        EXPECT_TRUE (openWindows().empty()) << name;

        // The files carry 11, so a mix still at 50 shows that none was loaded. The refused name
        // nevertheless becomes the current one.
        set ("mix", 50.0f);
        processor->loadPreset (name, true);
        EXPECT_EQ (value ("mix"), 50.0f) << name;
        EXPECT_EQ (currentName(), name);
    }

    EXPECT_EQ (filesBelow (home.folder), filesBefore);
}

//==============================================================================
// Changes a parameter with the last load the given time ago; retried until the clock did not
// tick in between, so the time the marker sees is exactly that.
std::optional<juce::String> nameAfterChange (FenwoldanAudioProcessor& processor, juce::int64 sinceLoadMs)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // An earlier attempt may already have starred the name, so it is put back each time.
        processor.presetValue = "Drumth";
        const auto now = juce::Time::currentTimeMillis();
        processor.lastLoadTimeMs = now - sinceLoadMs;
        setParameter (processor, "gain", (float) (attempt % 10));

        // If the clock reads the same before and after the change, any reading in between was the
        // same too, and the elapsed time was exactly sinceLoadMs.
        if (juce::Time::currentTimeMillis() == now)
            return processor.presetValue.toString();
    }

    ADD_FAILURE() << "the clock ticked on every attempt";
    // An empty optional equals no string, so the caller's comparison fails as well.
    return {};
}

struct MarkerCase
{
    juce::int64 sinceLoadMs;
    const char* expectedName;
};

class DorvinPresetsMarker : public DorvinPresetsTest, public testing::WithParamInterface<MarkerCase>
{
};

TEST_P (DorvinPresetsMarker, ChangesMoreThan200MsAfterALoadMarkTheName)
{
    EXPECT_EQ (nameAfterChange (*processor, GetParam().sinceLoadMs), juce::String (GetParam().expectedName));
}

// The values sit on both sides of the limit: at exactly 200 ms a change still belongs to the load,
// and at 201 ms it earns a star.
INSTANTIATE_TEST_SUITE_P (SinceLoad, DorvinPresetsMarker,
                          testing::Values (MarkerCase { 0, "Drumth" }, MarkerCase { 200, "Drumth" },
                                           MarkerCase { 201, "Drumth*" }, MarkerCase { 60000, "Drumth*" }));

TEST_F (DorvinPresetsTest, ANameGetsOneMarkerAndANameWithAStarNone)
{
    // A star anywhere in the name prevents another, so "A*B" stays as it is, while an empty name
    // becomes a lone star.
    const std::pair<const char*, const char*> cases[]
        = { { "Drumth", "Drumth*" }, { "*deleted*", "*deleted*" }, { "A*B", "A*B" }, { "", "*" } };

    for (const auto& [name, expected] : cases)
    {
        processor->presetValue = name;
        loadedLongAgo();

        // Repeated changes show that the star from the first one stops the next two from adding
        // more.
        for (int i = 0; i < 3; ++i)
            set ("gain", (float) i);

        EXPECT_EQ (currentName(), expected) << name;
    }
}

TEST_F (DorvinPresetsTest, ALoadedNameCarriesNoMarkerFromTheLoadItself)
{
    writePreset (userFile ("Mine"), { { "mix", 11.0f }, { "gain", -6.0f } });
    // With the old stamp this far back, the load's own parameter changes may star the previous
    // name. The name written at the end of the load must replace that.
    loadedLongAgo();

    processor->loadPreset ("Mine", true);
    ASSERT_EQ (value ("mix"), 11.0f);
    EXPECT_EQ (currentName(), "Mine");

    // This change follows the load within the 200 ms, so it leaves the name unmarked.
    set ("gain", 3.0f);
    EXPECT_EQ (currentName(), "Mine");
}

//==============================================================================
struct UnknownName
{
    const char* name;
    bool isUserPreset;
};

class DorvinPresetsUnknownName : public DorvinPresetsTest, public testing::WithParamInterface<UnknownName>
{
};

TEST_P (DorvinPresetsUnknownName, ChangesNoParameterButBecomesTheCurrentName)
{
    set ("mix", 42.0f);
    set ("mSize", 77.0f);
    loadedLongAgo();
    const auto before = juce::Time::currentTimeMillis();

    processor->loadPreset (GetParam().name, GetParam().isUserPreset);

    EXPECT_EQ (value ("mix"), 42.0f);
    EXPECT_EQ (value ("mSize"), 77.0f);
    EXPECT_EQ (currentName(), GetParam().name);
    // The stamp was ten seconds old, so only a fresh one passes: even a load that finds nothing
    // counts as a load. Equality is allowed because both readings can fall in the same
    // millisecond.
    EXPECT_GE (processor->lastLoadTimeMs.load(), before);
}

// "init" shows that factory names are matched with their letter case, and Drumth as a user preset
// shows that a user load does not fall back to the factory preset of that name.
INSTANTIATE_TEST_SUITE_P (Names, DorvinPresetsUnknownName,
                          testing::Values (UnknownName { "No Such Preset", false },
                                           UnknownName { "No Such Preset", true }, UnknownName { "", false },
                                           UnknownName { "", true }, UnknownName { "init", false },
                                           UnknownName { "Drumth", true }));

struct RootTag
{
    const char* tag;
    bool applied;
};

class DorvinPresetsRootTag : public DorvinPresetsTest, public testing::WithParamInterface<RootTag>
{
};

TEST_P (DorvinPresetsRootTag, FileIsAppliedOnlyUnderTheStateTypeInAnyLetterCase)
{
    writePreset (userFile ("Case"), { { "mix", 11.0f } }, GetParam().tag);
    set ("mix", 50.0f);

    processor->loadPreset ("Case", true);

    EXPECT_EQ (value ("mix"), GetParam().applied ? 11.0f : 50.0f);
    EXPECT_EQ (currentName(), "Case");
}

// "Pemberlocks" guards against comparing only the beginning of the tag.
INSTANTIATE_TEST_SUITE_P (Tags, DorvinPresetsRootTag,
                          testing::Values (RootTag { "Pemberlock", true }, RootTag { "pemberlock", true },
                                           RootTag { "PEMBERLOCK", true }, RootTag { "Pemberlocks", false },
                                           RootTag { "PARAM", false }));

TEST_F (DorvinPresetsTest, FileThatIsNoXmlChangesNothing)
{
    userFolder().createDirectory();
    // The text breaks off after a readable mix value, so a reader that applied what it had parsed
    // so far would set 11.
    ASSERT_TRUE (userFile ("Broken").replaceWithText ("<Pemberlock><PARAM id=\"mix\" value=\"11.0\""));
    set ("mix", 50.0f);

    processor->loadPreset ("Broken", true);

    EXPECT_EQ (value ("mix"), 50.0f);
    EXPECT_EQ (currentName(), "Broken");
}

// The texts are shared with the state tests through DamagedXml; each becomes a test of its own
// with a readable name.
class DorvinPresetsDamagedXml : public DorvinPresetsTest, public testing::WithParamInterface<DamagedXml::Case>
{
};

TEST_P (DorvinPresetsDamagedXml, IsRefusedInTimeAndChangesNoParameter)
{
    userFolder().createDirectory();
    const auto text = GetParam().text();
    // Written as raw bytes because some texts are deliberately invalid UTF-8, which a conversion
    // through a string could alter.
    ASSERT_TRUE (userFile ("Damaged").replaceWithData (text.data(), text.size()));
    set ("mix", 50.0f);
    // copyState brings pending parameter values into the tree first, so the snapshot already holds
    // mix at 50. Comparing the whole text covers the parameters that are not checked by name.
    const auto before = processor->apvts.copyState().toXmlString();

    // The load runs on a thread with a 256 KB stack, so deep recursion shows up as well as
    // slowness. On a timeout the process ends, so the checks below run only after the load has
    // returned.
    DamagedXml::runBounded (5000, [this] { processor->loadPreset ("Damaged", true); });

    EXPECT_EQ (processor->apvts.copyState().toXmlString(), before);
    EXPECT_EQ (value ("mix"), 50.0f);
}

INSTANTIATE_TEST_SUITE_P (Texts, DorvinPresetsDamagedXml, testing::ValuesIn (DamagedXml::cases()),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (DorvinPresetsTest, ValueThatIsNoFiniteNumberKeepsTheDefaultAndTheRestLoads)
{
    // 1e39 is finite as a double but beyond the float range of about 3.4e38, so it would turn
    // infinite when narrowed.
    for (const auto* text : { "nan", "inf", "-inf", "1e39" })
    {
        writePreset (userFile ("NonFinite"), { { "mix", 11.0f } });
        auto xml = juce::parseXML (userFile ("NonFinite"));
        xml->getChildByAttribute ("id", "mAttack")->setAttribute ("value", text);
        ASSERT_TRUE (xml->writeTo (userFile ("NonFinite")));
        // 40 differs from the default of 0, which tells resetting the parameter apart from leaving
        // it alone.
        set ("mAttack", 40.0f);
        set ("mix", 50.0f);

        processor->loadPreset ("NonFinite", true);

        EXPECT_EQ (value ("mAttack"), 0.0f) << text;
        EXPECT_EQ (value ("mix"), 11.0f) << text;
    }
}

// Hosts compare states to tell whether a session changed.
class DorvinPresetsRootAttribute : public DorvinPresetsTest, public testing::WithParamInterface<const char*>
{
};

TEST_P (DorvinPresetsRootAttribute, LeavesAStateThatKeepsItsBytesOnItsRoundTrip)
{
    auto xml = processor->apvts.copyState().createXml();
    xml->setAttribute (GetParam(), "5");
    userFolder().createDirectory();
    ASSERT_TRUE (xml->writeTo (userFile ("Extra")));
    processor->loadPreset ("Extra", true);

    // The first state is taken after the load, so whatever the load kept of the extra attribute is
    // already in it. The second shows whether restoring that state adds, drops or reorders
    // anything.
    juce::MemoryBlock first, second;
    processor->getStateInformation (first);
    processor->setStateInformation (first.getData(), (int) first.getSize());
    processor->getStateInformation (second);

    EXPECT_EQ (second, first);
}

INSTANTIATE_TEST_SUITE_P (Names, DorvinPresetsRootAttribute,
                          testing::Values ("Preset", "FirstLoad", "WindowSize", "BackgroundColour", "Other"),
                          [] (const auto& test) { return std::string (test.param); });

TEST_F (DorvinPresetsTest, UserLoadSearchesEverySubFolderAndTheLastListedWins)
{
    writePreset (userFile ("Twin"), { { "mix", 11.0f } });
    writePreset (userFolder().getChildFile ("Sub").getChildFile ("Twin" + extension), { { "mix", 22.0f } });
    writePreset (userFolder().getChildFile ("A").getChildFile ("B").getChildFile ("Deep" + extension),
                 { { "mix", 33.0f } });

    // The order of a directory listing depends on the file system, so the expected value comes
    // from the same kind of listing: each match overwrites the one before it, and the last
    // remains.
    float lastListed = 0.0f;
    for (const auto& file : userFolder().findChildFiles (juce::File::findFiles, true))
        if (file.getFileName() == "Twin" + extension)
            lastListed = file.getParentDirectory() == userFolder() ? 11.0f : 22.0f;

    processor->loadPreset ("Twin", true);
    EXPECT_EQ (value ("mix"), lastListed);

    processor->loadPreset ("Deep", true);
    EXPECT_EQ (value ("mix"), 33.0f);
}

TEST_F (DorvinPresetsTest, PresetsListedFromTheProductFolderLoadWhenChosen)
{
    writePreset (productFolder().getChildFile ("Loose" + extension), { { "mix", 11.0f } });
    writePreset (productFolder().getChildFile ("Shared").getChildFile ("Pad" + extension),
                 { { "mix", 22.0f } });
    attachBox();

    for (const auto& [name, mix] : { std::pair<const char*, float> { "Loose", 11.0f }, { "Pad", 22.0f } })
    {
        // Selected without a notification so that the load happens once, through the explicit call
        // below.
        box().setSelectedId (idOf (rootMenu(), name), juce::dontSendNotification);
        processor->loadPresetFromComboBox();

        EXPECT_EQ (value ("mix"), mix) << name;
        EXPECT_EQ (currentName(), name);
    }
}

TEST_F (DorvinPresetsTest, UserPresetFolderWinsOverTheProductFolder)
{
    // The user preset lies one folder deeper than the loose product one, so a winner chosen by
    // depth would be 22 instead of 11.
    writePreset (userFolder().getChildFile ("Sub").getChildFile ("Same" + extension), { { "mix", 11.0f } });
    writePreset (productFolder().getChildFile ("Same" + extension), { { "mix", 22.0f } });
    writePreset (productFolder().getChildFile ("Other").getChildFile ("Same" + extension),
                 { { "mix", 33.0f } });

    processor->loadPreset ("Same", true);

    EXPECT_EQ (value ("mix"), 11.0f);
}

TEST_F (DorvinPresetsTest, UserLoadMakesTheMissingUserFolder)
{
    processor->loadPreset ("Anything", true);

    EXPECT_TRUE (userFolder().isDirectory());
}

//==============================================================================
TEST_F (DorvinPresetsTest, MenuListsUserFoldersWithIdsWithoutGapFrom17)
{
    for (const auto* name : { "Alpha", "Beta" })
        writePreset (userFile (name), {});
    for (const auto* name : { "Kick", "Snare" })
        writePreset (userFolder().getChildFile ("Drums").getChildFile (name + extension), {});
    userFolder().getChildFile ("Empty").createDirectory();
    ASSERT_TRUE (userFolder().getChildFile ("Empty").getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (userFolder().getChildFile ("notes.txt").replaceWithText ("x"));
    // Only one level of sub-folders is listed, so Deep has nothing to show and gets no entry, just
    // like Empty with its text file. Loading by name does search deeper.
    writePreset (
        userFolder().getChildFile ("Deep").getChildFile ("Deeper").getChildFile ("Hidden" + extension), {});
    writePreset (productFolder().getChildFile ("Loose" + extension), {});
    writePreset (productFolder().getChildFile ("Shared").getChildFile ("Pad" + extension), {});

    attachBox();

    EXPECT_EQ (entries (rootMenu()), juce::StringArray ("Init", "[Factory]", "[User]"));
    const auto& user = *subMenu (rootMenu(), "User");
    const auto top = entries (user);
    // Fatal because the lines below read entries by position.
    ASSERT_EQ (top.size(), 5) << top.joinIntoString ("|");
    // Files within one folder come in no fixed order, so they are sorted before comparing, while
    // the order of the groups is checked as it stands.
    juce::StringArray topFiles (top.begin(), 2);
    topFiles.sort (false);
    EXPECT_EQ (topFiles, juce::StringArray ("Alpha", "Beta"));
    EXPECT_EQ (juce::StringArray (top.begin() + 2, 3), juce::StringArray ("[Drums]", "Loose", "[Shared]"));
    auto drums = entries (*subMenu (user, "Drums"));
    drums.sort (false);
    EXPECT_EQ (drums, juce::StringArray ("Kick", "Snare"));
    EXPECT_EQ (entries (*subMenu (user, "Shared")), juce::StringArray ("Pad"));

    auto ids = itemIds (rootMenu());
    std::sort (ids.begin(), ids.end());
    // 16 IDs for Init and the factory presets plus Alpha, Beta, Kick, Snare, Loose and Pad make
    // 22. Sorted, they must be exactly 1 to 22, which rules out gaps and duplicates together.
    std::vector<int> expected (22);
    std::iota (expected.begin(), expected.end(), 1);
    EXPECT_EQ (ids, expected);
    EXPECT_EQ (box().getNumItems(), 22);

    // The user preset folder's own files come first, then its sub-folders', then the product folder's.
    EXPECT_LT (std::max (idOf (user, "Alpha"), idOf (user, "Beta")), idOf (user, "Kick"));
    EXPECT_LT (std::max (idOf (user, "Kick"), idOf (user, "Snare")), idOf (user, "Loose"));
    EXPECT_LT (idOf (user, "Loose"), idOf (user, "Pad"));
}

TEST_F (DorvinPresetsTest, EmptyUserFolderStillGivesAnEnabledUserSubMenu)
{
    attachBox();

    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_EQ (entries (rootMenu()), juce::StringArray ("Init", "[Factory]", "[User]"));
    EXPECT_EQ (entries (*subMenu (rootMenu(), "Factory")).size(), 15);
    EXPECT_EQ (entries (*subMenu (rootMenu(), "User")).size(), 0);

    // JUCE disables a sub-menu entry that has neither items nor an item ID of its own, so an
    // enabled empty User entry does not come by itself.
    for (juce::PopupMenu::MenuItemIterator item (rootMenu()); item.next();)
        EXPECT_TRUE (item.getItem().isEnabled) << item.getItem().text;
}

TEST_F (DorvinPresetsTest, RepopulatingListsEachFileOnce)
{
    writePreset (userFile ("Alpha"), {});
    attachBox();
    processor->populatePresets();
    processor->populatePresets();

    EXPECT_EQ (entries (*subMenu (rootMenu(), "User")), juce::StringArray ("Alpha"));
    EXPECT_EQ (idOf (rootMenu(), "Alpha"), 17);
}

TEST_F (DorvinPresetsTest, PopulatingBeforeAnyBoxTouchesNoFolder)
{
    processor->populatePresets();

    // This also shows that constructing the processor creates no folder.
    EXPECT_FALSE (documents().exists());
}

TEST_F (DorvinPresetsTest, ChoosingFromTheBoxLoadsUserOrFactoryPresetByItsId)
{
    writePreset (userFile ("Drumth"), { { "mix", 11.0f } });
    const auto factoryFile
        = juce::File (GLIMBERRY_RESOURCES_DIR).getChildFile ("presets").getChildFile ("Drumth" + extension);
    const auto factory = juce::XmlDocument::parse (factoryFile);
    ASSERT_NE (factory, nullptr);
    float factoryMix = -1.0f;
    for (auto* parameter : factory->getChildIterator())
        if (parameter->getStringAttribute ("id") == "mix")
            factoryMix = (float) parameter->getDoubleAttribute ("value");
    // Both presets are called Drumth, so mix is what tells them apart; with equal values the test
    // would prove nothing.
    ASSERT_NE (factoryMix, 11.0f);
    attachBox();

    box().setSelectedId (17, juce::dontSendNotification);
    processor->loadPresetFromComboBox();
    EXPECT_EQ (value ("mix"), 11.0f);
    EXPECT_EQ (currentName(), "Drumth");

    // Same text as before but another ID, so a load that went by the text alone could not choose
    // correctly.
    box().setSelectedId (6, juce::dontSendNotification);
    ASSERT_EQ (box().getText(), "Drumth");
    processor->loadPresetFromComboBox();
    EXPECT_EQ (value ("mix"), factoryMix);
}

TEST_F (DorvinPresetsTest, BoxFollowsTheNameAndGetsItBackAfterRepopulating)
{
    attachBox();
    processor->startDisplayTimer();

    processor->presetValue = "Drumth";
    ASSERT_TRUE (boxShows ("Drumth"));
    EXPECT_EQ (box().getSelectedId(), 6);

    processor->populatePresets();
    // Rebuilding the menu blanks the box at once, and the name comes back only when messages run,
    // so this is read before any pumping.
    EXPECT_EQ (box().getText(), "");
    EXPECT_TRUE (boxShows ("Drumth"));

    processor->presetValue = "Nothing Like It";
    EXPECT_TRUE (boxShows ("Nothing Like It"));
    // A text that matches no item is still shown, but selects nothing.
    EXPECT_EQ (box().getSelectedId(), 0);
}

//==============================================================================
// Loads, automation and the host's calls on threads other than the message thread.
class DorvinPresetsCrossThread : public DorvinPresetsTest
{
};

// Records what a parameter listener sees while a load changes that parameter.
struct DuringLoad : juce::AudioProcessorParameter::Listener
{
    explicit DuringLoad (FenwoldanAudioProcessor& p)
        : processor (p)
    {
    }

    // Runs on the thread that loads, in the middle of the parameter change, and so captures the
    // name and stamp of that moment. The fields are plain because the test reads them only after
    // joining the thread.
    void parameterValueChanged (int, float) override
    {
        name = processor.presetValue.toString();
        loadTime = processor.lastLoadTimeMs.load();
    }

    void parameterGestureChanged (int, bool) override { }

    FenwoldanAudioProcessor& processor;
    juce::String name;
    juce::int64 loadTime = 0;
};

TEST_F (DorvinPresetsCrossThread, LoadElsewhereReplacesTreeThenLoadTimeThenName)
{
    attachBox();
    box().setText ("Init", juce::dontSendNotification);
    writePreset (userFile ("Mine"), { { "mix", 11.0f } });
    loadedLongAgo();
    const auto oldLoadTime = processor->lastLoadTimeMs.load();
    DuringLoad seen (*processor);
    processor->apvts.getParameter ("mix")->addListener (&seen);

    std::thread host ([this] { processor->loadPreset ("Mine", true); });
    host.join();
    // The listener is a local that is destroyed before the processor, so it must be taken off
    // here.
    processor->apvts.getParameter ("mix")->removeListener (&seen);

    // The old stamp is ten seconds back, so the load's own change may have starred the old name
    // already. Were the new name written before the new stamp, a change in between would star that
    // one instead.
    EXPECT_TRUE (seen.name == "Init" || seen.name == "Init*") << seen.name;
    EXPECT_EQ (seen.loadTime, oldLoadTime);
    EXPECT_EQ (value ("mix"), 11.0f);
    EXPECT_GT (processor->lastLoadTimeMs.load(), oldLoadTime);
    EXPECT_EQ (currentName(), "Mine");
    // Delivered to the message thread by the name's own change message: no display timer runs.
    EXPECT_TRUE (boxShows ("Mine"));
}

TEST_F (DorvinPresetsCrossThread, MarkerSetOnTheAudioThreadReachesTheBox)
{
    attachBox();
    processor->startDisplayTimer();
    processor->presetValue = "Drumth";
    ASSERT_TRUE (boxShows ("Drumth"));
    loadedLongAgo();

    std::thread audio ([this] { setParameter (*processor, "gain", 6.0f); });
    audio.join();

    EXPECT_EQ (currentName(), "Drumth*");
    EXPECT_TRUE (boxShows ("Drumth*"));
}

TEST_F (DorvinPresetsCrossThread, AutomationDuringProgramChangesAndLoadsKeepsEveryNameWhole)
{
    attachBox();
    processor->startDisplayTimer();
    writePreset (userFile ("Mine"), { { "mix", 11.0f } });
    std::set<juce::String> allowed { "Init", "Mine", "Drumth" };
    for (const auto& name : processor->programNames)
        allowed.insert (name);

    // Nothing between starting the threads and joining them may leave the test early, because
    // destroying a std::thread that is still joinable ends the program.
    std::atomic<bool> stop { false };
    std::thread audio (
        [this, &stop]
        {
            auto* gain = processor->apvts.getParameter ("gain");
            for (int i = 0; i < 200000 && !stop.load(); ++i)
                gain->setValueNotifyingHost ((float) (i % 100) / 100.0f);
        });
    std::thread host (
        [this]
        {
            for (int i = 0; i < 40; ++i)
            {
                processor->setCurrentProgram (i % 16);
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                // Clearing the stamp makes the next gain change count as long after a load, so
                // stars keep being added while names are replaced.
                processor->lastLoadTimeMs = 0;
            }
        });

    // Names are only collected here and checked after the threads have ended, with no assertion in
    // the middle of the run.
    std::vector<juce::String> seen;
    for (int i = 0; i < 40; ++i)
    {
        processor->loadPreset (i % 2 == 0 ? "Mine" : "Drumth", i % 2 == 0);
        processor->lastLoadTimeMs = 0;
        seen.push_back (currentName());
        pumpMessagesFor (1);
        seen.push_back (box().getText());
    }

    // The host thread is joined before the stop flag is set, so that automation goes on during its
    // program changes unless its own count runs out first.
    host.join();
    stop = true;
    audio.join();

    for (const auto& name : seen)
        EXPECT_TRUE (name.isEmpty()
                     || (allowed.count (name.trimCharactersAtEnd ("*")) == 1
                         && (!name.containsChar ('*') || name.indexOfChar ('*') == name.length() - 1)))
            << name;

    // With both threads gone nothing can star the name any more, so the name and the box must
    // settle on the plain one.
    processor->loadPreset ("Init", false);
    EXPECT_EQ (currentName(), "Init");
    EXPECT_TRUE (boxShows ("Init"));
}
} // namespace
