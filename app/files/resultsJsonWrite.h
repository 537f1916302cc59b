#pragma once

// The JSON results files (app/files/resultsJsonRead.h reads them back).

#include "app/records/abResults.h"
#include "app/records/run.h"

#include <string>

// The results for programs: everything measured and how.
std::string ResultsJson(const RunResults& results);

// The A/B results file, with the comparison of its sides, B over A.
std::string AbResultsJson(const AbRoundsResults& results);
