/*
 * Sends the sanitizer's reports to a temporary file while a log lives, then splits the text into
 * one report per heading line. The report descriptor belongs to the whole process and the
 * destructor points it at standard error, so two logs must not overlap.
 */
#include "RealtimeReportLog.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace
{
const std::string reportStart = "ERROR: RealtimeSanitizer:";

void* asReportFd (int fd)
{
    return reinterpret_cast<void*> (static_cast<std::intptr_t> (fd));
}

bool isFrame (const std::string& line)
{
    return line.rfind ("    #", 0) == 0;
}

// "Intercepted call to real-time unsafe function `malloc` in real-time context!"
std::string interceptedFunction (const std::string& line)
{
    // Without a backquote, start + 1 wraps to 0, the second search fails too and the result is
    // empty.
    const auto start = line.find ('`');
    const auto end = line.find ('`', start + 1);
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : line.substr (start + 1, end - start - 1);
}

std::string readAll (std::FILE* file)
{
    std::string text;
    char chunk[4096];
    // The descriptor's writes share this file position: reading on to the end puts it back where
    // the next report belongs.
    std::rewind (file);

    for (auto n = std::fread (chunk, 1, sizeof chunk, file); n > 0;
         n = std::fread (chunk, 1, sizeof chunk, file))
        text.append (chunk, n);

    return text;
}
} // namespace

RealtimeReportLog::RealtimeReportLog()
    : file (std::tmpfile())
{
    if (file != nullptr)
        __sanitizer_set_report_fd (asReportFd (fileno (file)));
}

RealtimeReportLog::~RealtimeReportLog()
{
    // Redirected before the close, so no report goes to a closed descriptor.
    __sanitizer_set_report_fd (asReportFd (2));

    if (file != nullptr)
        std::fclose (file);
}

std::vector<RealtimeReport> RealtimeReportLog::reports() const
{
    std::vector<RealtimeReport> reports;

    if (file == nullptr)
        return reports;

    std::istringstream text (readAll (file));

    for (std::string line; std::getline (text, line);)
    {
        if (line.find (reportStart) != std::string::npos)
            reports.emplace_back();

        if (reports.empty())
            continue;

        auto& report = reports.back();
        report.text += line + "\n";

        // A line without a quoted name leaves the function empty, so the next line is tried; the
        // first name found stays.
        if (isFrame (line))
            report.frames.push_back (line);
        else if (report.function.empty())
            report.function = interceptedFunction (line);
    }

    return reports;
}
