#pragma once

#include "RealtimeReport.h"

#include <cstdio>
#include <vector>

// Collects what RealtimeSanitizer reports while it lives in a file of its own, away from the
// test's output, and reads it back.
class RealtimeReportLog
{
public:
    RealtimeReportLog();
    ~RealtimeReportLog();

    std::vector<RealtimeReport> reports() const;

private:
    std::FILE* file;
};
