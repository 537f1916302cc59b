#pragma once

// The report's charts of frames, for one run or several side by side: the
// frame rate per load, each load's frame times over the run, frame-time
// histograms, and the frames rendered and shown where the display said.

#include "app/records/load.h"

#include <string>
#include <vector>

// A load and what each run measured of it (null where a run lacks it).
struct ChartRow {
  std::string name;
  std::vector<const LoadResult*> pResults;
};

// The top of the frame-rate chart's rows, below its axis' labels; the
// analysis' bars stand in rows below the same margin.
constexpr double RATE_TOP = 28;

// The sections of the charts, a load a row, the runs in the order of their
// labels.
std::string ChartSections(const std::vector<ChartRow>& rows, const std::vector<std::string>& labels);
