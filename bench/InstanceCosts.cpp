// What an instance costs besides its blocks, 48 kHz stereo, 512-sample blocks: the heap it holds
// after construction, after prepareToPlay and once both responses run; the time from creating it to
// its first processed block and to the first block with both responses; and the CPU share of its
// open editor with nothing moving. Run by hand under a display: xvfb-run -a bench/InstanceCosts

#include "JuceAssertions.h"
#include "PluginProcessor.h"
#include "QuietXErrors.h"

#include <JuceHeader.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numInstances = 8;
constexpr int settleMs = 2000;
constexpr int idleMs = 10000;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Bytes malloc has handed out and not had back, on every thread.
double heapInUseKiB()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / 1024.0;
}

bool bothResponsesRun (FenwoldanAudioProcessor& processor)
{
    return processor.micIR.convolution->getCurrentIRSize() > 1
           && processor.speakerIR.convolution->getCurrentIRSize() > 1;
}

struct Start
{
    double constructedKiB, preparedKiB, loadedKiB;
    double firstBlockMs, loadedBlockMs;
};

// As a host does: construct, prepare, then one block per block's duration on this thread until
// both engines run their responses.
Start startInstance (std::unique_ptr<FenwoldanAudioProcessor>& instance)
{
    Start start {};
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto heapBefore = heapInUseKiB();
    const auto began = Clock::now();

    instance = std::make_unique<FenwoldanAudioProcessor>();
    start.constructedKiB = heapInUseKiB() - heapBefore;
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    start.preparedKiB = heapInUseKiB() - heapBefore;

    const auto blockDuration = std::chrono::microseconds ((int) (1e6 * blockSize / sampleRate));
    auto nextBlock = Clock::now();

    for (int block = 0; !bothResponsesRun (*instance); ++block)
    {
        if (millisecondsSince (began) > 10000.0)
        {
            std::fprintf (stderr, "FAILED: the engines never finished loading their responses\n");
            std::exit (EXIT_FAILURE);
        }

        std::this_thread::sleep_until (nextBlock);
        nextBlock += blockDuration;
        buffer.clear();
        instance->processBlock (buffer, midi);

        if (block == 0)
            start.firstBlockMs = millisecondsSince (began);
    }

    start.loadedBlockMs = millisecondsSince (began);
    start.loadedKiB = heapInUseKiB() - heapBefore;
    return start;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

void printRow (const char* what, const std::vector<Start>& starts, double Start::*field)
{
    std::vector<double> later;
    for (size_t i = 1; i < starts.size(); ++i)
        later.push_back (starts[i].*field);

    const auto [least, most] = std::minmax_element (later.begin(), later.end());
    std::printf ("  %-50s %10.1f %10.1f %10.1f %10.1f\n", what, starts.front().*field, median (later), *least,
                 *most);
}

void measureInstances()
{
    std::vector<std::unique_ptr<FenwoldanAudioProcessor>> instances (numInstances);
    std::vector<Start> starts;

    // Each one joins those still alive, as the instances of one session do.
    for (auto& instance : instances)
        starts.push_back (startInstance (instance));

    std::printf ("\n%d instances, one after another (the first pays for what the process shares)\n",
                 numInstances);
    std::printf ("  %-50s %10s %10s %10s %10s\n", "", "first", "median", "least", "most");
    printRow ("heap after construction (KiB)", starts, &Start::constructedKiB);
    printRow ("heap after prepareToPlay (KiB)", starts, &Start::preparedKiB);
    printRow ("heap with both responses running (KiB)", starts, &Start::loadedKiB);
    printRow ("creation to first processed block (ms)", starts, &Start::firstBlockMs);
    printRow ("creation to first block with both responses (ms)", starts, &Start::loadedBlockMs);
}

struct ProcessTimes
{
    double cpuSeconds;
    long wakeUps;
};

// CPU time of all threads, and how often they went to sleep and were woken again.
ProcessTimes processTimes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds
        = [] (const timeval& time) { return (double) time.tv_sec + 1e-6 * (double) time.tv_usec; };
    return { seconds (usage.ru_utime) + seconds (usage.ru_stime), usage.ru_nvcsw };
}

using Steps = std::vector<std::pair<int, std::function<void()>>>;

void runStepsFrom (std::shared_ptr<Steps> steps, size_t index)
{
    if (index == steps->size())
        return juce::MessageManager::getInstance()->stopDispatchLoop();

    juce::Timer::callAfterDelay ((*steps)[index].first,
                                 [steps, index]
                                 {
                                     (*steps)[index].second();
                                     runStepsFrom (steps, index + 1);
                                 });
}

// One run of the message loop that blocks while nothing is due, as a host's does (the tests'
// loop polls every millisecond), through steps each taken after its delay in milliseconds.
void runMessageLoopThrough (Steps steps)
{
    runStepsFrom (std::make_shared<Steps> (std::move (steps)), 0);
    juce::MessageManager::getInstance()->runDispatchLoop();
}

// From one mark to the next: process CPU time over wall time in % of one core, and wake-ups a second.
class IdleLoad
{
public:
    void mark()
    {
        atMark = processTimes();
        wallAtMark = Clock::now();
    }

    void printSinceMark (const char* what) const
    {
        const auto now = processTimes();
        const auto seconds = millisecondsSince (wallAtMark) / 1000.0;
        std::printf ("  %-50s %10.2f %10.0f\n", what, 100.0 * (now.cpuSeconds - atMark.cpuSeconds) / seconds,
                     (double) (now.wakeUps - atMark.wakeUps) / seconds);
    }

private:
    ProcessTimes atMark {};
    Clock::time_point wallAtMark;
};

// Reports the idle load without a window, then with each window in turn, each measured after a
// settling time.
void measureIdleWindows (
    std::vector<std::pair<const char*, std::function<std::unique_ptr<juce::Component>()>>> windows)
{
    std::unique_ptr<juce::Component> window;
    IdleLoad load;
    Steps steps { { settleMs, [&] { load.mark(); } } };
    const char* previous = "prepared instance, no window";

    for (auto& [name, open] : windows)
    {
        steps.push_back ({ idleMs, [&, what = previous, open = open]
                           {
                               load.printSinceMark (what);
                               window = open();
                               window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                               window->setVisible (true);
                           } });
        steps.push_back ({ settleMs, [&] { load.mark(); } });
        previous = name;
    }

    steps.push_back ({ idleMs, [&, what = previous] { load.printSinceMark (what); } });
    runMessageLoopThrough (std::move (steps));
}

// An empty JUCE window of the editor's size shows what any open window costs: JUCE 7 refreshes
// each one on a timer at the display's rate.
void measureIdleEditor()
{
    std::unique_ptr<FenwoldanAudioProcessor> processor;
    startInstance (processor);
    std::printf ("\nThe process over %d s of its message loop, nothing moving\n  %-50s %10s %10s\n",
                 idleMs / 1000, "", "CPU %", "wake-ups/s");

    measureIdleWindows ({ { "empty window of the editor's size",
                            [&]
                            {
                                // In the editor's 720 x 350 proportion.
                                auto window = std::make_unique<juce::Component>();
                                window->setSize (processor->windowSize, processor->windowSize * 350 / 720);
                                return window;
                            } },
                          { "its editor open in a window",
                            [&] { return std::unique_ptr<juce::Component> (processor->createEditor()); } } });
}
} // namespace

int main()
{
    stopOnJuceAssertions();
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();

    measureInstances();
    measureIdleEditor();
    return 0;
}
