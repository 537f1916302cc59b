#include "app/figures/comparison.h"

#include "app/report/runReport.h"
#include "math/statistics.h"

#include <cmath>
#include <ctime>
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

ComparedLoad CompareLoad(const std::vector<RunResults>& runs, const std::string& name) {
  ComparedLoad compared = {name, {}, {}, false};
  for (const RunResults& run : runs) {
    compared.pResults.push_back(FindLoad(run, name));
  }
  const LoadResult* pFirst = compared.pResults[0];
  const LoadResult* pReference = nullptr;
  for (const LoadResult* pLoad : compared.pResults) {
    if (pLoad != nullptr && pReference != nullptr && !SameSettings(*pReference, *pLoad)) {
      compared.settingsDiffer = true;
    }
    pReference = pReference == nullptr ? pLoad : pReference;
  }
  for (const LoadResult* pLoad : compared.pResults) {
    const bool compares = pLoad != pFirst && pLoad != nullptr && pFirst != nullptr;
    compared.ratios.push_back(compares ? CompareRounds(RepeatFps(*pFirst), RepeatFps(*pLoad))
                                       : RatioEstimate{NAN, NAN, NAN, NOT_COMPARED});
  }
  return compared;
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

std::string RateCell(const LoadResult* pLoad) {
  if (pLoad == nullptr) {
    return "-";
  }
  return FormatFps(pLoad->statistics.meanFps) + " +-" + FormatPercent(pLoad->spreadPercent);
}

std::string RatioCell(const RatioEstimate& estimate) {
  if (!std::isfinite(estimate.ratio)) {
    return "-  ";
  }
  char text[32];
  snprintf(text, sizeof(text), "%.3f %s", estimate.ratio, SignificanceMark(estimate.significance));
  return text;
}

std::vector<std::vector<std::string>> ComparisonRows(const std::vector<std::string>& names,
                                                     const Comparison& comparison) {
  std::vector<std::string> header = {"load", names[0] + " FPS"};
  for (size_t run = 1; run < names.size(); ++run) {
    header.push_back(names[run] + " FPS");
    header.push_back(names[run] + "/" + names[0]);
    header.push_back("95% interval");
  }
  std::vector<std::vector<std::string>> rows = {header};
  for (const ComparedLoad& load : comparison.loads) {
    std::vector<std::string> row = {load.name + (load.settingsDiffer ? " *" : ""), RateCell(load.pResults[0])};
    for (size_t run = 1; run < names.size(); ++run) {
      row.push_back(RateCell(load.pResults[run]));
      row.push_back(RatioCell(load.ratios[run]));
      row.push_back(IntervalText(load.ratios[run]));
    }
    rows.push_back(row);
  }
  return rows;
}

// "1 (a.json)", or just "A" where the name is the label.
std::string RunName(const std::vector<std::string>& names, const std::vector<std::string>& labels, size_t run) {
  return names[run] == labels[run] ? names[run] : names[run] + " (" + labels[run] + ")";
}

// Runs whose rounds drifted, and runs from before rounds, whose spread
// leaves the drift out: either way the intervals say less than they seem to,
// unless the runs' rounds alternated.
void PrintRoundNotes(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                     const std::vector<std::string>& labels, bool interleaved) {
  std::string drifted;
  std::string backToBack;
  for (size_t run = 0; run < runs.size(); ++run) {
    const Drift& drift = runs[run].drift;
    if (drift.warning) {
      drifted += (drifted.empty() ? "" : ", ") + RunName(names, labels, run) + " " +
                 FormatTrend(drift.changePercent) + " in " + FormatNumber("%.1f", drift.minutes) + " minutes";
    }
    if (!runs[run].repeatsInRounds) {
      backToBack += (backToBack.empty() ? "" : ", ") + RunName(names, labels, run);
    }
  }
  if (!drifted.empty() && interleaved) {
    fprintf(pStream,
            "Drift: the machine's speed moved while the rounds ran (%s); the rounds alternated, so it fell on both "
            "sides alike, and the intervals hold its scatter.\n",
            drifted.c_str());
  } else if (!drifted.empty()) {
    fprintf(pStream,
            "Warning: the runs drifted; interleave them. Their scores moved while they ran (%s), and what moved "
            "between the runs is beyond any interval: gridmark --ab runs two set-ups in alternating rounds, so "
            "that drift falls on both alike.\n",
            drifted.c_str());
  }
  if (!backToBack.empty()) {
    fprintf(pStream,
            "Note: %s ran each load's repeats back to back (a results file from before rounds): the spread "
            "leaves out what the machine did over the run's minutes, and the intervals are too narrow.\n",
            backToBack.c_str());
  }
}

// "B against A: faster in 2 loads, slower in 10, no significant difference in 2"
void PrintVerdicts(FILE* pStream, const std::vector<std::string>& names, const Comparison& comparison) {
  for (size_t run = 1; run < names.size(); ++run) {
    int faster = 0;
    int slower = 0;
    int same = 0;
    int unknown = 0;
    for (const ComparedLoad& load : comparison.loads) {
      const RatioEstimate& estimate = load.ratios[run];
      faster += estimate.significance == SIGNIFICANT && estimate.ratio > 1;
      slower += estimate.significance == SIGNIFICANT && estimate.ratio < 1;
      same += estimate.significance == NOT_SIGNIFICANT;
      unknown += estimate.significance == INTERVAL_UNKNOWN;
    }
    fprintf(pStream, "%s against %s: faster in %d loads, slower in %d, no significant difference in %d",
            names[run].c_str(), names[0].c_str(), faster, slower, same);
    fprintf(pStream, unknown > 0 ? ", no interval (one round) in %d\n" : "\n", unknown);
  }
}

void PrintMissingLoads(FILE* pStream, const std::vector<std::string>& names, const std::vector<std::string>& labels,
                       const Comparison& comparison) {
  for (size_t run = 0; run < labels.size(); ++run) {
    std::string missing;
    for (const ComparedLoad& load : comparison.loads) {
      if (load.pResults[run] == nullptr) {
        missing += (missing.empty() ? "" : ", ") + load.name;
      }
    }
    if (!missing.empty()) {
      fprintf(pStream, "Missing from %s: %s\n", RunName(names, labels, run).c_str(), missing.c_str());
    }
  }
}

void PrintScores(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                 const Comparison& comparison) {
  if (!comparison.sameLoads) {
    fprintf(pStream, "The scores are not compared: the runs measured different loads.\n");
    return;
  }
  fprintf(pStream, "Score: %s %s", names[0].c_str(), FormatFps(runs[0].score.value).c_str());
  for (size_t run = 1; run < runs.size(); ++run) {
    const RatioEstimate& estimate = comparison.scores[run];
    fprintf(pStream, ", %s %s (%.3f, 95%% interval %s%s)", names[run].c_str(), FormatFps(runs[run].score.value).c_str(),
            estimate.ratio, IntervalText(estimate).c_str(), SignificanceNote(estimate.significance));
  }
  fprintf(pStream, "\n");
}

// File names where they tell the runs apart, else the paths as given.
std::vector<std::string> RunLabels(const std::vector<std::string>& paths) {
  std::vector<std::string> labels;
  std::map<std::string, int> uses;
  for (const std::string& path : paths) {
    labels.push_back(path.substr(path.rfind('/') + 1));
    uses[labels.back()] += 1;
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    if (uses[labels[i]] > 1) {
      labels[i] = paths[i];
    }
  }
  return labels;
}

// Writes the page under a name of its own; false after printing why not.
bool WriteComparisonPage(const std::string& html) {
  std::string problem;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string path = ReportPath(FreeResultsStem(DefaultResultsStem("compare", time(nullptr))));
    const WriteOutcome outcome = WriteNewFile(path, html, &problem);
    if (outcome == WRITTEN) {
      printf("Comparison page: %s\n", path.c_str());
      return true;
    }
    if (outcome == WRITE_FAILED) {
      fprintf(stderr, "gridmark: cannot write %s: %s\n", path.c_str(), problem.c_str());
      return false;
    }
  }
  fprintf(stderr, "gridmark: cannot find a free name for the comparison page\n");
  return false;
}

}  // namespace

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
  const double ratio =
      std::exp(sum / static_cast<double>(logs.size()) - firstSum / static_cast<double>(firstLogs.size()));
  const Interval interval = WelchInterval(firstLogs, logs, COMPARISON_CONFIDENCE);
  if (!interval.known) {
    return {ratio, NAN, NAN, INTERVAL_UNKNOWN};
  }
  const bool holdsOne = interval.low <= 0 && interval.high >= 0;
  return {ratio, std::exp(interval.low), std::exp(interval.high), holdsOne ? NOT_SIGNIFICANT : SIGNIFICANT};
}

Comparison CompareRuns(const std::vector<RunResults>& runs) {
  Comparison comparison = {{}, true, {}, false};
  std::map<std::string, bool> met;
  for (const RunResults& run : runs) {
    for (const LoadResult& load : run.loads) {
      if (met.emplace(load.name, true).second) {
        comparison.loads.push_back(CompareLoad(runs, load.name));
      }
    }
  }
  for (const ComparedLoad& load : comparison.loads) {
    for (const LoadResult* pLoad : load.pResults) {
      comparison.sameLoads = comparison.sameLoads && pLoad != nullptr && !load.settingsDiffer;
    }
  }
  for (const RunResults& run : runs) {
    comparison.scores.push_back(&run == &runs[0] || !comparison.sameLoads
                                    ? RatioEstimate{NAN, NAN, NAN, NOT_COMPARED}
                                    : CompareRounds(RoundScores(runs[0]), RoundScores(run)));
  }
  return comparison;
}

void PrintComparisonTable(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                          const std::vector<std::string>& labels, const Comparison& comparison) {
  PrintAlignedTable(pStream, ComparisonRows(names, comparison));
  fprintf(pStream,
          "\nFPS +- the spread of the rounds. Ratios of the rounds' frame rates with their 95%% interval (Welch's t "
          "on the logarithms): ~ the interval holds 1, not significant; ? one round, no interval\n");
  bool anyDiffer = false;
  for (const ComparedLoad& load : comparison.loads) {
    anyDiffer = anyDiffer || load.settingsDiffer;
  }
  if (anyDiffer) {
    fprintf(pStream, "* the runs drew something else under this name (keys, objects, model or framebuffer)\n");
  }
  PrintRoundNotes(pStream, runs, names, labels, comparison.interleaved);
  PrintMissingLoads(pStream, names, labels, comparison);
  PrintScores(pStream, runs, names, comparison);
  PrintVerdicts(pStream, names, comparison);
}

void PrintComparison(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                     const Comparison& comparison) {
  std::vector<std::string> names;
  for (size_t run = 0; run < runs.size(); ++run) {
    const RunResults& results = runs[run];
    names.push_back(std::to_string(run + 1));
    fprintf(pStream, "%zu: %s (%s, %s%s)\n", run + 1, labels[run].c_str(), results.startedAt.c_str(),
            results.system.glRenderer.c_str(), results.complete ? "" : ", incomplete");
  }
  fprintf(pStream, "\n");
  PrintComparisonTable(pStream, runs, names, labels, comparison);
}

int CompareResultFiles(const std::vector<std::string>& paths) {
  std::vector<RunResults> runs;
  std::vector<std::string> labels;
  const std::vector<std::string> fileLabels = RunLabels(paths);
  bool allRead = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<RunResults> fileRuns;
    std::vector<std::string> sideNames;
    std::string problem;
    if (!ReadRunsFile(paths[i], &fileRuns, &sideNames, &problem)) {
      fprintf(stderr, "gridmark: %s: %s\n", paths[i].c_str(), problem.c_str());
      allRead = false;
      continue;
    }
    // An A/B file's sides are runs of their own.
    for (size_t run = 0; run < fileRuns.size(); ++run) {
      runs.push_back(std::move(fileRuns[run]));
      labels.push_back(fileLabels[i] + (sideNames[run].empty() ? "" : " " + sideNames[run]));
    }
  }
  if (!allRead) {
    return 1;
  }
  const Comparison comparison = CompareRuns(runs);
  PrintComparison(stdout, runs, labels, comparison);
  fflush(stdout);
  return WriteComparisonPage(ComparisonReportHtml(runs, labels, comparison)) ? 0 : 1;
}
