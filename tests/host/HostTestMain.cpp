#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "JuceAssertions.h"
#include "QuietXErrors.h"

namespace
{
// The leak check's control run: one instance is never deleted, so the bundle's leak detector
// must report it when the bundle unloads at exit.
int leaveAnInstanceBehind()
{
    auto plugin = HostedPlugin::create();
    if (plugin == nullptr)
        return 1;

    plugin->prepareToPlay (48000.0, 512);
    plugin.release();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();

    if (argc > 1 && std::strcmp (argv[1], "--leave-an-instance-behind") == 0)
        return leaveAnInstanceBehind();

    // The bundle's own JUCE prints its assertions; this program's JUCE logs them.
    stopOnJuceAssertionsPrinted();

    return RUN_ALL_TESTS();
}
