#pragma once

#include <cstdint>
#include <string>

// A stability run (--stress): one load measured loop after loop.
struct StressResult {
  uint32_t loops;  // asked for; 0 when the run is no stress run
  // Derived from the loops' frame rates and the conditions:
  double stabilityPercent;  // the slowest loop's frame rate over the fastest's
  bool passed;              // at least STABILITY_PASS_PERCENT (app/figures/stressFigures.h)
  uint32_t slowestLoop;     // counted from 1
  uint32_t fastestLoop;
  // The first loop below that share of the fastest loop before it; 0 for
  // none (a run that only sped up).
  uint32_t fellAtLoop;
  double firstAlarmSeconds;      // since the first loop began; NaN for none
  std::string firstAlarmSensor;
  double firstClockDropSeconds;  // likewise
  std::string firstClockDropSensor;
};
