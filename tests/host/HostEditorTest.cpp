#include "ExpectedParameters.h"
#include "HostedPlugin.h"
#include "HostedState.h"
#include "LoopWatchdog.h"
#include "WindowOnScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The bundle's view in a top-level window, as a DAW embeds it.
class EditorWindow
{
public:
    // Takes ownership of the editor that createEditorIfNeeded() returns. If it is null, no window
    // is made, so tests check editor before using it.
    explicit EditorWindow (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        window = std::make_unique<juce::DocumentWindow> ("Host", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (false);
        // Non-owned, since the unique_ptr deletes the editor; true fits the window to the editor's
        // size.
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
    }

    // The editor is taken out of the window before either goes, and it is deleted last, so the
    // window never holds a dead child.
    ~EditorWindow()
    {
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        editor.reset();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

// A host's audio thread: a sine through the plug-in block after block, as fast as it goes,
// until it is stopped. It counts blocks and remembers any sample out of bounds.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& p)
        : plugin (p)
        , thread ([this] { run(); })
    {
    }

    // A failed ASSERT leaves the test early; stopping here joins the thread before the plug-in
    // declared earlier is destroyed.
    ~AudioThread() { stop(); }

    // May be called again, as the destructor does: a joined thread is no longer joinable.
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    // Counts from the moment of the call and pumps messages while waiting, so the message thread
    // is not starved. False means the time ran out.
    bool waitForBlocks (int count, int timeoutMs = 10000) const
    {
        const auto target = blocks.load() + count;
        return pumpMessagesUntil ([&] { return blocks.load() >= target; }, timeoutMs);
    }

    std::atomic<int> blocks { 0 };
    // Set once and not cleared, so one bad block marks the whole run.
    std::atomic<bool> outOfBounds { false };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        while (running)
        {
            fillSine (buffer, position, sampleRate);
            plugin.processBlock (buffer, midi);
            position += blockSize;

            const auto range = buffer.findMinMax (0, 0, blockSize);
            if (!std::isfinite (range.getStart()) || !std::isfinite (range.getEnd())
                || buffer.getMagnitude (0, blockSize) > 1.0f)
                outOfBounds = true;

            ++blocks;
            // Leaves other threads time to run and holds the rate below about 1000 blocks a
            // second.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioProcessor& plugin;
    std::atomic<bool> running { true };
    // Last member: the thread starts in the constructor and reads the others, which must be
    // initialised by then.
    std::thread thread;
};

juce::String pluginStateText (juce::AudioPluginInstance& plugin)
{
    const auto state = HostedState::of (plugin);
    return state ? state->pluginXmlText() : juce::String();
}

// -1 covers both a missing state and a missing attribute, and equals no width a test waits for.
int stateWindowSize (juce::AudioPluginInstance& plugin)
{
    const auto xml = HostedState::pluginXmlOf (plugin);
    return xml != nullptr ? xml->getIntAttribute ("WindowSize", -1) : -1;
}
} // namespace

// Opening and closing the editor changes nothing the host stores: no parameter, no name, no width.
TEST (HostedEditor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    auto plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);
    ASSERT_TRUE (audio.waitForBlocks (20));
    // Lets pending updates settle, so they do not show up as a difference against the state taken
    // next.
    pumpMessagesFor (300);
    const auto before = pluginStateText (*plugin);

    for (int round = 0; round < 12; ++round)
    {
        {
            EditorWindow window (*plugin);
            ASSERT_NE (window.editor, nullptr);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return window.editor->getWidth() == 1000; }))
                << window.editor->getWidth();
            EXPECT_EQ (window.editor->getHeight(), 486);
            ASSERT_TRUE (audio.waitForBlocks (3)) << "round " << round;
        }

        // In rounds 0, 3, 6 and 9 the wait is 0 ms, so the next editor opens right behind the
        // closed one.
        pumpMessagesFor (round % 3 == 0 ? 0 : 30);
    }

    ASSERT_TRUE (audio.waitForBlocks (10));
    audio.stop();
    EXPECT_FALSE (audio.outOfBounds.load());
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    EXPECT_EQ (pluginStateText (*plugin), before);
    // The audio thread is joined by now; releasing while processBlock runs would be a race.
    plugin->releaseResources();
}

TEST (HostedEditor, TwoInstancesShowTheirEditorsAtOnce)
{
    auto first = HostedPlugin::createPrepared (sampleRate, blockSize);
    auto second = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    AudioThread firstAudio (*first), secondAudio (*second);

    for (int round = 0; round < 3; ++round)
    {
        // Held by pointer so that either can be closed first: rounds 0 and 2 close the first,
        // round 1 the second, and the other goes at the end of the round.
        auto firstWindow = std::make_unique<EditorWindow> (*first);
        auto secondWindow = std::make_unique<EditorWindow> (*second);
        ASSERT_NE (firstWindow->editor, nullptr);
        ASSERT_NE (secondWindow->editor, nullptr);
        EXPECT_TRUE (pumpMessagesUntil (
            [&]
            { return firstWindow->editor->getWidth() == 1000 && secondWindow->editor->getWidth() == 1000; }));
        ASSERT_TRUE (firstAudio.waitForBlocks (3));
        ASSERT_TRUE (secondAudio.waitForBlocks (3));

        // Closed in either order: the look-and-feel they share outlives the first to go.
        if (round % 2 == 0)
            firstWindow.reset();
        else
            secondWindow.reset();

        pumpMessagesFor (100);
    }

    firstAudio.stop();
    secondAudio.stop();
    EXPECT_FALSE (firstAudio.outOfBounds.load());
    EXPECT_FALSE (secondAudio.outOfBounds.load());
    first->releaseResources();
    second->releaseResources();
}

// The width comes back from the session, and a resize in the host is kept for the next one.
TEST (HostedEditor, OpensAtTheRestoredWidthAndKeepsTheHostsResize)
{
    auto plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    {
        auto state = HostedState::of (*plugin);
        ASSERT_TRUE (state.has_value());
        // Only the width in the plug-in's own XML is changed; the rest goes back as it was saved.
        auto xml = state->pluginXml();
        xml->setAttribute ("WindowSize", 700);
        state->withPluginXml (*xml).restoreInto (*plugin);
    }

    {
        EditorWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window.editor->getWidth() == 700; }))
            << window.editor->getWidth();
        // The height follows the width at 486 to 1000: 700 gives 340.2 and 800 gives 388.8,
        // rounded to 340 and 389.
        EXPECT_EQ (window.editor->getHeight(), 340);

        window.editor->setSize (800, 389);
        // Awaited while the window is still open, so the reopened editor below starts from a state
        // that already holds 800.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return stateWindowSize (*plugin) == 800; }))
            << stateWindowSize (*plugin);
    }

    pumpMessagesFor (50);
    EditorWindow reopened (*plugin);
    ASSERT_NE (reopened.editor, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return reopened.editor->getWidth() == 800; }))
        << reopened.editor->getWidth();
}

// Host automation with an open editor: an infinite value changes nothing, a finite one outside
// 0..1 gives every parameter the nearest end of its range, and the editor's controls print no
// assertion either way. (While the transport stands, the framework's controller clamps
// infinities to the ends of the range before they arrive.)
class HostedEditorAutomation : public ::testing::TestWithParam<HostAutomation>
{
};

TEST_P (HostedEditorAutomation, ChangesNothingOrGivesTheNearestEnd)
{
    const auto value = GetParam().value;
    auto plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    PlayingTransport transport;
    if (GetParam().playing)
        plugin->setPlayHead (&transport);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Runs on the test thread and pumps messages after each block, so that queued updates are
    // handled along the way. The position it advances belongs to the transport, so sine and
    // playhead stay in step.
    const auto processBlocks = [&] (int count)
    {
        for (int block = 0; block < count; ++block)
        {
            fillSine (buffer, transport.position, sampleRate);
            plugin->processBlock (buffer, midi);
            transport.position += blockSize;
            pumpMessagesFor (10);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << block << " " << i;
        }
    };

    EditorWindow window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.editor->getWidth() == 1000; }));
    processBlocks (5);
    const auto before = pluginStateText (*plugin);

    const auto parameters = expectedParameters();
    // The raw value goes in without clamping; a parameter not found by name is passed over.
    for (const auto& parameter : parameters)
        if (auto* hosted = parameterNamed (*plugin, parameter.name))
            hosted->setValue (value);

    processBlocks (10);

    if (!std::isfinite (value))
    {
        EXPECT_EQ (pluginStateText (*plugin), before);
    }
    else
    {
        const auto xml = HostedState::pluginXmlOf (*plugin);
        ASSERT_NE (xml, nullptr);
        for (const auto& parameter : parameters)
        {
            const auto* element = xml->getChildByAttribute ("id", parameter.id);
            ASSERT_NE (element, nullptr) << parameter.id;
            // The state stores plain values, not normalised ones: 1.5 must leave Env Cutoff at
            // 22000, -0.2 at 10.
            EXPECT_FLOAT_EQ ((float) element->getDoubleAttribute ("value"),
                             value > 1.0f ? parameter.end : parameter.start)
                << parameter.id;
        }
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Values, HostedEditorAutomation,
                          ::testing::Values (HostAutomation { "infinity while playing", true,
                                                              std::numeric_limits<float>::infinity() },
                                             HostAutomation { "minus infinity while playing", true,
                                                              -std::numeric_limits<float>::infinity() },
                                             HostAutomation { "above one while playing", true, 1.5f },
                                             HostAutomation { "below zero while stopped", false, -0.2f }),
                          [] (const auto& test)
                          {
                              // Test names cannot contain spaces: "above one while playing"
                              // becomes above_one_while_playing.
                              auto name = juce::String (test.param.description).replaceCharacter (' ', '_');
                              return name.toStdString();
                          });

namespace
{
// What a parameter holds once the host has handed it automation.value: a finite value gives the
// nearest value within 0..1, and so does an infinite one while the transport stands (the
// framework's controller clamps it); while it plays an infinite one arrives unclamped and is
// refused, and NaN is refused always. Nothing when the parameter keeps its value.
std::optional<float> validEquivalent (const HostAutomation& automation)
{
    const auto value = automation.value;

    if (std::isnan (value) || (std::isinf (value) && automation.playing))
        return std::nullopt;

    return juce::jlimit (0.0f, 1.0f, value);
}

// An editor of the bundle in a window of its own, read back as pictures of each of its views: the
// main view and the pages the tabs open.
class ViewedEditor
{
public:
    explicit ViewedEditor (juce::AudioPluginInstance& plugin)
        : window (plugin)
    {
    }

    bool isOpen()
    {
        if (window.editor == nullptr
            || !pumpMessagesUntil ([this] { return window.editor->getWidth() == 1000; }))
            return false;

        screen = std::make_unique<WindowOnScreen> (*window.window);
        return true;
    }

    // The main view, then the pages "LFO", "SEQ" and "ENV" as their tabs open them; the last tab
    // is clicked again to close the panel.
    std::vector<std::vector<std::uint8_t>> viewPictures (LoopWatchdog& watchdog)
    {
        const auto area = window.window->getLocalArea (window.editor.get(), window.editor->getLocalBounds());
        // The tabs' centres on the 1000-pixel-wide editor.
        const juce::Point<int> tabs[] = { { 83, 125 }, { 83, 194 }, { 83, 264 } };

        std::vector<std::vector<std::uint8_t>> pictures { settledPicture (area, watchdog, {}) };

        for (const auto tab : tabs)
        {
            screen->click (area.getPosition() + tab);
            pictures.push_back (settledPicture (area, watchdog, pictures.back()));
        }

        screen->click (area.getPosition() + tabs[2]);
        settledPicture (area, watchdog, pictures.back());
        return pictures;
    }

private:
    // Once the view has left the picture it showed before, two reads in a row that agree show
    // what it paints now.
    std::vector<std::uint8_t> settledPicture (juce::Rectangle<int> area, LoopWatchdog& watchdog,
                                              const std::vector<std::uint8_t>& before) const
    {
        auto last = screen->picture (area);

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            watchdog.pumpFor (40, "painting the editor");
            auto next = screen->picture (area);
            if (next == last && next != before)
                break;
            last = std::move (next);
        }

        return last;
    }

    EditorWindow window;
    std::unique_ptr<WindowOnScreen> screen;
};

// The pixels where two pictures of a view differ clearly, as a knob at another angle or a button
// in another state does. Edges drawn at other offsets within the window differ by less.
int clearlyDifferentPixels (const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& other)
{
    if (picture.size() != other.size() || picture.empty())
        return -1;

    constexpr int bytesPerPixel = 4;
    constexpr int clearDifference = 64;
    int count = 0;

    for (size_t pixel = 0; pixel < picture.size(); pixel += bytesPerPixel)
    {
        auto clear = false;
        for (size_t channel = pixel; channel < pixel + 3; ++channel)
            clear = clear || std::abs ((int) picture[channel] - (int) other[channel]) > clearDifference;
        count += clear ? 1 : 0;
    }

    return count;
}

// Two instances side by side play the same blocks; the reference one is handed the valid value.
struct PlayedPair
{
    explicit PlayedPair (bool playing)
    {
        for (auto* plugin : { tested.get(), reference.get() })
            if (plugin != nullptr && playing)
                plugin->setPlayHead (&transport);
    }

    // Blocks of a sine through both; false when an output differs from the reference's.
    bool processBlocks (int count, LoopWatchdog& watchdog)
    {
        juce::AudioBuffer<float> testedBuffer (2, blockSize), referenceBuffer (2, blockSize);
        juce::MidiBuffer midi;
        auto same = true;

        for (int block = 0; block < count; ++block)
        {
            fillSine (testedBuffer, transport.position, sampleRate);
            fillSine (referenceBuffer, transport.position, sampleRate);
            tested->processBlock (testedBuffer, midi);
            reference->processBlock (referenceBuffer, midi);
            transport.position += blockSize;
            watchdog.pumpFor (10, "a block");

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    same = same
                           && testedBuffer.getSample (channel, i) == referenceBuffer.getSample (channel, i);
        }

        return same;
    }

    PlayingTransport transport;
    std::unique_ptr<juce::AudioPluginInstance> tested = HostedPlugin::createPrepared (sampleRate, blockSize);
    std::unique_ptr<juce::AudioPluginInstance> reference
        = HostedPlugin::createPrepared (sampleRate, blockSize);
};
} // namespace

// Host automation that no control can show, with the editor open: each parameter in turn is handed
// the value and the message loop pumped. The loop comes back each time, no assertion is printed,
// and the editor, the state and the sound are those of the value the parameter holds.
class HostedEditorInvalidAutomation : public ::testing::TestWithParam<HostAutomation>
{
};

TEST_P (HostedEditorInvalidAutomation, EveryControlShowsTheParametersOwnValue)
{
    const auto automation = GetParam();
    LoopWatchdog watchdog (std::chrono::seconds (20));
    PlayedPair pair (automation.playing);
    ASSERT_NE (pair.tested, nullptr);
    ASSERT_NE (pair.reference, nullptr);
    ViewedEditor tested (*pair.tested), reference (*pair.reference);
    ASSERT_TRUE (tested.isOpen());
    ASSERT_TRUE (reference.isOpen());
    ASSERT_TRUE (pair.processBlocks (5, watchdog));

    const auto valid = validEquivalent (automation);
    for (const auto& parameter : expectedParameters())
    {
        auto* hosted = parameterNamed (*pair.tested, parameter.name);
        ASSERT_NE (hosted, nullptr) << parameter.name;
        hosted->setValueNotifyingHost (automation.value);
        watchdog.pumpFor (5, std::string (automation.description) + " to " + parameter.name.toStdString());

        if (valid)
            parameterNamed (*pair.reference, parameter.name)->setValueNotifyingHost (*valid);
    }

    const auto expectSameViews = [&] (const char* when)
    {
        const auto shown = tested.viewPictures (watchdog);
        const auto expected = reference.viewPictures (watchdog);
        const char* views[] = { "main view", "LFO", "SEQ", "ENV" };

        for (size_t view = 0; view < shown.size(); ++view)
            EXPECT_EQ (clearlyDifferentPixels (shown[view], expected[view]), 0) << views[view] << " " << when;
    };

    expectSameViews ("before the blocks");
    EXPECT_TRUE (pair.processBlocks (10, watchdog)) << "the sound";
    expectSameViews ("after the blocks");
    EXPECT_EQ (pluginStateText (*pair.tested), pluginStateText (*pair.reference));
}

INSTANTIATE_TEST_SUITE_P (
    Values, HostedEditorInvalidAutomation,
    ::testing::Values (
        HostAutomation { "NaN while stopped", false, std::numeric_limits<float>::quiet_NaN() },
        HostAutomation { "NaN while playing", true, std::numeric_limits<float>::quiet_NaN() },
        HostAutomation { "infinity while stopped", false, std::numeric_limits<float>::infinity() },
        HostAutomation { "infinity while playing", true, std::numeric_limits<float>::infinity() },
        HostAutomation { "minus infinity while stopped", false, -std::numeric_limits<float>::infinity() },
        HostAutomation { "minus infinity while playing", true, -std::numeric_limits<float>::infinity() },
        HostAutomation { "1e30 while stopped", false, 1e30f },
        HostAutomation { "minus one while stopped", false, -1.0f },
        HostAutomation { "two while playing", true, 2.0f }),
    [] (const auto& test)
    {
        auto name = juce::String (test.param.description).replaceCharacter (' ', '_');
        return name.toStdString();
    });
