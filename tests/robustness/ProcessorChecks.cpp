/*
 * Builds the reference state and checks a processor against it after a case. States are compared
 * as whole blobs, byte for byte, and a mismatch is reported with the text around the first
 * difference. The combined check leaves the processor holding the valid state, which the campaigns
 * rely on between cases.
 */
#include "ProcessorChecks.h"

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Robustness
{
namespace
{
// Where two states first differ, with a little of the text around it.
std::string firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto* x = static_cast<const char*> (a.getData());
    const auto* y = static_cast<const char*> (b.getData());
    const auto common = std::min (a.getSize(), b.getSize());
    size_t at = 0;

    // When one blob is the start of the other, the loop ends at the shorter one's size, and that
    // is the position reported.
    while (at < common && x[at] == y[at])
        ++at;

    // The excerpt reaches up to 40 bytes to either side: a difference at byte 100 shows bytes 60
    // to 139, one at byte 10 starts from 0.
    const auto from = at > 40 ? at - 40 : 0;
    // Both ends are clamped to the blob's own size, as the two sizes may differ.
    const auto excerpt = [&] (const char* bytes, size_t size)
    { return std::string (bytes + std::min (from, size), bytes + std::min (at + 40, size)); };

    return "sizes " + std::to_string (a.getSize()) + " and " + std::to_string (b.getSize())
           + ", first at byte " + std::to_string (at) + ":\n  " + excerpt (x, a.getSize()) + "\n  "
           + excerpt (y, b.getSize());
}
} // namespace

juce::MemoryBlock editedState()
{
    // A processor of its own, so the edits touch no instance under test.
    FenwoldanAudioProcessor processor;

    for (auto [id, value] : { std::pair<const char*, float> { "quality", 63 },
                              { "mSize", 140 },
                              { "mAttack", 12 },
                              { "sDecay", 30 },
                              { "mixMS1", 1 },
                              { "mixMA1", -35.5f },
                              { "step7", 0.25f },
                              { "gain", -6.5f },
                              { "cutoff", 1500 },
                              { "rateSync", 4 } })
        ProcessorTest::setParameter (processor, id, value);

    processor.presetValue = "Drumth*";
    processor.windowSize = 1200;
    processor.backgroundColour = "darkroom";
    processor.firstLoad = false;
    return stateOf (processor);
}

void expectParametersFiniteAndInRange (FenwoldanAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // A failure here returns from this function only; the checks that follow it in
        // expectSoundAfterCase still run.
        ASSERT_NE (ranged, nullptr);

        const auto normalised = ranged->getValue();
        // Read by ID instead of being worked out from the normalised value, so each of the two is
        // checked for itself.
        const auto value = ProcessorTest::rawValue (processor, ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();

        EXPECT_TRUE (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
            << ranged->getParameterID() << " normalised " << normalised;
        EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
            << ranged->getParameterID() << " = " << value;
    }
}

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        if (!std::all_of (samples, samples + buffer.getNumSamples(),
                          [] (float x) { return std::isfinite (x); }))
            return false;
    }

    return true;
}

void expectNextBlockFinite (FenwoldanAudioProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    ProcessorTest::fillSine (buffer, 0.25f, 440.0, processor.getSampleRate());
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (isFinite (buffer)) << "output of the next block of " << blockSize << " samples";
}

void expectStableRoundTrip (FenwoldanAudioProcessor& processor)
{
    // The state need not equal the one from before the damage; it only has to survive being
    // restored unchanged.
    const auto first = stateOf (processor);
    restore (processor, first);
    const auto second = stateOf (processor);
    EXPECT_TRUE (first == second) << "state changed on its round trip: " << firstDifference (first, second);
}

void expectValidStateRestores (FenwoldanAudioProcessor& processor, const juce::MemoryBlock& valid)
{
    restore (processor, valid);
    const auto restored = stateOf (processor);
    EXPECT_TRUE (restored == valid) << "valid state restored differently: "
                                    << firstDifference (valid, restored);
}

void expectSoundAfterCase (FenwoldanAudioProcessor& processor, const juce::MemoryBlock& valid, int blockSize)
{
    // The order matters: the parameters and the next block are checked while the effects of the
    // damage are still in place. Restoring the valid state overwrites them, so it comes last.
    expectParametersFiniteAndInRange (processor);
    expectNextBlockFinite (processor, blockSize);
    expectStableRoundTrip (processor);
    expectValidStateRestores (processor, valid);
}
} // namespace Robustness
