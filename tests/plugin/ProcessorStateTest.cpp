/*
 * Tests what the processor saves and restores, and how its programs map to the factory presets.
 * Most state tests start from one prepared and edited source, write its state or build a variant
 * as XML, restore that and compare parameter snapshots, the preset name and the editor settings.
 * blobOf() packs an XML tree, while damaged or rewritten texts are packed by stateBlobOf() as they
 * stand. The expected numbers rest on editSound(): quality 37 and cutoff 880 after a restore show
 * that the saved values arrived. The program tests need no saved state and work on the preset
 * name, the menu and the preset files.
 */
#include "DamagedXml.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

using namespace ProcessorTest;

namespace
{
// For states that are changed as a tree first. It lets a test set, omit or rename attributes in a
// way that getStateInformation would not write.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::uint32 lengthField (const juce::MemoryBlock& block)
{
    // The length follows the four magic bytes and is little-endian on all platforms. The block
    // must hold at least eight bytes.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
}

// Values a fresh instance does not hold.
void editSound (FenwoldanAudioProcessor& processor)
{
    // Covers the three kinds of parameter: floats, choices such as mSizeMS1 and the switch limit.
    // Later tests rely on quality 37 against its default of 100 and on cutoff 880 against 12000,
    // so a change here has to be followed there.
    for (auto [id, value] : { std::pair<const char*, float> { "quality", 37 },
                              { "mSizeMS1", 2 },
                              { "mSizeMA1", -42.5f },
                              { "step5", 0.123f },
                              { "gain", -12.3f },
                              { "limit", 0 },
                              { "rateSync", 7 },
                              { "cutoff", 880 } })
        setParameter (processor, id, value);
}

void expectSameValues (const Snapshot& actual, const Snapshot& expected)
{
    // The loop walks only the expected ids, so the sizes must agree first, or an extra id in the
    // actual values would go unnoticed. The assertion leaves only this helper; the calling test
    // goes on.
    ASSERT_EQ (actual.size(), expected.size());
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (actual.at (id), value) << id;
}

// Holds a processor whose parameters, window size and background differ from those of a new one,
// so a restore that does nothing cannot pass for a good one.
class ProcessorState : public testing::Test
{
protected:
    void SetUp() override
    {
        // Preparation has to come before the edits: the first one loads the Init preset and would
        // overwrite them. It also leaves firstLoad false, which tests below expect of the source.
        source = makePreparedProcessor();
        editSound (*source);
        source->windowSize = 1234;
        source->backgroundColour = "darkroom";
    }

    std::unique_ptr<FenwoldanAudioProcessor> source;
};

TEST_F (ProcessorState, RoundTripRestoresParametersNameAndEditorSettings)
{
    // The name ends in the edit marker on purpose; it must come back as it was, neither stripped
    // nor doubled.
    source->presetValue = "Cabinet Crunch*";
    const auto expected = snapshot (*source);
    const auto blob = stateOf (*source);

    FenwoldanAudioProcessor restored;
    restore (restored, blob);

    expectSameValues (snapshot (restored), expected);
    EXPECT_EQ (restored.presetValue.toString(), "Cabinet Crunch*");
    EXPECT_EQ (restored.windowSize.load(), 1234);
    EXPECT_EQ (restored.backgroundColour, "darkroom");
    EXPECT_FALSE (restored.firstLoad);

    // The restored session is not overwritten by the first preparation.
    restored.setPlayConfigDetails (2, 2, 48000.0, 512);
    // For a new instance this call would load Init. Here it must not, since the restored state
    // cleared firstLoad.
    restored.prepareToPlay (48000.0, 512);
    expectSameValues (snapshot (restored), expected);
    EXPECT_EQ (restored.presetValue.toString(), "Cabinet Crunch*");
}

TEST_F (ProcessorState, AnEditedPresetKeepsItsMarkerAcrossTheSession)
{
    source->setCurrentProgram (5);
    // The pause sets the edit apart in time from the preset load, so that it counts as an edit of
    // its own.
    juce::Thread::sleep (250);
    setParameter (*source, "swing", 33.0f);
    // A precondition, not the point of the test: without the marker on the source, the comparison
    // after the restore would prove nothing.
    ASSERT_EQ (source->presetValue.toString(), "Drumth*");

    FenwoldanAudioProcessor restored;
    restore (restored, stateOf (*source));

    EXPECT_EQ (restored.presetValue.toString(), "Drumth*");
    EXPECT_EQ (rawValue (restored, "swing"), 33.0f);
}

TEST_F (ProcessorState, BlobIsSingleLineXmlBehindMagicAndLength)
{
    const auto blob = stateOf (*source);
    const auto* bytes = static_cast<const char*> (blob.getData());

    // The smallest frame is nine bytes: four of magic, four of length and the closing zero.
    // Stopping here keeps the reads below inside the block.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length counts the text alone. A text of 100 bytes gives a block of 109 and a length
    // field of 100.
    EXPECT_EQ (lengthField (blob), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) lengthField (blob));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // In the single-line form a blank, not a line break, separates the declaration from the root
    // element.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Pemberlock"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One child for each of the 136 parameters, including those still at their default.
    EXPECT_EQ (xml->getNumChildElements(), 136);

    // The four extra properties must be the last attributes, in this order. Others may stand
    // before them, so the index counts from the end: with n = 5 they are attributes 1 to 4.
    const auto n = xml->getNumAttributes();
    ASSERT_GE (n, 4);
    const char* extras[] = { "Preset", "FirstLoad", "WindowSize", "BackgroundColour" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (xml->getAttributeName (n - 4 + i), extras[i]);

    EXPECT_EQ (xml->getStringAttribute ("Preset"), "Init");
    // Attributes are compared as text, which fixes the spelling too: the flag is written as 0, not
    // as false.
    EXPECT_EQ (xml->getStringAttribute ("FirstLoad"), "0");
    EXPECT_EQ (xml->getStringAttribute ("WindowSize"), "1234");
    EXPECT_EQ (xml->getStringAttribute ("BackgroundColour"), "darkroom");
}

// The function changes a valid blob in place, so each case differs from a good state only by its
// own damage. The name becomes part of the test name.
struct DamagedCase
{
    const char* name;
    std::function<void (juce::MemoryBlock&)> damage;
};

class ProcessorDamagedState : public ProcessorState, public testing::WithParamInterface<DamagedCase>
{
};

TEST_P (ProcessorDamagedState, ChangesNothing)
{
    // A state that differs from the source in every respect, damaged before it is restored.
    FenwoldanAudioProcessor other;
    // Each value set here differs from the source, and the parameters stay unedited, so even a
    // partly applied blob would show in one of the checks below.
    other.windowSize = 600;
    other.backgroundColour = "other";
    other.firstLoad = true;
    other.presetValue = "Flicker";
    auto blob = stateOf (other);
    GetParam().damage (blob);

    source->presetValue = "Sorrow Skip";
    const auto before = snapshot (*source);
    restore (*source, blob);

    expectSameValues (snapshot (*source), before);
    EXPECT_EQ (source->presetValue.toString(), "Sorrow Skip");
    EXPECT_EQ (source->windowSize.load(), 1234);
    EXPECT_EQ (source->backgroundColour, "darkroom");
    EXPECT_FALSE (source->firstLoad);
}

// Overwrites only the four length bytes behind the magic and leaves the text alone, so the field
// can contradict the real size. The block must already hold eight bytes.
void setLength (juce::MemoryBlock& block, juce::uint32 length)
{
    const auto field = juce::ByteOrder::swapIfBigEndian (length);
    block.copyFrom (&field, 4, 4);
}

// The cases go through the frame from front to back: no data, a header without text, a wrong first
// byte, lengths of 0 and of 0xffffffff, which is -1 as a signed int, a text cut in half so that
// its root never closes, and a sound frame around something that is no XML.
INSTANTIATE_TEST_SUITE_P (
    Blobs, ProcessorDamagedState,
    testing::Values (DamagedCase { "Empty", [] (juce::MemoryBlock& b) { b.setSize (0); } },
                     DamagedCase { "EightBytes", [] (juce::MemoryBlock& b) { b.setSize (8); } },
                     DamagedCase { "WrongMagic", [] (juce::MemoryBlock& b) { b[0] = (char) (b[0] ^ 0x5a); } },
                     DamagedCase { "ZeroLength", [] (juce::MemoryBlock& b) { setLength (b, 0); } },
                     DamagedCase { "NegativeLength",
                                   [] (juce::MemoryBlock& b) { setLength (b, 0xffffffffu); } },
                     DamagedCase { "Truncated", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2); } },
                     DamagedCase { "NotXml",
                                   [] (juce::MemoryBlock& b)
                                   {
                                       // Keeps the eight header bytes of the valid blob and
                                       // replaces the text. The 12 bytes appended are 11
                                       // characters and the closing zero, and the length counts
                                       // only the 11, as in a state that was really written.
                                       b.setSize (8);
                                       b.append ("not a state", 12);
                                       setLength (b, 11);
                                   } }),
    [] (const auto& test) { return std::string (test.param.name); });

class ProcessorDamagedXml : public ProcessorState, public testing::WithParamInterface<DamagedXml::Case>
{
};

TEST_P (ProcessorDamagedXml, IsRefusedInTimeAndChangesNoByteOfTheState)
{
    // The damaged text gets a correct frame, so the refusal has to come from reading the XML and
    // not from the header checks tested above.
    const auto blob = stateBlobOf (GetParam().text());
    source->presetValue = "Sorrow Skip";
    const auto before = stateOf (*source);

    DamagedXml::runBounded (5000, [&] { restore (*source, blob); });

    // Comparing the written bytes covers parameters, name, flag and editor settings at once, with
    // no tolerance for floats.
    EXPECT_EQ (stateOf (*source), before);
}

INSTANTIATE_TEST_SUITE_P (Texts, ProcessorDamagedXml, testing::ValuesIn (DamagedXml::cases()),
                          [] (const auto& test) { return std::string (test.param.name); });

// Every form of the state the plug-in writes or accepts restores the same values.
struct StateTextCase
{
    const char* name;
    std::function<juce::String (const juce::String&)> rewrite; // of the single-line text with its declaration
};

class ProcessorStateText : public ProcessorState, public testing::WithParamInterface<StateTextCase>
{
};

TEST_P (ProcessorStateText, RestoresTheValues)
{
    const auto expected = snapshot (*source);
    // Built from the parameter tree alone, so the state has no FirstLoad, WindowSize or
    // BackgroundColour; the name is added below.
    auto xml = source->apvts.copyState().createXml();
    // Picks characters that are hard to carry in an attribute: a two-byte and a four-byte UTF-8
    // character, the five XML special characters, and a tab and a line break, which an XML reader
    // may turn into blanks unless they are written as references.
    const auto name = juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x98\x80 <\"&'> Tab\tNew\nLine");
    xml->setAttribute ("Preset", name);
    const auto text = GetParam().rewrite (xml->toString (juce::XmlElement::TextFormat().singleLine()));

    FenwoldanAudioProcessor restored;
    restore (restored, stateBlobOf (text.toStdString()));

    expectSameValues (snapshot (restored), expected);
    EXPECT_EQ (restored.presetValue.toString(), name);
}

// Each case rewrites the same valid text into an equal one. The replacements rely on how the text
// is written: é as &#233;, & and < as named entities, and no "><" inside the name, because its
// brackets are escaped.
INSTANTIATE_TEST_SUITE_P (
    Forms, ProcessorStateText,
    testing::Values (
        StateTextCase { "AsWritten", [] (const juce::String& t) { return t; } },
        StateTextCase { "WithoutDeclaration",
                        [] (const juce::String& t) { return t.fromFirstOccurrenceOf ("?>", false, false); } },
        StateTextCase { "IndentedOnManyLines", [] (const juce::String& t)
                        { return juce::parseXML (t)->toString (juce::XmlElement::TextFormat()); } },
        StateTextCase { "SingleQuotesAndSpacesAroundEquals",
                        [] (const juce::String& t) {
                            // Turns id="mix" value="1.0"/> into id = 'mix' value='1.0'/>. It
                            // relies on id being written directly before value. The root's
                            // attributes keep their double quotes, so one text mixes both styles.
                            return t.replace ("id=\"", "id = '")
                                .replace ("\" value=\"", "' value='")
                                .replace ("\"/>", "'/>");
                        } },
        StateTextCase { "DecimalAndHexadecimalReferences", [] (const juce::String& t)
                        { return t.replace ("&amp;", "&#38;").replace ("&lt;", "&#x3c;"); } },
        StateTextCase {
            "RawUtf8AndWindowsLineEnds", [] (const juce::String& t)
            { return t.replace ("&#233;", juce::String::fromUTF8 ("\xc3\xa9")).replace ("><", ">\r\n<"); } }),
    [] (const auto& test) { return std::string (test.param.name); });

// A value that reads as a non-finite number leaves its parameter at the default; the rest loads.
class ProcessorNonFiniteValue : public ProcessorState,
                                public testing::WithParamInterface<std::tuple<const char*, const char*>>
{
};

TEST_P (ProcessorNonFiniteValue, KeepsTheDefaultAndLoadsTheRest)
{
    const auto [id, text] = GetParam();
    auto xml = source->apvts.copyState().createXml();
    // Damages one parameter only. The others keep the source's values, which is what the cutoff
    // check below relies on.
    xml->getChildByAttribute ("id", id)->setAttribute ("value", text);

    auto restored = makePreparedProcessor();
    // Moves the parameter to the source's value first. For quality that is 37, so finding 100
    // afterwards shows that the restore itself set the default and did not just leave the old
    // value. For ids that editSound() does not touch, both values are the same.
    setParameter (*restored, id, rawValue (*source, id));
    restore (*restored, blobOf (*xml));

    auto* parameter = restored->apvts.getParameter (id);
    EXPECT_EQ (rawValue (*restored, id), parameter->convertFrom0to1 (parameter->getDefaultValue()));
    EXPECT_EQ (rawValue (*restored, "cutoff"), 880.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Runs the audio too, as a bad number could get past the parameter and only show in the
    // output. Eight blocks of 512 samples are 4096, about 85 ms at 48000 Hz, and the offset block
    // * 512 keeps the sine continuous from block to block.
    for (int block = 0; block < 8; ++block)
    {
        fillSine (buffer, 0.5f, 440.0, 48000.0, block * 512);
        restored->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << block << " " << i;
    }
}

std::string nonFiniteCaseName (const testing::TestParamInfo<std::tuple<const char*, const char*>>& test)
{
    // Test names may hold only letters, digits and underscores, so "-nan" needs a word of its own.
    // The result reads gain_MinusNaN. A new text in the list below needs an entry here, or at()
    // throws.
    const std::map<std::string, std::string> names { { "nan", "NaN" },
                                                     { "-nan", "MinusNaN" },
                                                     { "inf", "Infinity" },
                                                     { "-inf", "MinusInfinity" },
                                                     { "1e39", "BeyondFloat" } };
    return std::string (std::get<0> (test.param)) + "_" + names.at (std::get<1> (test.param));
}

// Eight ids times five texts give 40 tests, over floats, a choice and a switch. 1e39 is finite as
// a double but beyond the largest float, about 3.4e38, so it turns infinite only when narrowed.
INSTANTIATE_TEST_SUITE_P (Values, ProcessorNonFiniteValue,
                          testing::Combine (testing::Values ("mAttack", "sDecay", "mix", "gain", "quality",
                                                             "step5", "mSizeMS1", "limit"),
                                            testing::Values ("nan", "-nan", "inf", "-inf", "1e39")),
                          nonFiniteCaseName);

// Hosts compare states to tell whether a session changed: whatever was restored, the state
// restores into the same bytes.
struct RoundTripCase
{
    const char* name;
    const char* text;
};

class ProcessorStateRoundTrip : public ProcessorState, public testing::WithParamInterface<RoundTripCase>
{
};

TEST_P (ProcessorStateRoundTrip, GivesTheSameBytes)
{
    // The first restore only brings the processor into some state; whether the text is accepted in
    // full does not matter. What counts is that saving, restoring and saving again gives the same
    // bytes.
    restore (*source, stateBlobOf (GetParam().text));
    const auto first = stateOf (*source);

    restore (*source, first);

    EXPECT_EQ (stateOf (*source), first) << stateOf (*source).toString() << "\n" << first.toString();
}

// The texts leave out the preset name, put the flag before it or repeat an attribute, so they
// start from another attribute set or order than the plug-in writes itself.
INSTANTIATE_TEST_SUITE_P (
    Texts, ProcessorStateRoundTrip,
    testing::Values (RoundTripCase { "FirstLoadWithoutPreset", "<Pemberlock FirstLoad=\"0\"/>" },
                     RoundTripCase { "FirstLoadSetWithoutPreset", "<Pemberlock FirstLoad=\"1\"/>" },
                     RoundTripCase { "FirstLoadFirst", "<Pemberlock FirstLoad=\"0\" Preset=\"x\"/>" },
                     RoundTripCase {
                         "ValueGivenTwice",
                         "<Pemberlock><PARAM id=\"mix\" value=\"1\" value=\"2\"/></Pemberlock>" }),
    [] (const auto& test) { return std::string (test.param.name); });

// Host automation with a non-finite normalised value changes no parameter, no name, no byte.
TEST_F (ProcessorState, NonFiniteValuesFromTheHostChangeNothing)
{
    source->presetValue = "Flicker";
    // Puts the last preset load ten seconds back, so the check that the name gains no marker does
    // not rest on a load having only just happened.
    source->lastLoadTimeMs = juce::Time::currentTimeMillis() - 10000;
    const auto before = stateOf (*source);
    const auto values = snapshot (*source);

    for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() })
        for (auto* parameter : source->getParameters())
        {
            // Read again for each value and parameter, so the comparison can be exact and a
            // failure names the first value that got through.
            const auto normalised = parameter->getValue();
            parameter->setValueNotifyingHost (value);
            EXPECT_EQ (parameter->getValue(), normalised) << parameter->getName (64) << " " << value;
        }

    expectSameValues (snapshot (*source), values);
    EXPECT_EQ (stateOf (*source), before);
}

TEST_F (ProcessorState, StateWithoutPresetNameNeverLoadsInit)
{
    auto xml = source->apvts.copyState().createXml();
    // The flag asks for Init, but no Preset attribute goes with it. Then the flag must not take
    // effect and the name ends up empty, while the window size and the parameters still load.
    xml->setAttribute ("FirstLoad", 1);
    xml->setAttribute ("WindowSize", 800);

    FenwoldanAudioProcessor restored;
    restore (restored, blobOf (*xml));

    EXPECT_FALSE (restored.firstLoad);
    EXPECT_EQ (restored.presetValue.toString(), "");
    EXPECT_EQ (restored.windowSize.load(), 800);
    EXPECT_EQ (restored.backgroundColour, "blueprint");
    EXPECT_EQ (rawValue (restored, "quality"), 37.0f);
}

TEST_F (ProcessorState, FirstLoadFlagInTheStateLoadsInitAtTheNextPreparation)
{
    auto xml = source->apvts.copyState().createXml();
    // Unlike the test before, a name is present, so here the flag counts.
    xml->setAttribute ("Preset", "Industrial");
    xml->setAttribute ("FirstLoad", "1");

    FenwoldanAudioProcessor restored;
    restore (restored, blobOf (*xml));
    EXPECT_TRUE (restored.firstLoad);
    // The restore itself still applies the saved values. Only the preparation that follows
    // replaces them with Init, taking quality from 37 to 100 and clearing the flag.
    EXPECT_EQ (rawValue (restored, "quality"), 37.0f);

    restored.setPlayConfigDetails (2, 2, 48000.0, 512);
    restored.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (restored.firstLoad);
    EXPECT_EQ (restored.presetValue.toString(), "Init");
    EXPECT_EQ (rawValue (restored, "quality"), 100.0f);
}

// Says whether a root element of this name may replace the parameter tree. PEMBERLOCK is expected
// to, so upper and lower case do not matter.
struct RootTagCase
{
    const char* tag;
    bool replacesTree;
};

class ProcessorStateRootTag : public ProcessorState, public testing::WithParamInterface<RootTagCase>
{
};

TEST_P (ProcessorStateRootTag, OnlyTheStateTypeReplacesTheTreeButPropertiesAlwaysApply)
{
    auto xml = source->apvts.copyState().createXml();
    xml->setTagName (GetParam().tag);
    xml->setAttribute ("Preset", "Flicker");
    xml->setAttribute ("FirstLoad", 0);
    // Numbers are read leniently: the leading blank is skipped and reading stops at the first
    // character that is no digit, which gives -77. The negative size is kept as it is, not
    // limited.
    xml->setAttribute ("WindowSize", " -77 wide");
    xml->setAttribute ("BackgroundColour", "sepia");

    FenwoldanAudioProcessor restored;
    restore (restored, blobOf (*xml));

    // 37 comes from the saved tree, and 100 is the default that stays when the tree is not
    // replaced. The properties below are expected in both cases.
    EXPECT_EQ (rawValue (restored, "quality"), GetParam().replacesTree ? 37.0f : 100.0f);
    EXPECT_EQ (restored.presetValue.toString(), "Flicker");
    EXPECT_EQ (restored.windowSize.load(), -77);
    EXPECT_EQ (restored.backgroundColour, "sepia");
    EXPECT_FALSE (restored.firstLoad);
}

INSTANTIATE_TEST_SUITE_P (Tags, ProcessorStateRootTag,
                          testing::Values (RootTagCase { "Pemberlock", true },
                                           RootTagCase { "PEMBERLOCK", true },
                                           RootTagCase { "Other", false }),
                          [] (const auto& test) { return std::string (test.param.tag); });

TEST (ProcessorPrograms, AreTheSixteenFactoryPresets)
{
    FenwoldanAudioProcessor processor;

    ASSERT_EQ (processor.getNumPrograms(), 16);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (3), "GORVY LEAVE IT ALONE");
    EXPECT_EQ (processor.getProgramName (15), "Zib-Fi Piano");
    // 16 is the first index past the end and -1 the nearest before the start; both give an empty
    // name.
    EXPECT_EQ (processor.getProgramName (16), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Renaming is accepted but has no effect, as program names are fixed.
    processor.changeProgramName (2, "Renamed");
    EXPECT_EQ (processor.getProgramName (2), "Artifact Boing");

    // Every program names an embedded factory preset.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        // The program name is used as the file name without change, so renaming a preset takes
        // both the list and the file.
        const auto file = juce::File (GLIMBERRY_RESOURCES_DIR)
                              .getChildFile ("presets")
                              .getChildFile (processor.getProgramName (i) + ".GlimberryBastowhelmPreset");
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    }
}

TEST (ProcessorPrograms, FactoryMenuMirrorsThePrograms)
{
    FenwoldanAudioProcessor processor;
    std::vector<std::pair<int, juce::String>> items;
    juce::String subMenuName;

    for (juce::PopupMenu::MenuItemIterator top (processor.presetMenu); top.next();)
    {
        const auto& item = top.getItem();
        // An entry without a submenu at the top level must be Init, with id 1. Everything in a
        // submenu is collected and checked after the loop.
        if (item.subMenu != nullptr)
        {
            subMenuName = item.text;
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                items.emplace_back (sub.getItem().itemID, sub.getItem().text);
        }
        else
        {
            EXPECT_EQ (item.itemID, 1);
            EXPECT_EQ (item.text, "Init");
        }
    }

    EXPECT_EQ (subMenuName, "Factory");
    ASSERT_EQ (items.size(), 15u);
    for (int i = 0; i < 15; ++i)
    {
        // Menu ids are the program index plus one, because a popup menu reports 0 when nothing is
        // chosen. The first entry of the submenu is program 1 and has id 2, the last is program 15
        // with id 16.
        EXPECT_EQ (items[(size_t) i].first, i + 2);
        EXPECT_EQ (items[(size_t) i].second, processor.getProgramName (i + 1));
    }
}

struct CurrentProgramCase
{
    const char* name;
    int program;
};

class ProcessorCurrentProgram : public testing::TestWithParam<CurrentProgramCase>
{
};

// The current program is not stored but follows from the preset name. A name that matches no
// factory preset gives 0, the same index as Init.
TEST_P (ProcessorCurrentProgram, IsTheExactlyNamedFactoryPreset)
{
    FenwoldanAudioProcessor processor;
    processor.presetValue = GetParam().name;
    EXPECT_EQ (processor.getCurrentProgram(), GetParam().program);
}

// "Drumth" alone is program 5, so the edited "Drumth*" and the lower-case "drumth" show that
// neither the marker nor the case is forgiven. The cases have no name function, since blanks and
// asterisks are not allowed in test names.
INSTANTIATE_TEST_SUITE_P (
    Names, ProcessorCurrentProgram,
    testing::Values (CurrentProgramCase { "Init", 0 }, CurrentProgramCase { "GORVY LEAVE IT ALONE", 3 },
                     CurrentProgramCase { "Zib-Fi Piano", 15 }, CurrentProgramCase { "Drumth*", 0 },
                     CurrentProgramCase { "drumth", 0 }, CurrentProgramCase { "My Own Preset", 0 },
                     CurrentProgramCase { "*deleted*", 0 }, CurrentProgramCase { "", 0 }));

TEST (ProcessorPrograms, ChangingTheProgramLoadsItsFactoryPreset)
{
    auto processor = makePreparedProcessor();
    processor->setCurrentProgram (5);

    EXPECT_EQ (processor->presetValue.toString(), "Drumth");
    EXPECT_EQ (processor->getCurrentProgram(), 5);

    const auto preset = juce::parseXML (
        juce::File (GLIMBERRY_RESOURCES_DIR).getChildFile ("presets/Drumth.GlimberryBastowhelmPreset"));
    // Stops here if the preset file is missing or unreadable, as the loop below dereferences it.
    ASSERT_NE (preset, nullptr);

    int compared = 0;
    for (auto* param : preset->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        // The file holds decimal text and the parameter a float that may have been through its
        // normalised range, so a small difference is allowed.
        EXPECT_NEAR (rawValue (*processor, id), (float) param->getDoubleAttribute ("value"), 1.0e-4) << id;
        ++compared;
    }
    // Without the count, a file with few or no PARAM elements would pass the loop. 136 shows that
    // the preset sets the whole layout.
    EXPECT_EQ (compared, 136);
}

TEST (ProcessorPrograms, AProgramOutOfRangeChangesNoParameterAndClearsTheName)
{
    auto processor = makePreparedProcessor();
    // Moves the values away from the defaults, so that falling back to Init for a bad index would
    // show in the snapshot.
    editSound (*processor);
    const auto before = snapshot (*processor);

    for (int index : { 16, -1 })
    {
        // Set again for each index, because the first pass leaves the name empty and the second
        // could not show that it clears it. With no name to match, the current program reads 0.
        processor->presetValue = "Init";
        processor->setCurrentProgram (index);
        expectSameValues (snapshot (*processor), before);
        EXPECT_EQ (processor->presetValue.toString(), "");
        EXPECT_EQ (processor->getCurrentProgram(), 0);
    }
}
} // namespace
