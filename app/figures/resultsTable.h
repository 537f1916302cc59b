#pragma once

// The table of a run's figures on standard output.

#include "app/records/run.h"

#include <cstdio>
#include <string>
#include <vector>

// A row per load, the score, and warnings: loads whose repeats scatter, keys
// pressed during the run, a run stopped early, loads capped by the display.
// Loads not available here have a row without figures and a line saying why.
void PrintResultsTable(FILE* pStream, const RunResults& results);

// The sentences of the warnings the table prints, in its order, each without
// its "Warning: ": what the figures may not be trusted for.
std::vector<std::string> RunWarnings(const RunResults& results);

// A line per load that could not be measured here, with the reason.
void PrintUnavailableLoads(FILE* pStream, const RunResults& results);
