/*
 * Drives the processor with a hand-set host transport and checks where the synced LFO and step
 * sequencer stand afterwards. The fixture prepares a processor at 48 kHz with both sources synced,
 * and each helper first sets the play head and then runs one block, which is when the new tempo
 * and position take effect. An empty block shows the phases as aligned, a filled one shows them
 * after they have advanced. The processor remembers where the last block ended, so the order of
 * the calls within a test is part of what is tested.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ProcessorTest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float oneBar = 15.0f;  // "1 Bar"
constexpr float quarter = 10.0f; // "1/4"

class ProcessorTransport : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = makePreparedProcessor (sampleRate, blockSize);
        processor->setPlayHead (&playHead);
        setParameter (*processor, "sync", 1.0f);
        setParameter (*processor, "rateSync", oneBar);
        setParameter (*processor, "syncS", 1.0f);
        setParameter (*processor, "rateSyncS", quarter);
        setParameter (*processor, "numSteps", 16.0f);
    }

    // A block of 0 samples re-aligns the phases without advancing them.
    void alignAt (juce::Optional<double> bpm, juce::int64 position, bool playing = true)
    {
        playHead.set (bpm, position, playing);
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor->processBlock (empty, midi);
    }

    void processAt (juce::int64 position, int numSamples = blockSize, bool playing = true)
    {
        playHead.set (120.0, position, playing);
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    float lfoPhase() const { return processor->lfo->osc.phase; }
    float sequencerPhase() const { return processor->stepSequencer->osc.phase; }

    // Declared before the processor so that it is destroyed after it: the processor holds a bare
    // pointer to this object.
    TestPlayHead playHead;
    std::unique_ptr<FenwoldanAudioProcessor> processor;
};

// The expected phase is the position modulo the cycle, divided by the cycle, with the remainder
// taken upwards for negative positions: -24000 becomes 72000 of 96000 = 0.75 and 360000 of 384000
// = 0.9375.
struct PhaseCase
{
    juce::int64 position;
    float lfoPhase;       // "1 Bar" at 120 bpm: 96000 samples per cycle
    float sequencerPhase; // 16 steps of "1/4": 384000 samples per pass
};

class ProcessorTransportPhases : public ProcessorTransport, public testing::WithParamInterface<PhaseCase>
{
};

TEST_P (ProcessorTransportPhases, FollowTheHostPositionWhilePlaying)
{
    alignAt (120.0, GetParam().position);

    EXPECT_NEAR (lfoPhase(), GetParam().lfoPhase, 1.0e-6);
    EXPECT_NEAR (sequencerPhase(), GetParam().sequencerPhase, 1.0e-6);
    EXPECT_EQ (processor->timeInSamples, GetParam().position);
    EXPECT_TRUE (processor->isPlaying);
    EXPECT_EQ (processor->bpm, 120.0);
}

INSTANTIATE_TEST_SUITE_P (Positions, ProcessorTransportPhases,
                          testing::Values (PhaseCase { 0, 0.0f, 0.0f }, PhaseCase { 48000, 0.5f, 0.125f },
                                           PhaseCase { 48000 + 96000, 0.5f, 0.375f },
                                           PhaseCase { 24000, 0.25f, 0.0625f },
                                           PhaseCase { 96000, 0.0f, 0.25f },
                                           PhaseCase { 384000 + 72000, 0.75f, 0.1875f },
                                           // Pre-roll before the song start lands on the same grid.
                                           PhaseCase { -24000, 0.75f, 0.9375f }));

TEST_F (ProcessorTransport, PhaseAdvancesWithinTheBlockFromTheAlignedStart)
{
    processAt (48000);

    // One cycle of "1 Bar" at 120 bpm is 96000 samples.
    EXPECT_NEAR (lfoPhase(), 0.5f + (float) blockSize / 96000.0f, 1.0e-5);
    EXPECT_NEAR (processor->lfo->osc.increment, 1.0f / 96000.0f, 1.0e-10);
}

// Host position reported for the third block against the one the processor should adopt, when 1024
// is the exact continuation. Up to 29 samples of drift either way are ignored; from 30 on the
// report counts as a relocation, so 1053 gives 1024 but 1054 stays 1054.
struct JitterCase
{
    juce::int64 reported;
    juce::int64 taken;
};

class ProcessorTransportJitter : public ProcessorTransport, public testing::WithParamInterface<JitterCase>
{
};

TEST_P (ProcessorTransportJitter, SmallDriftKeepsTheContinuation)
{
    processAt (0);
    processAt (512);
    // This value is where the latest block was due to start, not where the next one is: 0 + 512
    // here, and 1024 only once the third block has run.
    EXPECT_EQ (processor->expectedTimeInSamples, 512);

    alignAt (120.0, GetParam().reported);

    EXPECT_EQ (processor->expectedTimeInSamples, 1024);
    EXPECT_EQ (processor->timeInSamples, GetParam().taken);
    // An aligned empty block lets the phase be compared directly with the adopted start; 480000 is
    // five whole cycles and wraps to 0.
    EXPECT_NEAR (lfoPhase(), (float) (GetParam().taken % 96000) / 96000.0f, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (Drift, ProcessorTransportJitter,
                          testing::Values (JitterCase { 1024, 1024 }, JitterCase { 1030, 1024 },
                                           JitterCase { 1025, 1024 }, JitterCase { 1023, 1024 },
                                           JitterCase { 1024 + 29, 1024 }, JitterCase { 1024 - 29, 1024 },
                                           JitterCase { 1024 + 30, 1054 }, JitterCase { 1024 - 30, 994 },
                                           JitterCase { 480000, 480000 }));

// A block longer than the prepared size is aligned once, at its start, and runs on from there; the
// next block then continues it without a relocation.
TEST_F (ProcessorTransport, LongBlockIsAlignedOnceAndContinuedByTheNext)
{
    constexpr int longBlock = 3 * blockSize + 100;
    processAt (48000, longBlock);

    EXPECT_EQ (processor->lastBlockSize, longBlock);
    EXPECT_NEAR (lfoPhase(), 0.5f + (float) longBlock / 96000.0f, 1.0e-4);

    // Reports 49643 where 48000 + 1636 = 49636 is due. The 7 samples are within tolerance, so the
    // full long block must have been counted for the continuation to win.
    processAt (48000 + longBlock + 7);
    EXPECT_EQ (processor->expectedTimeInSamples, 48000 + longBlock);
    EXPECT_EQ (processor->timeInSamples, 48000 + longBlock);
}

TEST_F (ProcessorTransport, StoppedTransportLeavesThePhasesRunningFreely)
{
    // The same position twice, as a stopped host reports it: alignment would pull the phase back
    // to about 0.5, while free running leaves it at 1024 / 96000, about 0.0107.
    processAt (48000, blockSize, false);
    processAt (48000, blockSize, false);

    // From phase 0 after the preparation, two blocks at the synced rate.
    EXPECT_NEAR (lfoPhase(), 2.0f * blockSize / 96000.0f, 1.0e-6);
    EXPECT_NEAR (processor->lfo->osc.increment, 1.0f / 96000.0f, 1.0e-10);
    EXPECT_FALSE (processor->isPlaying);
    EXPECT_EQ (processor->timeInSamples, 48000);
}

TEST_F (ProcessorTransport, StoppedTransportStoresTheReportedTimeWithoutCorrection)
{
    processAt (0, blockSize, false);
    processAt (512 + 6, blockSize, false);

    EXPECT_EQ (processor->timeInSamples, 518);
}

TEST_F (ProcessorTransport, FreeRunningLfoIgnoresThePosition)
{
    setParameter (*processor, "sync", 0.0f);
    setParameter (*processor, "rate", 2.0f);
    alignAt (120.0, 48000);

    // Alignment would have put the LFO at 0.5. The empty block advances nothing, so the phase is
    // still exactly 0, while the sequencer keeps its own sync and moves to 48000 / 384000.
    EXPECT_EQ (lfoPhase(), 0.0f);
    EXPECT_NEAR (processor->lfo->osc.increment, 2.0f / 48000.0f, 1.0e-9);
    EXPECT_NEAR (sequencerPhase(), 0.125f, 1.0e-6);
}

TEST_F (ProcessorTransport, WithoutTempoTheSyncedSourcesHoldStill)
{
    // A block with a tempo first moves both phases off 0, so that holding still can be told from
    // being reset.
    processAt (0, blockSize, false);
    const auto lfoBefore = lfoPhase();
    const auto sequencerBefore = sequencerPhase();

    for (auto position : { juce::int64 (48000), juce::int64 (96000 + 17) })
    {
        // Playing but with an empty tempo; neither position is a whole cycle, so any alignment
        // would show.
        playHead.set ({}, position, true);
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    EXPECT_EQ (processor->bpm, 0.0);
    EXPECT_EQ (lfoPhase(), lfoBefore);
    EXPECT_EQ (sequencerPhase(), sequencerBefore);
    EXPECT_EQ (processor->lfo->osc.increment, 0.0f);
    EXPECT_EQ (processor->stepSequencer->osc.increment, 0.0f);

    for (auto value : processor->lfo->modulationBuffer)
        ASSERT_TRUE (value >= 0.0f && value <= 1.0f);
}

// A tempo that is no positive number counts as none; NaN or infinity would stay in the phases for good.
class ProcessorTransportOddTempo : public ProcessorTransport, public testing::WithParamInterface<double>
{
};

TEST_P (ProcessorTransportOddTempo, CountsAsNoTempoAndLeavesThePhasesFinite)
{
    // One ordinary block first, so the bad tempo has to replace a valid 120 and running
    // increments.
    processAt (0);
    playHead.set (GetParam(), 48000, true);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    EXPECT_EQ (processor->bpm, 0.0);
    EXPECT_EQ (processor->lfo->osc.increment, 0.0f);
    EXPECT_EQ (processor->stepSequencer->osc.increment, 0.0f);

    // Stopped, so that nothing re-aligns the phases.
    processAt (48000 + blockSize, blockSize, false);
    EXPECT_TRUE (std::isfinite (lfoPhase()));
    EXPECT_TRUE (std::isfinite (sequencerPhase()));
    for (auto value : processor->lfo->modulationBuffer)
        ASSERT_TRUE (value >= 0.0f && value <= 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Tempi, ProcessorTransportOddTempo,
                          testing::Values (std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(), -120.0, 0.0));

TEST_F (ProcessorTransport, MissingPlayHeadCountsAsStoppedWithoutTempo)
{
    // Leaves playing, 120 bpm and 48000 behind, so the expectations fail if any of them outlives
    // the play head.
    processAt (48000);
    processor->setPlayHead (nullptr);
    processSilence (*processor, 1);

    EXPECT_FALSE (processor->isPlaying);
    EXPECT_EQ (processor->bpm, 0.0);
    EXPECT_EQ (processor->timeInSamples, 0);
    EXPECT_EQ (processor->lastBlockSize, blockSize);
}

TEST_F (ProcessorTransport, SyncedRatesFollowTheTempo)
{
    setParameter (*processor, "rateSyncS", 4.0f); // "1/16": 8 steps per second at 120 bpm
    processAt (0);

    EXPECT_NEAR (processor->lfo->osc.increment, 0.5f / 48000.0f, 1.0e-10);
    EXPECT_NEAR (processor->stepSequencer->osc.increment, 8.0f / 16.0f / 48000.0f, 1.0e-10);
}
} // namespace
