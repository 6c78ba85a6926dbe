#include "HostedPlugin.h"

#include <gtest/gtest.h>

TEST (HostedBundle, LoadsWithItsIdentity)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Glimberry Bastowhelm");
    EXPECT_EQ (description.manufacturerName, "Dorvin Audio");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_FALSE (description.isInstrument);
}
