#pragma once

#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <JuceHeader.h>

#include <string>

// What every robustness case asks of the processor afterwards.
namespace Robustness
{
using ProcessorTest::restore;
using ProcessorTest::stateOf;

// A state that differs from a fresh instance's in parameters, name and editor settings.
juce::MemoryBlock editedState();

// Every parameter holds a finite value within its range, normalised and in its own units.
void expectParametersFiniteAndInRange (FenwoldanAudioProcessor& processor);

// The next block of a quiet sine comes out finite.
void expectNextBlockFinite (FenwoldanAudioProcessor& processor, int blockSize);

// getState, setState with it, getState again: the same bytes.
void expectStableRoundTrip (FenwoldanAudioProcessor& processor);

// The valid state still restores to exactly itself.
void expectValidStateRestores (FenwoldanAudioProcessor& processor, const juce::MemoryBlock& valid);

// All of the above, after one case.
void expectSoundAfterCase (FenwoldanAudioProcessor& processor, const juce::MemoryBlock& valid, int blockSize);

bool isFinite (const juce::AudioBuffer<float>& buffer);
} // namespace Robustness
