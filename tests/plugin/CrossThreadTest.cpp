// The processor's calls as a host makes them: loads, automation, programs and state on threads
// other than the message thread, while the message thread shows the preset name. These tests
// also run in the ThreadSanitizer build, which reports any unsynchronised hand-over.
#include "MessageLoop.h"
#include "ProcessorTestSupport.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <thread>

namespace
{
using ProcessorTest::makePreparedProcessor;
using ProcessorTest::rawValue;

// What the message thread sees of the name, and what the tree and load time were at that moment.
struct Sighting
{
    juce::String name;
    float value = 0.0f;
    juce::int64 loadTime = 0;
};

// Delivered on the message thread by the name's change message.
struct NameListener : juce::Value::Listener
{
    NameListener (FenwoldanAudioProcessor& p, juce::String id)
        : processor (p)
        , parameterId (std::move (id))
    {
        observed.referTo (processor.presetValue);
        observed.addListener (this);
    }

    ~NameListener() override { observed.removeListener (this); }

    void valueChanged (juce::Value& value) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        sightings.push_back (
            { value.toString(), rawValue (processor, parameterId), processor.lastLoadTimeMs.load() });
    }

    FenwoldanAudioProcessor& processor;
    juce::String parameterId;
    juce::Value observed;
    std::vector<Sighting> sightings;
};

juce::MemoryBlock stateWith (FenwoldanAudioProcessor& processor,
                             const std::function<void (juce::XmlElement&)>& edit)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    edit (*xml);
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

void setStoredValue (juce::XmlElement& xml, const juce::String& id, double value)
{
    if (auto* element = xml.getChildByAttribute ("id", id))
        element->setAttribute ("value", value);
}

// A host thread's or the audio thread's call, and what the message thread must then see.
struct HandOver
{
    const char* description;
    std::function<std::unique_ptr<FenwoldanAudioProcessor>()> makeProcessor;
    std::function<void (FenwoldanAudioProcessor&)> elsewhere;
    juce::String oldName;
    juce::String newName;
    juce::String parameterId;
    float valueWithNewName;
    bool isLoad;
};

std::ostream& operator<< (std::ostream& stream, const HandOver& handOver)
{
    return stream << handOver.description;
}

std::unique_ptr<FenwoldanAudioProcessor> preparedLongAgo()
{
    auto processor = makePreparedProcessor();
    processor->lastLoadTimeMs = 0;
    return processor;
}

// A restored session that asks for the first load again, under a name of its own.
std::unique_ptr<FenwoldanAudioProcessor> restoredAskingForFirstLoad()
{
    auto processor = std::make_unique<FenwoldanAudioProcessor>();
    const auto state = stateWith (*processor,
                                  [] (juce::XmlElement& xml)
                                  {
                                      xml.setAttribute ("Preset", "Restored");
                                      xml.setAttribute ("FirstLoad", 1);
                                      setStoredValue (xml, "mMix", 77.0);
                                  });
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->lastLoadTimeMs = 0;
    return processor;
}

// The audio thread under host automation: blocks with a parameter change before each, as the
// VST3 wrapper applies the host's changes.
void automateOnTheAudioThread (FenwoldanAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto* gain = processor.apvts.getParameter ("gain");

    for (int block = 0; block < 8; ++block)
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 (-6.0f));
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

class CrossThreadNameHandOver : public ::testing::TestWithParam<HandOver>
{
};

// The message thread reads the name as the display timer does, while the other thread works.
// Whenever it sees the new name, the tree already holds the new values and a load has already
// stamped its load time.
TEST_P (CrossThreadNameHandOver, ReachesTheMessageThreadAfterTreeAndLoadTime)
{
    const auto& handOver = GetParam();
    auto processor = handOver.makeProcessor();
    ASSERT_EQ (processor->presetValue.toString(), handOver.oldName);
    const auto loadTimeBefore = processor->lastLoadTimeMs.load();
    NameListener listener (*processor, handOver.parameterId);

    std::atomic<bool> finished { false };
    std::thread other (
        [&]
        {
            handOver.elsewhere (*processor);
            finished = true;
        });

    std::optional<Sighting> first;
    std::set<juce::String> names;
    while (!first.has_value())
    {
        const auto done = finished.load();
        const auto name = processor->presetValue.toString();
        names.insert (name);

        if (name == handOver.newName)
            first = Sighting { name, rawValue (*processor, handOver.parameterId),
                               processor->lastLoadTimeMs.load() };
        else if (done)
            break;
        else
            pumpMessagesFor (1);
    }

    other.join();
    ASSERT_TRUE (first.has_value()) << processor->presetValue.toString();
    EXPECT_EQ (first->value, handOver.valueWithNewName);
    if (handOver.isLoad)
        EXPECT_GT (first->loadTime, loadTimeBefore);

    // Before the new name only the old one shows, at most with the marker that the load's own
    // changes may put on it.
    names.erase (handOver.newName);
    for (const auto& name : names)
        EXPECT_TRUE (name == handOver.oldName || name == handOver.oldName + "*") << name;

    if (handOver.isLoad)
    {
        const auto delivery = [&]
        {
            return std::find_if (listener.sightings.begin(), listener.sightings.end(),
                                 [&] (const Sighting& s) { return s.name == handOver.newName; });
        };
        ASSERT_TRUE (pumpMessagesUntil ([&] { return delivery() != listener.sightings.end(); }));
        const auto delivered = *delivery();
        EXPECT_EQ (delivered.value, handOver.valueWithNewName);
        EXPECT_GT (delivered.loadTime, loadTimeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Threads, CrossThreadNameHandOver,
    ::testing::Values (HandOver { "program change on a host thread", preparedLongAgo,
                                  [] (FenwoldanAudioProcessor& p) { p.setCurrentProgram (5); }, "Init",
                                  "Drumth", "mMix", 0.0f, true },
                       HandOver { "first load in prepareToPlay on a host thread", restoredAskingForFirstLoad,
                                  [] (FenwoldanAudioProcessor& p) { p.prepareToPlay (48000.0, 512); },
                                  "Restored", "Init", "mMix", 50.0f, true },
                       HandOver { "edited marker under automation on the audio thread", preparedLongAgo,
                                  automateOnTheAudioThread, "Init", "Init*", "gain", -6.0f, false }));

//==============================================================================
// A host's audio thread plays and automates while its host thread switches programs and saves
// and restores the state, and the message thread shows the name.
class CrossThreadHostCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makePreparedProcessor();
        processor->presetBox = std::make_shared<juce::ComboBox>();
        processor->startDisplayTimer();
    }

    void TearDown() override
    {
        processor->presetBox.reset();
        processor.reset();
    }

    std::unique_ptr<FenwoldanAudioProcessor> processor;
};

TEST_F (CrossThreadHostCalls, StateAndProgramsWhileAudioRuns)
{
    const auto restoredState = stateWith (*processor,
                                          [] (juce::XmlElement& xml)
                                          {
                                              xml.setAttribute ("Preset", "Session*");
                                              xml.setAttribute ("WindowSize", 640);
                                              xml.setAttribute ("BackgroundColour", "red");
                                          });

    std::atomic<bool> stopAudio { false }, audioFinite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            auto* mix = processor->apvts.getParameter ("mix");
            juce::int64 position = 0;

            while (!stopAudio.load())
            {
                if (blocks.load() % 4 == 0)
                    mix->setValueNotifyingHost ((float) (blocks.load() % 10) / 10.0f);

                ProcessorTest::fillSine (buffer, 0.5f, 440.0, 48000.0, position);
                processor->processBlock (buffer, midi);
                position += 512;

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 512; ++i)
                        if (!std::isfinite (buffer.getSample (channel, i)))
                            audioFinite = false;

                ++blocks;
            }
        });

    std::atomic<bool> hostFinished { false };
    std::vector<int> currentPrograms;
    std::thread host (
        [&]
        {
            for (int i = 0; i < 48; ++i)
            {
                processor->setCurrentProgram (i % 16);
                currentPrograms.push_back (processor->getCurrentProgram());
                juce::MemoryBlock saved;
                processor->getStateInformation (saved);

                if (i % 3 == 2)
                    processor->setStateInformation (restoredState.getData(), (int) restoredState.getSize());
                else
                    processor->setStateInformation (saved.getData(), (int) saved.getSize());

                juce::Thread::sleep (2);
            }

            hostFinished = true;
        });

    std::set<juce::String> seen;
    while (!hostFinished.load())
    {
        seen.insert (processor->presetValue.toString());
        seen.insert (processor->presetBox->getText());
        pumpMessagesFor (1);
    }

    host.join();
    const auto blocksWhileHostWorked = blocks.load();
    stopAudio = true;
    audio.join();

    EXPECT_TRUE (audioFinite.load());
    EXPECT_GT (blocksWhileHostWorked, 0);

    // A program change is current right after it, unless automation already marked it edited.
    for (size_t i = 0; i < currentPrograms.size(); ++i)
        EXPECT_TRUE (currentPrograms[i] == (int) i % 16 || currentPrograms[i] == 0) << i;

    // Every name shown is whole: a program, the session's name, or one of them edited once.
    std::set<juce::String> allowed { "", "Session*" };
    for (const auto& name : processor->programNames)
    {
        allowed.insert (name);
        allowed.insert (name + "*");
    }
    for (const auto& name : seen)
        EXPECT_EQ (allowed.count (name), 1u) << name;

    // The last restore holds: the session's properties, and a state that a fresh instance takes over.
    EXPECT_EQ (processor->presetValue.toString(), "Session*");
    EXPECT_EQ (processor->windowSize.load(), 640);
    EXPECT_EQ (processor->backgroundColour, "red");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->presetBox->getText() == "Session*"; }));

    juce::MemoryBlock finalState;
    processor->getStateInformation (finalState);
    FenwoldanAudioProcessor fresh;
    fresh.setStateInformation (finalState.getData(), (int) finalState.getSize());
    juce::MemoryBlock freshState;
    fresh.getStateInformation (freshState);
    EXPECT_EQ (freshState, finalState);
}

// Each program change on the host thread lands whole while blocks run: the tree of the preset
// it names, under its name.
TEST_F (CrossThreadHostCalls, ProgramChangesLandWholeWhileAudioRuns)
{
    std::atomic<bool> stopAudio { false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            while (!stopAudio.load())
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
            }
        });

    // Reference trees, taken from a processor of their own.
    FenwoldanAudioProcessor reference;
    std::vector<juce::String> expectedTrees;
    for (int program = 0; program < 16; ++program)
    {
        reference.setCurrentProgram (program);
        expectedTrees.push_back (reference.apvts.copyState().toXmlString());
    }

    std::vector<std::pair<juce::String, juce::String>> landed;
    std::thread host (
        [&]
        {
            for (const auto program : { 3, 15, 8, 0, 12, 5 })
            {
                processor->setCurrentProgram (program);
                landed.emplace_back (processor->presetValue.toString(),
                                     processor->apvts.copyState().toXmlString());
            }
        });
    host.join();
    stopAudio = true;
    audio.join();

    const int programs[] = { 3, 15, 8, 0, 12, 5 };
    ASSERT_EQ (landed.size(), 6u);
    for (size_t i = 0; i < landed.size(); ++i)
    {
        EXPECT_EQ (landed[i].first, processor->programNames[programs[i]]);
        EXPECT_EQ (landed[i].second, expectedTrees[(size_t) programs[i]])
            << processor->programNames[programs[i]];
    }
}
} // namespace
