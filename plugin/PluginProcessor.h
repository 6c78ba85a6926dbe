#pragma once

#include "DorvinPresets.h"
#include "ModulatedParameterRefs.h"
#include "RandomiseParameters.h"

#include <DSPTools>
#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

//==============================================================================
// Parameter layout helpers. A choice parameter stores the index into its list; the
// lists are part of the stored data, so their order never changes.
inline const juce::StringArray sourceChoices { "Off", "LFO", "Step Sequencer", "Envelope" };
inline const juce::StringArray shapeChoices { "Sine", "Triangle", "Square", "Saw" };
inline const juce::StringArray noteValueChoices { "1/32 T", "1/32",    "1/16 T", "1/32 D", "1/16",   "1/8 T",
                                                  "1/16 D", "1/8",     "1/4 T",  "1/8 D",  "1/4",    "1/2 T",
                                                  "1/4 D",  "1/2",     "1/2 D",  "1 Bar",  "2 Bars", "4 Bars",
                                                  "8 Bars", "16 Bars", "32 Bars" };
inline const juce::StringArray filterChoices { "Off", "Low-pass", "High-pass" };

// Value texts of "gain" (dB, "-inf" at the bottom) and of "attack"/"release" (ms, seconds from
// 1000 ms on); always with "." as decimal separator. The length argument is ignored.
juce::String gainToText (float value, int maximumStringLength);
juce::String timeToText (float value, int maximumStringLength);
//==============================================================================

class FenwoldanAudioProcessor : public juce::AudioProcessor, public DorvinPresets
{
public:
    FenwoldanAudioProcessor();
    ~FenwoldanAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void loadPreset (juce::String name, bool isUserPreset) override;
    void savePreset (juce::Component& parent) override;

    // Length in milliseconds of the note value noteIndex (an index of noteValueChoices) at bpm.
    static double calculateSyncTime (double bpm, float noteIndex);

    std::atomic<int> windowSize { 1000 };
    juce::StringArray programNames;
    bool firstLoad = true;
    std::unique_ptr<RandomiseParameters> randomiser;
    std::unique_ptr<RandomiseParameters> stepRandomiser;
    juce::String backgroundColour { "blueprint" };

    ModulatedParameterRefs gainRefs;
    ModulatedParameterRefs mixRefs;
    ModulatedParameterRefs qualityRefs;
    ModulatedParameterRefs mSizeRefs;
    ModulatedParameterRefs mAttackRefs;
    ModulatedParameterRefs mDecayRefs;
    ModulatedParameterRefs mMixRefs;
    ModulatedParameterRefs sSizeRefs;
    ModulatedParameterRefs sAttackRefs;
    ModulatedParameterRefs sDecayRefs;
    ModulatedParameterRefs sMixRefs;

    std::atomic<float>* rateValue = nullptr;
    std::atomic<float>* phaseValue = nullptr;
    std::atomic<float>* rateSyncValue = nullptr;
    std::atomic<float>* shapeValue = nullptr;
    std::atomic<float>* syncValue = nullptr;
    std::atomic<float>* lfoSmoValue = nullptr;
    std::atomic<float>* numStepsValue = nullptr;
    std::atomic<float>* swingValue = nullptr;
    std::atomic<float>* smoothValue = nullptr;
    std::array<std::atomic<float>*, 64> stepValues {};
    std::atomic<float>* rateSValue = nullptr;
    std::atomic<float>* rateSyncSValue = nullptr;
    std::atomic<float>* syncSValue = nullptr;

    // Published for the step editor once per block.
    std::atomic<int> currentStep { 0 };
    std::atomic<float> stepSmooth { 0.0f };

    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* filterValue = nullptr;
    std::atomic<float>* cutoffValue = nullptr;
    std::atomic<float>* limitValue = nullptr;

    DSPTools::ImpulseResponse<float> micIR;
    DSPTools::ImpulseResponse<float> speakerIR;
    DSPTools::Decimation<float> decimation;
    DSPTools::Bitcrush<float> bitcrush;
    DSPTools::AudioBufferInfo<float> bufferInfo;
    DSPTools::Mix<float> mixStage;
    DSPTools::Gain<float> gainStage;
    std::shared_ptr<DSPTools::StepSequencer<float>> stepSequencer;
    std::shared_ptr<DSPTools::LfoModulator<float>> lfo;
    std::shared_ptr<DSPTools::Envelope<float>> envelope;
    DSPTools::Limiter<float> limiter;
    DSPTools::PeakFollower<float> compensationFollower;
    DSPTools::ModulationParameter<float> qualityCompensation;

    juce::AudioProcessorValueTreeState apvts;

    // Host transport of the current block.
    double bpm = 120.0;
    juce::int64 expectedTimeInSamples = 0;
    juce::int64 timeInSamples = 0;
    int lastBlockSize = 0;
    bool isPlaying = false;

private:
    void resolveParameterReferences();
    void createRandomisers();
    juce::PopupMenu createProgramsAndMenu();
    void identifyPresetManager (const juce::PopupMenu& factoryMenu);

    void processChunk (juce::AudioBuffer<float>& buffer);
    void readTransport (int numSamples);
    double syncSeconds (float noteIndex) const;
    void alignSyncedPhases();
    void renderEnvelope (int numSamples);
    void setUpLfo();
    void renderStepSequencer (int numSamples);
    void runChain (juce::AudioBuffer<float>& buffer);
    void processImpulseResponse (DSPTools::ImpulseResponse<float>& stage, ModulatedParameterRefs& size,
                                 ModulatedParameterRefs& attack, ModulatedParameterRefs& decay,
                                 ModulatedParameterRefs& mix);
    void compensateLevel (juce::AudioBuffer<float>& buffer);
    void waitOutOfflineBlock (int numSamples) const;

    void route (const ModulatedParameterRefs& refs, DSPTools::ModulationParameter<float>& parameter,
                float base, float amountDivisor);
    void assignSource (std::shared_ptr<DSPTools::ModulationSource<float>>& slot, int index);

    // Reused by every routing, so that the audio thread never allocates for it.
    std::vector<float> slotAmounts = std::vector<float> (2, 0.0f);

    // Samples of the current block the LFO has not rendered yet.
    int unrenderedLfoSamples = 0;

    // The smoothing the step sequencer's filter was last set for.
    float smoothingOfSequencer = std::numeric_limits<float>::quiet_NaN();

    // The compensation's share per channel and sample of a block.
    juce::AudioBuffer<float> compensationShares;

    // The largest block every buffer holds: the last preparation's, or the fallback when it announced none.
    static constexpr int fallbackBlockSize = 512;
    static constexpr int minimumBlockSize = 64;
    int preparedBlockSize = fallbackBlockSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FenwoldanAudioProcessor)
};
