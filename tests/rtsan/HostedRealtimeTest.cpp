// The built bundle hosted under RealtimeSanitizer: only the hosted processBlock runs in the
// real-time context. JUCE's own hosting code takes locks there too (its event lists), so a
// finding counts against the plug-in only when a frame of its stack lies in the bundle.

#include "HostedPlugin.h"
#include "RealtimeReport.h"
#include "RealtimeReportLog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <ostream>
#include <vector>

extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr std::size_t numBlocks = 200;
// The impulse-response stages reshape at most once per this many samples each.
constexpr std::size_t reshapeInterval = 480;

const auto bundleModule
    = juce::File (GLIMBERRY_VST3_BUNDLE).getFileNameWithoutExtension().toStdString() + ".so";

struct Setting
{
    const char* parameter;
    float normalised;
};

// Modulation sources as the hosted choice parameters see them.
constexpr float lfo = 1.0f / 3.0f, stepSequencer = 2.0f / 3.0f, envelope = 1.0f;

// The LFO free-running at its top rate.
const std::vector<Setting> fastLfo = { { "LFO Sync", 0.0f }, { "LFO Rate", 1.0f } };

std::vector<Setting> operator+ (std::vector<Setting> settings, const std::vector<Setting>& more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

struct RealtimeCase
{
    const char* description;
    std::vector<Setting> settings;
};

std::ostream& operator<< (std::ostream& stream, const RealtimeCase& realtimeCase)
{
    return stream << realtimeCase.description;
}

// The one allocation a reshape makes: the shaped copy of the response the engine takes over.
bool isReshapeCopy (const RealtimeReport& report)
{
    return report.function == "malloc" && report.hasFrameCalling ("prepareImpulseResponse")
           && report.hasFrameCalling ("makeCopyOf");
}

// JUCE's VST3 wrapper holds the processor's callback lock around every processBlock, so that
// other threads of a plug-in can keep processing out; this plug-in never takes it, so it is never
// contended. A lock and an unlock a block, in the wrapper, before and after the plug-in's code.
bool isWrapperCallbackLock (const RealtimeReport& report)
{
    return (report.function == "pthread_mutex_lock" || report.function == "pthread_mutex_unlock")
           && report.innermostFrameIn (bundleModule).find ("juce::JuceVST3Component::processAudio<")
                  != std::string::npos;
}

struct BundleFindings
{
    std::size_t callbackLocks = 0;
    std::size_t reshapeCopies = 0;
    std::vector<RealtimeReport> others;
};

BundleFindings findingsInBundle (const std::vector<RealtimeReport>& reports)
{
    BundleFindings findings;

    for (const auto& report : reports)
    {
        if (!report.hasFrameIn (bundleModule))
            continue;

        if (isWrapperCallbackLock (report))
            ++findings.callbackLocks;
        else if (isReshapeCopy (report))
            ++findings.reshapeCopies;
        else
            findings.others.push_back (report);
    }

    std::cout << reports.size() << " findings, in the bundle: " << findings.callbackLocks
              << " of the wrapper's callback lock, " << findings.reshapeCopies << " reshape copies, "
              << findings.others.size() << " others\n";
    return findings;
}

class HostedRealtime : public ::testing::TestWithParam<RealtimeCase>
{
protected:
    void SetUp() override
    {
        plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayHead (&transport);

        for (const auto& setting : GetParam().settings)
        {
            auto* parameter = parameterNamed (*plugin, setting.parameter);
            ASSERT_NE (parameter, nullptr) << setting.parameter;
            parameter->setValueNotifyingHost (setting.normalised);
        }

        // The settings reach the plug-in and its responses load on background threads meanwhile.
        play (100, false);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Blocks of a sine at about the pace of real time, as a DAW plays them.
    void play (std::size_t blocks, bool inRealtimeContext)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (std::size_t block = 0; block < blocks; ++block)
        {
            fillSine (buffer, transport.position, sampleRate);

            if (inRealtimeContext)
                __rtsan_realtime_enter();

            plugin->processBlock (buffer, midi);

            if (inRealtimeContext)
                __rtsan_realtime_exit();

            transport.position += blockSize;
            juce::Thread::sleep (10);
        }
    }

    std::vector<RealtimeReport> playInRealtimeContext()
    {
        RealtimeReportLog log;
        play (numBlocks, true);
        return log.reports();
    }

    PlayingTransport transport;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

class HostedRealtimeSteadyState : public HostedRealtime
{
};

TEST_P (HostedRealtimeSteadyState, BundleMakesNoUnsafeCallButTheWrappersLock)
{
    const auto findings = findingsInBundle (playInRealtimeContext());

    EXPECT_TRUE (findings.others.empty()) << findings.others.size() << " findings in the bundle:\n"
                                          << describe (findings.others);
    EXPECT_EQ (findings.reshapeCopies, 0);
    EXPECT_EQ (findings.callbackLocks, 2 * numBlocks);
}

INSTANTIATE_TEST_SUITE_P (Programs, HostedRealtimeSteadyState,
                          ::testing::Values (RealtimeCase { "Init", {} },
                                             RealtimeCase { "every source modulating, sizes held",
                                                            fastLfo
                                                                + std::vector<Setting> {
                                                                    { "Step Sequencer Sync", 0.0f },
                                                                    { "Quality Mod Type 1", lfo },
                                                                    { "Quality Mod 1", 0.3f },
                                                                    { "Mic Mix Mod Type 1", stepSequencer },
                                                                    { "Mic Mix Mod 1", 0.8f },
                                                                    { "Speaker Mix Mod Type 2", envelope },
                                                                    { "Speaker Mix Mod 2", 0.2f },
                                                                    { "Mix Mod Type 1", stepSequencer },
                                                                    { "Mix Mod 1", 0.3f },
                                                                    { "Gain Mod Type 1", envelope },
                                                                    { "Gain Mod 1", 0.7f },
                                                                    { "Gain Mod Type 2", lfo },
                                                                    { "Gain Mod 2", 0.35f } } }));

class HostedRealtimeReshaping : public HostedRealtime
{
};

// Each reshape hands the engine a fresh copy of the response: that allocation, once per reshape
// at most, is the only unsafe call the plug-in's own code makes.
TEST_P (HostedRealtimeReshaping, BundleOnlyAllocatesTheShapedCopyOncePerReshape)
{
    const auto findings = findingsInBundle (playInRealtimeContext());
    constexpr auto mostReshapes = 2 * (numBlocks * (std::size_t) blockSize / reshapeInterval + 1);

    EXPECT_TRUE (findings.others.empty()) << findings.others.size() << " other findings in the bundle:\n"
                                          << describe (findings.others);
    EXPECT_GT (findings.reshapeCopies, 0) << "no reshape seen: the check sees nothing";
    EXPECT_LE (findings.reshapeCopies, mostReshapes);
    EXPECT_EQ (findings.callbackLocks, 2 * numBlocks);
}

INSTANTIATE_TEST_SUITE_P (Sweeps, HostedRealtimeReshaping,
                          ::testing::Values (RealtimeCase {
                              "both sizes swept by the LFO at its top rate, full depth",
                              fastLfo
                                  + std::vector<Setting> { { "Mic Size Mod Type 1", lfo },
                                                           { "Mic Size Mod 1", 1.0f },
                                                           { "Speaker Size Mod Type 1", lfo },
                                                           { "Speaker Size Mod 1", 1.0f } } }));
} // namespace
