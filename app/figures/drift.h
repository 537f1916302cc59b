#pragma once

// Rounds and drift: how the run's speed moved while it ran, from its rounds
// (app/records/rounds.h).

#include "app/records/run.h"

#include <cstdio>
#include <string>

// Fills in the rounds' scores, the loads' trends and the run's drift, from
// the repeats' frame rates and start times. ComputeResultStatistics calls it.
void ComputeDrift(RunResults* pResults);

// "-1.2" per cent a minute, or "-".
std::string FormatTrend(double percentPerMinute);

// The lines under the table that say how the run drifted, and warn when it did.
void PrintDrift(FILE* pStream, const RunResults& results);

// The warning's sentence when the run drifted, else empty.
std::string DriftWarning(const RunResults& results);
