#include "PluginProcessor.h"

FenwoldanAudioProcessor::FenwoldanAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "Pemberlock", createParameterLayout())
{
}

FenwoldanAudioProcessor::~FenwoldanAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout FenwoldanAudioProcessor::createParameterLayout()
{
    return {};
}

const juce::String FenwoldanAudioProcessor::getName() const { return "Glimberry Bastowhelm"; }
void FenwoldanAudioProcessor::prepareToPlay (double, int) {}
void FenwoldanAudioProcessor::releaseResources() {}
void FenwoldanAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
double FenwoldanAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool FenwoldanAudioProcessor::acceptsMidi() const { return false; }
bool FenwoldanAudioProcessor::producesMidi() const { return false; }
bool FenwoldanAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* FenwoldanAudioProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }
bool FenwoldanAudioProcessor::hasEditor() const { return true; }
int FenwoldanAudioProcessor::getNumPrograms() { return 1; }
int FenwoldanAudioProcessor::getCurrentProgram() { return 0; }
void FenwoldanAudioProcessor::setCurrentProgram (int) {}
const juce::String FenwoldanAudioProcessor::getProgramName (int) { return {}; }
void FenwoldanAudioProcessor::changeProgramName (int, const juce::String&) {}
void FenwoldanAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void FenwoldanAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new FenwoldanAudioProcessor(); }
