/*
 * Compares several runs with the first of them, load by load and then by score. CompareRuns
 * gathers the load names across the runs, has CompareLoad line up the runs' records of a name, and
 * decides from the finished loads whether the scores may be compared. Loads and scores both go
 * through CompareRounds, which works on logarithms and judges the difference by its interval. The
 * results point into the runs, and their vectors are indexed by the run's position, with the first
 * run at 0.
 */
#include "app/figures/comparison.h"

#include "app/figures/numberText.h"
#include "app/figures/runFigures.h"
#include "app/records/loadSettings.h"
#include "math/statistics.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

bool SameSettings(const LoadResult& a, const LoadResult& b) {
  return a.keys == b.keys && SameLoadSettings(a.settings, b.settings);
}

const LoadResult* FindLoad(const RunResults& run, const std::string& name) {
  for (const LoadResult& load : run.loads) {
    if (load.name == name) {
      return &load;
    }
  }
  return nullptr;
}

std::vector<double> RoundScores(const RunResults& run) {
  std::vector<double> scores;
  for (const RoundFigures& round : run.drift.rounds) {
    scores.push_back(round.score);
  }
  return scores;
}

// Needs at least one run, since it reads entry 0 below; CompareRuns calls it only for a name it
// met in some run.
ComparedLoad CompareLoad(const std::vector<RunResults>& runs, const std::string& name) {
  ComparedLoad compared = {.name = name, .pResults = {}, .pUnavailable = {}, .ratios = {}, .settingsDiffer = false};
  for (const RunResults& run : runs) {
    compared.pResults.push_back(FindLoad(run, name));
    compared.pUnavailable.push_back(FindUnavailableLoad(run, name));
  }
  const LoadResult* pFirst = compared.pResults[0];
  // Settings are checked against the first run that has the load, which need not be run 0, so two
  // later runs that disagree are flagged even when run 0 lacks it.
  const LoadResult* pReference = nullptr;
  for (const LoadResult* pLoad : compared.pResults) {
    if (pLoad != nullptr && pReference != nullptr && !SameSettings(*pReference, *pLoad)) {
      compared.settingsDiffer = true;
    }
    pReference = pReference == nullptr ? pLoad : pReference;
  }
  for (const LoadResult* pLoad : compared.pResults) {
    // The pointer comparison rules out the first run itself. Uncompared runs still get an entry,
    // so that ratios stays in step with the runs.
    const bool compares = pLoad != pFirst && pLoad != nullptr && pFirst != nullptr;
    compared.ratios.push_back(compares ? CompareRounds(RepeatFps(*pFirst), RepeatFps(*pLoad)) : UNCOMPARED);
  }
  return compared;
}

}  // namespace

const UnavailableLoad* FindUnavailableLoad(const RunResults& run, const std::string& name) {
  for (const UnavailableLoad& load : run.unavailableLoads) {
    if (load.name == name) {
      return &load;
    }
  }
  return nullptr;
}

const char* SignificanceMark(Significance significance) {
  switch (significance) {
    case NOT_SIGNIFICANT:
      return "~";
    case INTERVAL_UNKNOWN:
      return "?";
    default:
      return " ";
  }
}

const char* SignificanceNote(Significance significance) {
  switch (significance) {
    case NOT_SIGNIFICANT:
      return " ~ not significant";
    case INTERVAL_UNKNOWN:
      return " ? one round, no interval";
    default:
      return "";
  }
}

std::string IntervalText(const RatioEstimate& estimate) {
  if (!std::isfinite(estimate.low)) {
    return "-";
  }
  return FormatNumber("%.3f", estimate.low) + "-" + FormatNumber("%.3f", estimate.high);
}

RatioEstimate CompareRounds(const std::vector<double>& firstRounds, const std::vector<double>& rounds) {
  std::vector<double> firstLogs;
  std::vector<double> logs;
  double firstSum = 0;
  double sum = 0;
  for (double value : firstRounds) {
    firstLogs.push_back(std::log(value));
    firstSum += firstLogs.back();
  }
  for (double value : rounds) {
    logs.push_back(std::log(value));
    sum += logs.back();
  }
  // The difference of the mean logarithms is the logarithm of the geometric means' ratio: first
  // rounds of 50 and 200 have the mean 100, rounds of 110 and 110 have 110, so the ratio is 1.1.
  // An empty list divides 0 by 0 and makes the ratio not a number.
  const double ratio =
      std::exp(sum / static_cast<double>(logs.size()) - firstSum / static_cast<double>(firstLogs.size()));
  const Interval interval = WelchInterval(firstLogs, logs, COMPARISON_CONFIDENCE);
  if (!interval.known) {
    return {.ratio = ratio, .low = NAN, .high = NAN, .significance = INTERVAL_UNKNOWN};
  }
  // The bounds are still logarithms here, where "no difference" is 0 and not 1: -0.02 to 0.03
  // holds it and becomes 0.980 to 1.030. A bound of exactly 0 counts as holding it.
  const bool holdsOne = interval.low <= 0 && interval.high >= 0;
  return {.ratio = ratio,
          .low = std::exp(interval.low),
          .high = std::exp(interval.high),
          .significance = holdsOne ? NOT_SIGNIFICANT : SIGNIFICANT};
}

Comparison CompareRuns(const std::vector<RunResults>& runs) {
  Comparison comparison = {.loads = {}, .sameLoads = true, .scores = {}};
  std::map<std::string, bool> met;
  const auto meet = [&](const std::string& name) {
    if (met.emplace(name, true).second) {
      comparison.loads.push_back(CompareLoad(runs, name));
    }
  };
  for (const RunResults& run : runs) {
    for (const LoadResult& load : run.loads) {
      meet(load.name);
    }
    for (const UnavailableLoad& load : run.unavailableLoads) {
      meet(load.name);
    }
  }
  // A load that no run could measure is in no score.
  for (const ComparedLoad& load : comparison.loads) {
    // With three runs, a load measured in two of them makes the scores incomparable; one measured
    // in none does not.
    const size_t measured = static_cast<size_t>(
        std::count_if(load.pResults.begin(), load.pResults.end(), [](const LoadResult* p) { return p != nullptr; }));
    comparison.sameLoads =
        comparison.sameLoads && (measured == 0 || measured == load.pResults.size()) && !load.settingsDiffer;
  }
  for (const RunResults& run : runs) {
    // The address tells the first run from the others, even from one with equal figures.
    comparison.scores.push_back(
        &run == &runs[0] || !comparison.sameLoads ? UNCOMPARED : CompareRounds(RoundScores(runs[0]), RoundScores(run)));
  }
  return comparison;
}
