/*
 * Judges a run against a baseline and limits, first by load and then by score, and words a reason
 * for what did not pass. JudgeRun compares copies of the baseline and the run, has JudgeLoad judge
 * each name to check, and hands those checks to JudgeScore, which gives no verdict on the score
 * when a load went unmeasured. A check starts out as passed, and the first ground that applies
 * sets its outcome and reason. The outcomes are then folded into two flags, one for failure and
 * one for settings that differ.
 */
#include "app/figures/regressionGate.h"

#include "app/figures/numberText.h"
#include "app/records/loadSettings.h"

#include <cmath>
#include <map>

namespace {

// Null when the run has no load of this name; otherwise a pointer into run.loads, valid as long as
// the run is neither changed nor destroyed.
const LoadResult* FindLoad(const RunResults& run, const std::string& name) {
  for (const LoadResult& load : run.loads) {
    if (load.name == name) {
      return &load;
    }
  }
  return nullptr;
}

// The loads to judge: the list's, then any the run or the baseline has
// beside them, each once.
std::vector<std::string> CheckedNames(const RunResults& run, const std::vector<std::string>& listLoads,
                                      const RunResults* pBaseline) {
  std::vector<std::string> names;
  std::map<std::string, bool> met;
  auto add = [&](const std::string& name) {
    // emplace reports whether the name was new, so a repeated name keeps its first place. A list
    // of a, b with a run of b, c and a baseline of a, d gives a, b, c, d.
    if (met.emplace(name, true).second) {
      names.push_back(name);
    }
  };
  for (const std::string& name : listLoads) {
    add(name);
  }
  for (const LoadResult& load : run.loads) {
    add(load.name);
  }
  if (pBaseline != nullptr) {
    for (const LoadResult& load : pBaseline->loads) {
      add(load.name);
    }
  }
  return names;
}

// A ratio below the limit fails where the interval leaves 1 out, or where
// there is no interval to ask.
bool RatioFails(const RatioEstimate& estimate, double limit) {
  // A limit of 0 switches the test off, and a ratio that is not finite cannot fail it. With a
  // limit of 0.95, a ratio of 0.90 fails on an interval of 0.85 to 0.97 but passes on 0.80 to
  // 1.05, which holds 1.
  return limit > 0 && std::isfinite(estimate.ratio) && estimate.ratio < limit &&
         (estimate.significance == SIGNIFICANT || estimate.significance == INTERVAL_UNKNOWN);
}

std::string RatioReason(const std::string& name, const RatioEstimate& estimate, double fps, double baselineFps,
                        double limit) {
  std::string reason = name + ": " + FormatNumber("%.3f", estimate.ratio) + " of the baseline's frame rate (" +
                       FormatFps(fps) + " against " + FormatFps(baselineFps) + " FPS";
  if (estimate.significance == INTERVAL_UNKNOWN) {
    reason += "), below " + FormatNumber("%.3f", limit) + "; one round, no interval: on the ratio alone";
  } else {
    reason += ", 95% interval " + IntervalText(estimate) + "), below " + FormatNumber("%.3f", limit);
  }
  return reason;
}

std::string DrawnWrongReason(const LoadResult& load) {
  const LoadValidation& validation = load.validation;
  return load.name + ": drawn wrong, " + FormatNumber("%.1f", validation.psnrDb) + " dB PSNR and " +
         FormatNumber("%.2f", validation.pixelsOffPercent) + " % of the pixels off against the reference " +
         validation.reference;
}

std::string SettingsReason(const LoadResult& load, const LoadResult& baseline) {
  // The general wording stays when neither the keys nor the framebuffer text tells the two loads
  // apart, since the comparison may have found another setting that differs.
  std::string difference = "other settings";
  if (load.keys != baseline.keys) {
    difference = "the keys '" + load.keys + "' where the baseline pressed '" + baseline.keys + "'";
  } else if (FramebufferText(load.settings) != FramebufferText(baseline.settings)) {
    difference = "a " + FramebufferText(load.settings) + " framebuffer where the baseline's was " +
                 FramebufferText(baseline.settings);
  }
  return load.name + ": measured with " + difference + ": the runs do not compare";
}

// A check before anything is judged: passed, with nothing measured or compared.
Check CheckToJudge(const std::string& name, const LoadResult* pLoad) {
  // The rates start as not a number rather than 0, so that an early return cannot pass off a
  // missing figure as a measured one.
  return {.name = name,
          .pLoad = pLoad,
          .outcome = CHECK_PASSED,
          .fps = NAN,
          .baselineFps = NAN,
          .ratio = UNCOMPARED,
          .reason = ""};
}

Check JudgeLoad(const std::string& name, const RunResults& run, const RunResults* pBaseline,
                const Comparison& comparison, double limit) {
  const LoadResult* pLoad = FindLoad(run, name);
  const LoadResult* pBase = pBaseline == nullptr ? nullptr : FindLoad(*pBaseline, name);
  Check check = CheckToJudge(name, pLoad);
  // Filled in before the check for a missing measurement, so that a load the run lacks still shows
  // what the baseline had.
  if (pBase != nullptr) {
    check.baselineFps = pBase->statistics.meanFps;
  }
  // A load without a complete repeat counts as unmeasured even if it has some frames. The reason
  // prefers the recorded cause; failing that, a complete run must have lacked the load in its
  // list, and an incomplete one was stopped too soon.
  if (pLoad == nullptr || !LoadMeasured(*pLoad)) {
    const UnavailableLoad* pUnavailable = FindUnavailableLoad(run, name);
    check.outcome = NOT_MEASURED;
    check.reason = name + ": not measured: " +
                   (pUnavailable != nullptr ? "not available here (" + pUnavailable->reason + ")"
                    : run.complete         ? "the run's list lacks it"
                                           : "the run was stopped before a repeat of it ended");
    return check;
  }
  check.fps = pLoad->statistics.meanFps;
  if (pBase != nullptr) {
    for (const ComparedLoad& compared : comparison.loads) {
      // Differing settings end the judgement here, before the picture and the ratio are looked at,
      // and leave the ratio uncompared.
      if (compared.name == name && compared.settingsDiffer) {
        check.outcome = SETTINGS_DIFFER;
        check.reason = SettingsReason(*pLoad, *pBase);
        return check;
      }
      if (compared.name == name) {
        // Index 1 is the run under judgement: JudgeRun puts the baseline at 0 and the run at 1.
        check.ratio = compared.ratios[1];
      }
    }
  }
  // Comes before the ratio: a wrong picture fails the load even when its frame rate is well above
  // the limit.
  if (pLoad->validation.outcome == VALIDATION_FAILED) {
    check.outcome = DRAWN_WRONG;
    check.reason = DrawnWrongReason(*pLoad);
  } else if (RatioFails(check.ratio, limit)) {
    check.outcome = REGRESSED;
    check.reason = RatioReason(name, check.ratio, check.fps, check.baselineFps, limit);
  }
  return check;
}

Check JudgeScore(const RunResults& run, const RunResults* pBaseline, const Comparison& comparison,
                 const std::vector<Check>& loads, const GateLimits& limits) {
  Check check = CheckToJudge(SCORE_CHECK_NAME, nullptr);
  // One unmeasured load is enough to give up on the score, because a mean over fewer loads is a
  // different figure. The rates then stay not a number.
  for (const Check& load : loads) {
    if (load.outcome == NOT_MEASURED) {
      check.outcome = NOT_MEASURED;
      check.reason = std::string(SCORE_CHECK_NAME) + ": not measured: the run lacks loads of its list";
      return check;
    }
  }
  check.fps = run.score.value;
  if (pBaseline != nullptr) {
    check.baselineFps = pBaseline->score.value;
    // The ratio is taken over only where both runs measured the same loads; otherwise it stays
    // uncompared and RatioFails lets it through.
    check.ratio = comparison.sameLoads ? comparison.scores[1] : UNCOMPARED;
  }
  // The floor holds whatever the baseline measured.
  if (limits.scoreFloorFps > 0 && !(check.fps >= limits.scoreFloorFps)) {
    // The floor's test is a negated >=, so a score that is not a number lands here too instead of
    // slipping past a plain < comparison.
    check.outcome = REGRESSED;
    check.reason = std::string(SCORE_CHECK_NAME) + ": " + FormatFps(check.fps) + " FPS, below the floor of " +
                   FormatFps(limits.scoreFloorFps) + " FPS";
  } else if (pBaseline != nullptr && !comparison.sameLoads) {
    check.outcome = SCORE_NOT_COMPARED;
    check.reason = std::string(SCORE_CHECK_NAME) + ": not compared: the runs measured different loads";
  } else if (RatioFails(check.ratio, limits.failBelowRatio)) {
    check.outcome = REGRESSED;
    check.reason = RatioReason(SCORE_CHECK_NAME, check.ratio, check.fps, check.baselineFps, limits.failBelowRatio);
  }
  return check;
}

}  // namespace

bool CheckFails(CheckOutcome outcome) {
  return outcome == REGRESSED || outcome == DRAWN_WRONG || outcome == NOT_MEASURED;
}

// One repeat that ran to its end is enough; a load with no repeats at all is not measured.
bool LoadMeasured(const LoadResult& load) {
  for (const RepeatResult& repeat : load.repeats) {
    if (repeat.complete) {
      return true;
    }
  }
  return false;
}

GateVerdict JudgeRun(const RunResults& run, const std::vector<std::string>& listLoads, const RunResults* pBaseline,
                     const GateLimits& limits) {
  GateVerdict verdict = {.limits = limits,
                         .withBaseline = pBaseline != nullptr,
                         .loads = {},
                         .score = {},
                         .failed = false,
                         .settingsDiffer = false};
  // The comparison points into its runs: copies that live as long as it does.
  std::vector<RunResults> runs;
  if (pBaseline != nullptr) {
    // The order matters: the first run is the one compared against, and the judges read the ratios
    // at index 1.
    runs = {*pBaseline, run};
  }
  const Comparison comparison = pBaseline != nullptr ? CompareRuns(runs) : Comparison{};
  for (const std::string& name : CheckedNames(run, listLoads, pBaseline)) {
    verdict.loads.push_back(JudgeLoad(name, run, pBaseline, comparison, limits.failBelowRatio));
  }
  // Must follow the loop above, since the score's check reads the outcomes of the loads' checks.
  verdict.score = JudgeScore(run, pBaseline, comparison, verdict.loads, limits);
  for (const Check& check : verdict.loads) {
    verdict.failed = verdict.failed || CheckFails(check.outcome);
    // Kept apart from failed, as CheckFails does not count differing settings. A caller that looks
    // at failed alone would miss them.
    verdict.settingsDiffer = verdict.settingsDiffer || check.outcome == SETTINGS_DIFFER;
  }
  verdict.failed = verdict.failed || CheckFails(verdict.score.outcome);
  return verdict;
}

const char* CheckResultWord(CheckOutcome outcome) {
  switch (outcome) {
    case CHECK_PASSED:
      return "pass";
    // The word is for the report line alone: an unmeasured load reads "skip" here and still fails
    // the gate through CheckFails.
    case NOT_MEASURED:
    case SCORE_NOT_COMPARED:
      return "skip";
    // Takes in regressed, drawn wrong and differing settings; an outcome added to the enum later
    // reads as "fail" until it gets a case of its own.
    default:
      return "fail";
  }
}
