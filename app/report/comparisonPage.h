#pragma once

// The comparison page: the runs' frame rates with their ratios and
// intervals, the charts with the runs side by side, the rounds and the
// systems.

#include "app/figures/comparison.h"
#include "app/figures/sliceComparison.h"
#include "app/records/abResults.h"
#include "app/records/run.h"

#include <string>
#include <vector>

std::string ComparisonReportHtml(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                                 const Comparison& comparison);

// The comparison page of an A/B run of slices: the protocol, the sides
// (environment, renderer, what their children said), the loads' figures, per
// load the slices over time, both sides' drift, the systems. The comparison
// must have been made of the results.
std::string AbReportHtml(const AbResults& results, const SliceComparison& comparison);
