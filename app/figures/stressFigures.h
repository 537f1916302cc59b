#pragma once

// What a stability run's loops (app/run/stressRun.h) come to: its stability,
// its verdict and when the machine first throttled.

#include "app/records/run.h"

#include <cstdio>
#include <string>

// A stability run passes when its slowest loop ran at this share of its
// fastest loop's frame rate or more.
constexpr double STABILITY_PASS_PERCENT = 97.0;

// Fills in the stress verdict from the loops' frame rates and conditions,
// once those are in; nothing for another run. ComputeResultStatistics calls
// it.
void ComputeStress(RunResults* pResults);

// A loop as the tables list it: "3", or "3 (cut short, not counted)".
std::string LoopName(const LoadResult& load, size_t loop);

// The stability run's loops and verdict, after the table; nothing for
// another run.
void PrintStressSummary(FILE* pStream, const RunResults& results);
// "Stability 98.2 %: PASS", with the loop it fell at on a FAIL; "No
// verdict: 1 complete loop" short of two.
std::string StressVerdictText(const RunResults& results);
// "First clock drop after 212.0 s (cpu0-3); no alarm".
std::string StressThrottlingText(const RunResults& results);
