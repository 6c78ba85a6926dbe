/*
 * Searches a finding's stack lines by plain substring, for a module or a function, and joins
 * findings into the text of a test's failure message.
 */
#include "RealtimeReport.h"

#include <algorithm>

bool RealtimeReport::hasFrameIn (const std::string& moduleName) const
{
    return !innermostFrameIn (moduleName).empty();
}

std::string RealtimeReport::innermostFrameIn (const std::string& moduleName) const
{
    // For "x.so" this looks for "(x.so+0x", so a module whose longer name merely ends in "x.so"
    // does not match.
    const auto inModule = "(" + moduleName + "+0x";
    const auto frame
        = std::find_if (frames.begin(), frames.end(),
                        [&] (const std::string& line) { return line.find (inModule) != std::string::npos; });
    return frame != frames.end() ? *frame : std::string();
}

bool RealtimeReport::hasFrameCalling (const std::string& functionName) const
{
    return std::any_of (frames.begin(), frames.end(),
                        [&] (const std::string& frame)
                        { return frame.find (functionName) != std::string::npos; });
}

std::string describe (const std::vector<RealtimeReport>& reports, std::size_t shown)
{
    std::string text;

    for (std::size_t i = 0; i < reports.size() && i < shown; ++i)
        text += reports[i].text;

    // Ten reports with eight shown end in "... and 2 more"; the comparison also keeps the unsigned
    // subtraction from wrapping.
    if (reports.size() > shown)
        text += "... and " + std::to_string (reports.size() - shown) + " more\n";

    return text;
}
