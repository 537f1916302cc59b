#pragma once

// The split times: CPU and GPU time per frame beside the frame's wall time,
// the rendering thread's waiting apart, per load, with how far the GPU's
// times held; and over the run: each load's frames in order, their wall time
// beside their CPU times at work, their waiting and their GPU time. Each
// pixel column shows the mean of the frames that end in it, so that a long
// run's page is no larger than a short one's.

#include "app/records/run.h"

#include <string>

std::string TimeSplitTable(const RunResults& run);

// Nothing where no load has split times.
std::string SplitTimesSection(const RunResults& run);
