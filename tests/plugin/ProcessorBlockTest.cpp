/*
 * Drives a complete processor through its parameters and checks what processBlock does with them:
 * the values it publishes, the modulation routing, the sequencer, the envelope, and the audio
 * itself. Tests typically set parameters, run blocks of silence or sine until the values have
 * settled, then read the stages' members or the output. The main fixture keeps a running sample
 * position, so that consecutive sine blocks join without a phase jump. The comparison between two
 * processors also waits for the loader threads, because an engine arriving in the middle would
 * change the sound. Later tests vary the sample rate and the host's block length.
 */
#include "ProcessorTestSupport.h"
#include "ResponseLoaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

using namespace ProcessorTest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class ProcessorBlock : public testing::Test
{
protected:
    void SetUp() override { processor = makePreparedProcessor (sampleRate, blockSize); }

    // Processes blocks of a sine and returns the last one.
    juce::AudioBuffer<float> processSine (int numBlocks, float amplitude = 0.5f, double frequency = 440.0)
    {
        // The contents of a new AudioBuffer are undefined, so numBlocks has to be at least 1 for
        // the result to mean anything. The earlier blocks only give the processor time to settle.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            fillSine (buffer, amplitude, frequency, sampleRate, position);
            // Advances the phase origin for the next call too; a test that wants the matching
            // input must fill it from position before calling processSine.
            position += blockSize;
            processor->processBlock (buffer, midi);
        }

        return buffer;
    }

    void setParameters (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (auto [id, value] : values)
            setParameter (*processor, id, value);
    }

    std::unique_ptr<FenwoldanAudioProcessor> processor;
    juce::int64 position = 0;
};

// Expected values at one setting of the quality control. All run linearly over 0 to 100: the rate
// from 20 to 48000, the bits from 1 to 16, the compensation from 1 down to 0. Quality 25 gives 20
// + 0.25 * 47980 = 12015, 1 + 0.25 * 15 = 4.75 and 1 - 0.25 = 0.75.
struct QualityCase
{
    float quality;
    float targetRate;
    float compensation;
    float bitDepth;
};

class ProcessorQualityMapping : public ProcessorBlock, public testing::WithParamInterface<QualityCase>
{
};

TEST_P (ProcessorQualityMapping, OneControlDrivesRateCompensationAndBits)
{
    const auto& c = GetParam();
    setParameter (*processor, "quality", c.quality);
    processSilence (*processor, 10);

    auto& p = *processor;
    EXPECT_NEAR (p.decimation.targetRate.currentValue[0], c.targetRate, 1.0e-2);
    EXPECT_NEAR (p.qualityCompensation.currentValue[0], c.compensation, 1.0e-6);
    EXPECT_NEAR (p.bitcrush.bitDepth.currentValue[0], c.bitDepth, 1.0e-5);
    EXPECT_NEAR (p.qualityRefs.modulatedValue.load(), c.quality, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Quality, ProcessorQualityMapping,
                          testing::Values (QualityCase { 100, 48000, 0, 16 }, QualityCase { 0, 20, 1, 1 },
                                           QualityCase { 50, 24010, 0.5f, 8.5f },
                                           QualityCase { 25, 12015, 0.75f, 4.75f }));

TEST_F (ProcessorBlock, QualityModulationMovesAllThreeTogether)
{
    setParameters (
        { { "quality", 50 }, { "qualityMS1", 1 }, { "qualityMA1", 60 }, { "sync", 0 }, { "rate", 5 } });
    processSilence (*processor, 12);

    auto& p = *processor;
    // The last sample of the block, since currentValue holds what the block ended on.
    const auto lfoValue = p.lfo->modulationBuffer[blockSize - 1];
    // The formulas below hold for an upward push only, where the amount scales the room left above
    // the knob's value.
    ASSERT_GT (lfoValue, 0.01f);

    // With an LFO value of 0.5 the push is 0.3: the rate becomes 24010 + 0.3 * 23990 = 31207, the
    // bits 8.5 + 0.3 * 7.5 = 10.75 and the compensation 0.5 - 0.15 = 0.35.
    const auto push = 0.6f * lfoValue;
    EXPECT_NEAR (p.decimation.targetRate.currentValue[0], 24010.0f + push * (48000.0f - 24010.0f), 1.0);
    EXPECT_NEAR (p.bitcrush.bitDepth.currentValue[0], 8.5f + push * (16.0f - 8.5f), 1.0e-3);
    // The compensation's amounts are negated: more quality, less compensation.
    EXPECT_NEAR (p.qualityCompensation.currentValue[0], 0.5f - push * 0.5f, 1.0e-4);

    // The published percentage must agree with the bits in use: 10.75 bits give 9.75 / 15 * 100 =
    // 65.
    const auto bits = p.bitcrush.bitDepth.currentValue[0];
    EXPECT_NEAR (p.qualityRefs.modulatedValue.load(), (bits - 1.0f) / 15.0f * 100.0f, 1.0e-3);
    EXPECT_GT (p.qualityRefs.modulatedValue.load(), 50.0f);
}

struct PublishedCase
{
    const char* id;
    float value;
};

class ProcessorPublishedValues : public ProcessorBlock, public testing::WithParamInterface<PublishedCase>
{
protected:
    // Finds a record by the address of its raw parameter value, which the parameter tree keeps
    // once per id, so no table of names is needed. An unknown id throws, which GoogleTest reports
    // as a failure of that test.
    ModulatedParameterRefs& refsFor (const juce::String& id)
    {
        auto& p = *processor;
        for (auto* refs :
             { &p.gainRefs, &p.mixRefs, &p.qualityRefs, &p.mSizeRefs, &p.mAttackRefs, &p.mDecayRefs,
               &p.mMixRefs, &p.sSizeRefs, &p.sAttackRefs, &p.sDecayRefs, &p.sMixRefs })
            if (refs->value == p.apvts.getRawParameterValue (id))
                return *refs;
        throw std::runtime_error ("no record");
    }
};

TEST_P (ProcessorPublishedValues, WithoutModulationShowTheKnobValue)
{
    setParameter (*processor, GetParam().id, GetParam().value);
    processSilence (*processor, 12);

    EXPECT_NEAR (refsFor (GetParam().id).modulatedValue.load(), GetParam().value, 1.0e-3) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P (Records, ProcessorPublishedValues,
                          testing::Values (PublishedCase { "gain", -6.5f }, PublishedCase { "mix", 40 },
                                           PublishedCase { "quality", 70 }, PublishedCase { "mSize", 150 },
                                           PublishedCase { "mAttack", 30 }, PublishedCase { "mDecay", 20 },
                                           PublishedCase { "mMix", 80 }, PublishedCase { "sSize", 60 },
                                           PublishedCase { "sAttack", 10 }, PublishedCase { "sDecay", 90 },
                                           PublishedCase { "sMix", 25 }),
                          [] (const auto& test) { return std::string (test.param.id); });

TEST_F (ProcessorBlock, PublishedValuesStayWithinTheParameterBounds)
{
    // Full upward push from two slots on a value already near the top.
    setParameters (
        { { "gain", 20 }, { "gainMS1", 2 }, { "gainMA1", 100 }, { "gainMS2", 2 }, { "gainMA2", 100 } });
    // Source 2 is the sequencer. From 20 to the top of 24 there is room for 4, and two full pushes
    // could add up to more than that, so the sum has to be limited. The lower bound expects
    // positive amounts not to pull the value down.
    processSilence (*processor, 12);

    EXPECT_LE (processor->gainRefs.modulatedValue.load(), 24.0f);
    EXPECT_GE (processor->gainRefs.modulatedValue.load(), 20.0f);
}

// One setting of a slot and whether it should count as active. The cases separate source from
// amount: an amount of 80 without a source stays inactive, a source with amount 0 is active.
struct SlotCase
{
    const char* name;
    float source;
    float amount;
    bool active;
};

class ProcessorSlotRouting : public ProcessorBlock, public testing::WithParamInterface<SlotCase>
{
};

TEST_P (ProcessorSlotRouting, ASlotIsActiveExactlyWhenItHasASource)
{
    // The parameter ids count slots from 1, the arrays from 0, so mMixMS2 is read back at index 1.
    setParameters ({ { "mMixMS2", GetParam().source }, { "mMixMA2", GetParam().amount } });
    processSilence (*processor, 1);

    auto& parameter = processor->micIR.mix;
    EXPECT_EQ ((bool) parameter.slotActive[1], GetParam().active);
    EXPECT_EQ (parameter.sources[1] != nullptr, GetParam().active);

    // The parameter's value serves as the index: 0 none, 1 LFO, 2 sequencer, 3 envelope. Comparing
    // shared pointers checks that the slot refers to the processor's own source object, not to an
    // equal one.
    const auto index = (int) GetParam().source;
    const std::shared_ptr<DSPTools::ModulationSource<float>> expected[]
        = { nullptr, processor->lfo, processor->stepSequencer, processor->envelope };
    EXPECT_EQ (parameter.sources[1], expected[index]);
}

INSTANTIATE_TEST_SUITE_P (Slots, ProcessorSlotRouting,
                          testing::Values (SlotCase { "OffWithAmount", 0, 80, false },
                                           SlotCase { "LfoWithoutAmount", 1, 0, true },
                                           SlotCase { "Sequencer", 2, -50, true },
                                           SlotCase { "Envelope", 3, 100, true }),
                          [] (const auto& test) { return std::string (test.param.name); });

// The limiter sits after the speaker stage, whose convolved signal is 12 dB up: near the
// loudspeaker's resonance a loud sine comes out beyond full scale without it.
TEST_F (ProcessorBlock, LimiterKeepsTheSpeakerStageWithinFullScale)
{
    // The microphone stage is mixed out, and the limiter starts out off to find a level that needs
    // it.
    setParameters ({ { "mMix", 0 }, { "sMix", 100 }, { "gain", 0 }, { "mix", 100 }, { "limit", 0 } });
    ASSERT_TRUE (waitForImpulseResponses (*processor));

    // Level first, frequency second: pairs compare by their first member, so std::max keeps the
    // loudest frequency. Steps of 5 percent from 200 Hz make 66 trials, the last near 4.8 kHz.
    auto loudest = std::make_pair (0.0f, 0.0);
    for (double frequency = 200.0; frequency < 5000.0; frequency *= 1.05)
        loudest = std::max (
            loudest,
            std::make_pair (processSine (12, 0.9f, frequency).getMagnitude (0, blockSize), frequency));
    // Without a level clearly above 1 the check below would pass with no limiter at work.
    ASSERT_GT (loudest.first, 1.2f);

    setParameter (*processor, "limit", 1.0f);
    const auto output = processSine (40, 0.9f, loudest.second);
    EXPECT_LE (output.getMagnitude (0, blockSize), 1.0f + 1.0e-3f);
    EXPECT_GT (output.getMagnitude (0, blockSize), 0.5f);
}

TEST_F (ProcessorBlock, NoMixGivesBackTheUntouchedInput)
{
    setParameters ({ { "mix", 0 }, { "quality", 0 }, { "gain", 12 } });
    processSine (20);

    juce::AudioBuffer<float> input (2, blockSize);
    // Filled before processSine, which moves position on; afterwards the two sines would no longer
    // line up.
    fillSine (input, 0.5f, 440.0, sampleRate, position);
    const auto output = processSine (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_FLOAT_EQ (output.getSample (channel, i), input.getSample (channel, i)) << i;
}

TEST_F (ProcessorBlock, BottomGainIsSilentAndMixAddsTheDrySignal)
{
    // The lowest gain has to give exact zeros, not merely a very low level, hence the comparison
    // without a tolerance.
    setParameters ({ { "gain", -80 }, { "mix", 100 } });
    auto output = processSine (20);
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0f);

    // Three quarters of the chain's (silent) output, one quarter of the input.
    setParameter (*processor, "mix", 75.0f);
    processSine (20);
    juce::AudioBuffer<float> input (2, blockSize);
    fillSine (input, 0.5f, 440.0, sampleRate, position);
    // At mix 75 a dry peak of 0.5 leaves 0.75 * 0 + 0.25 * 0.5 = 0.125.
    output = processSine (1);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (output.getSample (1, i), 0.25f * input.getSample (1, i), 1.0e-6) << i;
}

TEST_F (ProcessorBlock, SilenceStaysSilentAtTheLowestQuality)
{
    // Quality 0 means 1 bit. A quantiser without a level at zero would turn silence into a
    // constant offset here.
    setParameters ({ { "quality", 0 }, { "mix", 100 } });
    processSilence (*processor, 20);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (ProcessorBlock, EmptyBlockKeepsThePublishedValues)
{
    setParameters ({ { "gain", -12.0f }, { "limit", 1.0f } });
    processSilence (*processor, 12);
    const auto published = processor->gainRefs.modulatedValue.load();

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // Capturing starts after the settling blocks, so the log holds only what the empty block
    // caused.
    testing::internal::CaptureStderr();
    processor->processBlock (empty, midi);
    const auto logged = testing::internal::GetCapturedStderr();

    EXPECT_EQ (processor->gainRefs.modulatedValue.load(), published);
    EXPECT_EQ (processor->lastBlockSize, 0);
    // Test builds log the framework's assertions: an empty block breaks none of its contracts.
    EXPECT_EQ (logged.find ("Assertion"), std::string::npos) << logged;
}

TEST_F (ProcessorBlock, PublishesTheSequencerStepAndSmoothing)
{
    setParameters ({ { "syncS", 0 }, { "rateS", 20 }, { "numSteps", 4 }, { "smooth", 37 } });

    std::set<int> stepsSeen;
    for (int block = 0; block < 40; ++block)
    {
        // One block per turn of the loop, because currentStep shows only the latest step; looking
        // less often could miss some. The 40 blocks last about 427 ms, time for all four steps.
        processSilence (*processor, 1);
        stepsSeen.insert (processor->currentStep.load());
        EXPECT_EQ (processor->currentStep.load(), processor->stepSequencer->currentStep);
    }

    EXPECT_EQ (stepsSeen, (std::set<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (processor->stepSmooth.load(), 37.0f);
}

TEST_F (ProcessorBlock, SequencerTakesTheFirstStepsAndTheirSwing)
{
    setParameters (
        { { "numSteps", 3 }, { "swing", 100 }, { "step1", 0.25f }, { "step2", 0.5f }, { "step3", 0.75f } });
    processSilence (*processor, 1);

    auto& sequencer = *processor->stepSequencer;
    ASSERT_EQ (sequencer.steps.size(), 3u);
    EXPECT_NEAR (sequencer.steps[0], 0.25f, 1.0e-6);
    EXPECT_NEAR (sequencer.steps[2], 0.75f, 1.0e-6);
    EXPECT_NEAR (sequencer.stepWidth, 1.0f / 3.0f, 1.0e-7);
    // Full swing lengthens one step of a pair by half and shortens the other by half: 1/3 * 1.5 =
    // 1/2 and 1/3 * 0.5 = 1/6. Together they still last 2/3, two plain steps, so the pair keeps
    // its length.
    EXPECT_NEAR (sequencer.longStep, 0.5f, 1.0e-6);
    EXPECT_NEAR (sequencer.shortStep, 1.0f / 6.0f, 1.0e-6);
}

struct SmoothCase
{
    float smooth;
    float cutoff;
};

class ProcessorSequencerSmoothing : public ProcessorBlock, public testing::WithParamInterface<SmoothCase>
{
};

TEST_P (ProcessorSequencerSmoothing, ActsNearlyAsASwitch)
{
    setParameter (*processor, "smooth", GetParam().smooth);
    processSilence (*processor, 1);

    EXPECT_NEAR (processor->stepSequencer->smoother.getCutoffFrequency(), GetParam().cutoff, 1.0e-3);
}

// Between 0 and 1 the cutoff drops from 22000 Hz to about 10 Hz, whereas the rest of the range
// covers only 10.3 down to 0.22 Hz.
INSTANTIATE_TEST_SUITE_P (Smooth, ProcessorSequencerSmoothing,
                          testing::Values (SmoothCase { 0, 22000 }, SmoothCase { 1, 10.348f },
                                           SmoothCase { 5, 6.809f }, SmoothCase { 10, 5.286f },
                                           SmoothCase { 50, 1.745f }, SmoothCase { 100, 0.22f }));

TEST_F (ProcessorBlock, EnvelopeFollowsTheInputLevel)
{
    setParameters ({ { "attack", 0 }, { "release", 0 }, { "filter", 0 } });

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    // The larger absolute value counts: 0.3 and -0.6 give 0.6. Sample 20 holds 2.0 and tests the
    // limit of 1, and sample 30 is silent, so a follower with a noticeable release left would not
    // be back at 0.
    buffer.setSample (0, 10, 0.3f);
    buffer.setSample (1, 10, -0.6f);
    buffer.setSample (1, 20, 2.0f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // Attack and release 0: the follower is the level itself, the louder channel, limited to 1.
    const auto& envelope = processor->envelope->modulationBuffer;
    EXPECT_FLOAT_EQ (envelope[10], 0.6f);
    EXPECT_FLOAT_EQ (envelope[20], 1.0f);
    EXPECT_FLOAT_EQ (envelope[30], 0.0f);
}

struct DetectorCase
{
    const char* name;
    float filter;
    float cutoff;
    double frequency;
    float lowestPeak;
    float highestPeak;
};

class ProcessorEnvelopeDetector : public ProcessorBlock, public testing::WithParamInterface<DetectorCase>
{
};

TEST_P (ProcessorEnvelopeDetector, FollowsTheFilteredInput)
{
    const auto& c = GetParam();
    setParameters ({ { "attack", 0 }, { "release", 0 }, { "filter", c.filter }, { "cutoff", c.cutoff } });
    processSine (20, 0.8f, c.frequency); // past the cutoff's glide from 22 kHz

    processSine (1, 0.8f, c.frequency);
    // The peak is searched over one block after the glide; even 200 Hz fits two full cycles into
    // 512 samples.
    const auto& envelope = processor->envelope->modulationBuffer;
    const auto peak = *std::max_element (envelope.begin(), envelope.end());

    EXPECT_GE (peak, c.lowestPeak);
    EXPECT_LE (peak, c.highestPeak);
}

INSTANTIATE_TEST_SUITE_P (Filters, ProcessorEnvelopeDetector,
                          testing::Values (DetectorCase { "Off", 0, 100, 2000, 0.79f, 0.8f },
                                           DetectorCase { "LowPassBelow", 1, 100, 2000, 0.0f, 0.05f },
                                           DetectorCase { "LowPassAbove", 1, 10000, 2000, 0.7f, 0.9f },
                                           DetectorCase { "HighPassAbove", 2, 10000, 200, 0.0f, 0.05f },
                                           DetectorCase { "HighPassBelow", 2, 50, 2000, 0.7f, 0.9f }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (ProcessorBlock, EnvelopeDetectorCutoffStaysBelowNyquist)
{
    // Prepares again, because the fixture prepared for 48 kHz. At 32 kHz the Nyquist frequency is
    // 16000 Hz, so the 22000 asked for must come out as 15999; JUCE's filter requires a cutoff
    // under half the rate.
    processor->setPlayConfigDetails (2, 2, 32000.0, blockSize);
    processor->prepareToPlay (32000.0, blockSize);
    setParameters ({ { "filter", 1 }, { "cutoff", 22000 } });
    processSilence (*processor, 20);

    EXPECT_EQ (processor->envelope->detectorFilter.getType(), juce::dsp::StateVariableTPTFilterType::lowpass);
    EXPECT_FLOAT_EQ (processor->envelope->detectorFilter.getCutoffFrequency(), 15999.0f);
}

TEST_F (ProcessorBlock, OfflineRenderingPrintsPerBlockAndKeepsRealTime)
{
    constexpr int numBlocks = 5;
    constexpr int longBlock = 4800; // 100 ms
    processor->setNonRealtime (true);
    processor->setPlayConfigDetails (2, 2, sampleRate, longBlock);
    processor->prepareToPlay (sampleRate, longBlock);

    testing::internal::CaptureStdout();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    processSilence (*processor, numBlocks, longBlock);
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    const auto printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ (printed, juce::String::repeatedString ("OFFLINE!\n", numBlocks).toStdString());
    // Five blocks of 4800 samples hold 500 ms of audio, so at least 499 ms must pass. There is no
    // upper bound, as a busy machine may take longer.
    EXPECT_GE (elapsedMs, numBlocks * 100.0 - 1.0);
}

TEST_F (ProcessorBlock, RealtimeRenderingPrintsNothing)
{
    testing::internal::CaptureStdout();
    processSilence (*processor, 5);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

// Below 44 kHz the unsmoothed corner lands on the Nyquist frequency itself.
TEST (ProcessorLowSampleRate, UnsmoothedSequencerStaysFiniteAtNyquist)
{
    // The unsmoothed cutoff is 22000 Hz. The Nyquist frequencies here are 11025, 16000 and 22000
    // Hz, so it lies above the first two and exactly on the third.
    for (double rate : { 22050.0, 32000.0, 44000.0 })
    {
        auto processor = makePreparedProcessor (rate, 256);
        setParameter (*processor, "smooth", 0.0f);
        setParameter (*processor, "syncS", 0.0f);
        setParameter (*processor, "rateS", 20.0f);
        testing::internal::CaptureStderr();
        processSilence (*processor, 50, 256);
        const auto logged = testing::internal::GetCapturedStderr();
        // Test builds log the framework's assertions: the smoothing filter's cutoff stays legal.
        EXPECT_EQ (logged.find ("Assertion"), std::string::npos) << rate;

        for (auto value : processor->stepSequencer->modulationBuffer)
        {
            ASSERT_TRUE (std::isfinite (value)) << rate;
            // The margin of 0.01 on either side of 0 to 1 leaves the filter a slight overshoot.
            ASSERT_GE (value, -0.01f) << rate;
            ASSERT_LE (value, 1.01f) << rate;
        }
    }
}

// Every source drives something that does not reshape a response, so that two instances fed the
// same audio stay in step once their engines have loaded.
void modulateWithoutReshaping (FenwoldanAudioProcessor& processor)
{
    // LFO, envelope and sequencer move quality, gain and mix in that order; no size, attack or
    // decay slot is given a source.
    for (auto [id, value] : { std::pair<const char*, float> { "quality", 40 },
                              { "qualityMS1", 1 },
                              { "qualityMA1", 50 },
                              { "gainMS1", 3 },
                              { "gainMA1", 30 },
                              { "mixMS1", 2 },
                              { "mixMA1", -40 },
                              { "mix", 80 },
                              { "sync", 0 },
                              { "rate", 7 },
                              { "syncS", 0 },
                              { "rateS", 13 },
                              { "smooth", 0 } })
        setParameter (processor, id, value);
}

juce::AudioBuffer<float> noisySine (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    fillSine (buffer, 0.6f, 220.0, sampleRate);
    // The fixed seed makes two calls return identical audio, which the comparison rests on. The
    // noise, within 0.15 either way, breaks up the sine's repetition, so that a shift by a whole
    // period would show.
    juce::Random random (7);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.addSample (channel, i, 0.3f * (random.nextFloat() - 0.5f));

    return buffer;
}

// Processes the whole of audio in place, in blocks of blockLength samples.
void processInBlocks (FenwoldanAudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockLength)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockLength)
    {
        // Refers to audio's own memory and copies nothing, which is why the processing happens in
        // place. The last block may be shorter: 4908 samples in blocks of 512 make nine full ones
        // and one of 300.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                        std::min (blockLength, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
}

struct LongBlockCase
{
    int prepared;
    int hostBlock;
};

class ProcessorLongBlocks : public testing::TestWithParam<LongBlockCase>
{
};

// A host block longer than the prepared size must sound as if the host had sent blocks of the
// prepared size. A convolution engine rounds a little differently where the audio is cut elsewhere,
// hence the tolerance: a lost, repeated or overrun sample would be off by far more.
TEST_P (ProcessorLongBlocks, SoundLikeBlocksOfThePreparedSize)
{
    const auto [prepared, hostBlock] = GetParam();
    // The list must be taken before the processors exist: the threads added since are their
    // loaders, and these are waited for below.
    const auto threadsBefore = threads();
    auto longBlocks = makePreparedProcessor (sampleRate, prepared);
    auto preparedBlocks = makePreparedProcessor (sampleRate, prepared);
    const auto loaders = newThreads (threadsBefore);
    modulateWithoutReshaping (*longBlocks);
    modulateWithoutReshaping (*preparedBlocks);

    // A fresh stage queues its response again at its first block. Both start from engines that hold
    // it, with no history, and with nothing left for a loader to hand over at a moment of its own.
    processSilence (*longBlocks, 1, prepared);
    processSilence (*preparedBlocks, 1, prepared);
    ASSERT_TRUE (waitForLoaders (loaders));

    // Two stages in each of two processors; one still changing its engine would make the outputs
    // differ for reasons unrelated to block length.
    for (auto* processor : { longBlocks.get(), preparedBlocks.get() })
        for (auto* stage : { &processor->micIR, &processor->speakerIR })
            ASSERT_TRUE (settle (*stage));

    auto viaLongBlocks = noisySine (hostBlock * 3);
    auto viaPreparedBlocks = noisySine (hostBlock * 3);
    processInBlocks (*longBlocks, viaLongBlocks, hostBlock);
    processInBlocks (*preparedBlocks, viaPreparedBlocks, prepared);

    // Two silent outputs would agree as well, so a real signal is demanded first.
    ASSERT_GT (viaLongBlocks.getMagnitude (0, viaLongBlocks.getNumSamples()), 0.01f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < viaLongBlocks.getNumSamples(); ++i)
            ASSERT_NEAR (viaLongBlocks.getSample (channel, i), viaPreparedBlocks.getSample (channel, i),
                         1.0e-5)
                << "channel " << channel << ", sample " << i;

    EXPECT_FLOAT_EQ (longBlocks->gainRefs.modulatedValue.load(),
                     preparedBlocks->gainRefs.modulatedValue.load());
    EXPECT_FLOAT_EQ (longBlocks->qualityRefs.modulatedValue.load(),
                     preparedBlocks->qualityRefs.modulatedValue.load());
    EXPECT_EQ (longBlocks->currentStep.load(), preparedBlocks->currentStep.load());
    EXPECT_EQ (longBlocks->lastBlockSize, hostBlock);
}

// 1636 is three times 512 and 100 over, 257 is a single sample too long, and 4096 is exactly 64
// times 64: a remainder, the smallest remainder and none.
INSTANTIATE_TEST_SUITE_P (Sizes, ProcessorLongBlocks,
                          testing::Values (LongBlockCase { 512, 1636 }, LongBlockCase { 256, 257 },
                                           LongBlockCase { 64, 4096 }));

struct DryPathCase
{
    int announced;
    std::vector<int> hostBlocks;
};

class ProcessorDryPath : public testing::TestWithParam<DryPathCase>
{
};

// With no wet share the output is the input itself, whatever the block lengths: any sample lost,
// repeated or overrun between chunks shows here. A host may also announce no block size at all.
TEST_P (ProcessorDryPath, PassesTheInputUntouchedInBlocksOfAnyLength)
{
    auto processor = makePreparedProcessor (sampleRate, GetParam().announced);
    // No settling blocks follow, so the very first block already has to be dry.
    setParameter (*processor, "mix", 0.0f);
    juce::MidiBuffer midi;
    juce::int64 position = 0;

    for (auto length : GetParam().hostBlocks)
    {
        juce::AudioBuffer<float> buffer (2, length);
        fillSine (buffer, 0.5f, 440.0, sampleRate, position);
        const juce::AudioBuffer<float> input (buffer);
        processor->processBlock (buffer, midi);
        position += length;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i))
                    << "block of " << length << ", sample " << i;
    }

    EXPECT_EQ (processor->lastBlockSize, GetParam().hostBlocks.back());
}

// The lengths jump from long to short and back to catch leftovers; 1025 is two blocks of 512 plus
// one sample, and 65 is one past the minimum size of 64 that the stages use.
INSTANTIATE_TEST_SUITE_P (Blocks, ProcessorDryPath,
                          testing::Values (DryPathCase { 512, { 512, 3000, 0, 1, 1025, 512 } },
                                           DryPathCase { 0, { 0, 700, 1, 4096, 0, 333 } },
                                           DryPathCase { 1, { 1, 700, 64, 65, 0, 3 } }));

// Engines made for a host's tiny blocks cut the responses into thousands of parts: at 176.4 kHz,
// with one-sample blocks announced, they ran 48 times slower than real time, even on long blocks.
TEST (ProcessorTinyBlocks, GetEnginesAndBuffersForTheMinimumBlockSize)
{
    for (int announced : { 1, 8, 63 })
    {
        auto processor = makePreparedProcessor (176400.0, announced);

        for (const auto* stage : { &processor->micIR, &processor->speakerIR })
        {
            // All three announced sizes are under 64 and must be raised to it. The buffer may be
            // larger, the engine's size may not.
            EXPECT_EQ (stage->spec.maximumBlockSize, 64u) << "announced " << announced;
            EXPECT_GE (stage->wetBuffer.getNumSamples(), 64) << "announced " << announced;
        }
    }
}

// Full-scale input and every setting at an extreme: the chain itself never makes a sample that is
// not a number, at any common rate.
TEST (ProcessorSampleRates, ExtremeSettingsKeepTheOutputFinite)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        auto processor = makePreparedProcessor (rate, 512);
        // With the limiter off, nothing of that kind holds large values back at the output.
        for (auto [id, value] : { std::pair<const char*, float> { "quality", 0 },
                                  { "qualityMS1", 3 },
                                  { "qualityMA1", 100 },
                                  { "gain", 24 },
                                  { "gainMS1", 1 },
                                  { "gainMA1", 100 },
                                  { "mSize", 200 },
                                  { "mSizeMS1", 1 },
                                  { "mSizeMA1", -100 },
                                  { "sSize", 50 },
                                  { "sAttackMS1", 2 },
                                  { "sAttackMA1", 100 },
                                  { "limit", 0 },
                                  { "filter", 2 },
                                  { "cutoff", 22000 },
                                  { "attack", 0 },
                                  { "release", 0 },
                                  { "smooth", 0 },
                                  { "syncS", 0 },
                                  { "rateS", 20 },
                                  { "sync", 0 },
                                  { "rate", 20 },
                                  { "shape", 2 } })
            setParameter (*processor, id, value);

        juce::Random random (3);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float loudest = 0.0f;

        // Two seconds of audio: at 44100 Hz, 88200 / 512 gives 172 whole blocks.
        for (int block = 0; block < (int) (rate * 2.0) / 512; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (channel, i, random.nextBool() ? 1.0f : -1.0f);

            processor->processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)))
                        << rate << " Hz, block " << block;

            loudest = std::max (loudest, buffer.getMagnitude (0, 512));
        }

        // All zeros would be finite too, so some output is demanded.
        EXPECT_GT (loudest, 0.1f) << rate;
    }
}
} // namespace
