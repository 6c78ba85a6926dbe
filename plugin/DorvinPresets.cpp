#include "DorvinPresets.h"

#include "BinaryData.h"
#include "ClassicNumbers.h"
#include "FlatXmlReader.h"
#include "MessageWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr juce::int64 markEditsAfterMs = 201;
constexpr int displayIntervalMs = 100;
constexpr auto saveChooserFlags = juce::FileBrowserComponent::saveMode
                                  | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting;

// A preset name stands for one file in the preset folder. Names also come from host sessions,
// so one that would lead out of the folder matches no file at all.
bool isPlainFileName (const juce::String& name)
{
    return !name.containsAnyOf ("/\\") && name != "." && name != "..";
}

// The sub-folders whose preset files a menu scan lists: in the product folder that is all of
// them but the user preset folder, which has its own scan.
juce::Array<juce::File> scannedSubFolders (const juce::File& folder)
{
    juce::Array<juce::File> subFolders;

    for (const auto& subFolder : folder.findChildFiles (juce::File::findDirectories, false))
        if (subFolder.getFileName() != "User Presets")
            subFolders.add (subFolder);

    return subFolders;
}
} // namespace

//==============================================================================
// The current preset name, read and replaced on any thread without a lock. Every name is an
// immutable record and the edited marker is a flag on it, so the audio thread sets the marker
// without allocating. A replaced record is freed once no reader can still be looking at it.
class DorvinPresets::PresetName final : public juce::Value::ValueSource
{
    struct Record
    {
        explicit Record (const juce::String& newName)
            : name (newName)
            , hasMarker (newName.containsChar ('*'))
        {
        }

        juce::String text() const { return edited.load() ? name + "*" : name; }

        const juce::String name;
        const bool hasMarker;
        std::atomic<bool> edited { false };
        Record* nextRetired = nullptr;
    };

    // Readers count themselves in before they load the record and out after they let go of it.
    template <typename Function>
    auto read (Function&& function) const
    {
        readers.fetch_add (1);
        auto result = function (*current.load());
        readers.fetch_sub (1);
        return result;
    }

public:
    PresetName()
        : current (new Record ({}))
    {
    }

    ~PresetName() override
    {
        delete current.load();
        deleteChain (retired.exchange (nullptr));
    }

    juce::var getValue() const override { return text(); }

    void setValue (const juce::var& newValue) override
    {
        const auto name = newValue.toString();

        if (name == text())
            return;

        retire (current.exchange (new Record (name)));
        sendChangeMessage (false);
    }

    juce::String text() const
    {
        return read ([] (const Record& record) { return record.text(); });
    }

    // The condition is asked only for a name that may still receive its marker.
    template <typename Condition>
    void markEditedIf (Condition&& condition)
    {
        read (
            [&] (Record& record)
            {
                if (!record.hasMarker && !record.edited.load() && condition())
                    record.edited.store (true);

                return true;
            });
    }

private:
    void retire (Record* record)
    {
        pushRetired (record, record);
        reclaim();
    }

    void pushRetired (Record* first, Record* last)
    {
        last->nextRetired = retired.load();

        while (!retired.compare_exchange_weak (last->nextRetired, first))
        {
        }
    }

    // Records are retired after they stopped being current, so a reader that could still hold
    // one counted itself in before the check below: no reader inside means none holds them.
    void reclaim()
    {
        auto* chain = retired.exchange (nullptr);

        if (chain == nullptr)
            return;

        if (readers.load() == 0)
        {
            deleteChain (chain);
            return;
        }

        auto* last = chain;

        while (last->nextRetired != nullptr)
            last = last->nextRetired;

        pushRetired (chain, last);
    }

    static void deleteChain (Record* record)
    {
        while (record != nullptr)
            delete std::exchange (record, record->nextRetired);
    }

    std::atomic<Record*> current;
    std::atomic<Record*> retired { nullptr };
    mutable std::atomic<int> readers { 0 };
};

//==============================================================================
DorvinPresets::DorvinPresets()
    : presetName (new PresetName())
    , presetValue (presetName.get())
    , launchChooser (
          [] (juce::FileChooser& chooser, std::function<void (const juce::File&)> completion)
          {
              chooser.launchAsync (saveChooserFlags, [completion] (const juce::FileChooser& finished)
                                   { completion (finished.getResult()); });
          })
{
}

DorvinPresets::~DorvinPresets()
{
    stopTimer();
    presetValue.removeListener (this);
    presetChooser.reset();
}

void DorvinPresets::parameterValueChanged (int, float newValue)
{
    // The parameter refused a non-finite value, which the framework still passes on: nothing changed.
    if (!std::isfinite (newValue))
        return;

    // No change message from here: this may be the audio thread. The display timer shows it.
    presetName->markEditedIf (
        [this] { return juce::Time::currentTimeMillis() - lastLoadTimeMs.load() >= markEditsAfterMs; });
}

void DorvinPresets::parameterGestureChanged (int, bool) { }

void DorvinPresets::valueChanged (juce::Value&)
{
    showPresetName();
}

void DorvinPresets::timerCallback()
{
    showPresetName();
}

void DorvinPresets::showPresetName()
{
    if (presetBox == nullptr)
        return;

    const auto name = presetValue.toString();

    if (presetBox->getText() != name)
        presetBox->setText (name, juce::dontSendNotification);
}

void DorvinPresets::startDisplayTimer()
{
    startTimer (displayIntervalMs);
}

//==============================================================================
juce::File DorvinPresets::userPresetFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Dorvin Audio")
        .getChildFile (productName)
        .getChildFile ("User Presets");
}

void DorvinPresets::loadPreset (juce::String name, bool isUserPreset)
{
    if (isUserPreset)
        loadUserPreset (name);
    else
        loadFactoryPreset (name);

    // The name comes last, so the load's own parameter changes leave no marker on it.
    lastLoadTimeMs = juce::Time::currentTimeMillis();
    presetValue = name;
}

void DorvinPresets::loadUserPreset (const juce::String& name)
{
    const auto folder = userPresetFolder();

    if (!folder.isDirectory())
        folder.createDirectory();

    if (!isPlainFileName (name))
        return;

    const auto fileName = name + presetExtension;

    // Every match is applied, in listing order: the last one listed sets the values.
    const auto applyMatches = [this, &fileName] (const juce::Array<juce::File>& files)
    {
        auto matched = false;

        for (const auto& file : files)
            if (file.getFileName() == fileName)
            {
                replaceTreeWith (FlatXmlReader::fromFile (file));
                matched = true;
            }

        return matched;
    };

    if (applyMatches (
            folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles)))
        return;

    // The menu also lists the presets of the product folder's scan; choosing one loads it.
    const auto productFolder = folder.getParentDirectory();
    auto listed = productFolder.findChildFiles (juce::File::findFiles, false);

    for (const auto& subFolder : scannedSubFolders (productFolder))
        listed.addArray (subFolder.findChildFiles (juce::File::findFiles, false));

    applyMatches (listed);
}

void DorvinPresets::loadFactoryPreset (const juce::String& name)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* resourceName = BinaryData::namedResourceList[i];
        const auto* originalName = BinaryData::getNamedResourceOriginalFilename (resourceName);
        const auto fileName
            = originalName != nullptr ? juce::String::fromUTF8 (originalName) : juce::String();

        if (fileName.dropLastCharacters (presetExtension.length()) != name)
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        replaceTreeWith (FlatXmlReader::fromText (data, (size_t) std::max (size, 0)));
        return;
    }
}

void DorvinPresets::replaceTreeWith (std::unique_ptr<juce::XmlElement> xml)
{
    // The type is read from a copy, taken under the tree's own lock: another thread may be
    // replacing the tree. Compared without the framework's case check, which asserts on the
    // files this accepts.
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (apvts->copyState().getType().toString()))
        apvts->replaceState (juce::ValueTree::fromXml (*xml));
}

//==============================================================================
void DorvinPresets::savePreset (juce::Component& parent)
{
    presetChooser = std::make_unique<juce::FileChooser> ("Save as", userPresetFolder(), "*" + presetExtension,
                                                         true, false, &parent);
    launchChooser (*presetChooser,
                   [this] (const juce::File& file)
                   {
                       if (file != juce::File())
                           saveToFile (withPresetExtension (file));
                   });
}

// Not every platform's chooser appends the filter's extension, and a file without it would
// never be listed again.
juce::File DorvinPresets::withPresetExtension (const juce::File& file) const
{
    if (file.getFileName().endsWithIgnoreCase (presetExtension))
        return file;

    return file.getSiblingFile (file.getFileName() + presetExtension);
}

void DorvinPresets::saveToFile (const juce::File& file)
{
    // The framework writes beside the old file and then moves over it, so an existing preset
    // survives a write that fails half-way.
    file.getParentDirectory().createDirectory();

    if (auto xml = ClassicNumbers::createXml (apvts->copyState()))
        xml->writeTo (file);

    populatePresets();
    presetValue = file.getFileNameWithoutExtension();
}

void DorvinPresets::deletePreset (juce::Component* parent)
{
    const auto name = presetValue.toString();

    if (!isPlainFileName (name))
        return;

    const auto file = userPresetFolder().getChildFile (name + presetExtension);

    if (!file.existsAsFile())
        return;

    auto* window = new MessageWindow();
    parent->addAndMakeVisible (window);
    window->setMessage ("Delete Preset", "Are you sure you want to delete '" + name + "'?", "Delete",
                        "Cancel");
    window->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [this, file] (int result)
                                 {
                                     if (result == 0)
                                         return;

                                     file.deleteFile();
                                     populatePresets();
                                     presetValue = "*deleted*";
                                 }),
                             true);
}

//==============================================================================
void DorvinPresets::populatePresets()
{
    if (presetBox == nullptr)
        return;

    presetBox->clear (juce::dontSendNotification);
    auto& root = *presetBox->getRootMenu();
    root = presetMenu;

    userMenu.clear();
    const auto folder = userPresetFolder();
    addUserFilesToMenu (folder);
    addUserFilesToMenu (folder.getParentDirectory());

    // Built by hand: the framework's addSubMenu disables a sub-menu without items.
    juce::PopupMenu::Item user ("User");
    user.subMenu = std::make_unique<juce::PopupMenu> (userMenu);
    user.itemID = 0;
    user.isEnabled = true;
    root.addItem (std::move (user));
}

void DorvinPresets::addUserFilesToMenu (juce::File folder)
{
    if (!folder.isDirectory())
        folder.createDirectory();

    const auto pattern = "*" + presetExtension;
    auto nextId = nextUserMenuId();

    const auto addPresetFiles = [&] (const juce::File& directory, juce::PopupMenu& menu)
    {
        for (const auto& file : directory.findChildFiles (juce::File::findFiles, false, pattern))
            menu.addItem (nextId++, file.getFileNameWithoutExtension());
    };

    addPresetFiles (folder, userMenu);

    for (const auto& subFolder : scannedSubFolders (folder))
    {
        juce::PopupMenu subMenu;
        addPresetFiles (subFolder, subMenu);

        if (subMenu.getNumItems() > 0)
            userMenu.addSubMenu (subFolder.getFileName(), subMenu, true);
    }
}

int DorvinPresets::nextUserMenuId() const
{
    auto highest = factoryPresetCount;

    for (juce::PopupMenu::MenuItemIterator item (userMenu, true); item.next();)
        highest = std::max (highest, item.getItem().itemID);

    return highest + 1;
}

void DorvinPresets::loadPresetFromComboBox()
{
    loadPreset (presetBox->getText(), presetBox->getSelectedId() > factoryPresetCount);
}
