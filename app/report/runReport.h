#pragma once

// The HTML report of a run: one self-contained page with the score and its
// warnings, the stability and the analysis where the run has them, the frame
// rate per load and its spread, each load's frame times over the run,
// frame-time histograms, the rounds, the conditions, the figures, the split
// times and the system.

#include "app/records/run.h"

#include <string>

// A run's report: one of its results formats (app/run/resultsFormats.h).
std::string RunReportHtml(const RunResults& results);
