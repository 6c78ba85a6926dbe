/*
 * Checks the processor's life cycle rather than its sound: which bus layouts it accepts, what a
 * fresh instance holds, and what the first and later preparations change. Tests that need a
 * processor build their own, so no state passes from one to the next. Right after construction the
 * modulation sources and convolutions are still null, and the tests that use them prepare the
 * processor first. Layouts and note lengths run as tables of parameters, while the other tests
 * read the processor's members directly and so tie its parameter lists to fixed sizes and orders.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace ProcessorTest;

namespace
{
using Set = juce::AudioChannelSet;

// The sets are made inside the test: a set kept in the static table would outlive JUCE's leak
// counters and be reported as leaked at exit.
struct LayoutCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // A function rather than a set: the table stores Set::stereo without parentheses, and the call
    // happens in the test body.
    Set (*input)();
    Set (*output)();
    bool supported;
};

class ProcessorBusLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P (ProcessorBusLayoutTest, AcceptsOnlyStereoInAndOut)
{
    FenwoldanAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (GetParam().input());
    layout.outputBuses.add (GetParam().output());

    EXPECT_EQ (processor.isBusesLayoutSupported (layout), GetParam().supported);
}

// DisabledStereo has an input bus without channels, which is a different case from having no input
// bus at all. SurroundSurround shows that equal sets on both sides are not enough.
INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorBusLayoutTest,
                          testing::Values (LayoutCase { "StereoStereo", Set::stereo, Set::stereo, true },
                                           LayoutCase { "MonoMono", Set::mono, Set::mono, false },
                                           LayoutCase { "MonoStereo", Set::mono, Set::stereo, false },
                                           LayoutCase { "DisabledStereo", Set::disabled, Set::stereo, false },
                                           LayoutCase { "StereoMono", Set::stereo, Set::mono, false },
                                           LayoutCase { "SurroundSurround", Set::create5point1,
                                                        Set::create5point1, false }),
                          [] (const auto& test) { return std::string (test.param.name); });

// The input list stays empty here, so the layout check has to cope with a missing first bus
// instead of reading a set from it.
TEST (ProcessorLifecycle, MissingInputBusIsRefused)
{
    FenwoldanAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (Set::stereo());

    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
}

TEST (ProcessorLifecycle, PresentsItselfAsAStereoEffectWithoutTail)
{
    // The processor is not prepared, so the channel counts below come from the buses it declares
    // in its constructor.
    FenwoldanAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Glimberry Bastowhelm");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

struct SyncTimeCase
{
    double bpm;
    // A float, so the table can also pass values between two notes, such as 10.5.
    float noteIndex;
    double milliseconds;
};

class ProcessorSyncTimeTest : public testing::TestWithParam<SyncTimeCase>
{
};

TEST_P (ProcessorSyncTimeTest, GivesTheNoteLengthInMilliseconds)
{
    const auto& c = GetParam();
    // The tolerance needs double precision throughout: 62.5 * 2 / 3 rounded to a float is already
    // off by about 1e-6. As an example of the expected values, index 12 is a dotted quarter, so at
    // 90 bpm it lasts 60000 / 90 * 1.5 = 1000 ms.
    EXPECT_NEAR (FenwoldanAudioProcessor::calculateSyncTime (c.bpm, c.noteIndex), c.milliseconds, 1.0e-9)
        << "bpm " << c.bpm << ", note " << c.noteIndex;
}

// At 120 bpm a quarter note lasts 500 ms.
INSTANTIATE_TEST_SUITE_P (
    NoteValues, ProcessorSyncTimeTest,
    testing::Values (
        SyncTimeCase { 120, 0, 62.5 * 2 / 3 }, SyncTimeCase { 120, 1, 62.5 },
        SyncTimeCase { 120, 2, 125.0 * 2 / 3 }, SyncTimeCase { 120, 3, 93.75 }, SyncTimeCase { 120, 4, 125 },
        SyncTimeCase { 120, 5, 250.0 * 2 / 3 }, SyncTimeCase { 120, 6, 187.5 }, SyncTimeCase { 120, 7, 250 },
        SyncTimeCase { 120, 8, 500.0 * 2 / 3 }, SyncTimeCase { 120, 9, 375 }, SyncTimeCase { 120, 10, 500 },
        SyncTimeCase { 120, 11, 1000.0 * 2 / 3 }, SyncTimeCase { 120, 12, 750 },
        SyncTimeCase { 120, 13, 1000 }, SyncTimeCase { 120, 14, 1500 }, SyncTimeCase { 120, 15, 2000 },
        SyncTimeCase { 120, 16, 4000 }, SyncTimeCase { 120, 17, 8000 }, SyncTimeCase { 120, 18, 16000 },
        SyncTimeCase { 120, 19, 32000 }, SyncTimeCase { 120, 20, 64000 }, SyncTimeCase { 90, 12, 1000 },
        SyncTimeCase { 60, 15, 4000 },
        // Anything that is not exactly one of 1..20 falls back to "1/32 T".
        SyncTimeCase { 120, 0.5f, 62.5 * 2 / 3 }, SyncTimeCase { 120, 10.5f, 62.5 * 2 / 3 },
        SyncTimeCase { 120, 21, 62.5 * 2 / 3 }, SyncTimeCase { 120, -1, 62.5 * 2 / 3 }));

TEST (ProcessorLifecycle, SyncTimeWithoutTempoIsInfinite)
{
    // A tempo of zero must come out as infinity, not as NaN or as the length at some default
    // tempo.
    EXPECT_TRUE (std::isinf (FenwoldanAudioProcessor::calculateSyncTime (0.0, 15)));
}

TEST (ProcessorLifecycle, ConstructionResolvesEveryParameterOnce)
{
    FenwoldanAudioProcessor processor;
    auto& p = processor;

    // Collects the address behind every parameter member. Two members resolved to the same
    // parameter collapse into one entry, so the final size reveals duplicates: 11 records of 5
    // pointers, 17 single ones and 64 steps give 55 + 17 + 64 = 136.
    std::set<std::atomic<float>*> resolved;
    auto addRecord = [&resolved] (const ModulatedParameterRefs& refs)
    {
        for (auto* pointer : { refs.value, refs.amount[0], refs.amount[1], refs.source[0], refs.source[1] })
        {
            // A fatal assertion inside a lambda leaves just the lambda, so the remaining records
            // are still examined.
            ASSERT_NE (pointer, nullptr);
            resolved.insert (pointer);
        }
        EXPECT_EQ (refs.modulatedValue.load(), 0.0f);
    };

    for (auto* refs : { &p.gainRefs, &p.mixRefs, &p.qualityRefs, &p.mSizeRefs, &p.mAttackRefs, &p.mDecayRefs,
                        &p.mMixRefs, &p.sSizeRefs, &p.sAttackRefs, &p.sDecayRefs, &p.sMixRefs })
        addRecord (*refs);

    for (auto* pointer :
         { p.rateValue, p.phaseValue, p.rateSyncValue, p.shapeValue, p.syncValue, p.lfoSmoValue,
           p.numStepsValue, p.swingValue, p.smoothValue, p.rateSValue, p.rateSyncSValue, p.syncSValue,
           p.attackValue, p.releaseValue, p.filterValue, p.cutoffValue, p.limitValue })
        resolved.insert (pointer);

    for (auto* pointer : p.stepValues)
        resolved.insert (pointer);

    // The single pointers and the steps were inserted without a null check. One unresolved member
    // would otherwise add nullptr as an entry and keep the size at 136.
    resolved.erase (nullptr);
    EXPECT_EQ (resolved.size(), 136u);
    EXPECT_EQ (p.getParameters().size(), 136);

    // The count can't notice two members that were swapped, so a few are compared with the
    // parameter they must point to, including both ends of the step array.
    EXPECT_EQ (p.stepValues[0], p.apvts.getRawParameterValue ("step1"));
    EXPECT_EQ (p.stepValues[63], p.apvts.getRawParameterValue ("step64"));
    EXPECT_EQ (p.qualityRefs.amount[1], p.apvts.getRawParameterValue ("qualityMA2"));
    EXPECT_EQ (p.qualityRefs.source[0], p.apvts.getRawParameterValue ("qualityMS1"));
    EXPECT_EQ (p.sDecayRefs.value, p.apvts.getRawParameterValue ("sDecay"));
    EXPECT_EQ (p.gainRefs.source[1], p.apvts.getRawParameterValue ("gainMS2"));
    EXPECT_EQ (p.cutoffValue, p.apvts.getRawParameterValue ("cutoff"));
    EXPECT_EQ (p.rateSyncSValue, p.apvts.getRawParameterValue ("rateSyncS"));
}

TEST (ProcessorLifecycle, ConstructionSetsTheDefaultsAndLoadsNothing)
{
    testing::internal::CaptureStdout();
    {
        // The inner scope ends before the captured text is read, so anything the destructor prints
        // counts as well.
        FenwoldanAudioProcessor processor;

        EXPECT_TRUE (processor.firstLoad);
        EXPECT_EQ (processor.windowSize.load(), 1000);
        EXPECT_EQ (processor.backgroundColour, "blueprint");
        EXPECT_EQ (processor.presetValue.toString(), "Init");
        EXPECT_EQ (processor.currentStep.load(), 0);
        EXPECT_EQ (processor.stepSmooth.load(), 0.0f);
        // The three sources stay null until prepareToPlay creates them, so code that runs before
        // it must not follow these pointers.
        EXPECT_EQ (processor.lfo, nullptr);
        EXPECT_EQ (processor.stepSequencer, nullptr);
        EXPECT_EQ (processor.envelope, nullptr);
        EXPECT_EQ (processor.bpm, 120.0);
        EXPECT_EQ (processor.micIR.convolution, nullptr);
        EXPECT_EQ (processor.factoryPresetCount, 16);
        EXPECT_EQ (processor.productName, "Glimberry Bastowhelm");
        EXPECT_EQ (processor.presetExtension, ".GlimberryBastowhelmPreset");
    }
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST (ProcessorLifecycle, RandomisersCoverTheirLists)
{
    FenwoldanAudioProcessor processor;

    // Fatal, because the checks below index up to entry 108 here and entry 63 in the step list.
    ASSERT_EQ (processor.randomiser->settings.size(), 109u);
    ASSERT_EQ (processor.stepRandomiser->settings.size(), 64u);

    const auto& sound = processor.randomiser->settings;
    // Pins the order of the list at the borders of its groups: 25 plain settings come first, then
    // the 64 steps at 25 to 88, then ten entries for slot 1 and ten for slot 2, which makes 109.
    const std::pair<size_t, const char*> spotChecks[]
        = { { 0, "quality" },   { 8, "sMix" },        { 9, "numSteps" },  { 14, "syncS" },
            { 15, "attack" },   { 19, "rate" },       { 24, "lfoSmo" },   { 25, "step1" },
            { 88, "step64" },   { 89, "mSizeMA1" },   { 90, "mSizeMS1" }, { 98, "qualityMS1" },
            { 99, "mSizeMA2" }, { 108, "qualityMS2" } };
    for (auto [index, id] : spotChecks)
        EXPECT_EQ (sound[index].paramID, id) << index;

    std::set<juce::String> ids;
    for (const auto& entry : sound)
    {
        // A repeated id would leave the set smaller than the list, which the size check after the
        // loop catches.
        ids.insert (entry.paramID);
        EXPECT_NE (processor.apvts.getParameter (entry.paramID), nullptr) << entry.paramID;
        // The ranges are normalised, whatever units the parameter itself uses.
        EXPECT_EQ (entry.range.start, 0.0f);
        EXPECT_EQ (entry.range.end, 1.0f);
    }
    EXPECT_EQ (ids.size(), 109u);

    // A whole id is looked up, so "mixMA1" is a separate check from "mix".
    for (auto* neverRandomised : { "mix", "gain", "limit", "mAttackMA1", "gainMS2", "mixMA1" })
        EXPECT_EQ (ids.count (neverRandomised), 0u) << neverRandomised;

    for (size_t k = 0; k < 64; ++k)
        EXPECT_EQ (processor.stepRandomiser->settings[k].paramID, "step" + juce::String (k + 1));
}

TEST (ProcessorLifecycle, FirstPreparationLoadsInitOnlyOnce)
{
    FenwoldanAudioProcessor processor;
    // Gives the processor its channels, rate and block size before preparation, as a host does.
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);

    // A value that the factory "Init" does not hold.
    setParameter (processor, "quality", 10.0f);
    processor.prepareToPlay (48000.0, 512);

    EXPECT_FALSE (processor.firstLoad);
    EXPECT_EQ (processor.presetValue.toString(), "Init");
    // The first preparation loaded the preset over the value set above.
    EXPECT_NE (rawValue (processor, "quality"), 10.0f);

    // The same value again, but now it must survive: a host may prepare repeatedly, and that must
    // not discard the user's settings.
    setParameter (processor, "quality", 10.0f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (rawValue (processor, "quality"), 10.0f);
}

TEST (ProcessorLifecycle, EveryPreparationMakesNewSourcesAtRest)
{
    auto processor = makePreparedProcessor (48000.0, 512);
    setParameter (*processor, "sync", 0.0f);
    const auto firstLfo = processor->lfo;
    processSilence (*processor, 4);
    // Proves that the LFO has moved. Without this, the check for phase 0 after the second
    // preparation could pass on a source that had not run.
    ASSERT_NE (processor->lfo->osc.phase, 0.0f);

    // Rate and block size both change, so a buffer or rate kept from the first preparation would
    // fail the checks below.
    processor->setPlayConfigDetails (2, 2, 96000.0, 256);
    processor->prepareToPlay (96000.0, 256);

    EXPECT_NE (processor->lfo, firstLfo);
    EXPECT_EQ (processor->lfo->osc.phase, 0.0f);
    EXPECT_EQ (processor->stepSequencer->osc.phase, 0.0f);
    EXPECT_EQ (processor->lfo->modulationBuffer.size(), 256u);
    EXPECT_EQ (processor->lfo->sampleRate, 96000.0);

    // The next block routes the slots to the new sources.
    setParameter (*processor, "mixMS1", 1.0f);
    processSilence (*processor, 1, 256);
    // Source value 1 selects the LFO, and slot 1 is index 0. The pointer must be the new object,
    // not the one from before the second preparation.
    EXPECT_EQ (processor->mixStage.mix.sources[0], processor->lfo);
}

TEST (ProcessorLifecycle, PreparationSetsTheStageBounds)
{
    auto processor = makePreparedProcessor();
    auto& p = *processor;

    EXPECT_EQ (p.decimation.targetRate.minValue, 20.0f);
    EXPECT_EQ (p.decimation.targetRate.maxValue, 48000.0f);
    EXPECT_EQ (p.bitcrush.bitDepth.minValue, 1.0f);
    EXPECT_EQ (p.bitcrush.bitDepth.maxValue, 16.0f);
    EXPECT_EQ (p.gainStage.gain.minValue, -80.0f);
    EXPECT_EQ (p.gainStage.gain.maxValue, 24.0f);
    // Equal to the gain's lower bound, so the bottom of the range and the mute point meet; a
    // change to one affects the other.
    EXPECT_EQ (p.gainStage.muteFloorDb, -80.0f);
    EXPECT_EQ (p.gainStage.gain.power, 2.0f);
    EXPECT_EQ (p.qualityCompensation.minValue, 0.0f);
    EXPECT_EQ (p.qualityCompensation.maxValue, 1.0f);
    // The dry buffer gets its size during preparation, with one channel for each side of the
    // stereo signal.
    EXPECT_EQ (p.mixStage.dryBuffer.getNumChannels(), 2);
    EXPECT_EQ (p.mixStage.dryBuffer.getNumSamples(), 512);
    EXPECT_NE (p.micIR.convolution, nullptr);
    EXPECT_NE (p.speakerIR.convolution, nullptr);
}
} // namespace
