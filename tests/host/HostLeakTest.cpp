#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// With tests, the bundle is built with JUCE's leak detector, which reports each class that
// still has instances when the bundle unloads through a logged assertion of this file.
const juce::String leakReport ("juce_LeakedObjectDetector.h");

struct ChildRun
{
    juce::String output;
    juce::uint32 exitCode = 1;
};

// Runs this test program again, so that the bundle unloads at its exit while we watch.
ChildRun runThisProgram (const juce::StringArray& arguments)
{
    juce::StringArray command {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName()
    };
    command.addArray (arguments);

    juce::ChildProcess child;
    ChildRun run;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    run.exitCode = child.getExitCode();
    return run;
}
} // namespace

// Editors opened and closed while audio runs, two instances at once, programs, state and
// audio: when the bundle unloads afterwards, nothing of it is left alive.
TEST (HostedLeaks, NoneReportedWhenTheBundleUnloadsAfterEveryHostTest)
{
    const auto run = runThisProgram ({ "--gtest_filter=-HostedLeaks.*" });
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    EXPECT_TRUE (run.output.contains ("[  PASSED  ]")) << run.output;
    EXPECT_FALSE (run.output.contains (leakReport)) << run.output;
}

// Without this the check above could pass only because nothing reports leaks.
TEST (HostedLeaks, BundleReportsAnInstanceLeftBehind)
{
    const auto run = runThisProgram ({ "--leave-an-instance-behind" });
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    EXPECT_TRUE (run.output.contains (leakReport)) << run.output;
}
