/*
 * Drives the plug-in through a JUCE host and checks that its saved state survives a round trip and
 * that bad input leaves it as it was. The tests share one path: bring an instance into a
 * recognisable state, wait until that state shows in the plug-in's own XML, take a snapshot,
 * restore or disturb, then compare XML text, parameter values or the host's normalised values.
 * Program changes and automation arrive with some delay, so a snapshot has to come after a
 * processUntil that confirms them. Values drawn from a fixed seed, a wrapper that swaps the
 * plug-in's blob and two parameterised suites supply the inputs.
 */
#include "CommaLocale.h"
#include "ExpectedParameters.h"
#include "HostedPlugin.h"
#include "HostedState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Throws on an unknown name instead of returning null, so callers can chain straight onto the
// reference and GoogleTest reports the exception as a failure of the running test. The reference
// is to a parameter the plug-in owns, so it must not outlive the instance.
juce::AudioProcessorParameter& hostedParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    auto* parameter = parameterNamed (plugin, name);
    if (parameter == nullptr)
        throw std::runtime_error (("no hosted parameter " + name).toStdString());
    return *parameter;
}

// Gives the plug-in the window width and theme that only its state (or its editor) can set.
void restoreEditorSettings (juce::AudioPluginInstance& plugin, int windowSize, const juce::String& theme)
{
    // Starts from the instance's current state, so everything but the two attributes goes back in
    // as it was. The return type has to stay void because ASSERT macros return from the function;
    // a failure here ends this helper, not the calling test.
    auto state = HostedState::of (plugin);
    ASSERT_TRUE (state.has_value());
    auto xml = state->pluginXml();
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("WindowSize", windowSize);
    xml->setAttribute ("BackgroundColour", theme);
    state->withPluginXml (*xml).restoreInto (plugin);
}

// A value on every parameter's own grid, drawn from a fixed seed, with the host's normalised form.
struct DrawnValue
{
    ExpectedParameter parameter;
    // In the parameter's own units, which is the form mismatches() compares with the state's XML.
    float plain;
    // The same value in the form that the host's getValue and setValueNotifyingHost use.
    float normalised;
};

// The same seed gives the same values in the order of expectedParameters(), so two tests with one
// seed work on identical data.
std::vector<DrawnValue> drawValues (juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<DrawnValue> values;
    for (const auto& parameter : expectedParameters())
    {
        // nextInt (n) yields 0 to n - 1, so every index is on the grid: with 101 grid values it
        // draws 0 to 100. The count must be above zero.
        const auto plain = parameter.gridValue (random.nextInt (parameter.numGridValues()));
        values.push_back ({ parameter, plain, parameter.normalise (plain) });
    }
    return values;
}

// Ids of the parameters whose value in the plug-in's state is not the drawn one. Missing XML or a
// missing element counts as a mismatch, so an empty result means that every value was found and
// agrees.
juce::StringArray mismatches (juce::AudioPluginInstance& plugin, const std::vector<DrawnValue>& values)
{
    const auto xml = HostedState::pluginXmlOf (plugin);
    juce::StringArray ids;

    for (const auto& value : values)
    {
        // The tolerance is a hundredth of the parameter's step: with an interval of 0.1 a value
        // may be off by 0.001, which absorbs rounding in the text but never lets the neighbouring
        // grid value pass.
        auto* element = xml != nullptr ? xml->getChildByAttribute ("id", value.parameter.id) : nullptr;
        if (element == nullptr
            || std::abs (element->getDoubleAttribute ("value") - value.plain)
                   > value.parameter.interval * 0.01)
            ids.add (value.parameter.id);
    }

    return ids;
}
// A fresh instance that gets the state before its first preparation, as when a host opens a
// project, and plays a little.
std::unique_ptr<juce::AudioPluginInstance> restoredFrom (const juce::MemoryBlock& blob)
{
    // Null if the instance could not be created, so callers must check before use.
    auto restored = HostedPlugin::create (sampleRate, blockSize);

    if (restored != nullptr)
    {
        restored->setStateInformation (blob.getData(), (int) blob.getSize());
        restored->prepareToPlay (sampleRate, blockSize);
        playSine (*restored, 0, 20);
        pumpMessagesFor (50);
    }

    return restored;
}
} // namespace

// What a session holds: a program, then automation that edits it, a window width and a theme,
// and the bypass switch.
TEST (HostedState, RestoresEverythingIntoAFreshInstance)
{
    auto saved = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (saved, nullptr);
    PlayingTransport transport;
    saved->setPlayHead (&transport);
    // Set before the program change and the automation, so the later checks also show that neither
    // of them disturbs the window width or the theme.
    restoreEditorSettings (*saved, 700, "red");

    saved->setCurrentProgram (5);
    // The automation must wait for the program to arrive, or the load could still overwrite the
    // drawn values.
    ASSERT_TRUE (processUntil (*saved, [&] { return presetNameOf (*saved) == "Drumth"; }));
    pumpMessagesFor (250);

    const auto values = drawValues (20240611);
    for (const auto& value : values)
        hostedParameter (*saved, value.parameter.name).setValueNotifyingHost (value.normalised);
    // Bypass is set and checked apart from the drawn values.
    hostedParameter (*saved, "Bypass").setValueNotifyingHost (1.0f);
    // Blocks have to be processed before the host's changes show up in the plug-in's state, hence
    // the polling instead of a single check.
    ASSERT_TRUE (processUntil (*saved, [&] { return mismatches (*saved, values).isEmpty(); }))
        << mismatches (*saved, values).joinIntoString (", ");

    const auto before = HostedState::of (*saved);
    ASSERT_TRUE (before.has_value());
    const auto savedXml = before->pluginXml();
    ASSERT_NE (savedXml, nullptr);
    // The asterisk marks a program edited since it was loaded, here by the automation.
    EXPECT_EQ (savedXml->getStringAttribute ("Preset"), "Drumth*");
    EXPECT_EQ (savedXml->getStringAttribute ("WindowSize"), "700");
    EXPECT_EQ (savedXml->getStringAttribute ("BackgroundColour"), "red");
    EXPECT_EQ (savedXml->getStringAttribute ("FirstLoad"), "0");
    // Made from the same snapshot as the XML checked above, so the restored text can be compared
    // with it exactly.
    const auto blob = before->toBlob();
    saved->releaseResources();

    auto restored = restoredFrom (blob);
    ASSERT_NE (restored, nullptr);

    // The preparation loads no "Init" over the restored session, and the restore itself leaves
    // no edited marker of its own.
    EXPECT_EQ (HostedState::of (*restored)->pluginXmlText(), before->pluginXmlText());
    EXPECT_TRUE (mismatches (*restored, values).isEmpty())
        << mismatches (*restored, values).joinIntoString (", ");

    // mismatches() reads the plug-in's side; this loop checks that the host's own parameter
    // objects took over the restored values too.
    for (const auto& value : values)
        EXPECT_NEAR (hostedParameter (*restored, value.parameter.name).getValue(), value.normalised, 1.0e-4f)
            << value.parameter.name;
    EXPECT_EQ (hostedParameter (*restored, "Bypass").getValue(), 1.0f);
    restored->releaseResources();
}

// A host or another plug-in may give the process a global C++ locale with a decimal comma.
TEST (HostedState, SavedUnderADecimalCommaLocaleRestoresInAClassicProcess)
{
    const auto values = drawValues (20240611);

    for (const auto& locale : commaLocales())
    {
        auto saved = HostedPlugin::createPrepared (sampleRate, blockSize);
        ASSERT_NE (saved, nullptr);
        juce::MemoryBlock blob;
        juce::String commaText;
        {
            // Lives for this block only: program load, automation and saving happen under the
            // comma locale, while the second reading of the text and the restore happen after it
            // has gone.
            const CommaLocale comma (locale);
            ASSERT_TRUE (processUntil (*saved, [&] { return presetNameOf (*saved) == "Init"; }));
            pumpMessagesFor (250);
            for (const auto& value : values)
                hostedParameter (*saved, value.parameter.name).setValueNotifyingHost (value.normalised);
            ASSERT_TRUE (processUntil (*saved, [&] { return mismatches (*saved, values).isEmpty(); }))
                << mismatches (*saved, values).joinIntoString (", ");
            saved->getStateInformation (blob);
            commaText = HostedState::from (blob)->pluginXmlText();
        }
        // Both texts describe the same values, so a number written as 0,5 under one locale and 0.5
        // under the other would show here.
        EXPECT_EQ (commaText, HostedState::of (*saved)->pluginXmlText());
        saved->releaseResources();

        auto restored = restoredFrom (blob);
        ASSERT_NE (restored, nullptr);

        EXPECT_TRUE (mismatches (*restored, values).isEmpty())
            << mismatches (*restored, values).joinIntoString (", ");
        // Exact equality, since both instances are expected to hold the very same value after the
        // trip through text.
        for (const auto& value : values)
            EXPECT_EQ (hostedParameter (*restored, value.parameter.name).getValue(),
                       hostedParameter (*saved, value.parameter.name).getValue())
                << value.parameter.name;
        restored->releaseResources();
    }
}

TEST (HostedState, NameOfAnUneditedProgramComesBackWithoutMarker)
{
    auto saved = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (saved, nullptr);
    saved->setCurrentProgram (14);
    ASSERT_TRUE (processUntil (*saved, [&] { return presetNameOf (*saved) == "Suspiciously Nice Stuff"; }));
    pumpMessagesFor (250);
    // Plays on after the load, so that values the host hands back with the blocks get their chance
    // to be mistaken for edits before the state is saved.
    playSine (*saved, 0, 20);
    juce::MemoryBlock blob;
    saved->getStateInformation (blob);

    auto restored = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    restored->prepareToPlay (sampleRate, blockSize);
    pumpMessagesFor (250);
    playSine (*restored, 0, 20);

    EXPECT_EQ (presetNameOf (*restored), "Suspiciously Nice Stuff");
    // The program's index has to come back as well as its name; a fresh instance starts at 0.
    EXPECT_EQ (restored->getCurrentProgram(), 14);
    restored->releaseResources();
}

// The plug-in's blob around a text of our own: magic, length, text, zero byte.
juce::MemoryBlock textBlob (const juce::MemoryBlock& validBlob, const std::string& text)
{
    // Keeps the valid blob's first four bytes, so that the reader gets past the magic number to
    // the text. The length is little-endian and leaves out the closing zero byte: "Pemberlock
    // quality=7" has 20 characters, so the field says 20 and the blob takes 4 + 4 + 20 + 1 = 29
    // bytes.
    juce::MemoryBlock blob (validBlob.getData(), 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    blob.append (&length, 4);
    blob.append (text.c_str(), text.size() + 1);
    return blob;
}

// One way to spoil a blob; apply gets a valid one and returns a damaged copy.
struct Damage
{
    const char* description;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& validBlob)> apply;
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing case
// instead of the object's raw bytes.
std::ostream& operator<< (std::ostream& stream, const Damage& damage)
{
    return stream << damage.description;
}

class HostedDamagedState : public ::testing::TestWithParam<Damage>
{
};

TEST_P (HostedDamagedState, ChangesNothing)
{
    auto plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    // Width, theme, program and the edit below all move away from a fresh instance's state, so a
    // restore that falls back to defaults would be noticed as well.
    restoreEditorSettings (*plugin, 640, "red");
    plugin->setCurrentProgram (7);
    ASSERT_TRUE (processUntil (*plugin, [&] { return presetNameOf (*plugin) == "Industrial"; }));
    pumpMessagesFor (250);
    hostedParameter (*plugin, "Quality").setValueNotifyingHost (0.37f);
    ASSERT_TRUE (processUntil (*plugin, [&] { return presetNameOf (*plugin) == "Industrial*"; }));

    const auto before = HostedState::of (*plugin);
    ASSERT_TRUE (before.has_value());
    // The plug-in's own part is the first pluginBlobSize() bytes of the component data; only this
    // part is damaged and put back.
    const auto validBlob = juce::MemoryBlock (before->component.getData(), before->pluginBlobSize());

    before->withPluginBlob (GetParam().apply (validBlob)).restoreInto (*plugin);
    // Gives a wrongly accepted state time to take effect before the comparison.
    playSine (*plugin, 0, 10);
    pumpMessagesFor (50);

    EXPECT_EQ (HostedState::of (*plugin)->pluginXmlText(), before->pluginXmlText());
    plugin->releaseResources();
}

// The cases fail at successive depths: no data, header alone, wrong magic, wrong length, then text
// that the XML parser must reject. The last one keeps the original length field although half of
// the bytes are gone.
INSTANTIATE_TEST_SUITE_P (
    Damages, HostedDamagedState,
    ::testing::Values (Damage { "nothing but the framework's own data",
                                [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
                       Damage { "only the eight header bytes", [] (const juce::MemoryBlock& blob)
                                { return juce::MemoryBlock (blob.getData(), 8); } },
                       Damage { "another magic number",
                                [] (const juce::MemoryBlock& blob)
                                {
                                    auto damaged = blob;
                                    // XOR with a non-zero mask changes the byte whatever its
                                    // value, so the magic number can never match by chance.
                                    damaged[0] = (char) (damaged[0] ^ 0x5a);
                                    return damaged;
                                } },
                       Damage { "a length field of zero",
                                [] (const juce::MemoryBlock& blob)
                                {
                                    auto damaged = blob;
                                    // Bytes 4 to 7 hold the length; the complete text still
                                    // follows them.
                                    std::memset (static_cast<char*> (damaged.getData()) + 4, 0, 4);
                                    return damaged;
                                } },
                       Damage { "text that is no XML", [] (const juce::MemoryBlock& blob)
                                { return textBlob (blob, "Pemberlock quality=7"); } },
                       Damage { "a processing instruction inside a tag", [] (const juce::MemoryBlock& blob)
                                { return textBlob (blob, "<P><P/<?x?>>"); } },
                       Damage { "a character cut off at the end", [] (const juce::MemoryBlock& blob)
                                { return textBlob (blob, "<P a=\"\xe1"); } },
                       Damage { "elements nested ten thousand deep",
                                [] (const juce::MemoryBlock& blob)
                                {
                                    // No element is ever closed: 10000 tags of 12 characters make
                                    // 120000 bytes of pure nesting.
                                    std::string text;
                                    for (int i = 0; i < 10000; ++i)
                                        text += "<Pemberlock>";
                                    return textBlob (blob, text);
                                } },
                       Damage { "XML cut off half-way", [] (const juce::MemoryBlock& blob)
                                { return juce::MemoryBlock (blob.getData(), blob.getSize() / 2); } }));

// Host automation with a non-finite value, handed in on the audio thread while the transport
// rolls or through the controller while it stands, changes nothing and the sound stays finite.
// (The framework's controller clamps infinities to the ends of the range before they arrive.)
class HostedNonFiniteAutomation : public ::testing::TestWithParam<HostAutomation>
{
};

TEST_P (HostedNonFiniteAutomation, ChangesNothing)
{
    auto plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    PlayingTransport transport;
    // Without a play head the host reports no rolling transport, which selects the stopped case.
    if (GetParam().playing)
        plugin->setPlayHead (&transport);
    plugin->setCurrentProgram (7);
    ASSERT_TRUE (processUntil (*plugin, [&] { return presetNameOf (*plugin) == "Industrial"; }));
    pumpMessagesFor (250);
    const auto before = HostedState::of (*plugin)->pluginXmlText();

    for (const auto& parameter : expectedParameters())
        hostedParameter (*plugin, parameter.name).setValue (GetParam().value);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        fillSine (buffer, block * blockSize, sampleRate);
        plugin->processBlock (buffer, midi);
        transport.position += blockSize;
        // Lets messages run between blocks, so changes that travel through the message thread also
        // arrive while sound is being checked.
        pumpMessagesFor (5);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << block << " " << i;
    }

    EXPECT_EQ (HostedState::of (*plugin)->pluginXmlText(), before);
    plugin->releaseResources();
}

// The infinities appear only with a rolling transport: through the controller they would arrive
// clamped to a finite end of the range, a legitimate change that this test would count as a
// failure.
INSTANTIATE_TEST_SUITE_P (
    Values, HostedNonFiniteAutomation,
    ::testing::Values (
        HostAutomation { "NaN while playing", true, std::numeric_limits<float>::quiet_NaN() },
        HostAutomation { "NaN while stopped", false, std::numeric_limits<float>::quiet_NaN() },
        HostAutomation { "infinity while playing", true, std::numeric_limits<float>::infinity() },
        HostAutomation { "minus infinity while playing", true, -std::numeric_limits<float>::infinity() }));
