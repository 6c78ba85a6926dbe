/*
 * Checks that the factory preset table, the preset files in the resource directory and the copies
 * compiled into the binary agree byte for byte, and that loading a preset sets the processor. The
 * parameterised tests run once per row of a fixed list of names and sizes: the row's name finds
 * the table entry, from which the file is generated afresh and compared with the stored copies.
 * Separate tests pin single values, the order of the table and the errors for bad entries. A
 * missing table entry throws, while a missing file or resource gives empty data.
 */
#include "BinaryData.h"
#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{
const juce::String extension (".GlimberryBastowhelmPreset");

struct ExpectedPreset
{
    const char* name;
    size_t bytes;
};

// In the order of the embedded resources.
const ExpectedPreset expectedPresets[] = {
    { "Alien Geiger Percussion", 5729 },
    { "Artifact Boing", 5836 },
    { "GORVY LEAVE IT ALONE", 5745 },
    { "Cabinet Crunch", 5893 },
    { "Drumth", 5730 },
    { "Flicker", 5926 },
    { "Industrial", 5745 },
    { "Init", 5829 },
    { "Melody Mover", 5875 },
    { "Offbeat Offering", 5863 },
    { "Pad + This + Reverb", 5860 },
    { "Singing Drums", 5896 },
    { "Sorrow Skip", 5917 },
    { "Spectral Shaker", 5885 },
    { "Suspiciously Nice Stuff", 5230 },
    { "Zib-Fi Piano", 5884 },
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as ExpectedPreset. Without it a failing case would be shown as raw bytes.
void PrintTo (const ExpectedPreset& preset, std::ostream* stream)
{
    *stream << preset.name;
}

const FactoryPreset& tablePreset (const juce::String& name)
{
    for (const auto& preset : getFactoryPresets())
        if (name == preset.name)
            return preset;

    throw std::runtime_error (("no table entry " + name).toStdString());
}

juce::MemoryBlock generate (const juce::String& name)
{
    juce::MemoryBlock data;
    const auto result = createFactoryPresetFileData (tablePreset (name), data);
    if (result.failed())
        throw std::runtime_error (result.getErrorMessage().toStdString());
    return data;
}

// originalFilenames and namedResourceList are parallel arrays: the index found by file name gives
// the identifier that getNamedResource() expects. No match gives an empty block, which fails the
// comparison and the parsing.
juce::MemoryBlock embedded (const juce::String& name)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]) == name + extension)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            return { data, (size_t) size };
        }

    return {};
}

juce::MemoryBlock committed (const juce::String& name)
{
    juce::MemoryBlock data;
    // A file that can't be read leaves data empty, which shows up as a mismatch in the test rather
    // than as an exception here.
    juce::File (GLIMBERRY_RESOURCES_DIR)
        .getChildFile ("presets")
        .getChildFile (name + extension)
        .loadFileAsData (data);
    return data;
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& data)
{
    return juce::XmlDocument::parse (data.toString());
}

class FactoryPresetFile : public ::testing::TestWithParam<ExpectedPreset>
{
};

bool keepsDefault (const FactoryPreset& preset, const char* id)
{
    return std::none_of (preset.settings.begin(), preset.settings.end(),
                         [id] (const auto& setting) { return std::strcmp (setting.id, id) == 0; });
}

// The sizes were measured on a framework version whose fresh tree keeps the unsnapped "release"
// default 249.9999847412109; JUCE 7.0.5 compares exactly while building the tree and so snaps it
// to 250. Every other byte has to agree.
size_t expectedSize (const ExpectedPreset& expected)
{
    // A preset that sets release itself doesn't depend on the default, so its measured size holds
    // as it is.
    if (!keepsDefault (tablePreset (expected.name), "release"))
        return expected.bytes;

    // Swaps the length of the measured default's text for that of the text stored now. With 250.0
    // the 17 characters become 5, so a size of 5729 would become 5717.
    FenwoldanAudioProcessor fresh;
    const auto stored = juce::var ((double) fresh.apvts.getRawParameterValue ("release")->load()).toString();
    return expected.bytes - juce::String ("249.9999847412109").length() + (size_t) stored.length();
}

TEST_P (FactoryPresetFile, IsRegeneratedByteForByteWithItsSize)
{
    const auto generated = generate (GetParam().name);
    // The size comes from the fixed list, not from the table, so a change to table and files
    // together is still noticed when it alters the length.
    EXPECT_EQ (generated.getSize(), expectedSize (GetParam()));

    // The committed file and the embedded copy are exactly what the table and the layout give.
    EXPECT_TRUE (committed (GetParam().name) == generated) << "resources/presets is stale";
    EXPECT_TRUE (embedded (GetParam().name) == generated) << "the embedded preset is stale";
}

TEST_P (FactoryPresetFile, IsAPresetFileOfAll136ParametersInIdOrder)
{
    const auto text = embedded (GetParam().name).toString();
    ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Pemberlock>\r\n"));
    ASSERT_TRUE (text.endsWith ("\r\n</Pemberlock>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";

    const auto xml = parse (embedded (GetParam().name));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 136);

    juce::String previousId;
    for (auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getNumAttributes(), 2);
        const auto id = param->getStringAttribute ("id");
        const auto value = param->getStringAttribute ("value");
        // Strictly greater, so a repeated id fails too. The order is by byte value, which puts
        // step10 before step2 and differs from the order of the parameter layout.
        EXPECT_GT (std::strcmp (id.toRawUTF8(), previousId.toRawUTF8()), 0) << id << " after " << previousId;
        EXPECT_TRUE (value.containsChar ('.')) << id << "=" << value;
        previousId = id;
    }
}

TEST_P (FactoryPresetFile, LoadingItSetsEveryParameter)
{
    const auto xml = parse (embedded (GetParam().name));
    ASSERT_NE (xml, nullptr);

    FenwoldanAudioProcessor processor;
    auto& tree = processor.apvts;

    // Move every parameter away from the preset's value first, so each one must be restored.
    for (auto* param : xml->getChildIterator())
    {
        auto* parameter = tree.getParameter (param->getStringAttribute ("id"));
        ASSERT_NE (parameter, nullptr) << param->getStringAttribute ("id");
        const auto stored = parameter->convertTo0to1 ((float) param->getDoubleAttribute ("value"));
        // Values below the middle go to 1 and the others to 0, so the move is at least half the
        // range: 0.3 becomes 1.0, and 0.5 becomes 0.0. A parameter that replaceState() missed
        // would therefore keep a wrong value.
        parameter->setValueNotifyingHost (stored < 0.5f ? 1.0f : 0.0f);
    }

    tree.replaceState (juce::ValueTree::fromXml (*xml));

    int restored = 0;
    for (auto* param : xml->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        EXPECT_EQ (tree.getRawParameterValue (id)->load(), (float) param->getDoubleAttribute ("value")) << id;
        ++restored;
    }
    EXPECT_EQ (restored, processor.getParameters().size());
}

INSTANTIATE_TEST_SUITE_P (AllFactoryPresets, FactoryPresetFile, ::testing::ValuesIn (expectedPresets),
                          [] (const auto& info)
                          {
                              // Test names may hold only letters, digits and underscores and must
                              // be unique, so "Pad + This + Reverb" becomes PadThisReverb.
                              return juce::String (info.param.name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });

// Returns -1 for an id the preset lacks. The step values and step count compared below are never
// negative, so a missing entry fails the comparison.
float loadedValue (const juce::String& presetName, const juce::String& id)
{
    const auto xml = parse (embedded (presetName));
    auto* param = xml->getChildByAttribute ("id", id);
    return param == nullptr ? -1.0f : (float) param->getDoubleAttribute ("value");
}

TEST (FactoryPresets, TableHoldsTheEmbeddedPresetsInResourceOrder)
{
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), std::size (expectedPresets));
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_STREQ (presets[i].name, expectedPresets[i].name);
        EXPECT_EQ (getFactoryPresetFileName (presets[i]), expectedPresets[i].name + extension);
    }
}

TEST (FactoryPresets, InitDiffersFromTheDefaultsOnlyInTheStageMixes)
{
    FenwoldanAudioProcessor fresh;
    const auto xml = parse (embedded ("Init"));
    ASSERT_NE (xml, nullptr);

    for (auto* param : xml->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        const auto expected
            = (id == "mMix" || id == "sMix") ? 50.0f : fresh.apvts.getRawParameterValue (id)->load();
        EXPECT_EQ ((float) param->getDoubleAttribute ("value"), expected) << id;
    }
}

TEST (FactoryPresets, SuspiciouslyNiceStuffPlaysEveryOtherOfTheLastEightSteps)
{
    EXPECT_EQ (loadedValue ("Suspiciously Nice Stuff", "numSteps"), 64.0f);
    for (int step = 1; step <= 64; ++step)
    {
        // True for steps 57, 59, 61 and 63; the other 60 have to be stored as 0.
        const bool on = step >= 57 && step % 2 == 1;
        EXPECT_EQ (loadedValue ("Suspiciously Nice Stuff", "step" + juce::String (step)), on ? 1.0f : 0.0f)
            << step;
    }
}

TEST (FactoryPresets, TableValuesLandOnTheParametersOwnGrid)
{
    struct Case
    {
        const char* preset;
        const char* id;
        const char* text;
    };
    // The texts show the float after snapping. On a grid of 0.1f counted from -100, 59.4 is step
    // 1594: 0.1f * 1594 rounds to 159.40000915527344, and taking 100 away leaves
    // 59.40000915527344, which is not the float nearest to 59.4.
    const Case cases[] = {
        { "Alien Geiger Percussion", "mSizeMA1", "-73.69999694824219" },
        { "Cabinet Crunch", "mSizeMA1", "59.40000915527344" },
        { "Alien Geiger Percussion", "mSize", "162.0" },
        { "Alien Geiger Percussion", "mSizeMS1", "2.0" },
        { "Drumth", "cutoff", "202.0" },
    };

    for (const auto& c : cases)
    {
        const auto xml = parse (embedded (c.preset));
        auto* param = xml->getChildByAttribute ("id", c.id);
        ASSERT_NE (param, nullptr) << c.preset << " " << c.id;
        EXPECT_EQ (param->getStringAttribute ("value"), c.text) << c.preset << " " << c.id;
    }
}

TEST (FactoryPresets, UnknownIdInATableEntryFails)
{
    // The valid first setting shows that one bad id is enough to fail the entry, and that nothing
    // is left in data.
    const FactoryPreset broken { "Broken", { { "mSize", 120.0f }, { "mSise", 1.0f } }, {} };
    juce::MemoryBlock data;
    const auto result = createFactoryPresetFileData (broken, data);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("mSise"));
    EXPECT_EQ (data.getSize(), 0u);

    // One value more than there are step parameters.
    const FactoryPreset tooManySteps { "Long", {}, std::vector<float> (65, 0.5f) };
    EXPECT_TRUE (createFactoryPresetFileData (tooManySteps, data).failed());
}
} // namespace
