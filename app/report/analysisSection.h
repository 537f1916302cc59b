#pragma once

// --analyse: what bounds each load, its frame time split into the terms of
// the fit and each point measured against the fit.

#include "app/records/run.h"

#include <string>

// Nothing for a run without analyses.
std::string AnalysisSection(const RunResults& run);
