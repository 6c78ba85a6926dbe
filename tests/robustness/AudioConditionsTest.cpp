/*
 * Feeds one long-lived processor with randomly drawn rates, block sizes, transports, automation,
 * programs and input signals, and requires finite output for each block whose input is finite.
 * Each case prepares the processor anew and picks a program, then runs several blocks, changing
 * parameters between them, and ends with a general soundness check. The processor is shared by all
 * the cases, so bad state left by one can surface in a later one. A description of the case grows
 * ahead of each step, so that it names what was going on when a check fails.
 */
#include "ProcessorChecks.h"
#include "ProcessorTestSupport.h"
#include "RobustnessCampaign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace Robustness;

namespace
{
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();
constexpr auto denormal = 1.0e-40f;

// Normalised values a host may send, the ones outside 0..1 and the non-finite ones included.
float automationValue (Generator& random)
{
    if (chance (random, 0.8))
        return (float) uniformReal (random, 0.0, 1.0);

    return pick (random, std::array<float, 10> { nan, infinity, -infinity, -0.5f, 1.5f, 1.0e30f, -1.0e30f,
                                                 denormal, 0.0f, 1.0f });
}

// Sets a few parameters between blocks, as host automation does; returns what it set.
std::string automate (FenwoldanAudioProcessor& processor, Generator& random)
{
    const auto& parameters = processor.getParameters();
    std::string description;

    // Up to four changes, and none at all in some calls; the same parameter may be drawn twice,
    // the later value then winning.
    for (auto n = uniform (random, 0, 4); n > 0; --n)
    {
        auto* parameter = parameters[uniform (random, 0, parameters.size() - 1)];
        const auto value = automationValue (random);

        // As the framework's wrappers hand host values over: at once, or set and then announced.
        if (chance (random, 0.7))
        {
            parameter->setValueNotifyingHost (value);
        }
        else
        {
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
        }

        // The ID belongs to the derived type, so this relies on each of the processor's parameters
        // being a RangedAudioParameter.
        description += " "
                       + dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID().toStdString()
                       + "=" + std::to_string (value);
    }

    return description;
}

// Now and then a host changes the program while it plays, sometimes to one it does not have.
std::string changeProgram (FenwoldanAudioProcessor& processor, Generator& random)
{
    if (!chance (random, 0.1))
        return {};

    const auto index = chance (random, 0.5) ? uniform (random, 0, processor.getNumPrograms() - 1)
                                            : pick (random, std::array<int, 4> { -1, 16, 1000, -2147483647 });
    processor.setCurrentProgram (index);
    return " program " + std::to_string (index);
}

// The order is shared with inputNames, and the test draws a number and casts it to this type. A
// new kind needs a name at the same place there, a branch in fillInput and a decision in
// isFiniteInput.
enum class Input
{
    sine,
    noise,
    silence,
    denormals,
    oneNan,
    oneInfinity,
    scatteredNan,
    allNan,
    oneChannelInfinite
};

constexpr std::array<const char*, 9> inputNames { "sine",      "noise",   "silence",
                                                  "denormals", "one NaN", "one Inf",
                                                  "some NaN",  "all NaN", "one channel -Inf" };

bool isFiniteInput (Input input)
{
    return input == Input::sine || input == Input::noise || input == Input::silence
           || input == Input::denormals;
}

void fillInput (juce::AudioBuffer<float>& buffer, Input input, double sampleRate, Generator& random)
{
    const auto numSamples = buffer.getNumSamples();
    // The sine is the base for the other kinds, so a single NaN sits in an otherwise normal signal
    // and the channel without infinities still carries sound.
    ProcessorTest::fillSine (buffer, 0.5f, 220.0, sampleRate);
    const auto anySample = [&] { return uniform (random, 0, numSamples - 1); };

    // anySample would ask for a number between 0 and -1 here, so an empty block leaves before the
    // lambda is used.
    if (numSamples == 0)
        return;

    switch (input)
    {
        case Input::sine:
            break;
        case Input::noise:
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, (float) uniformReal (random, -1.0, 1.0));
            break;
        case Input::silence:
            buffer.clear();
            break;
        case Input::denormals:
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), denormal, numSamples);
            break;
        case Input::oneNan:
            buffer.setSample (uniform (random, 0, 1), anySample(), nan);
            break;
        case Input::oneInfinity:
            buffer.setSample (uniform (random, 0, 1), anySample(), infinity);
            break;
        case Input::scatteredNan:
            // Up to 16 hits on random channels and samples; they may coincide, so fewer NaNs can
            // result.
            for (auto n = uniform (random, 1, 16); n > 0; --n)
                buffer.setSample (uniform (random, 0, 1), anySample(), nan);
            break;
        case Input::allNan:
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), nan, numSamples);
            break;
        case Input::oneChannelInfinite:
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -infinity, numSamples);
            break;
    }
}

// Sizes ignore the prepared size, so a block can be far longer than what was announced. A tenth
// are 0 to 3 samples, 0.9 * 0.15 = 13.5 percent exceed 4096, and the rest are spread over 0 to
// 4096.
int blockSizeFor (Generator& random)
{
    if (chance (random, 0.1))
        return pick (random, std::array<int, 4> { 0, 1, 2, 3 });

    if (chance (random, 0.15))
        return pick (random, std::array<int, 6> { 4097, 5000, 6144, 7001, 8191, 8192 });

    return uniform (random, 0, 4096);
}

double sampleRateFor (Generator& random)
{
    if (chance (random, 0.3))
        return uniformReal (random, 22050.0, 192000.0);

    return pick (random,
                 std::array<double, 9> { 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000 });
}

// Tempo and position as hosts send them: none at all, stopped, or playing from anywhere.
std::string setTransport (ProcessorTest::TestPlayHead& playHead, Generator& random)
{
    switch (uniform (random, 0, 2))
    {
        case 0:
            // An empty Optional means the play head itself reports nothing, unlike the next case,
            // where a position exists but holds no tempo.
            playHead.position = {};
            return "no transport";
        case 1:
            playHead.set ({}, 0, false);
            return "no tempo";
        default:
        {
            const auto bpm = chance (random, 0.2) ? pick (random, std::array<double, 3> { 1.0, 0.5, 999.0 })
                                                  : uniformReal (random, 20.0, 300.0);
            // Negative positions are pre-roll. This is set once per case, so a transport reported
            // as playing shows the same position for each block, which looks like repeated jumps
            // back.
            playHead.set (bpm, (juce::int64) uniformReal (random, -1.0e6, 1.0e9), chance (random, 0.7));
            return "tempo " + std::to_string (bpm);
        }
    }
}
} // namespace

// Rates, prepared sizes, block sizes, programs, input and automation drawn at random; every block
// whose input is finite comes out finite, the one after non-finite input included.
TEST (AudioConditions, EveryFiniteBlockComesOutFiniteAndTheProcessorStaysSound)
{
    FenwoldanAudioProcessor processor;
    ProcessorTest::TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    const auto valid = editedState();
    juce::MidiBuffer midi;

    runCampaign ("AudioConditions", 320, 60,
                 [&] (Case& current)
                 {
                     auto& random = current.random;
                     const auto sampleRate = sampleRateFor (random);
                     const auto prepared = pick (random, std::array<int, 12> { 0, 1, 7, 32, 64, 128, 441, 512,
                                                                               1024, 2048, 4096, 8192 });
                     // Cycles through the programs by case number, so coverage does not depend on
                     // the draw.
                     const auto program = current.number % processor.getNumPrograms();
                     auto description = "rate " + std::to_string (sampleRate) + ", prepared "
                                        + std::to_string (prepared) + ", program " + std::to_string (program)
                                        + ", " + setTransport (playHead, random) + ";";
                     current.describe (description);

                     processor.setPlayConfigDetails (2, 2, sampleRate, prepared);
                     processor.prepareToPlay (sampleRate, prepared);
                     processor.setCurrentProgram (program);

                     for (auto blocks = uniform (random, 3, 8); blocks > 0; --blocks)
                     {
                         const auto input = (Input) uniform (random, 0, (int) inputNames.size() - 1);
                         juce::AudioBuffer<float> buffer (2, blockSizeFor (random));
                         // Building the text has effects: automate and changeProgram act on the
                         // processor here, before the block below is filled and processed.
                         description += " [" + std::to_string (buffer.getNumSamples()) + " "
                                        + inputNames[(size_t) input] + automate (processor, random)
                                        + changeProgram (processor, random) + "]";
                         current.describe (description);

                         fillInput (buffer, input, sampleRate, random);
                         processor.processBlock (buffer, midi);

                         // After non-finite input nothing is asserted for that block; the next
                         // finite one shows whether it left traces. The assertion returns from the
                         // lambda only, which ends this case and skips its final check.
                         if (isFiniteInput (input))
                             ASSERT_TRUE (isFinite (buffer)) << "a block of finite input came out non-finite";
                     }

                     expectSoundAfterCase (processor, valid, 512);
                 });
}
