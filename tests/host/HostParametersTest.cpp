/*
 * Checks what a host sees of a freshly loaded plug-in: its identity, its parameter list, the
 * default values and the value texts. Each test creates an instance of its own and never prepares
 * or plays it, so nothing has touched the values before they are read. The expected layout
 * supplies names, order and the conversion from plain values to the host's 0..1 range, and the
 * host's parameters are then looked up by name or by position.
 */
#include "ExpectedParameters.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (HostedBundle, LoadsWithItsIdentity)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Glimberry Bastowhelm");
    EXPECT_EQ (description.manufacturerName, "Dorvin Audio");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST (HostedParameters, AreTheLayoutInItsOrderThenBypassAndProgram)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray expected;
    for (const auto& parameter : expectedParameters())
        expected.add (parameter.name);
    expected.add ("Bypass");
    expected.add ("Program");
    // 136 parameters of the layout plus the two of the wrapper. The fixed number catches a change
    // of the layout itself, which the comparison below would follow without complaint.
    ASSERT_EQ (expected.size(), 138);

    juce::StringArray hosted;
    for (auto* parameter : plugin->getParameters())
        hosted.add (parameter->getName (1024));

    // Stops here on a missing or extra parameter, as every later position would then fail as well.
    ASSERT_EQ (hosted.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (hosted[i], expected[i]) << "position " << i + 1;
}

TEST (HostedParameters, StartAtTheirDefaults)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);

    struct Default
    {
        const char* name;
        float plain;
    };

    // One of each kind: ranged, skewed, choice, switch, a step, a slot, the wrapper's own.
    const Default defaults[] = { { "Quality", 100 },
                                 { "Gain", 0 },
                                 { "Release", 250 },
                                 { "Env Cutoff", 12000 },
                                 { "LFO Rate Sync", 15 },
                                 { "Step Sequencer Rate Sync", 10 },
                                 { "Limit", 1 },
                                 { "Step Sequencer Step 5", 0.5f },
                                 { "Mic Size Mod Type 2", 0 },
                                 { "Step Sequencer Steps", 16 } };

    const auto layout = expectedParameters();
    for (const auto& entry : defaults)
    {
        auto* parameter = parameterNamed (*plugin, entry.name);
        ASSERT_NE (parameter, nullptr) << entry.name;
        // The result is dereferenced without a check, so each name in the table must be one of the
        // layout's. "Bypass" comes from the wrapper and is therefore tested on its own below.
        const auto& expected = *std::find_if (layout.begin(), layout.end(),
                                              [&] (const auto& p) { return p.name == entry.name; });
        // The declared default and the value a new instance starts with are separate things to the
        // host, so both are compared, in normalised form.
        EXPECT_NEAR (parameter->getDefaultValue(), expected.normalise (entry.plain), 1.0e-5f) << entry.name;
        EXPECT_NEAR (parameter->getValue(), expected.normalise (entry.plain), 1.0e-5f) << entry.name;
    }

    EXPECT_EQ (parameterNamed (*plugin, "Bypass")->getValue(), 0.0f);
}

// The value texts travel over VST3 from the plug-in's own text functions.
TEST (HostedParameters, ShowThePluginsValueTexts)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);

    struct Text
    {
        const char* name;
        float normalised;
        const char* text;
    };

    const Text texts[] = {
        { "Gain", 0.0f, "-inf" },
        { "Gain", 1.0f, "24.0" },
        { "Release", 1.0f, "10.00s" },
        { "Attack", 0.0f, "0ms" },
        { "LFO Shape", 1.0f, "Saw" },
        { "Env Filter Type", 0.5f, "Low-pass" },
        { "Quality Mod Type 1", 2.0f / 3.0f, "Step Sequencer" },
        { "LFO Rate Sync", 0.75f, "1 Bar" },
    };

    for (const auto& entry : texts)
    {
        // The text is asked for a given normalised value and the parameter itself is not moved.
        auto* parameter = parameterNamed (*plugin, entry.name);
        ASSERT_NE (parameter, nullptr) << entry.name;
        EXPECT_EQ (parameter->getText (entry.normalised, 1024), entry.text) << entry.name;
    }

    // Nothing above has set a value, so Release still stands at its default of 250. Its text is in
    // milliseconds here but in seconds at the top of the range.
    EXPECT_EQ (parameterNamed (*plugin, "Release")->getCurrentValueAsText(), "250ms");
}
