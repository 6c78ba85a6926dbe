#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
// The child runs this program again from main(), which watches standard error.
class PrintedAssertionsTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "threadsafe"); }
};

constexpr const char* stoppedAtTheLine = "stopped on a JUCE assertion at juce_AudioSampleBuffer.h:271";

// What the bundle's own JUCE prints for a failed assertion.
void printAssertion()
{
    std::cerr << "JUCE Assertion failure in juce_AudioSampleBuffer.h:271" << std::endl;
}

void printAssertionAndCarryOn()
{
    printAssertion();
    std::this_thread::sleep_for (std::chrono::seconds (10));
    std::exit (0);
}

// As the bundle's leak detector does when the bundle unloads at the end.
void printAssertionAndExit()
{
    printAssertion();
    std::exit (0);
}
} // namespace

TEST_F (PrintedAssertionsTest, OneThatTheBundlePrintsStopsTheProgramNamingItsFileAndLine)
{
    EXPECT_EXIT (printAssertionAndCarryOn(), testing::ExitedWithCode (1), stoppedAtTheLine);
}

TEST_F (PrintedAssertionsTest, OnePrintedOnTheWayOutStillFailsTheProgram)
{
    EXPECT_EXIT (printAssertionAndExit(), testing::ExitedWithCode (1), stoppedAtTheLine);
}
