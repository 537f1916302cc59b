#pragma once

// The charts of an A/B run's slices: per load both sides' slice rates
// against time, trial by trial, and both sides' drift over the run.

#include "app/figures/sliceComparison.h"
#include "app/records/abResults.h"

#include <string>

// Per load a chart: each slice a stroke at its rate over its time, A in the
// first run's colour and B in the second's, each trial on a faint band of
// its own (the trials' stretches of the load lie minutes apart, so each
// band runs over its own seconds); a cut slice dashed.
std::string SlicesSection(const AbResults& results, const SliceComparison& comparison);

// Both sides' slices, each less its load's mean rate on that side, against
// the run's minutes, with each side's trend.
std::string SliceDriftSection(const AbResults& results, const SliceComparison& comparison);
