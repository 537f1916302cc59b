#pragma once

// The JSON results files (app/files/resultsJsonRead.h reads them back).

#include "app/records/abResults.h"
#include "app/records/run.h"

#include <nlohmann/json.hpp>

#include <string>

// The results for programs: everything measured and how.
std::string ResultsJson(const RunResults& results);

// The A/B results file: every slice, and what they come to, B over A.
std::string AbResultsJson(const AbResults& results);

// The records a results file holds, each as its own object: also what an
// A/B side tells its parent.
nlohmann::ordered_json SystemJson(const SystemDescription& system);
// Pictures that match to the last pixel have no PSNR to write: null.
nlohmann::ordered_json ValidationJson(const LoadValidation& validation);
nlohmann::ordered_json SplitJson(const FrameSplit& split);
