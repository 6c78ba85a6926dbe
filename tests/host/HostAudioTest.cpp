/*
 * Runs the plug-in as a host would and checks which bus layouts it takes and what its audio output
 * looks like. The layout tests start from an instance that the test has not asked to be prepared,
 * while the HostedAudio fixture gets a prepared one and releases it afterwards. The sine tests on
 * that fixture go through playAndMeasure(), which feeds the plug-in block by block and sums up the
 * output; the caller keeps the position, so successive calls continue the same sine without a
 * jump.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct LayoutCase
{
    const char* description;
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

std::ostream& operator<< (std::ostream& stream, const LayoutCase& layout)
{
    return stream << layout.description;
}

// Exactly one bus each way; the accepted flag is not used here.
juce::AudioProcessor::BusesLayout layoutOf (const LayoutCase& layout)
{
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout.input);
    buses.outputBuses.add (layout.output);
    return buses;
}

// Both sums run over both channels, so a mean needs 2 * blocks * blockSize as its divisor.
struct BlockLevels
{
    float peak = 0.0f;
    double squaredDifference = 0.0;
    double squaredOutput = 0.0;
    bool finite = true;
};

// Plays a sine through the plug-in for a number of blocks and measures what comes out.
BlockLevels playAndMeasure (juce::AudioProcessor& plugin, juce::int64& position, int numBlocks)
{
    // processBlock works in place, so the input is kept in a buffer of its own to compare with.
    juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
    juce::MidiBuffer midi;
    BlockLevels levels;

    for (int block = 0; block < numBlocks; ++block)
    {
        fillSine (input, position, sampleRate);
        buffer.makeCopyOf (input);
        plugin.processBlock (buffer, midi);
        position += blockSize;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto y = buffer.getSample (channel, i);
                // Tracked apart from the peak: std::max keeps the old peak when the sample is NaN,
                // because comparisons with NaN are false.
                levels.finite = levels.finite && std::isfinite (y);
                levels.peak = std::max (levels.peak, std::abs (y));
                levels.squaredOutput += (double) y * y;
                // Sample against sample with no shift, so even a delay of one sample would count
                // as a difference.
                const auto difference = (double) y - input.getSample (channel, i);
                levels.squaredDifference += difference * difference;
            }
    }

    return levels;
}
} // namespace

class HostedBusLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (HostedBusLayout, IsAcceptedOnlyAsStereoInAndOut)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (GetParam())), GetParam().accepted);

    // Asking leaves the plug-in on its stereo buses.
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

// These run under the suite name Layouts/HostedBusLayout, apart from the plain TESTs below that
// share the class name.
INSTANTIATE_TEST_SUITE_P (
    Layouts, HostedBusLayout,
    ::testing::Values (LayoutCase { "stereo in, stereo out", juce::AudioChannelSet::stereo(),
                                    juce::AudioChannelSet::stereo(), true },
                       LayoutCase { "mono in, mono out", juce::AudioChannelSet::mono(),
                                    juce::AudioChannelSet::mono(), false },
                       LayoutCase { "mono in, stereo out", juce::AudioChannelSet::mono(),
                                    juce::AudioChannelSet::stereo(), false },
                       LayoutCase { "stereo in, mono out", juce::AudioChannelSet::stereo(),
                                    juce::AudioChannelSet::mono(), false },
                       LayoutCase { "5.1 in and out", juce::AudioChannelSet::create5point1(),
                                    juce::AudioChannelSet::create5point1(), false }));

// VST3 lets a host switch a bus off whatever the plug-in's layout rules say, so a disabled input
// cannot be refused here (the processor itself refuses that layout). The plug-in then gets
// silence in, and must not hand back what the host left in its output buffer.
TEST (HostedBusLayout, InputSwitchedOffByTheHostGivesSilence)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    // Set before prepareToPlay, so the plug-in is prepared for the layout it will play.
    ASSERT_TRUE (plugin->setBusesLayout (
        layoutOf ({ "no input", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), true })));
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 0);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 100; ++block)
    {
        // The buffer holds a sine before each call, so output the plug-in does not overwrite would
        // show up as non-zero.
        fillSine (buffer, block * blockSize, sampleRate);
        plugin->processBlock (buffer, midi);
        ASSERT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << "block " << block;
    }

    plugin->releaseResources();
}

TEST (HostedBusLayout, StartsAsOneStereoInputAndOneStereoOutput)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

class HostedAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, and then there is no plug-in.
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::int64 position = 0;
};

// "Init" runs the whole chain with both impulse-response stages half wet. The responses load on
// background threads, so the first second is played at about the pace of real time.
TEST_F (HostedAudio, SineThroughTheChainAfterInitIsBoundedAndAudible)
{
    // 94 blocks of 512 samples are 48128, about one second; a block lasts 10.7 ms, close to the
    // sleep of 10.
    for (int block = 0; block < 94; ++block)
    {
        playAndMeasure (*plugin, position, 1);
        juce::Thread::sleep (10);
    }

    const auto levels = playAndMeasure (*plugin, position, 94);
    // Two channels: 2 * 94 * 512 = 96256 samples behind each sum.
    const auto numSamples = 2.0 * 94 * blockSize;
    const auto outputRms = std::sqrt (levels.squaredOutput / numSamples);
    const auto differenceRms = std::sqrt (levels.squaredDifference / numSamples);

    EXPECT_TRUE (levels.finite);
    EXPECT_LE (levels.peak, 1.0f);
    EXPECT_GT (outputRms, 0.05) << "input RMS is 0.354";
    // The chain colours the sound: the output is not the input passed through.
    EXPECT_GT (differenceRms, 0.01);
}

TEST_F (HostedAudio, MixAtZeroGivesTheInputBackExactlyOnceSettled)
{
    playAndMeasure (*plugin, position, 20);
    auto* mix = parameterNamed (*plugin, "Mix");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (0.0f);

    // 50 blocks, about 0.53 seconds, let the change of mix settle before measuring; an exact zero
    // is expected afterwards, not just a small difference.
    playAndMeasure (*plugin, position, 50);
    const auto levels = playAndMeasure (*plugin, position, 20);

    EXPECT_TRUE (levels.finite);
    EXPECT_EQ (levels.squaredDifference, 0.0);
    // Rules out a match between two silent signals.
    EXPECT_GT (levels.squaredOutput, 0.0);
}

TEST_F (HostedAudio, SilenceStaysSilentAtEveryBlockSizeUpToThePrepared)
{
    juce::MidiBuffer midi;

    // The size falls and rises between calls but never exceeds the block size given when
    // preparing.
    for (const auto size : { blockSize, 1, 17, 256, blockSize, 3 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, size), 0.0f) << size;
    }
}
