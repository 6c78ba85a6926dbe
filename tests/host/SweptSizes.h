#pragma once

#include "ExpectedParameters.h"
#include "HostedPlugin.h"
#include "HostedState.h"

// Both sizes swept over their whole range by the free-running LFO at its fastest: every block
// reshapes both responses as often as the stages allow.
namespace SweptSizes
{
struct Setting
{
    const char* id;
    float plain;
};

inline constexpr Setting settings[] = {
    { "sync", 0.0f },       { "rate", 20.0f },    { "mSizeMS1", 1.0f },
    { "mSizeMA1", 100.0f }, { "sSizeMS1", 1.0f }, { "sSizeMA1", 100.0f },
};

inline void apply (juce::AudioProcessor& plugin, const Setting& setting)
{
    for (const auto& expected : expectedParameters())
        if (expected.id == setting.id)
            if (auto* parameter = parameterNamed (plugin, expected.name))
                parameter->setValueNotifyingHost (expected.normalise (setting.plain));
}

inline bool allApplied (juce::AudioPluginInstance& plugin)
{
    const auto xml = HostedState::pluginXmlOf (plugin);

    for (const auto& setting : settings)
    {
        auto* element = xml != nullptr ? xml->getChildByAttribute ("id", setting.id) : nullptr;
        if (element == nullptr || element->getDoubleAttribute ("value") != (double) setting.plain)
            return false;
    }

    return true;
}

// Hands the settings to the plug-in as a host does and plays until its state shows all of them.
inline bool applyAll (juce::AudioPluginInstance& plugin)
{
    for (const auto& setting : settings)
        apply (plugin, setting);

    return processUntil (plugin, [&] { return allApplied (plugin); });
}
} // namespace SweptSizes
