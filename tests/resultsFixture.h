// A small run's results, made by hand: what the results tests write and read
// back, and what the results fuzzer starts from.
#pragma once

#include "app/records/abResults.h"
#include "app/records/run.h"

// Two loads, the first with two repeats (the second of them cut short), the
// second with one during which X was pressed; a system without a board model
// or Mesa version.
RunResults SmallRunResults();

// The same run as a crash left it, written while it went: still in
// progress, and a third load of its list (ms, keys fffp) not available, as
// where the GL offers no multisampling.
RunResults SmallRunResultsLeftMidRun();

// The same run with its conditions sampled: four samples of a temperature
// (unknown at the last), a CPU clock that fell by a quarter and an alarm
// raised at the third, when the load average exceeded the two CPUs too; the
// third sample ends the cube's load.
RunResults SmallRunResultsWithConditions();

// An A/B run of slices that a child's end cut short: two trials of two pairs
// of half-second slices of cube (the first slice with split times, the last
// cut short without a frame) and of sampled, which B could not set up in the
// first trial and the second never reached; B's renderer differs, one of its
// children said a line holding an escape, its first child died and was
// started anew; a seed beyond 2^63; the conditions of the run above.
AbResults SmallSliceResults();
