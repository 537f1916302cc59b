#pragma once

// Comparing benchmark runs: per load, each run's frame rate against the
// first run's, as a ratio with its 95 % confidence interval built from the
// rounds of both runs.
//
// The interval is Welch's t on the logarithms of the per-round frame rates:
// the difference of the two runs' mean logarithms, plus and minus the t
// quantile at 97.5 % (Welch and Satterthwaite's degrees of freedom) times its
// standard error, taken back out of the logarithm, so that the ratio is that
// of the per-round frame rates' geometric means. A difference counts only
// when the interval leaves 1 out. A run's rounds spread over the whole run,
// so their spread holds what the machine did meanwhile; drift that goes on
// between two runs is beyond any interval, which is why a run whose drift
// warning is set is named, with the advice to interleave.

#include "app/records/load.h"
#include "app/records/run.h"

#include <cmath>
#include <string>
#include <vector>

enum Significance {
  FIRST_SIGNIFICANCE = 0,
  SIGNIFICANT = 0,
  NOT_SIGNIFICANT,   // the interval holds 1
  INTERVAL_UNKNOWN,  // one of the runs has a single round
  NOT_COMPARED,      // the first run, or a run without the load
  NUM_SIGNIFICANCES
};

// What a figure measured in rounds is in one run over another.
struct RatioEstimate {
  double ratio;  // of the geometric means of the per-round figures
  double low;    // the 95 % interval; not a number when unknown
  double high;
  Significance significance;
};

// The estimate where nothing was compared.
constexpr RatioEstimate UNCOMPARED = {.ratio = NAN, .low = NAN, .high = NAN, .significance = NOT_COMPARED};

// How sure an interval is that it holds the true ratio.
constexpr double COMPARISON_CONFIDENCE = 0.95;

// The ratio of the rounds' figures (frame rates or scores, all above zero)
// over the first run's, with its interval.
RatioEstimate CompareRounds(const std::vector<double>& firstRounds, const std::vector<double>& rounds);

// One load across the runs, in the order the runs are given.
struct ComparedLoad {
  std::string name;
  std::vector<const LoadResult*> pResults;  // null where a run lacks the load
  // Where a run lacks it because it could not measure it, why; else null.
  std::vector<const UnavailableLoad*> pUnavailable;
  std::vector<RatioEstimate> ratios;        // over the first run's; NOT_COMPARED where not compared
  bool settingsDiffer;                      // same name, but the runs drew something else
};

struct Comparison {
  // Every load of every run, measured or not available, in the order first
  // met.
  std::vector<ComparedLoad> loads;
  bool sameLoads;  // every run measured the same loads, so scores compare
  std::vector<RatioEstimate> scores;  // each run's score over the first's, when sameLoads
};

// The run's record of a load it could not measure; null for none.
const UnavailableLoad* FindUnavailableLoad(const RunResults& run, const std::string& name);

// The runs must outlive the comparison, which points into them.
Comparison CompareRuns(const std::vector<RunResults>& runs);

// The mark a table puts after a ratio: "~" not significant, "?" no
// interval, " " significant.
const char* SignificanceMark(Significance significance);

// What a ratio's mark means, to follow the ratio: " ~ not significant",
// " ? one round, no interval", or nothing for a significant difference.
const char* SignificanceNote(Significance significance);

// "0.962-1.031", or "-" when unknown.
std::string IntervalText(const RatioEstimate& estimate);
