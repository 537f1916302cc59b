#pragma once

// Conditions over the run: the frame rate, the hottest temperature and the
// clocks on one time axis, alarms marked across all three and the loads' ends
// dashed; a stress run's loops as a curve over the frame rate. Then what the
// machine was at the start, and each load's conditions. And a stress run's
// stability, loop by loop.

#include "app/records/run.h"

#include <string>

// The conditions' warnings, one paragraph each.
std::string ConditionsWarningsHtml(const RunResults& run);

std::string ConditionsSection(const RunResults& run);

// Nothing for a run that is no stress run.
std::string StressSection(const RunResults& run);
