#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

// Prints the runs as the console reporter does, hands each successful one to keep and remembers
// the failed ones: a benchmark that could not run leaves the figures derived from it without a
// meaning.
class FailureReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.error_occurred)
                failures.push_back (run.benchmark_name() + ": " + run.error_message);
            else
                keep (run);
    }

    // True when any benchmark failed; each is named on standard error.
    bool reportFailures() const
    {
        for (const auto& failure : failures)
            std::cerr << "FAILED: " << failure << "\n";

        return !failures.empty();
    }

protected:
    virtual void keep (const Run& run) = 0;

private:
    std::vector<std::string> failures;
};
