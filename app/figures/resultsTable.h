#pragma once

// The table of a run's figures on standard output.

#include "app/records/run.h"

#include <cstdio>

// A row per load, the score, and warnings: loads whose repeats scatter, keys
// pressed during the run, a run stopped early, loads capped by the display.
void PrintResultsTable(FILE* pStream, const RunResults& results);
