// The convolution's loader threads, one per engine and dozens in a session, build their engines'
// FFT objects at the same time on plans that the whole process shares. Also run in the
// ThreadSanitizer build.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int firstOrder = 4;
constexpr int lastOrder = 14;

// Every kind of transform an FFT object offers, on a fixed signal of its size, one after another.
std::vector<float> transformsOf (int order)
{
    const juce::dsp::FFT fft (order);
    const auto n = fft.getSize();
    std::vector<float> signal ((size_t) n * 2);
    juce::Random random (order);
    for (auto& sample : signal)
        sample = random.nextFloat() - 0.5f;

    std::vector<float> results;
    const auto keep = [&] (const std::vector<float>& values)
    { results.insert (results.end(), values.begin(), values.end()); };

    auto real = signal;
    fft.performRealOnlyForwardTransform (real.data());
    keep (real);
    fft.performRealOnlyInverseTransform (real.data());
    keep (real);

    std::vector<juce::dsp::Complex<float>> in ((size_t) n), out ((size_t) n);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = { signal[2 * i], signal[2 * i + 1] };
    for (auto inverse : { false, true })
    {
        fft.perform (in.data(), out.data(), inverse);
        for (const auto& value : out)
            results.insert (results.end(), { value.real(), value.imag() });
    }

    return results;
}
} // namespace

// The threads start together, so the sizes no test has used yet are first planned by several
// threads at once; each object copies through buffers of its own, so none disturbs another.
TEST (CrossThreadFft, ObjectsMadeAndUsedOnManyThreadsTransformAsOnOneBitForBit)
{
    constexpr int numThreads = 8;
    constexpr int rounds = 4;
    std::vector<std::vector<std::vector<float>>> seen (numThreads);
    std::atomic<int> waiting { numThreads };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (--waiting; waiting > 0;)
                    std::this_thread::yield();

                for (int round = 0; round < rounds; ++round)
                    for (int order = lastOrder; order >= firstOrder; --order)
                        seen[(size_t) t].push_back (transformsOf (order));
            });

    for (auto& thread : threads)
        thread.join();

    for (int order = lastOrder; order >= firstOrder; --order)
    {
        const auto expected = transformsOf (order);

        for (const auto& threadSaw : seen)
            for (int round = 0; round < rounds; ++round)
                ASSERT_TRUE (threadSaw[(size_t) (round * (lastOrder - firstOrder + 1) + lastOrder - order)]
                             == expected)
                    << "order " << order << ", round " << round;
    }
}
