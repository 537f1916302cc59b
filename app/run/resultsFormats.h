#pragma once

// The files a run's results are written to, side by side as STEM.EXTENSION:
// one line per format, its extension and its writer. A new format is its
// writer (declared here) and a line in the list.

#include "app/records/results.h"

#include <string>

struct ResultsFormat {
  const char* pExtension;
  std::string (*pWrite)(const RunResults& results);  // the file's bytes
  bool report;  // the page to look at, which messages name apart from the results
};

// The results for programs: everything measured and how (app/resultsJsonWrite.cpp).
std::string ResultsJson(const RunResults& results);
// A row per load, for spreadsheets (app/resultsCsv.cpp).
std::string ResultsCsv(const RunResults& results);
// The page for people (app/report.cpp).
std::string RunReportHtml(const RunResults& results);

// The JSON comes first: --results names it, and the others go beside it.
inline constexpr ResultsFormat resultsFormats[] = {
    {".json", ResultsJson, false},
    {".csv", ResultsCsv, false},
    {".html", RunReportHtml, true},
};
