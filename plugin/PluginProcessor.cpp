#include "PluginProcessor.h"

#include "ClassicNumbers.h"
#include "FiniteParameter.h"
#include "FlatXmlReader.h"
#include "PluginEditor.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>
#include <utility>

namespace
{
const char* const factoryPresetNames[] = { "Init",
                                           "Alien Geiger Percussion",
                                           "Artifact Boing",
                                           "GORVY LEAVE IT ALONE",
                                           "Cabinet Crunch",
                                           "Drumth",
                                           "Flicker",
                                           "Industrial",
                                           "Melody Mover",
                                           "Offbeat Offering",
                                           "Pad + This + Reverb",
                                           "Singing Drums",
                                           "Sorrow Skip",
                                           "Spectral Shaker",
                                           "Suspiciously Nice Stuff",
                                           "Zib-Fi Piano" };

// The sound randomiser's parameters, in the order it draws them.
const char* const randomisedIds[]
    = { "quality",  "mSize", "mAttack", "mDecay",   "mMix",      "sSize", "sAttack", "sDecay",  "sMix",
        "numSteps", "swing", "smooth",  "rateS",    "rateSyncS", "syncS", "attack",  "release", "filter",
        "cutoff",   "rate",  "phase",   "rateSync", "shape",     "sync",  "lfoSmo" };
const char* const randomisedSlotIds[] = { "mSize", "mMix", "sSize", "sMix", "quality" };

constexpr int numStepParameters = 64;
constexpr int slotsPerParameter = 2;

juce::String stepId (int stepNumber)
{
    return "step" + juce::String (stepNumber);
}

// Every entry hands on a normalised value; the parameter's own range gives it its units.
RandomiseParameters::ParamSettings normalisedEntry (const juce::String& id)
{
    return { id, juce::NormalisableRange<float> (0.0f, 1.0f) };
}

std::vector<RandomiseParameters::ParamSettings> stepEntries()
{
    std::vector<RandomiseParameters::ParamSettings> entries;

    for (int k = 1; k <= numStepParameters; ++k)
        entries.push_back (normalisedEntry (stepId (k)));

    return entries;
}

// The sound: the effect and source settings, the steps, and the slots of sizes, mixes and quality.
std::vector<RandomiseParameters::ParamSettings> soundEntries()
{
    std::vector<RandomiseParameters::ParamSettings> entries;

    for (auto* id : randomisedIds)
        entries.push_back (normalisedEntry (id));

    for (auto& entry : stepEntries())
        entries.push_back (entry);

    for (int slot = 1; slot <= slotsPerParameter; ++slot)
        for (auto* id : randomisedSlotIds)
            for (auto* kind : { "MA", "MS" })
                entries.push_back (normalisedEntry (juce::String (id) + kind + juce::String (slot)));

    return entries;
}

// The value the editor shows: channel 0 after modulation, within the parameter's bounds.
float limitedValue (const DSPTools::ModulationParameter<float>& parameter)
{
    return parameter.limitedToBounds (parameter.currentValue[0]);
}

// The editor only reads the values: a release store serves it, where an exchange is a locked
// instruction, a full barrier on the audio thread for every value of every block.
void publish (ModulatedParameterRefs& refs, const DSPTools::ModulationParameter<float>& parameter)
{
    refs.modulatedValue.store (limitedValue (parameter), std::memory_order_release);
}

// Re-aligns a synced phase to the host position. Without a usable period (no tempo from the host)
// the phase is left alone. Positions before the start (pre-roll) wrap into 0..1 like later ones.
void alignPhase (float& phase, juce::int64 position, double periodSamples)
{
    if (!std::isfinite (periodSamples) || periodSamples < 1.0)
        return;

    const auto period = (juce::int64) periodSamples;
    auto offset = position % period;

    if (offset < 0)
        offset += period;

    phase = (float) ((double) offset / periodSamples);
}

// A non-finite input sample would stay in the state of the responses, the followers and the
// limiter, whose clipping then holds the output at full scale: it is taken as silence instead.
void silenceNonFiniteSamples (juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int channel = 0; channel < std::min (numChannels, buffer.getNumChannels()); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        std::replace_if (
            samples, samples + buffer.getNumSamples(), [] (float x) { return !std::isfinite (x); }, 0.0f);
    }
}
} // namespace

FenwoldanAudioProcessor::FenwoldanAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "Pemberlock", createParameterLayout())
{
    resolveParameterReferences();
    createRandomisers();
    windowSize = 1000;
    identifyPresetManager (createProgramsAndMenu());
}

FenwoldanAudioProcessor::~FenwoldanAudioProcessor()
{
    // The parameters belong to the AudioProcessor base and outlive the preset manager base.
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

void FenwoldanAudioProcessor::resolveParameterReferences()
{
    const std::pair<ModulatedParameterRefs*, const char*> records[]
        = { { &gainRefs, "gain" },     { &mixRefs, "mix" },         { &qualityRefs, "quality" },
            { &mSizeRefs, "mSize" },   { &mAttackRefs, "mAttack" }, { &mDecayRefs, "mDecay" },
            { &mMixRefs, "mMix" },     { &sSizeRefs, "sSize" },     { &sAttackRefs, "sAttack" },
            { &sDecayRefs, "sDecay" }, { &sMixRefs, "sMix" } };

    for (auto& [refs, id] : records)
        refs->resolve (apvts, id);

    const std::pair<std::atomic<float>**, const char*> singles[]
        = { { &rateValue, "rate" },         { &phaseValue, "phase" },         { &rateSyncValue, "rateSync" },
            { &shapeValue, "shape" },       { &syncValue, "sync" },           { &lfoSmoValue, "lfoSmo" },
            { &numStepsValue, "numSteps" }, { &swingValue, "swing" },         { &smoothValue, "smooth" },
            { &rateSValue, "rateS" },       { &rateSyncSValue, "rateSyncS" }, { &syncSValue, "syncS" },
            { &attackValue, "attack" },     { &releaseValue, "release" },     { &filterValue, "filter" },
            { &cutoffValue, "cutoff" },     { &limitValue, "limit" } };

    for (auto& [pointer, id] : singles)
        *pointer = ModulatedParameterRefs::rawValue (apvts, id);

    for (int k = 0; k < numStepParameters; ++k)
        stepValues[(size_t) k] = ModulatedParameterRefs::rawValue (apvts, stepId (k + 1));
}

void FenwoldanAudioProcessor::createRandomisers()
{
    randomiser = std::make_unique<RandomiseParameters> (apvts, soundEntries());
    stepRandomiser = std::make_unique<RandomiseParameters> (apvts, stepEntries());
}

// Program i and menu item i + 1 name the same factory preset.
juce::PopupMenu FenwoldanAudioProcessor::createProgramsAndMenu()
{
    for (auto* name : factoryPresetNames)
        programNames.add (name);

    juce::PopupMenu factorySubMenu;

    for (int i = 1; i < programNames.size(); ++i)
        factorySubMenu.addItem (i + 1, programNames[i]);

    juce::PopupMenu menu;
    menu.addItem (1, programNames[0]);
    menu.addSubMenu ("Factory", factorySubMenu);
    return menu;
}

void FenwoldanAudioProcessor::identifyPresetManager (const juce::PopupMenu& factoryMenu)
{
    DorvinPresets::apvts = &apvts;
    productName = "Glimberry Bastowhelm";
    presetExtension = ".GlimberryBastowhelmPreset";

    for (auto* parameter : getParameters())
        parameter->addListener (this);

    presetValue = "Init";
    presetMenu = factoryMenu;
    factoryPresetCount = programNames.size();
    presetValue.addListener (this);
    lastLoadTimeMs = juce::Time::currentTimeMillis();
}

//==============================================================================
// Parameter layout. Ids, order, ranges and defaults are stored in host sessions and preset
// files: changing any of them breaks what users have saved.
namespace
{
using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;
using ValueToText = juce::String (*) (float, int);

constexpr float minimumGainDb = -80.0f;

struct ModulatableParameterSpec
{
    const char* id;
    const char* name;
    float start;
    float end;
    float interval;
    float defaultValue;
    ValueToText valueToText;
};

// Each of these is followed in the layout by the amount and source of its two modulation slots.
const ModulatableParameterSpec modulatableParameters[] = {
    { "quality", "Quality", 0.0f, 100.0f, 1.0f, 100.0f, nullptr },
    { "mSize", "Mic Size", 50.0f, 200.0f, 1.0f, 100.0f, nullptr },
    { "mAttack", "Mic Attack", 0.0f, 100.0f, 1.0f, 0.0f, nullptr },
    { "mDecay", "Mic Decay", 0.0f, 100.0f, 1.0f, 0.0f, nullptr },
    { "mMix", "Mic Mix", 0.0f, 100.0f, 1.0f, 100.0f, nullptr },
    { "sSize", "Speaker Size", 50.0f, 200.0f, 1.0f, 100.0f, nullptr },
    { "sAttack", "Speaker Attack", 0.0f, 100.0f, 1.0f, 0.0f, nullptr },
    { "sDecay", "Speaker Decay", 0.0f, 100.0f, 1.0f, 0.0f, nullptr },
    { "sMix", "Speaker Mix", 0.0f, 100.0f, 1.0f, 100.0f, nullptr },
    { "mix", "Mix", 0.0f, 100.0f, 1.0f, 100.0f, nullptr },
    { "gain", "Gain", minimumGainDb, 24.0f, 0.1f, 0.0f, gainToText },
};

juce::NormalisableRange<float> makeRange (float start, float end, float interval, float skew = 1.0f)
{
    return { start, end, interval, skew, false };
}

juce::AudioParameterFloatAttributes textAttributes (ValueToText valueToText)
{
    auto attributes = juce::AudioParameterFloatAttributes();
    return valueToText == nullptr ? attributes : attributes.withStringFromValueFunction (valueToText);
}

template <typename JuceParameter>
void addFinite (ParameterLayout& layout, std::unique_ptr<JuceParameter> parameter)
{
    layout.add (std::make_unique<FiniteParameter<JuceParameter>> (std::move (parameter)));
}

void addFloat (ParameterLayout& layout, const juce::String& id, const juce::String& name,
               juce::NormalisableRange<float> range, float defaultValue, ValueToText valueToText = nullptr)
{
    addFinite (layout,
               std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                            defaultValue, textAttributes (valueToText)));
}

void addChoice (ParameterLayout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    addFinite (layout, std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name,
                                                                     choices, defaultIndex));
}

void addBool (ParameterLayout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    addFinite (layout,
               std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

void addModulatableParameters (ParameterLayout& layout)
{
    for (const auto& spec : modulatableParameters)
    {
        const juce::String id (spec.id), name (spec.name);
        addFloat (layout, id, name, makeRange (spec.start, spec.end, spec.interval), spec.defaultValue,
                  spec.valueToText);

        for (int slot = 1; slot <= 2; ++slot)
        {
            const juce::String n (slot);
            addFloat (layout, id + "MA" + n, name + " Mod " + n, makeRange (-100.0f, 100.0f, 0.1f), 0.0f);
            addChoice (layout, id + "MS" + n, name + " Mod Type " + n, sourceChoices, 0);
        }
    }
}

// One cosine period every 16 steps, so a fresh sequencer already moves.
float stepDefault (int step)
{
    return (float) (0.5 + 0.5 * std::cos (juce::MathConstants<double>::twoPi * (step - 1) * 0.0625));
}

void addStepSequencerParameters (ParameterLayout& layout)
{
    addFloat (layout, "numSteps", "Step Sequencer Steps", makeRange (1.0f, 64.0f, 1.0f), 16.0f);
    addFloat (layout, "swing", "Swing", makeRange (0.0f, 100.0f, 1.0f), 0.0f);
    addFloat (layout, "smooth", "Smooth", makeRange (0.0f, 100.0f, 1.0f), 1.0f);

    for (int step = 1; step <= 64; ++step)
        addFloat (layout, "step" + juce::String (step), "Step Sequencer Step " + juce::String (step),
                  makeRange (0.0f, 1.0f, 0.001f), stepDefault (step));

    addChoice (layout, "rateSyncS", "Step Sequencer Rate Sync", noteValueChoices, 10);
    addFloat (layout, "rateS", "Step Sequencer Rate", makeRange (0.01f, 20.0f, 0.01f), 1.0f);
    addBool (layout, "syncS", "Step Sequencer Sync", true);
}

void addLfoParameters (ParameterLayout& layout)
{
    addBool (layout, "lfoSmo", "LFO Smooth", true);
    addBool (layout, "sync", "LFO Sync", true);
    addChoice (layout, "shape", "LFO Shape", shapeChoices, 0);
    addChoice (layout, "rateSync", "LFO Rate Sync", noteValueChoices, 15);
    addFloat (layout, "rate", "LFO Rate", makeRange (0.01f, 20.0f, 0.01f), 1.0f);
    addFloat (layout, "phase", "LFO Phase ", makeRange (0.0f, 100.0f, 1.0f), 0.0f);
}

void addEnvelopeParameters (ParameterLayout& layout)
{
    addFloat (layout, "attack", "Attack", makeRange (0.0f, 10000.0f, 1.0f, 0.7f), 0.0f, timeToText);
    addFloat (layout, "release", "Release", makeRange (0.0f, 10000.0f, 1.0f, 0.7f), 250.0f, timeToText);
    addChoice (layout, "filter", "Env Filter Type", filterChoices, 0);
    addFloat (layout, "cutoff", "Env Cutoff", makeRange (10.0f, 22000.0f, 1.0f, 0.3f), 12000.0f);
    addBool (layout, "limit", "Limit", true);
}
} // namespace

juce::String gainToText (float value, int)
{
    if (value == minimumGainDb)
        return "-inf";

    return ClassicNumbers::format (value, std::chars_format::fixed, 1);
}

juce::String timeToText (float value, int)
{
    if (value >= 1000.0f)
        return ClassicNumbers::format ((double) value / 1000.0, std::chars_format::fixed, 2) + "s";

    return ClassicNumbers::format (value, std::chars_format::general, 6) + "ms";
}

juce::AudioProcessorValueTreeState::ParameterLayout FenwoldanAudioProcessor::createParameterLayout()
{
    ParameterLayout layout;
    addModulatableParameters (layout);
    addStepSequencerParameters (layout);
    addLfoParameters (layout);
    addEnvelopeParameters (layout);
    return layout;
}
//==============================================================================

const juce::String FenwoldanAudioProcessor::getName() const
{
    return "Glimberry Bastowhelm";
}

void FenwoldanAudioProcessor::prepareToPlay (double sampleRate, int announcedBlockSize)
{
    if (firstLoad)
        loadPreset ("Init", false);

    firstLoad = false;

    // A host that announces no block size still gets buffers; longer blocks run in chunks of this.
    // Engines made for tiny blocks cut the responses into so many parts that they fall behind real
    // time, so a tiny announced size gets buffers of the minimum.
    const auto samplesPerBlock
        = announcedBlockSize > 0 ? std::max (announcedBlockSize, minimumBlockSize) : fallbackBlockSize;
    preparedBlockSize = samplesPerBlock;

    const auto numChannels = getTotalNumOutputChannels();
    const auto mainOut = (juce::uint32) getMainBusNumOutputChannels();

    micIR.setup (sampleRate, samplesPerBlock, numChannels, slotsPerParameter);
    speakerIR.setup (sampleRate, samplesPerBlock, numChannels, slotsPerParameter);

    decimation.setup (sampleRate, samplesPerBlock, numChannels, slotsPerParameter);
    decimation.targetRate.minValue = 20.0f;
    decimation.targetRate.maxValue = 48000.0f;

    bitcrush.setup (sampleRate, samplesPerBlock, numChannels, slotsPerParameter);
    bitcrush.bitDepth.setup (sampleRate, numChannels, 16.0f, 0.05f, slotsPerParameter, 1.0f);
    bitcrush.bitDepth.minValue = 1.0f;
    bitcrush.bitDepth.maxValue = 16.0f;

    micIR.loadImpulseResponseFromBinaryData ("MicIR");
    speakerIR.loadImpulseResponseFromBinaryData ("SpeakerIR");

    mixStage.setup (sampleRate, samplesPerBlock, numChannels, slotsPerParameter);

    // -80 dB is the knob's bottom and means silence; +24 dB its top.
    gainStage.gain.setup (sampleRate, numChannels, 0.0f, 0.05f, slotsPerParameter, 2.0f);
    gainStage.muteFloorDb = -80.0f;
    gainStage.gain.minValue = -80.0f;
    gainStage.gain.maxValue = 24.0f;

    stepSequencer = std::make_shared<DSPTools::StepSequencer<float>>();
    stepSequencer->setup (samplesPerBlock, sampleRate);
    smoothingOfSequencer
        = std::numeric_limits<float>::quiet_NaN(); // the new filter has no cutoff of ours yet
    stepSequencer->steps.reserve ((size_t) numStepParameters);

    lfo = std::make_shared<DSPTools::LfoModulator<float>>();
    lfo->setup (samplesPerBlock, sampleRate);

    envelope = std::make_shared<DSPTools::Envelope<float>>();
    envelope->setup (samplesPerBlock, sampleRate);

    qualityCompensation.setup (sampleRate, numChannels, 0.0f, 0.01f, slotsPerParameter, 1.0f);
    qualityCompensation.minValue = 0.0f;
    qualityCompensation.maxValue = 1.0f;
    compensationShares.setSize (juce::jmax (getTotalNumInputChannels(), numChannels), samplesPerBlock);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, mainOut };

    limiter.prepare (spec);
    limiter.setRelease (280.0f);
    limiter.setThreshold (0.0f);

    compensationFollower.prepare (spec);
    compensationFollower.setAttackTime (0.1f);
    compensationFollower.setReleaseTime (280.0f);

    bufferInfo.channelPointers.reserve ((size_t) juce::jmax (getTotalNumInputChannels(), numChannels));
}

void FenwoldanAudioProcessor::releaseResources() { }

void FenwoldanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    readTransport (numSamples);

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    silenceNonFiniteSamples (buffer, getTotalNumInputChannels());

    // Some hosts hand over more samples than they announced: such a block runs as consecutive
    // chunks that fit every prepared buffer, the transport read once for the whole block. An empty
    // block still runs once, so that it publishes like any other.
    int start = 0;

    do
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        length);
        processChunk (chunk);
        start += length;
    } while (start < numSamples);

    if (isNonRealtime())
        waitOutOfflineBlock (numSamples);
}

void FenwoldanAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    bufferInfo.channelPointers.resize ((size_t) buffer.getNumChannels());

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        bufferInfo.channelPointers[(size_t) channel] = buffer.getWritePointer (channel);
        mixStage.dryBuffer.copyFrom (channel, 0, buffer, channel, 0, numSamples);
    }

    bufferInfo.numSamples = numSamples;

    renderEnvelope (numSamples);
    setUpLfo();
    renderStepSequencer (numSamples);

    // The LFO's sines are only worked out when a slot reads them: the first routing to it renders it.
    unrenderedLfoSamples = numSamples;
    runChain (buffer);

    if (unrenderedLfoSamples > 0)
        lfo->skipModulationBuffer (unrenderedLfoSamples);

    unrenderedLfoSamples = 0;
}

void FenwoldanAudioProcessor::readTransport (int numSamples)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* host = getPlayHead())
        position = host->getPosition();

    bpm = position ? position->getBpm().orFallback (0.0) : 0.0;

    // A tempo that is no positive number counts as none: NaN or infinity would stay in the phases.
    if (!(bpm > 0.0) || !std::isfinite (bpm))
        bpm = 0.0;
    isPlaying = position && position->getIsPlaying();
    expectedTimeInSamples = timeInSamples + lastBlockSize;
    timeInSamples = position ? position->getTimeInSamples().orFallback (0) : 0;

    if (isPlaying)
    {
        // Small jitter around the expected continuation is not a relocation.
        const auto drift = std::abs (timeInSamples - expectedTimeInSamples);

        if (drift >= 1 && drift <= 29)
            timeInSamples = expectedTimeInSamples;

        alignSyncedPhases();
    }

    lastBlockSize = numSamples;
}

// The length of a note value at the host's tempo, in seconds.
double FenwoldanAudioProcessor::syncSeconds (float noteIndex) const
{
    return calculateSyncTime (bpm, noteIndex) / 1000.0;
}

void FenwoldanAudioProcessor::alignSyncedPhases()
{
    const auto sampleRate = getSampleRate();

    if (syncValue->load() != 0.0f)
        alignPhase (lfo->osc.phase, timeInSamples, syncSeconds (rateSyncValue->load()) * sampleRate);

    if (syncSValue->load() != 0.0f)
        alignPhase (stepSequencer->osc.phase, timeInSamples,
                    (double) numStepsValue->load() * calculateSyncTime (bpm, rateSyncSValue->load()) / 1000.0
                        * sampleRate);
}

// The follower reads the untouched input of the block, before any stage has run.
void FenwoldanAudioProcessor::renderEnvelope (int numSamples)
{
    auto& source = *envelope;
    source.follower.setAttackTime (attackValue->load());
    source.follower.setReleaseTime (releaseValue->load());
    source.filterMode = (int) filterValue->load();

    if (source.filterMode == DSPTools::Envelope<float>::lowPass)
        source.detectorFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    else if (source.filterMode == DSPTools::Envelope<float>::highPass)
        source.detectorFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);

    source.cutoff.setTargetValue (cutoffValue->load());
    const auto ceiling = source.spec.sampleRate * 0.5 - 1.0;

    // The coefficients cost a tangent: recomputed only while the cutoff moves.
    const auto tune = [&source, ceiling] (float cutoff)
    {
        if (!(cutoff < ceiling))
            cutoff = (float) ceiling;

        if (cutoff != source.detectorFilter.getCutoffFrequency())
            source.detectorFilter.setCutoffFrequency (cutoff);
    };

    // A cutoff at rest gives its target at every sample: one tuning serves the block.
    const auto cutoffAtRest = source.cutoff.countdown == 0;

    if (cutoffAtRest && numSamples > 0)
        tune (source.cutoff.target);

    for (int i = 0; i < numSamples; ++i)
    {
        if (!cutoffAtRest)
            tune (source.cutoff.getNextValue());

        float level = 0.0f;

        for (auto* channel : bufferInfo.channelPointers)
        {
            auto x = channel[i];

            if (source.filterMode != DSPTools::Envelope<float>::off)
                x = source.detectorFilter.processSample (0, x);

            level = std::max (level, std::min (1.0f, std::abs (x)));
        }

        source.modulationBuffer[(size_t) i] = source.follower.processSample (0, level);
    }
}

void FenwoldanAudioProcessor::setUpLfo()
{
    auto& source = *lfo;
    const auto frequency
        = syncValue->load() != 0.0f ? (float) (1.0 / syncSeconds (rateSyncValue->load())) : rateValue->load();

    source.osc.increment = (float) (frequency / source.osc.sampleRate);
    source.osc.phaseOffset.setTargetValue ((float) (phaseValue->load() / 100.0));
    source.shape = (int) shapeValue->load();
    source.osc.shape = source.shape;
    source.smoothing = lfoSmoValue->load() != 0.0f;
}

void FenwoldanAudioProcessor::renderStepSequencer (int numSamples)
{
    auto& source = *stepSequencer;

    // The range of numSteps keeps the list within the step parameters.
    const auto numSteps = juce::jlimit (1, numStepParameters, (int) std::ceil (numStepsValue->load()));
    source.steps.resize ((size_t) numSteps);

    for (int k = 0; k < numSteps; ++k)
        source.steps[(size_t) k] = stepValues[(size_t) k]->load();

    const auto stepsPerSecond = syncSValue->load() != 0.0f ? 1.0 / syncSeconds (rateSyncSValue->load())
                                                           : (double) rateSValue->load();

    // Any smoothing above 0 puts the corner near 10 Hz or below; 0 leaves the steps untouched.
    // Kept below half the sample rate, which the framework's filter requires (32 kHz, 44 kHz).
    // The filter's coefficients cost a tangent: they are only redone when the smoothing changes.
    const auto smooth = smoothValue->load();

    if (!(smooth == smoothingOfSequencer))
    {
        const auto top = std::min (22000.0, source.sampleRate * 0.5 - 1.0);
        source.smoother.setCutoffFrequency (
            (float) (top - 0.99999 * top * (double) std::pow (smooth / 100.0f, 0.0001f)));
        smoothingOfSequencer = smooth;
    }

    const auto n = (float) numSteps;
    source.osc.increment = (float) ((float) stepsPerSecond / n / source.osc.sampleRate);

    source.swing = swingValue->load();
    source.stepWidth = 1.0f / n;
    source.swingOffset = (float) ((double) source.swing * (double) source.stepWidth / 100.0 * 0.5);
    source.longStep = source.stepWidth + source.swingOffset;
    source.shortStep = source.stepWidth - source.swingOffset;

    source.prepareModulationBuffer (numSamples);

    currentStep.store (source.currentStep, std::memory_order_release);
    stepSmooth.store (smooth, std::memory_order_release);
}

// The slots keep their source between blocks; only a change of source copies a pointer. A slot
// on the LFO has the LFO render the block first.
void FenwoldanAudioProcessor::assignSource (std::shared_ptr<DSPTools::ModulationSource<float>>& slot,
                                            int index)
{
    const auto assign = [&slot] (const auto& source)
    {
        if (slot != source)
            slot = source;
    };

    switch (index)
    {
        case 1:
            if (unrenderedLfoSamples > 0)
                lfo->prepareModulationBuffer (std::exchange (unrenderedLfoSamples, 0));

            assign (lfo);
            break;
        case 2:
            assign (stepSequencer);
            break;
        case 3:
            assign (envelope);
            break;
        default:
            slot.reset();
            break;
    }
}

void FenwoldanAudioProcessor::route (const ModulatedParameterRefs& refs,
                                     DSPTools::ModulationParameter<float>& parameter, float base,
                                     float amountDivisor)
{
    for (size_t slot = 0; slot < slotAmounts.size(); ++slot)
        slotAmounts[slot] = refs.amount[slot]->load() / amountDivisor;

    parameter.setParameterValue (base, slotAmounts);

    for (size_t slot = 0; slot < slotAmounts.size(); ++slot)
    {
        assignSource (parameter.sources[slot], (int) refs.source[slot]->load());
        parameter.slotActive[slot] = parameter.sources[slot] != nullptr;
    }
}

void FenwoldanAudioProcessor::runChain (juce::AudioBuffer<float>& buffer)
{
    const auto quality = [this] { return (double) qualityRefs.value->load() / 100.0; };

    processImpulseResponse (micIR, mSizeRefs, mAttackRefs, mDecayRefs, mMixRefs);

    route (qualityRefs, decimation.targetRate, (float) (20.0 + quality() * 47980.0), 100.0f);
    decimation.processAudio (bufferInfo);

    // A positive amount raises the quality and so lowers the compensation.
    route (qualityRefs, qualityCompensation, (float) (1.0 - quality()), -100.0f);
    compensateLevel (buffer);

    route (qualityRefs, bitcrush.bitDepth, (float) (1.0 + quality() * 15.0), 100.0f);
    bitcrush.processAudio (bufferInfo);
    qualityRefs.modulatedValue.store (
        (float) (((double) limitedValue (bitcrush.bitDepth) - 1.0) / 15.0 * 100.0),
        std::memory_order_release);

    processImpulseResponse (speakerIR, sSizeRefs, sAttackRefs, sDecayRefs, sMixRefs);

    // The framework's limiter asserts on an empty block; there is nothing to limit in one anyway.
    if (limitValue->load() != 0.0f && buffer.getNumSamples() > 0)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    route (gainRefs, gainStage.gain, gainRefs.value->load(), 100.0f);
    gainStage.processAudio (bufferInfo);
    publish (gainRefs, gainStage.gain);

    route (mixRefs, mixStage.mix, mixRefs.value->load(), 100.0f);
    mixStage.processAudio (bufferInfo);
    publish (mixRefs, mixStage.mix);
}

void FenwoldanAudioProcessor::processImpulseResponse (DSPTools::ImpulseResponse<float>& stage,
                                                      ModulatedParameterRefs& size,
                                                      ModulatedParameterRefs& attack,
                                                      ModulatedParameterRefs& decay,
                                                      ModulatedParameterRefs& mix)
{
    const std::pair<ModulatedParameterRefs*, DSPTools::ModulationParameter<float>*> routes[] = {
        { &size, &stage.size }, { &attack, &stage.attack }, { &decay, &stage.decay }, { &mix, &stage.mix }
    };

    for (auto& [refs, parameter] : routes)
        route (*refs, *parameter, refs->value->load(), 100.0f);

    stage.processAudio (bufferInfo);

    for (auto& [refs, parameter] : routes)
        publish (*refs, *parameter);
}

// Brings the reduced signal up towards full scale by the followed peak of the loudest channel
// (at most +20 dB), as far as the compensation amount asks for.
void FenwoldanAudioProcessor::compensateLevel (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    bool untouched = true;

    DSPTools::AudioEffect<float>::forEachChunkOfChannelValues (
        qualityCompensation, (size_t) numChannels, numSamples,
        [&] (size_t channel, int start, const float* shares, int count, bool steady, bool)
        {
            juce::FloatVectorOperations::copy (compensationShares.getWritePointer ((int) channel, start),
                                               shares, count);
            untouched = untouched && steady && shares[0] == 0.0f;
        });

    // A share of 0 leaves the samples as they are; the follower still follows them.
    if (untouched)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < numSamples; ++i)
                compensationFollower.processSample (channel, samples[i]);
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        double level = 0.1;

        for (int channel = 0; channel < numChannels; ++channel)
            level = std::max (
                level, (double) compensationFollower.processSample (channel, buffer.getSample (channel, i)));

        const auto inverse = 1.0 / level;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            const auto m = (double) compensationShares.getSample (channel, i);
            samples[i] = (float) (samples[i] * ((1.0 - m) + m * inverse));
        }
    }
}

// Offline rendering runs no faster than real time, so the convolution engines' background
// loading keeps pace with the audio.
void FenwoldanAudioProcessor::waitOutOfflineBlock (int numSamples) const
{
    std::cout << "OFFLINE!" << std::endl;

    const auto sampleRate = getSampleRate();

    if (sampleRate > 0.0)
        std::this_thread::sleep_for (
            std::chrono::nanoseconds ((juce::int64) ((double) numSamples / sampleRate * 1.0e9)));
}

double FenwoldanAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool FenwoldanAudioProcessor::acceptsMidi() const
{
    return false;
}
bool FenwoldanAudioProcessor::producesMidi() const
{
    return false;
}
bool FenwoldanAudioProcessor::isMidiEffect() const
{
    return false;
}
juce::AudioProcessorEditor* FenwoldanAudioProcessor::createEditor()
{
    return new FenwoldanAudioProcessorEditor (*this, apvts);
}
bool FenwoldanAudioProcessor::hasEditor() const
{
    return true;
}

bool FenwoldanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

double FenwoldanAudioProcessor::calculateSyncTime (double bpm, float noteIndex)
{
    enum Kind
    {
        straight,
        triplet,
        dotted
    };
    struct NoteValue
    {
        double quarters;
        Kind kind;
    };

    // In the order of noteValueChoices.
    static constexpr NoteValue noteValues[]
        = { { 0.125, triplet }, { 0.125, straight }, { 0.25, triplet },  { 0.125, dotted },
            { 0.25, straight }, { 0.5, triplet },    { 0.25, dotted },   { 0.5, straight },
            { 1.0, triplet },   { 0.5, dotted },     { 1.0, straight },  { 2.0, triplet },
            { 1.0, dotted },    { 2.0, straight },   { 2.0, dotted },    { 4.0, straight },
            { 8.0, straight },  { 16.0, straight },  { 32.0, straight }, { 64.0, straight },
            { 128.0, straight } };

    const auto isListed = noteIndex >= 1.0f && noteIndex <= 20.0f && noteIndex == std::floor (noteIndex);
    const auto& note = noteValues[isListed ? (size_t) noteIndex : 0];

    const auto quarter = 60.0 / bpm * 1000.0;
    const auto length = quarter * note.quarters;

    switch (note.kind)
    {
        case triplet:
            return length / 3.0 * 2.0;
        case dotted:
            return length * 1.5;
        case straight:
            break;
    }

    return length;
}

int FenwoldanAudioProcessor::getNumPrograms()
{
    return programNames.size();
}

int FenwoldanAudioProcessor::getCurrentProgram()
{
    return juce::jmax (0, programNames.indexOf (presetValue.toString()));
}

void FenwoldanAudioProcessor::setCurrentProgram (int index)
{
    loadPreset (programNames[index], false);
}

const juce::String FenwoldanAudioProcessor::getProgramName (int index)
{
    return programNames[index];
}

void FenwoldanAudioProcessor::changeProgramName (int, const juce::String&) { }

void FenwoldanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = ClassicNumbers::createXml (apvts.copyState());

    // Always after the tree's own attributes and in this order, also where a preset file put some
    // of them into the tree: otherwise the state would change on its round trip.
    for (auto* name : { "Preset", "FirstLoad", "WindowSize", "BackgroundColour" })
        xml->removeAttribute (name);

    xml->setAttribute ("Preset", presetValue.toString());
    xml->setAttribute ("FirstLoad", firstLoad ? 1 : 0);
    xml->setAttribute ("WindowSize", windowSize.load());
    xml->setAttribute ("BackgroundColour", backgroundColour);
    copyXmlToBinary (*xml, destData);
}

void FenwoldanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = FlatXmlReader::fromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto restoredName = xml->getStringAttribute ("Preset");

    if (xml->hasAttribute ("WindowSize"))
    {
        windowSize = xml->getIntAttribute ("WindowSize");
        xml->removeAttribute ("WindowSize");
    }

    if (xml->hasAttribute ("BackgroundColour"))
    {
        backgroundColour = xml->getStringAttribute ("BackgroundColour");
        xml->removeAttribute ("BackgroundColour");
    }

    // A state without both carries no say about the first load: it never loads "Init" over it.
    firstLoad = xml->hasAttribute ("Preset") && xml->hasAttribute ("FirstLoad")
                && xml->getBoolAttribute ("FirstLoad");

    // Neither stays in the tree, or the next state would carry it ahead of the one written for it.
    xml->removeAttribute ("FirstLoad");
    xml->removeAttribute ("Preset");

    if (xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        apvts.replaceState (juce::ValueTree::fromXml (*xml));

    // After the tree, so that its changes leave no edited marker on the restored name.
    presetValue = restoredName;
}

void FenwoldanAudioProcessor::loadPreset (juce::String name, bool isUserPreset)
{
    DorvinPresets::loadPreset (name, isUserPreset);
}

void FenwoldanAudioProcessor::savePreset (juce::Component& parent)
{
    DorvinPresets::savePreset (parent);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FenwoldanAudioProcessor();
}
