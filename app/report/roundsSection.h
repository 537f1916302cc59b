#pragma once

// Rounds: each round's score over the run's time, with the trend fitted to
// them, so that drift shows as a slope.

#include "app/records/run.h"

#include <string>
#include <vector>

// The chart where the rounds have times, the runs' drift, and for a single
// run its loads' trends.
std::string RoundsSection(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels);
