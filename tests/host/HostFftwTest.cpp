#include "SweptSizes.h"

// This program calls FFTW itself, as a host would, not through the shim that the plug-in's JUCE
// calls are renamed to.
#undef fftwf_plan_dft_r2c_1d
#undef fftwf_destroy_plan
#include <fftw3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// Another FFTW user in the same process, a host or another plug-in: it plans and destroys
// transforms of 256..4096 points without pause on a thread of its own, and never asks FFTW
// to make its planner thread-safe.
class HostPlanner
{
public:
    ~HostPlanner()
    {
        stop = true;
        thread.join();
    }

    int plansMade() const { return plans.load(); }

private:
    void run()
    {
        std::vector<float> input (4096);
        std::vector<fftwf_complex> output (4096 / 2 + 1);
        std::minstd_rand random (20240611);
        std::uniform_int_distribution<int> sizes (256, 4096);

        while (!stop)
        {
            fftwf_destroy_plan (
                fftwf_plan_dft_r2c_1d (sizes (random), input.data(), output.data(), FFTW_ESTIMATE));
            ++plans;
        }
    }

    std::atomic<bool> stop { false };
    std::atomic<int> plans { 0 };
    std::thread thread { [this] { run(); } };
};

} // namespace

// Every size change reshapes the responses: the convolution's loader threads build engines on the
// plans the bundle made as it prepared, and the audio thread runs them, while the host's thread
// plans and destroys its own in the same shared library.
TEST (HostedFftw, SweptSizesSurviveAnotherPlannerInTheProcess)
{
    auto plugin = HostedPlugin::createPrepared (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    PlayingTransport transport;
    plugin->setPlayHead (&transport);

    ASSERT_TRUE (SweptSizes::applyAll (*plugin));

    HostPlanner planner;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto finite = true;
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        fillSine (buffer, transport.position, sampleRate);
        plugin->processBlock (buffer, midi);
        transport.position += blockSize;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite (buffer.getSample (channel, i));
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (transport.position, (juce::int64) sampleRate) << "at least a second of sound";
    EXPECT_GT (planner.plansMade(), 1000);
}
