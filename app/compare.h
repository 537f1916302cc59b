#pragma once

// Comparing benchmark runs: per load, each run's frame rate against the
// first run's, and whether the difference stands out from the runs' spread.
//
// A difference counts only when the logarithm of the ratio exceeds twice the
// runs' combined spread, sqrt(a * a + b * b) with a and b the coefficients of
// variation of the two runs' repeats: within that, repeating the runs could
// as well have reversed it.

#include "app/results.h"

#include <string>
#include <vector>

enum Significance {
  FIRST_SIGNIFICANCE = 0,
  SIGNIFICANT = 0,
  WITHIN_SPREAD,   // not significant
  SPREAD_UNKNOWN,  // one of the runs measured the load only once
  NOT_COMPARED,    // the first run, or a run without the load
  NUM_SIGNIFICANCES
};

// One load across the runs, in the order the runs are given.
struct ComparedLoad {
  std::string name;
  std::vector<const LoadResult*> pResults;  // null where a run lacks the load
  std::vector<double> ratios;               // frame rate over the first run's; not a number where not compared
  std::vector<Significance> significance;
  bool settingsDiffer;  // same name, but the runs drew something else
};

struct Comparison {
  std::vector<ComparedLoad> loads;  // every load of every run, in the order first met
  bool sameLoads;                   // every run measured the same loads, so scores compare
};

// The runs must outlive the comparison, which points into them.
Comparison CompareRuns(const std::vector<RunResults>& runs);

Significance JudgeDifference(double firstFps, double firstSpreadPercent, double fps, double spreadPercent);

// What a ratio's mark means, to follow the ratio: " ~ within the spread",
// " ? spread unknown", or nothing for a significant difference.
const char* SignificanceNote(Significance significance);

// Prints the comparison table; the runs are named by their labels.
void PrintComparison(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                     const Comparison& comparison);

// gridmark --compare A.json B.json ...: reads every file (a damaged file or
// one of another schema version stops it with a message), prints the table
// and writes the comparison page into the working folder. Returns the exit
// status.
int CompareResultFiles(const std::vector<std::string>& paths);
