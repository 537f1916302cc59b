#pragma once

// The table of a run's figures on standard output.

#include "app/records/run.h"

#include <cstdio>
#include <string>
#include <vector>

// A row per load, the score, and warnings: loads whose repeats scatter, keys
// pressed during the run, a run stopped early, loads capped by the display.
void PrintResultsTable(FILE* pStream, const RunResults& results);

// The sentences of the warnings the table prints, in its order, each without
// its "Warning: ": what the figures may not be trusted for.
std::vector<std::string> RunWarnings(const RunResults& results);
