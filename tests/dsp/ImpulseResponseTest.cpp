#include "AllocationCounter.h"
#include "EffectTestSupport.h"

#include <Processors/ImpulseResponse.h>

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Stage = DSPTools::ImpulseResponse<float>;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int responseLength = 1000;

// A decaying stereo response whose channels differ.
juce::AudioBuffer<float> makeResponse (int length = responseLength)
{
    juce::AudioBuffer<float> response (numChannels, length);
    juce::Random random (1234);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            response.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * i / length));
    return response;
}

void fillWithNoise (TestBlock& block, juce::Random& random)
{
    block.fill ([&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
}

// Gives the stage a response at irRate as if it had been read from a file.
void giveResponse (Stage& stage, double irRate, int length = responseLength)
{
    stage.irBuffer = makeResponse (length);
    stage.irSampleRate = irRate;
}

// The engine loads on its own thread: keep processing until the condition holds (10 s at most).
template <typename Process, typename Condition>
bool processUntil (Process&& process, Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        process();
        std::this_thread::yield();
    }
    return true;
}

// Silent blocks through the stage until its engine runs a response of irSize samples and has finished
// blending over from the one before.
bool waitForResponse (Stage& stage, int blockSize, int irSize)
{
    TestBlock silence (numChannels, blockSize);
    const auto processSilence = [&]
    {
        silence.audio.clear();
        stage.processAudio (silence.info);
    };
    if (!processUntil (processSilence, [&] { return stage.convolution->getCurrentIRSize() == irSize; }))
        return false;
    for (int done = 0; done < static_cast<int> (0.1 * sampleRate); done += blockSize)
        processSilence();
    return true;
}

struct StageFixture : ::testing::Test
{
    Stage stage;

    void prepare (int blockSize, double irRate = sampleRate, int length = responseLength)
    {
        stage.setup (sampleRate, blockSize, numChannels, 2);
        giveResponse (stage, irRate, length);
    }

    void setSize (float percent) { stage.size.setParameterValue (percent, { 0.0f, 0.0f }); }

    void processSilentBlocks (int count, int blockSize)
    {
        TestBlock silence (numChannels, blockSize);
        for (int n = 0; n < count; ++n)
            stage.processAudio (silence.info);
    }
};
} // namespace

TEST (ImpulseResponseShaping, AttackAndDecaySilenceAndFadeTheRightLengths)
{
    // Gains across the response: [0, zeroStart) silent, then a fade in over fadeIn samples; at the end
    // the last zeroEnd samples silent, with a fade out over the fadeOut samples before them.
    struct Case
    {
        float attack, decay;
        int zeroStart, fadeIn, zeroEnd, fadeOut;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 0.0f, 0.0f, 0, 0, 0, 0 },         // unshaped copy
        { 0.495f, 0.0f, 0, 990, 0, 0 },     // attack 50 %: fade in over (int) (0.99 n)
        { 0.99f, 0.0f, 980, 20, 0, 0 },     // attack 100 %: (int) (0.98 n) silent, then the rest fades in
        { 0.0f, 0.495f, 0, 0, 0, 990 },     // decay 50 %
        { 0.0f, 0.99f, 0, 0, 980, 20 },     // decay 100 %: the fade starts at the first sample
        { 0.25f, 0.75f, 0, 500, 500, 500 }, // both at once, overlapping
        { 0.0f, 0.7f, 0, 0, 399, 601 },     // lengths come from the float fraction: 0.7f is below 0.7
        { 0.99f, 0.99f, 980, 20, 980, 20 }, // both at full
        { nan, 0.0f, 0, 0, 0, 0 },          // NaN shapes nothing
        { 0.0f, nan, 0, 0, 0, 0 },          // on either side
        { -0.5f, -0.5f, 0, 0, 0, 0 },       // below the bounds: nothing either
        { 1.5f, 0.0f, 1000, 0, 0, 0 },      // beyond them: the whole response, never more
        { 0.0f, 1.5f, 0, 0, 1000, 0 },      // from the end likewise
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> response (numChannels, responseLength);
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (response.getWritePointer (ch), ch == 0 ? 1.0f : -2.0f,
                                               responseLength);

        Stage::shapeAttackAndDecay (response, c.attack, c.decay);

        for (int i = 0; i < responseLength; ++i)
        {
            auto gain = 1.0;
            if (i < c.zeroStart)
                gain = 0.0;
            else if (i < c.zeroStart + c.fadeIn)
                gain = static_cast<double> (i - c.zeroStart) / c.fadeIn;
            const auto fromEnd = responseLength - i; // 1 for the last sample
            if (fromEnd <= c.zeroEnd)
                gain = 0.0;
            else if (fromEnd <= c.zeroEnd + c.fadeOut)
                gain *= static_cast<double> (fromEnd - c.zeroEnd) / c.fadeOut;

            ASSERT_NEAR (response.getSample (0, i), gain, 1e-5) << c.attack << "/" << c.decay << " at " << i;
            ASSERT_NEAR (response.getSample (1, i), -2.0 * gain, 2e-5)
                << c.attack << "/" << c.decay << " at " << i;
            if (gain == 0.0)
            {
                ASSERT_EQ (response.getSample (0, i), 0.0f) << c.attack << "/" << c.decay << " at " << i;
            }
        }
    }
}

TEST (ImpulseResponseShaping, BothAtFullLeaveNothing)
{
    auto response = makeResponse();
    Stage::shapeAttackAndDecay (response, 0.99f, 0.99f);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < responseLength; ++i)
            ASSERT_EQ (response.getSample (ch, i), 0.0f) << i;
}

TEST_F (StageFixture, PercentValuesReachTheShapingAsFractionsOfNinetyNinePercent)
{
    struct Case
    {
        float attack, decay, size, attackFraction, decayFraction, sizeFactor;
    };
    // 30 % and 15 % show the double-precision fraction: in single precision they come out one step higher.
    for (const auto& c : { Case { 100.0f, 50.0f, 150.0f, 0.99f, 0.495f, 1.5f },
                           Case { 30.0f, 15.0f, 70.0f, 0.297f, 0.1485f, 0.7f } })
    {
        prepare (256);
        stage.attack.setParameterValue (c.attack, { 0.0f, 0.0f });
        stage.decay.setParameterValue (c.decay, { 0.0f, 0.0f });
        setSize (c.size);

        processSilentBlocks (1, 256);

        EXPECT_EQ (stage.lastAttack, c.attackFraction) << c.attack;
        EXPECT_EQ (stage.lastDecay, c.decayFraction) << c.decay;
        EXPECT_EQ (stage.lastSize, c.sizeFactor) << c.size;
    }
}

TEST_F (StageFixture, SizeIsHandedToTheEngineAsTheResponsesRate)
{
    // The engine resamples from irSampleRate / size factor to 48 kHz: the length shows the rate it got.
    struct Case
    {
        double irRate;
        float sizePercent;
        int engineLength;
    };
    for (const auto& c :
         { Case { sampleRate, 100.0f, 1000 }, Case { sampleRate, 200.0f, 2000 },
           Case { sampleRate, 50.0f, 500 }, Case { 44100.0, 200.0f, 2177 }, Case { 96000.0, 100.0f, 500 } })
    {
        prepare (256, c.irRate);
        setSize (c.sizePercent);

        ASSERT_TRUE (waitForResponse (stage, 256, c.engineLength))
            << c.irRate << " Hz at " << c.sizePercent << " %";
        EXPECT_EQ (stage.lastSize, c.sizePercent / 100.0f);
    }
}

TEST_F (StageFixture, ReshapesAtMostOncePerIntervalAndOnlyOnChange)
{
    prepare (64);
    ASSERT_EQ (stage.updateInterval, 480);
    ASSERT_EQ (stage.updateCounter, 480);

    processSilentBlocks (1, 64); // the first sample of a fresh stage reshapes
    ASSERT_EQ (stage.lastSize, 1.0f);
    ASSERT_EQ (stage.updateCounter, 63);

    // 64 samples after the reshaping: the change waits until a block starts 480 samples after it.
    setSize (150.0f);
    for (int block = 2; block <= 8; ++block)
    {
        processSilentBlocks (1, 64);
        ASSERT_EQ (stage.lastSize, 1.0f) << "block " << block;
    }
    processSilentBlocks (1, 64);
    EXPECT_EQ (stage.lastSize, 1.5f);
    EXPECT_EQ (stage.updateCounter, 63);

    // Unchanged values never reshape: the counter just runs on.
    processSilentBlocks (100, 64);
    EXPECT_EQ (stage.updateCounter, 63 + 100 * 64);
    EXPECT_EQ (stage.lastSize, 1.5f);
}

TEST_F (StageFixture, ChangeInsideABlockIsAppliedAtTheNextSubBlockStart)
{
    // Sub-blocks of 480 start at 0, 480, 960, 1440 and 1920; the reshaping at the first sample of the
    // block makes every start after it eligible, so the change lands on the first start at or after it.
    struct Case
    {
        int changeAt, reshapedAt;
    };
    for (const auto& c :
         { Case { 100, 480 }, Case { 480, 480 }, Case { 500, 960 }, Case { 1000, 1440 }, Case { 1921, -1 } })
    {
        prepare (2048);
        auto source = makeSource (2048, 0.0f);
        std::fill (source->modulationBuffer.begin() + c.changeAt, source->modulationBuffer.end(), 1.0f);
        modulate (stage.size, 100.0f, 0.5f, source); // 150 % from changeAt on

        processSilentBlocks (1, 2048);

        if (c.reshapedAt < 0)
        {
            EXPECT_EQ (stage.lastSize, 1.0f) << c.changeAt;
            EXPECT_EQ (stage.updateCounter, 2047) << c.changeAt;
        }
        else
        {
            EXPECT_EQ (stage.lastSize, 1.5f) << c.changeAt;
            EXPECT_EQ (stage.updateCounter, 2047 - c.reshapedAt) << c.changeAt;
        }
    }
}

TEST_F (StageFixture, MixAtZeroOutputsTheInputExactly)
{
    prepare (512);
    stage.mix.setParameterValue (0.0f, { 0.0f, 0.0f });
    ASSERT_TRUE (waitForResponse (stage, 512, responseLength)); // also lets the 0.1 s mix ramp end

    juce::Random random (7);
    for (int n = 0; n < 8; ++n)
    {
        TestBlock block (numChannels, 512);
        fillWithNoise (block, random);
        const auto input = block.audio;

        stage.processAudio (block.info);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.at (ch, i), input.getSample (ch, i)) << ch << ", " << i;
    }
}

TEST_F (StageFixture, FullMixIsTheConvolvedSignalTwelveDecibelsUp)
{
    // Short blocks run as one sub-block; longer ones in sub-blocks of 480 samples.
    struct Case
    {
        int setupBlock;
        std::vector<int> blockSizes;
    };
    for (const auto& c :
         { Case { 256, { 256 } }, Case { 100, { 100, 37, 1, 100 } }, Case { 1024, { 1024, 700 } } })
    {
        prepare (c.setupBlock);
        ASSERT_TRUE (waitForResponse (stage, c.setupBlock, responseLength));

        // The same response in a bare engine, fed the same stretches.
        juce::dsp::Convolution reference;
        reference.prepare ({ sampleRate, static_cast<juce::uint32> (c.setupBlock), numChannels });
        reference.loadImpulseResponse (makeResponse(), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                       juce::dsp::Convolution::Trim::no,
                                       juce::dsp::Convolution::Normalise::yes);
        juce::AudioBuffer<float> scratch (numChannels, c.setupBlock);
        const auto processReference = [&] (juce::AudioBuffer<float>& audio, int numSamples)
        {
            for (int start = 0; start < numSamples; start += 480)
            {
                auto block = juce::dsp::AudioBlock<float> (audio).getSubBlock (
                    static_cast<size_t> (start), static_cast<size_t> (std::min (480, numSamples - start)));
                reference.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        };
        ASSERT_TRUE (processUntil (
            [&]
            {
                scratch.clear();
                processReference (scratch, c.setupBlock);
            },
            [&] { return reference.getCurrentIRSize() == responseLength; }));
        for (int done = 0; done < static_cast<int> (0.1 * sampleRate); done += c.setupBlock)
        {
            scratch.clear();
            processReference (scratch, c.setupBlock);
        }

        juce::Random random (11);
        float peak = 0.0f, worst = 0.0f;
        for (int n = 0; n < 12; ++n)
        {
            const auto blockSize = c.blockSizes[static_cast<size_t> (n) % c.blockSizes.size()];
            TestBlock block (numChannels, blockSize);
            fillWithNoise (block, random);
            auto expected = block.audio;
            processReference (expected, blockSize);
            expected.applyGain (3.9810717f);

            stage.processAudio (block.info);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    peak = std::max (peak, std::abs (expected.getSample (ch, i)));
                    worst = std::max (worst, std::abs (block.at (ch, i) - expected.getSample (ch, i)));
                }
        }
        EXPECT_GT (peak, 0.1f) << c.setupBlock;
        EXPECT_LT (worst, peak * 1e-5f) << c.setupBlock;
    }
}

TEST_F (StageFixture, AllocatesNothingBeyondTheEngineButTheReshapingCopy)
{
    if (!ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted under a sanitizer";

    // The engine's FFT backend may allocate per transform itself (FFTW's in-place plans do), so the
    // stage is measured against a bare engine doing the same work: 256-sample blocks, one call each.
    constexpr int blockSize = 256;
    prepare (blockSize);
    modulate (stage.mix, 50.0f, 0.5f, makeSource (blockSize, 0.5f));
    ASSERT_TRUE (waitForResponse (stage, blockSize, responseLength));

    juce::dsp::Convolution reference;
    reference.prepare ({ sampleRate, blockSize, numChannels });
    reference.loadImpulseResponse (makeResponse(), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                   juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
    juce::AudioBuffer<float> audio (numChannels, blockSize);
    const auto processReference = [&]
    {
        juce::dsp::AudioBlock<float> block (audio);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));
    };
    ASSERT_TRUE (
        processUntil (processReference, [&] { return reference.getCurrentIRSize() == responseLength; }));
    for (int n = 0; n < 40; ++n)
        processReference();

    TestBlock block (numChannels, blockSize);
    juce::Random random (3);
    fillWithNoise (block, random);
    const auto countFor = [] (auto&& work)
    {
        const ScopedAllocationCounter counter;
        work();
        return std::make_pair (counter.allocations(), counter.releases());
    };
    const auto engineOnly = countFor (
        [&]
        {
            for (int n = 0; n < 20; ++n)
                processReference();
        });
    const auto steady = countFor (
        [&]
        {
            for (int n = 0; n < 20; ++n)
                stage.processAudio (block.info);
        });
    EXPECT_EQ (steady, engineOnly);

    setSize (120.0f);
    const auto reshaping = countFor (
        [&]
        {
            for (int n = 0; n < 20; ++n)
                stage.processAudio (block.info);
        });
    EXPECT_EQ (stage.lastSize, 1.2f);
    EXPECT_EQ (reshaping.first, engineOnly.first + 1) << "only the shaped copy, which the engine takes over";
    EXPECT_EQ (reshaping.second, engineOnly.second);
}

TEST (ImpulseResponseLoading, NameMatchesThePartBeforeTheLastUnderscoreIgnoringCase)
{
    struct Case
    {
        const char* resourceName;
        const char* name;
        bool matches;
    };
    for (const auto& c :
         { Case { "MicIR_wav", "MicIR", true }, Case { "MicIR_wav", "micir", true },
           Case { "SpeakerIR_wav", "SPEAKERIR", true }, Case { "MicIR_wav", "MicIR_wav", false },
           Case { "MicIR_wav", "Mic", false }, Case { "SpeakerIR_wav", "MicIR", false },
           Case { "Room_Large_wav", "Room_Large", true }, Case { "Room_Large_wav", "Room", false },
           Case { "README", "readme", true }, Case { "README", "READ", false }, Case { "_wav", "", true } })
    {
        EXPECT_EQ (Stage::resourceNameMatches (c.resourceName, c.name), c.matches)
            << c.resourceName << " / " << c.name;
    }
}

TEST (ImpulseResponseLoading, UnreadableOrUnknownResourcesLeaveTheStageAsItWas)
{
    // "Init" and "LICENSE" match embedded resources that no audio format reads.
    for (const auto* name : { "Init", "LICENSE", "NoSuchResponse", "" })
    {
        Stage stage;
        stage.setup (sampleRate, 256, numChannels, 2);
        const auto* engine = stage.convolution.get();

        stage.loadImpulseResponseFromBinaryData (name);

        EXPECT_EQ (stage.irBuffer.getNumSamples(), 0) << name;
        EXPECT_EQ (stage.irSampleRate, 0.0) << name;
        EXPECT_EQ (stage.lastSize, -1.0f) << name;
        EXPECT_EQ (stage.convolution.get(), engine) << name;
    }
}

namespace
{
// The embedded file as any reader sees it.
std::unique_ptr<juce::AudioFormatReader> readEmbedded (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return nullptr;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (data, static_cast<size_t> (size), false)));
}
} // namespace

TEST (ImpulseResponseLoading, LoadsTheEmbeddedResponsesWhateverTheCase)
{
    struct Case
    {
        const char* name;
        const char* resourceName;
    };
    for (const auto& c : { Case { "MicIR", "MicIR_wav" }, Case { "micir", "MicIR_wav" },
                           Case { "SpeakerIR", "SpeakerIR_wav" } })
    {
        const auto reader = readEmbedded (c.resourceName);
        ASSERT_NE (reader, nullptr) << c.resourceName << " is not a readable audio file";
        const auto length = static_cast<int> (reader->lengthInSamples);
        juce::AudioBuffer<float> file (static_cast<int> (reader->numChannels), length);
        reader->read (&file, 0, length, 0, true, true);

        Stage stage;
        stage.setup (sampleRate, 256, numChannels, 2);
        stage.loadImpulseResponseFromBinaryData (c.name);

        EXPECT_EQ (stage.irSampleRate, reader->sampleRate) << c.name;
        ASSERT_EQ (stage.irBuffer.getNumChannels(), file.getNumChannels()) << c.name;
        ASSERT_EQ (stage.irBuffer.getNumSamples(), length) << c.name;
        for (int ch = 0; ch < file.getNumChannels(); ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (stage.irBuffer.getSample (ch, i), file.getSample (ch, i)) << c.name;
        EXPECT_EQ (stage.shapedBuffer.getNumSamples(), 0) << "the shaped copy went to the engine";

        // Played at its own size, the engine ends up running the file resampled to 48 kHz.
        const auto expectedLength = juce::roundToInt (length * sampleRate / reader->sampleRate);
        EXPECT_TRUE (waitForResponse (stage, 256, expectedLength)) << c.name;
    }
}

TEST (ImpulseResponseLoading, NewPreparationStartsAFreshEngineAndReloads)
{
    Stage stage;
    stage.setup (sampleRate, 256, numChannels, 2);
    giveResponse (stage, sampleRate);
    stage.size.setParameterValue (200.0f, { 0.0f, 0.0f });
    ASSERT_TRUE (waitForResponse (stage, 256, 2 * responseLength));
    const auto* firstEngine = stage.convolution.get();

    stage.setup (sampleRate, 256, numChannels, 2);

    EXPECT_NE (stage.convolution.get(), firstEngine);
    EXPECT_EQ (stage.lastSize, -1.0f);
    EXPECT_EQ (stage.updateCounter, 480);
    EXPECT_EQ (stage.size.currentValue[0], 200.0f) << "the last modulated values survive for the reload";

    // The reload shapes with the last modulated values, so the size sticks across preparations.
    stage.loadImpulseResponseFromBinaryData ("MicIR");
    ASSERT_NE (stage.irBuffer.getNumSamples(), responseLength) << "MicIR was not loaded";
    EXPECT_EQ (stage.lastSize, 2.0f);
}

// A host may announce a largest block of 0; that must not bring the engine down.
TEST (ImpulseResponseLoading, PreparationForEmptyBlocksLoadsAndRuns)
{
    Stage stage;
    stage.setup (sampleRate, 0, numChannels, 2);
    stage.loadImpulseResponseFromBinaryData ("MicIR");
    ASSERT_GT (stage.irBuffer.getNumSamples(), 0);

    TestBlock empty (numChannels, 0);
    for (int n = 0; n < 4; ++n)
        stage.processAudio (empty.info);

    EXPECT_EQ (stage.spec.maximumBlockSize, 0u);
    EXPECT_EQ (stage.wetBuffer.getNumSamples(), 0);
}
