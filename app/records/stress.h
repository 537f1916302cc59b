#pragma once

#include <cstdint>
#include <string>

// What a stability run's loops came to. Only loops measured to their end are
// judged, and a verdict compares two of them at least.
enum StressVerdict {
  FIRST_STRESS_VERDICT = 0,
  NO_VERDICT = 0,  // fewer than two complete loops
  PASSED,          // at least STABILITY_PASS_PERCENT (app/figures/stressFigures.h)
  FAILED,
  NUM_STRESS_VERDICTS
};

// A stability run (--stress): one load measured loop after loop.
struct StressResult {
  uint32_t loops;  // asked for; 0 when the run is no stress run
  // Derived from the complete loops' frame rates and the conditions:
  uint32_t completeLoops;   // a loop cut short by a stop is listed, never counted
  double stabilityPercent;  // the slowest loop's frame rate over the fastest's; NaN without a verdict
  StressVerdict verdict;
  uint32_t slowestLoop;     // counted from 1; 0 without a verdict
  uint32_t fastestLoop;
  // The first loop below that share of the fastest loop before it; 0 for
  // none (a run that only sped up).
  uint32_t fellAtLoop;
  double firstAlarmSeconds;      // since the first loop began; NaN for none
  std::string firstAlarmSensor;
  double firstClockDropSeconds;  // likewise
  std::string firstClockDropSensor;
};
