#pragma once

// The regression gate: a verdict on each load of a run and on its score, for
// CI jobs and board farms that must tell a slower driver from noise.
//
// Against a baseline, a load (and the score) regressed when its frame rate
// over the baseline's is below the limit and the difference counts by the
// comparison's own rule (app/figures/comparison.h: its 95 % interval leaves 1 out), so
// that a noisy load does not fail a job on its noise alone. Where either run
// has a single round there is no interval, and the ratio alone decides; the
// reason says so. A score may also have a floor of its own, in frames a
// second.
//
// Whatever the limits, a load drawn wrong fails (its frame rate is that of a
// wrong picture), and a load of the list or of the baseline that the run did
// not measure fails too: a stopped run must not pass for a fast one. A load
// the baseline measured with other settings cannot be compared at all: that
// is an error in how the gate was asked, not a regression.

#include "app/figures/comparison.h"
#include "app/records/load.h"
#include "app/records/run.h"

#include <string>
#include <vector>

enum CheckOutcome {
  FIRST_CHECK_OUTCOME = 0,
  CHECK_PASSED = 0,
  REGRESSED,        // below the limit against the baseline, or below the score's floor
  DRAWN_WRONG,      // its frames did not match their reference picture
  NOT_MEASURED,     // no complete repeat: the run was stopped first, or its list lacks the load
  SETTINGS_DIFFER,  // the baseline drew something else under this name
  SCORE_NOT_COMPARED,  // the score of runs that measured different loads
  NUM_CHECK_OUTCOMES
};

// What the gate is asked; a limit of 0 is not asked.
struct GateLimits {
  double failBelowRatio;  // of the baseline's frame rate (0 < ratio <= 1); needs a baseline
  double scoreFloorFps;
};

// The name the score's check goes by, beside the loads' names.
constexpr const char* SCORE_CHECK_NAME = "score";

struct Check {
  std::string name;         // the load's, or SCORE_CHECK_NAME
  const LoadResult* pLoad;  // the run's; null for the score and for a load the run lacks
  CheckOutcome outcome;
  double fps;               // the run's mean frame rate or score; not a number when not measured
  double baselineFps;       // not a number without a baseline that has it
  RatioEstimate ratio;      // over the baseline; NOT_COMPARED where not compared
  std::string reason;       // one line, when the check did not pass: "kid: 0.780 of the baseline's ..."
};

struct GateVerdict {
  GateLimits limits;
  bool withBaseline;
  std::vector<Check> loads;  // the list's loads in its order, then those only the baseline has
  Check score;
  bool failed;          // a check regressed, was drawn wrong or was not measured
  bool settingsDiffer;  // some load cannot be compared with the baseline
};

// Whether a load's figures stand for a measurement: at least one of its
// repeats ran to its end.
bool LoadMeasured(const LoadResult& load);

// The verdict on the run. listLoads: the names of the loads the run was to
// measure, in order (empty: the run's own loads). The baseline may be null;
// the run and the baseline must outlive the verdict, which points into them.
GateVerdict JudgeRun(const RunResults& run, const std::vector<std::string>& listLoads, const RunResults* pBaseline,
                     const GateLimits& limits);

// Whether the check fails the gate: it regressed, was drawn wrong or was not
// measured. Settings that differ are an error of their own.
bool CheckFails(CheckOutcome outcome);

// "pass", "fail" or "skip", as Linaro's result lines and LAVA have them: a
// load drawn wrong or that regressed fails, one not measured or not compared
// is skipped, one whose settings differ fails.
const char* CheckResultWord(CheckOutcome outcome);
