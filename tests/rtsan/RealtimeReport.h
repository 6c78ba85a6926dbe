#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One RealtimeSanitizer finding: the unsafe call made in the real-time context and its stack.
struct RealtimeReport
{
    std::string function;            // the intercepted call, e.g. "malloc"
    std::vector<std::string> frames; // innermost first, each naming its function and module
    std::string text;                // as printed

    bool hasFrameIn (const std::string& moduleName) const;
    bool hasFrameCalling (const std::string& functionName) const;
    std::string innermostFrameIn (const std::string& moduleName) const;
};

// The first few reports as printed, and how many more there are.
std::string describe (const std::vector<RealtimeReport>& reports, std::size_t shown = 8);
