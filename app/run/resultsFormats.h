#pragma once

// The files a run's results are written to, side by side as STEM.EXTENSION:
// one line per format, its extension and its writer. A new format is its
// writer (in app/files/, or app/report/ for a page) and a line in the list.

#include "app/files/resultsCsv.h"
#include "app/files/resultsJsonWrite.h"
#include "app/records/run.h"
#include "app/report/runReport.h"

#include <string>

struct ResultsFormat {
  const char* pExtension;
  std::string (*pWrite)(const RunResults& results);  // the file's bytes
  bool report;  // the page to look at, which messages name apart from the results
};

// The JSON comes first: --results names it, and the others go beside it.
inline constexpr ResultsFormat resultsFormats[] = {
    {".json", ResultsJson, false},
    {".csv", ResultsCsv, false},
    {".html", RunReportHtml, true},
};
