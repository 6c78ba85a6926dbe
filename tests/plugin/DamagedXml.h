#pragma once

#include <JuceHeader.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Damaged XML that the framework's parser cannot take, for the state and the preset paths alike.
namespace DamagedXml
{
struct Case
{
    const char* name;
    std::function<std::string()> text;
};

inline std::string repeated (const std::string& part, size_t times)
{
    std::string result;
    result.reserve (part.size() * times);

    for (size_t i = 0; i < times; ++i)
        result += part;

    return result;
}

inline std::vector<Case> cases()
{
    return {
        { "ProcessingInstructionInATag", [] { return std::string ("<P><P/<?x?>>"); } },
        { "MultiByteCharacterCutAtTheEnd", [] { return std::string ("<P a=\"\xe1"); } },
        { "NestedTenThousandDeep",
          [] { return repeated ("<Pemberlock>", 10000) + repeated ("</Pemberlock>", 10000); } },
        { "FourMegabyteAttributeOfEntities",
          [] { return "<Pemberlock a=\"" + repeated ("&amp;", 4 * 1024 * 1024 / 5) + "\"/>"; } },
        { "ValueGivenTwice",
          [] {
              return std::string ("<Pemberlock><PARAM id=\"mix\" value=\"11\" value=\"12\"/></Pemberlock>");
          } },
        { "ChildWithAChild",
          [] {
              return std::string ("<Pemberlock><PARAM id=\"mix\" value=\"11\"><PARAM/></PARAM></Pemberlock>");
          } },
        { "OverlongSlash",
          [] { return std::string ("<Pemberlock><PARAM id=\"mix\xc0\xaf\" value=\"11\"/></Pemberlock>"); } },
        { "SurrogateReference",
          [] { return std::string ("<Pemberlock><PARAM id=\"mix\" value=\"&#xd800;\"/></Pemberlock>"); } },
    };
}

// A host may restore a state on a worker thread with a small stack; a hang fails the test at the
// bound instead of stalling the run.
inline void runBounded (int milliseconds, std::function<void()> work)
{
    struct Worker : juce::Thread
    {
        explicit Worker (std::function<void()> w)
            : juce::Thread ("damaged input", 256 * 1024)
            , job (std::move (w))
        {
        }

        void run() override { job(); }

        std::function<void()> job;
    };

    Worker worker (std::move (work));
    worker.startThread();

    if (worker.waitForThreadToExit (milliseconds))
        return;

    std::fprintf (stderr, "Damaged input still being read after %d ms\n", milliseconds);
    std::_Exit (1);
}
} // namespace DamagedXml
