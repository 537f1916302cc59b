#pragma once

// When a run started and how long it measured, as the files for other tools
// give them: seconds since the epoch, and seconds from the start.

#include "app/records/run.h"

// The run's start, from its startedAt; not a number when that is not of the
// form results are written with (2024-05-01T10:00:00Z).
double RunStartEpochSeconds(const RunResults& results);

// From the run's start to the end of its last measured frame: the latest
// repeat's start plus its frame times. Not a number where the repeats' start
// times are unknown (files from before rounds) or nothing was measured.
double RunMeasuredSeconds(const RunResults& results);
