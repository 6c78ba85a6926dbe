#include "HostedPlugin.h"
#include "HostedState.h"

#include <gtest/gtest.h>

namespace
{
const char* const programNames[] = { "Init",
                                     "Alien Geiger Percussion",
                                     "Artifact Boing",
                                     "GORVY LEAVE IT ALONE",
                                     "Cabinet Crunch",
                                     "Drumth",
                                     "Flicker",
                                     "Industrial",
                                     "Melody Mover",
                                     "Offbeat Offering",
                                     "Pad + This + Reverb",
                                     "Singing Drums",
                                     "Sorrow Skip",
                                     "Spectral Shaker",
                                     "Suspiciously Nice Stuff",
                                     "Zib-Fi Piano" };

// The values of the 136 parameters by id, in a preset file or in the plug-in's state.
std::map<juce::String, double> parameterValues (const juce::XmlElement* xml)
{
    std::map<juce::String, double> values;
    if (xml != nullptr)
        for (auto* element : xml->getChildWithTagNameIterator ("PARAM"))
            values[element->getStringAttribute ("id")] = element->getDoubleAttribute ("value");

    return values;
}

std::map<juce::String, double> presetFileValues (const juce::String& name)
{
    const auto file = juce::File (GLIMBERRY_RESOURCES_DIR)
                          .getChildFile ("presets")
                          .getChildFile (name + ".GlimberryBastowhelmPreset");
    return parameterValues (juce::XmlDocument::parse (file).get());
}

// JUCE's host keeps its own copy of the parameter values and does not take over the changes
// that the plug-in reports with each block, so the plug-in's values are read from its state.
std::map<juce::String, double> pluginValues (juce::AudioPluginInstance& plugin)
{
    return parameterValues (HostedState::pluginXmlOf (plugin).get());
}

// Ids of the parameters whose values in the plug-in differ from the preset's.
juce::StringArray differences (juce::AudioPluginInstance& plugin,
                               const std::map<juce::String, double>& preset)
{
    const auto values = pluginValues (plugin);
    juce::StringArray ids;
    for (const auto& [id, value] : preset)
        if (values.count (id) == 0 || std::abs (values.at (id) - value) > 1.0e-4)
            ids.add (id);

    return ids;
}
} // namespace

TEST (HostedPrograms, AreTheSixteenFactoryPresets)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (plugin->getProgramName (i), programNames[i]) << "program " << i;

    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

class HostedProgramChange : public ::testing::TestWithParam<int>
{
};

// Each program differs from the one loaded before it in many parameters, so a load that
// reaches only some of them, or none, shows.
TEST_P (HostedProgramChange, LoadsThatPresetIntoEveryParameter)
{
    const auto program = GetParam();
    const juce::String name (programNames[program]);
    const auto preset = presetFileValues (name);
    ASSERT_EQ (preset.size(), 136u) << name;

    auto plugin = HostedPlugin::createPrepared();
    ASSERT_NE (plugin, nullptr);
    auto position = playSine (*plugin, 0, 4);

    plugin->setCurrentProgram (program);

    ASSERT_TRUE (processUntil (*plugin, [&] { return differences (*plugin, preset).isEmpty(); }))
        << differences (*plugin, preset).joinIntoString (", ");
    EXPECT_EQ (plugin->getCurrentProgram(), program);

    // The host hands the new values back to the processor with the next blocks; well after the
    // load, that echo must not count as an edit of the preset.
    pumpMessagesFor (300);
    position = playSine (*plugin, position, 8);
    pumpMessagesFor (50);
    EXPECT_EQ (presetNameOf (*plugin), name);
    EXPECT_TRUE (differences (*plugin, preset).isEmpty())
        << differences (*plugin, preset).joinIntoString (", ");
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Programs, HostedProgramChange, ::testing::Values (3, 8, 14, 15));

TEST (HostedPrograms, ChangingBackToInitRestoresIt)
{
    auto plugin = HostedPlugin::createPrepared();
    ASSERT_NE (plugin, nullptr);
    const auto init = presetFileValues ("Init");

    plugin->setCurrentProgram (5);
    ASSERT_TRUE (processUntil (*plugin, [&] { return !differences (*plugin, init).isEmpty(); }));

    plugin->setCurrentProgram (0);
    EXPECT_TRUE (processUntil (*plugin, [&] { return differences (*plugin, init).isEmpty(); }))
        << differences (*plugin, init).joinIntoString (", ");
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    EXPECT_EQ (presetNameOf (*plugin), "Init");
    plugin->releaseResources();
}
