/*
 * Renders each case of a table and compares the result with a stored recording. A rendering
 * prepares a processor, loads the program, applies the case's settings, lets the impulse responses
 * settle and then processes the input block by block in place, collecting the published values
 * after each block. Depending on an environment variable, the test either renders again and writes
 * the file, or reads the file and compares. Repeatable results depend on fixed input and on
 * waiting for the loader threads whenever a block reshapes a response.
 */
#include "ProcessorTestSupport.h"
#include "ResponseLoaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Pins what the processor outputs: fixed inputs run through a table of programs and modulation
// settings, and every output sample and every value the editor reads after each block are compared
// with references recorded from an earlier build. After a deliberate change of the sound, record
// them again with
//     GLIMBERRY_RECORD_REFERENCES=1 build/tests/plugin/PluginTests --gtest_filter='*Reference*'
// which renders every case twice, checks that both agree and writes tests/plugin/references/<case>.ref.
//
// A reference file is little-endian: the four bytes "GBRF", then the int32 values version (1),
// number of channels, of samples, of blocks and of values published per block; then the float32
// output samples channel after channel; then, block after block, the float32 published values in
// the order of publishedNames.

using namespace ProcessorTest;

namespace
{
// Values of the source parameters, the ids ending in MS1 and MS2. They are floats because
// parameters are set as floats.
constexpr float lfo = 1.0f;
constexpr float sequencer = 2.0f;
constexpr float envelope = 3.0f;

// Full scale is 1: differences below this come from the maths library's and the FFT's variants.
constexpr double sampleTolerance = 1.0e-6;

enum class Input
{
    noise,
    sine,
    silence,
    // One sample at the peak level every 2048 samples in each channel, the right channel 1024
    // samples after the left.
    impulses
};

// Where the song is when a playing case starts: within a bar, so the synced phases start away from 0.
constexpr juce::int64 songPosition = 301234;

enum class Transport
{
    // No play head is set, so the processor gets neither tempo nor position from a host.
    none,
    playing, // 120 bpm, the position advancing with every block from a point within a bar
    // A play head is set and its position still moves on with every block, but it does not report
    // playing.
    stopped
};

// One parameter and its value in the parameter's own units, not normalised to 0..1.
struct Setting
{
    juce::String id;
    float value;
};

using Settings = std::vector<Setting>;

// One row of the table, filled by position, so the order of the fields matters and the two with
// defaults have to stay last. Changing anything but the name alters the rendering or its block
// count, and the case then needs a new recording.
struct ReferenceCase
{
    // Names both the test and its reference file, so it must be unique and made of letters, digits
    // and underscores. Renaming a case makes it look for another file.
    const char* name;
    const char* program;
    double sampleRate;
    int blockSize;
    Input input;
    Transport transport;
    Settings settings;
    // With a block size of 1 this is also the number of processBlock calls.
    int numSamples = 8192;
    float peak = 0.5f; // of the input
};

// The order is shared with modulatedValues and publishedNames. Tolerances and names are looked up
// by position, so an id moved here alone would give values the wrong range.
const char* const modulatedIds[] = { "quality", "mSize",  "mAttack", "mDecay", "mMix", "sSize",
                                     "sAttack", "sDecay", "sMix",    "mix",    "gain" };

// Takes the first list by value and extends that copy. Settings are applied from front to back, so
// where both lists hold the same id, the one from b wins.
Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Every setting modulated, by one source in slot 1 and another in slot 2.
Settings everySlot (float firstSource, float secondSource)
{
    Settings settings;

    // Adds four settings for each of the 11 ids, 44 in all: "quality" gives qualityMS1,
    // qualityMA1, qualityMS2 and qualityMA2. The two amounts differ in sign and size, so mixing up
    // the slots changes the result.
    for (auto* id : modulatedIds)
    {
        const juce::String base (id);
        settings.push_back ({ base + "MS1", firstSource });
        settings.push_back ({ base + "MA1", 60.0f });
        settings.push_back ({ base + "MS2", secondSource });
        settings.push_back ({ base + "MA2", -35.0f });
    }

    return settings;
}

// Both sizes swept over their whole range by the LFO, the microphone's up and the speaker's down.
const Settings sizesSwept {
    { "mSizeMS1", lfo }, { "mSizeMA1", 100.0f }, { "sSizeMS1", lfo }, { "sSizeMA1", -100.0f }
};

// Turns sync off so that the rate parameter drives the LFO instead of the song's tempo.
Settings freeLfo (float rate)
{
    return { { "sync", 0.0f }, { "rate", rate } };
}

// The sequencer has its own sync and rate, with an S at the end of the id; freeLfo leaves these
// untouched.
const Settings freeSequencer { { "syncS", 0.0f }, { "rateS", 12.0f } };
const Settings filteredEnvelopeAndTriangle { { "attack", 5.0f }, { "release", 120.0f },
                                             { "filter", 1.0f }, { "cutoff", 2000.0f },
                                             { "shape", 1.0f },  { "rateSync", 7.0f } };
const Settings roundedSquare { { "shape", 2.0f }, { "lfoSmo", 1.0f }, { "rateSync", 7.0f } };
const Settings hardSaw { { "shape", 3.0f }, { "lfoSmo", 0.0f } };

// Uses slot 1 for two targets and slot 2 for a third, all fed by the sequencer, so both slots are
// exercised by one source.
const Settings sequencerSwinging {
    { "mMixMS1", sequencer }, { "mMixMA1", 80.0f }, { "gainMS1", sequencer }, { "gainMA1", -50.0f },
    { "mixMS2", sequencer },  { "mixMA2", -60.0f }, { "syncS", 0.0f },        { "rateS", 9.0f },
    { "swing", 40.0f },       { "smooth", 25.0f },  { "numSteps", 7.0f }
};
const Settings sequencerUnsmoothed { { "sMixMS2", sequencer },    { "sMixMA2", -90.0f },
                                     { "qualityMS1", sequencer }, { "qualityMA1", -70.0f },
                                     { "numSteps", 5.0f },        { "smooth", 0.0f },
                                     { "rateSyncS", 4.0f },       { "swing", 70.0f } };
const Settings envelopeHighPass { { "gainMS1", envelope },  { "gainMA1", -80.0f }, { "qualityMS2", envelope },
                                  { "qualityMA2", -90.0f }, { "filter", 2.0f },    { "cutoff", 3000.0f },
                                  { "attack", 2.0f },       { "release", 400.0f } };
const Settings triangleWithPhase { { "phase", 30.0f },     { "shape", 1.0f }, { "sMixMS1", lfo },
                                   { "sMixMA1", -100.0f }, { "mixMS1", lfo }, { "mixMA1", 45.0f },
                                   { "mMix", 40.0f } };
const Settings shapedResponses { { "mAttack", 60.0f }, { "mDecay", 70.0f }, { "sAttack", 30.0f },
                                 { "sDecay", 85.0f },  { "mSize", 140.0f }, { "sSize", 70.0f } };
const Settings envelopeGain { { "gain", 6.0f },        { "gainMS1", envelope }, { "gainMA1", 70.0f },
                              { "mMixMS1", envelope }, { "mMixMA1", -60.0f },   { "release", 50.0f } };
// With the limiter off, the 9 dB of gain, a factor of about 2.8, is not held back at the output.
const Settings lowQualityUnlimited {
    { "quality", 12.0f }, { "gain", 9.0f }, { "limit", 0.0f }, { "mix", 70.0f }
};

// The cases cross programs, sources and transports with block sizes from 1 to 512. Sizes 333 and
// 480 do not divide 8192, so these cases end with a short block: 24 blocks of 333 leave 200
// samples, 17 blocks of 480 leave 32.
std::vector<ReferenceCase> referenceCases()
{
    using I = Input;
    using T = Transport;

    // clang-format off
    return {
        { "InitNoise48k512", "Init", 48000.0, 512, I::noise, T::none, {} },
        { "InitSine44k64", "Init", 44100.0, 64, I::sine, T::none, {} },
        { "InitImpulses48k480", "Init", 48000.0, 480, I::impulses, T::none, {} },
        { "InitNoise44k333", "Init", 44100.0, 333, I::noise, T::none, {} },
        { "InitNoise48kSingleSamples", "Init", 48000.0, 1, I::noise, T::none, {}, 4096 },

        { "AlienGeigerPercussion", "Alien Geiger Percussion", 48000.0, 512, I::impulses, T::playing, {} },
        { "ArtifactBoing", "Artifact Boing", 44100.0, 64, I::noise, T::playing, {} },
        { "Drumth", "Drumth", 44100.0, 333, I::impulses, T::playing, {}, 8192, 1.0f },
        { "Flicker", "Flicker", 48000.0, 480, I::noise, T::playing, {} },
        { "GorvyLeaveItAlone", "GORVY LEAVE IT ALONE", 48000.0, 333, I::noise, T::playing, {} },
        { "MelodyMover", "Melody Mover", 48000.0, 64, I::sine, T::playing, {} },
        { "SingingDrumsStopped", "Singing Drums", 44100.0, 512, I::noise, T::stopped, {} },
        { "ZibFiPianoSingleSamples", "Zib-Fi Piano", 48000.0, 1, I::sine, T::playing, {}, 4096 },

        { "EverySlotLfoSequencer", "Init", 48000.0, 512, I::noise, T::playing, everySlot (lfo, sequencer) },
        { "EverySlotSequencerEnvelopeFree", "Init", 44100.0, 64, I::impulses, T::none,
          everySlot (sequencer, envelope) + freeLfo (5.0f) + freeSequencer },
        { "EverySlotEnvelopeLfo", "Init", 48000.0, 333, I::noise, T::playing,
          everySlot (envelope, lfo) + filteredEnvelopeAndTriangle },
        { "EverySlotLfoSequencerSingleSamples", "Init", 44100.0, 1, I::noise, T::playing,
          everySlot (lfo, sequencer), 4096 },
        { "EverySlotSilence", "Init", 44100.0, 480, I::silence, T::playing, everySlot (sequencer, lfo) },

        { "SizesSweptFreeTopRate48k64", "Init", 48000.0, 64, I::noise, T::none, sizesSwept + freeLfo (20.0f) },
        { "SizesSweptFreeTopRate44k512", "Init", 44100.0, 512, I::sine, T::none, sizesSwept + freeLfo (20.0f) },
        { "SizesSweptSynced48k480", "Init", 48000.0, 480, I::noise, T::playing,
          sizesSwept + Settings { { "rateSync", 4.0f } } },
        { "SizesSweptSquare44k333", "Init", 44100.0, 333, I::impulses, T::playing, sizesSwept + roundedSquare },
        { "SizesSweptSawSingleSamples", "Init", 48000.0, 1, I::noise, T::none,
          sizesSwept + freeLfo (7.0f) + hardSaw, 4096 },

        { "SequencerFreeSwing", "Init", 44100.0, 512, I::sine, T::none, sequencerSwinging },
        { "SequencerSyncedUnsmoothed", "Init", 48000.0, 333, I::noise, T::playing, sequencerUnsmoothed },
        { "EnvelopeHighPass", "Init", 48000.0, 64, I::impulses, T::none, envelopeHighPass },
        { "LfoTriangleWithPhase", "Init", 44100.0, 64, I::sine, T::stopped, freeLfo (3.5f) + triangleWithPhase },
        { "ShapedResponses", "Init", 44100.0, 480, I::noise, T::none, shapedResponses },
        { "QuietNoiseLowQuality", "Init", 44100.0, 480, I::noise, T::none, { { "quality", 30.0f } }, 8192, 0.02f },
        { "HotNoiseEnvelopeLimited", "Init", 48000.0, 512, I::noise, T::playing, envelopeGain, 8192, 1.5f },
        { "LowQualityLoudUnlimited", "Init", 48000.0, 512, I::noise, T::none, lowQualityUnlimited },
    };
    // clang-format on
}

// Builds the stereo input from its arguments alone, so the same case gets the same samples in
// every run. Silence matches no branch and keeps the cleared buffer.
juce::AudioBuffer<float> makeInput (Input kind, int numSamples, double sampleRate, float peak)
{
    juce::AudioBuffer<float> input (2, numSamples);
    input.clear();
    // The fixed seed is part of the references: another value changes every noise case.
    juce::Random random (0x6c696d62);

    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            // The channels get different tones, so swapped or merged channels show up in the
            // comparison.
            const auto frequency = channel == 0 ? 440.0 : 1250.0;
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;

            // Noise takes its random numbers alternately for left and right, because the channel
            // loop is the inner one. Exchanging the loops would hand them out differently and
            // invalidate the recordings. nextFloat gives 0 up to but not including 1, which is
            // mapped to -peak up to peak.
            if (kind == Input::noise)
                input.setSample (channel, i, peak * (2.0f * random.nextFloat() - 1.0f));
            else if (kind == Input::sine)
                input.setSample (channel, i, peak * (float) std::sin (phase));
            else if (kind == Input::impulses && i % 2048 == channel * 1024)
                input.setSample (channel, i, peak);
        }

    return input;
}

// What the editor reads after each block, in this order.
std::vector<const std::atomic<float>*> modulatedValues (const FenwoldanAudioProcessor& processor)
{
    // The pointers lead into the processor, so they must not be used after it is gone.
    return { &processor.qualityRefs.modulatedValue, &processor.mSizeRefs.modulatedValue,
             &processor.mAttackRefs.modulatedValue, &processor.mDecayRefs.modulatedValue,
             &processor.mMixRefs.modulatedValue,    &processor.sSizeRefs.modulatedValue,
             &processor.sAttackRefs.modulatedValue, &processor.sDecayRefs.modulatedValue,
             &processor.sMixRefs.modulatedValue,    &processor.mixRefs.modulatedValue,
             &processor.gainRefs.modulatedValue };
}

// 11 + 2. It is written to each file and checked on reading, so a change makes the existing
// recordings unreadable.
constexpr int numPublished = 13; // the modulated values, currentStep and stepSmooth

// Called once per block. Value i of the collected list therefore belongs to block i / 13 and to
// name i % 13.
void appendPublished (const FenwoldanAudioProcessor& processor, std::vector<float>& published)
{
    for (auto* value : modulatedValues (processor))
        published.push_back (value->load());

    published.push_back ((float) processor.currentStep.load());
    published.push_back (processor.stepSmooth.load());
}

// A published value may differ by as much as a sample may, relative to its parameter's range; the
// step number not at all.
std::vector<double> publishedTolerances (FenwoldanAudioProcessor& processor)
{
    std::vector<double> tolerances;

    // Scales the tolerance to the parameter: a range of length 100 allows a difference of 1e-4.
    for (auto* id : modulatedIds)
        tolerances.push_back (sampleTolerance
                              * processor.apvts.getParameterRange (id).getRange().getLength());

    tolerances.push_back (0.0);
    tolerances.push_back (sampleTolerance
                          * processor.apvts.getParameterRange ("smooth").getRange().getLength());
    return tolerances;
}

struct Rendering
{
    juce::AudioBuffer<float> output;
    std::vector<float> published; // block after block
};

// Produces the output and published values of one case with a processor of its own, so two calls
// share no state and can be compared with each other.
Rendering render (const ReferenceCase& c)
{
    // The loader threads are found by difference: those that exist after preparation but not
    // before. Nothing else may start threads between the two calls.
    const auto threadsBefore = threads();
    auto processor = makePreparedProcessor (c.sampleRate, c.blockSize);
    const auto loaders = newThreads (threadsBefore);
    EXPECT_FALSE (loaders.empty());
    // Must follow the preparation, because the first one loads "Init" and would replace the
    // program. The settings come after it for the same reason.
    processor->loadPreset (c.program, false);

    for (const auto& setting : c.settings)
        setParameter (*processor, setting.id, setting.value);

    // Both responses must reflect the new settings before the first block. Otherwise the loader's
    // speed would decide from which block on they are heard.
    EXPECT_TRUE (settle (processor->micIR));
    EXPECT_TRUE (settle (processor->speakerIR));

    TestPlayHead playHead;

    if (c.transport != Transport::none)
        processor->setPlayHead (&playHead);

    // The output buffer starts as the input and is overwritten block by block.
    Rendering result { makeInput (c.input, c.numSamples, c.sampleRate, c.peak), {} };
    juce::MidiBuffer midi;

    for (int start = 0; start < c.numSamples; start += c.blockSize)
    {
        // The last block holds what is left over, for example 200 samples for blocks of 333.
        const auto length = std::min (c.blockSize, c.numSamples - start);
        // Refers to the samples of result.output from start onwards without copying them, so
        // processing writes straight into the result.
        juce::AudioBuffer<float> block (result.output.getArrayOfWritePointers(), 2, start, length);
        // The position follows from the block's start. At 48 kHz and 120 bpm a quarter is 24000
        // samples, so the song begins about 12.55 quarters in.
        playHead.set (120.0, songPosition + start, c.transport == Transport::playing);

        // Read before the block runs, since the comparison afterwards needs the earlier count to
        // tell whether this block requested a new response.
        const auto micCounter = processor->micIR.updateCounter;
        const auto speakerCounter = processor->speakerIR.updateCounter;
        processor->processBlock (block, midi);
        appendPublished (*processor, result.published);

        // A reshaped response is built on another thread. Waiting for it here makes it ready
        // before the next block in every run, instead of whenever the thread happens to finish.
        if (reshapedDuring (processor->micIR, micCounter, length)
            || reshapedDuring (processor->speakerIR, speakerCounter, length))
            if (!waitForLoaders (loaders))
            {
                ADD_FAILURE() << "a loader thread is still busy after 10 s";
                break;
            }
    }

    return result;
}

juce::File referenceFile (const ReferenceCase& c)
{
    return juce::File (GLIMBERRY_REFERENCES_DIR).getChildFile (juce::String (c.name) + ".ref");
}

constexpr int formatVersion = 1;
// The array also holds a terminating zero, so writing and comparing use 4 bytes, not its size.
const char magic[] = "GBRF";

void write (const Rendering& rendering, const juce::File& file)
{
    juce::MemoryOutputStream stream;
    stream.write (magic, 4);

    // The list holds a whole number of blocks: 8192 samples in blocks of 64 give 128 blocks and
    // 1664 values.
    const auto numBlocks = (int) rendering.published.size() / numPublished;

    // read takes these five numbers in the same order; with the magic they form the 24-byte
    // header.
    for (auto value : { formatVersion, rendering.output.getNumChannels(), rendering.output.getNumSamples(),
                        numBlocks, numPublished })
        stream.writeInt (value);

    for (int channel = 0; channel < rendering.output.getNumChannels(); ++channel)
        for (int i = 0; i < rendering.output.getNumSamples(); ++i)
            stream.writeFloat (rendering.output.getSample (channel, i));

    for (auto value : rendering.published)
        stream.writeFloat (value);

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (stream.getData(), stream.getDataSize())) << file.getFullPathName();
}

// Empty when the file is missing or not laid out as written.
Rendering read (const juce::File& file)
{
    juce::MemoryBlock data;

    // The size is checked before the header is touched, so a file that is too short is rejected
    // without reading past its end.
    if (!file.loadFileAsData (data) || data.getSize() < 24 || std::memcmp (data.getData(), magic, 4) != 0)
        return {};

    // The stream reads from data without copying it, so data has to live as long as the stream.
    juce::MemoryInputStream stream (data, false);
    stream.skipNextBytes (4);
    const auto version = stream.readInt();
    const auto numChannels = stream.readInt();
    const auto numSamples = stream.readInt();
    const auto numBlocks = stream.readInt();
    const auto perBlock = stream.readInt();
    // For 2 channels, 8192 samples and blocks of 512 this is 24 + 4 * (16384 + 16 * 13) = 66392
    // bytes.
    const auto expectedSize
        = 24 + 4 * ((juce::int64) numChannels * numSamples + (juce::int64) numBlocks * perBlock);

    // The size alone does not settle it: -2 channels of -8192 samples would give the same product.
    // Everything is checked before a buffer is made from these numbers.
    if (version != formatVersion || perBlock != numPublished || numChannels < 0 || numSamples < 0
        || numBlocks < 0 || (juce::int64) data.getSize() != expectedSize)
        return {};

    Rendering rendering { juce::AudioBuffer<float> (numChannels, numSamples), {} };

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            rendering.output.setSample (channel, i, stream.readFloat());

    rendering.published.resize ((size_t) numBlocks * numPublished);

    for (auto& value : rendering.published)
        value = stream.readFloat();

    return rendering;
}

// One failure per stream, naming the first and the largest difference and how many values are off.
void expectMatches (const char* what, const std::vector<float>& expected, const std::vector<float>& actual,
                    const std::function<double (size_t)>& tolerance,
                    const std::function<juce::String (size_t)>& where)
{
    // The loop indexes both lists by the length of the first, so they must be equal. On failure
    // just this function returns, and the caller goes on to the next stream.
    ASSERT_EQ (expected.size(), actual.size()) << what;

    size_t mismatches = 0, first = 0, largest = 0;
    double largestDifference = 0.0;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto difference = std::abs ((double) expected[i] - (double) actual[i]);

        // NaN, where either side has one, counts as a mismatch.
        if (!(difference <= tolerance (i)))
        {
            if (mismatches++ == 0)
                first = i;

            // Negated like the test above, so that a NaN difference is taken over too.
            if (!(difference <= largestDifference))
            {
                largestDifference = difference;
                largest = i;
            }
        }
    }

    // The message is evaluated only on failure, so with empty lists nothing is read at index 0.
    EXPECT_EQ (mismatches, 0u) << what << ": first at " << where (first) << " (expected " << expected[first]
                               << ", got " << actual[first] << "), largest at " << where (largest)
                               << " (expected " << expected[largest] << ", got " << actual[largest] << ")";
}

// Puts one channel after the other, which lets an index be split again: with 8192 samples, index
// 8197 is channel 1, sample 5.
std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> samples;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        samples.insert (samples.end(), buffer.getReadPointer (channel),
                        buffer.getReadPointer (channel) + buffer.getNumSamples());

    return samples;
}

// Must keep the order in which appendPublished adds the values, or a failure names the wrong one.
const char* const publishedNames[]
    = { "quality", "mSize", "mAttack", "mDecay", "mMix",        "sSize",     "sAttack",
        "sDecay",  "sMix",  "mix",     "gain",   "currentStep", "stepSmooth" };

// Compares both streams, so one run reports differences in the sound and in the published values.
// The processor passed in just supplies parameter ranges.
void expectSame (const Rendering& expected, const Rendering& actual, FenwoldanAudioProcessor& tolerancesFrom)
{
    const auto numSamples = (size_t) expected.output.getNumSamples();
    expectMatches (
        "output", samplesOf (expected.output), samplesOf (actual.output),
        [] (size_t) { return sampleTolerance; },
        [numSamples] (size_t i)
        { return "channel " + juce::String (i / numSamples) + " sample " + juce::String (i % numSamples); });

    const auto tolerances = publishedTolerances (tolerancesFrom);
    // Index 30, for example, is reported as "mMix after block 2", since 30 = 2 * 13 + 4. Blocks
    // count from 0.
    expectMatches (
        "published values", expected.published, actual.published,
        [&tolerances] (size_t i) { return tolerances[i % numPublished]; },
        [] (size_t i)
        {
            return juce::String (publishedNames[i % numPublished]) + " after block "
                   + juce::String (i / numPublished);
        });
}

bool recording()
{
    // Only the exact value 1 switches recording on; unset or anything else compares.
    return juce::SystemStats::getEnvironmentVariable ("GLIMBERRY_RECORD_REFERENCES", {}) == "1";
}

class ProcessorReference : public testing::TestWithParam<ReferenceCase>
{
};

TEST_P (ProcessorReference, OutputMatchesTheRecording)
{
    const auto& c = GetParam();
    const auto rendering = render (c);
    // Needs no preparation, because parameter ranges exist from construction.
    FenwoldanAudioProcessor tolerancesFrom;

    if (recording())
    {
        // A second, independent rendering has to agree first, so a case that varies from run to
        // run is not recorded.
        expectSame (rendering, render (c), tolerancesFrom);

        // Also covers failures reported inside render, such as a loader that did not finish in
        // time; the existing file then stays as it was.
        if (!HasFailure())
            write (rendering, referenceFile (c));

        return;
    }

    const auto reference = read (referenceFile (c));
    // An unreadable file yields an empty rendering with 0 samples and stops here, with a hint
    // instead of a long comparison. A recording of another length is caught as well.
    ASSERT_EQ (reference.output.getNumSamples(), c.numSamples)
        << referenceFile (c).getFullPathName()
        << " is missing or damaged; GLIMBERRY_RECORD_REFERENCES=1 records it";

    expectSame (reference, rendering, tolerancesFrom);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorReference, testing::ValuesIn (referenceCases()),
                          [] (const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });
} // namespace
