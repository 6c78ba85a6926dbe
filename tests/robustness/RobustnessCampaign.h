#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

// Runs a seeded, bounded series of cases. Every case draws from its own generator, made from the
// campaign's seed and the case's number, so one case replays on its own:
//   GLIMBERRY_ROBUSTNESS_SEED    the campaign's seed (default fixed)
//   GLIMBERRY_ROBUSTNESS_CASES   cases per suite (default: each suite's own short count)
//   GLIMBERRY_ROBUSTNESS_SECONDS time budget per suite, after which it stops early
//   GLIMBERRY_ROBUSTNESS_CASE    runs only this case
// The running case is named on any failure, sanitizer report, crash signal or hang.
namespace Robustness
{
using Generator = std::mt19937_64;

struct Case
{
    std::uint64_t seed;
    int number;
    Generator& random;
    // Set by the case to what it did, shown in failure messages and crash reports.
    std::function<void (const std::string&)> describe;
};

// Calls runCase for each case until the count or the time budget is reached, or a case fails.
void runCampaign (const char* suite, int defaultCases, double defaultSeconds,
                  const std::function<void (Case&)>& runCase);

// A fair draw in [low, high].
int uniform (Generator& random, int low, int high);
double uniformReal (Generator& random, double low, double high);
bool chance (Generator& random, double probability);

template <typename Container>
const auto& pick (Generator& random, const Container& items)
{
    return items[(size_t) uniform (random, 0, (int) std::size (items) - 1)];
}
} // namespace Robustness
