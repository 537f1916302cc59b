/*
 * Sets the results of several benchmark runs side by side, prints them as a table and writes an
 * HTML page of the same comparison. CompareResultFiles reads the files, CompareRuns matches loads
 * by name across the runs, and the first run is the base of each ratio. The lists in a
 * ComparedLoad have one entry per run in the order of the files, so one run index serves them, the
 * runs and the labels alike. A ComparedLoad points into the runs instead of copying, so the runs
 * must stay alive and unmoved while a Comparison is in use.
 */
#include "app/compare.h"

#include "app/report.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <map>

namespace {

// Stands for a ratio that cannot be formed; RatioCell recognises it with isfinite.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

bool SameSettings(const LoadResult& a, const LoadResult& b) {
  return a.keys == b.keys && SameLoadSettings(a.settings, b.settings);
}

// Null when the run did not measure the load. The pointer leads into run.loads, and the first of
// several equal names wins.
const LoadResult* FindLoad(const RunResults& run, const std::string& name) {
  for (const LoadResult& load : run.loads) {
    if (load.name == name) {
      return &load;
    }
  }
  return nullptr;
}

ComparedLoad CompareLoad(const std::vector<RunResults>& runs, const std::string& name) {
  ComparedLoad compared = {name, {}, {}, {}, false};
  for (const RunResults& run : runs) {
    compared.pResults.push_back(FindLoad(run, name));
  }
  // Needs at least one run, which holds because CompareRuns gets here only from inside its loop
  // over them.
  const LoadResult* pFirst = compared.pResults[0];
  const LoadResult* pReference = nullptr;
  for (const LoadResult* pLoad : compared.pResults) {
    if (pLoad != nullptr && pReference != nullptr && !SameSettings(*pReference, *pLoad)) {
      compared.settingsDiffer = true;
    }
    // The settings are held against the first run that has the load, which need not be run 1, so a
    // difference between runs 2 and 3 shows even when run 1 lacks it.
    pReference = pReference == nullptr ? pLoad : pReference;
  }
  for (const LoadResult* pLoad : compared.pResults) {
    // The first run itself, a run without the load, and every run when the first lacks it still
    // get an entry, which keeps the lists in step with the run index.
    if (pLoad == pFirst || pLoad == nullptr || pFirst == nullptr) {
      compared.ratios.push_back(NOT_A_NUMBER);
      compared.significance.push_back(NOT_COMPARED);
      continue;
    }
    compared.ratios.push_back(pLoad->statistics.meanFps / pFirst->statistics.meanFps);
    compared.significance.push_back(JudgeDifference(pFirst->statistics.meanFps, pFirst->spreadPercent,
                                                    pLoad->statistics.meanFps, pLoad->spreadPercent));
  }
  return compared;
}

const char* SignificanceMark(Significance significance) {
  switch (significance) {
    case WITHIN_SPREAD:
      return "~";
    case SPREAD_UNKNOWN:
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

std::string RatioCell(double ratio, Significance significance) {
  if (!std::isfinite(ratio)) {
    // The two blanks take the place of the space and the mark that end the other cells, as in
    // "1.200 ~".
    return "-  ";
  }
  char text[32];
  snprintf(text, sizeof(text), "%.3f %s", ratio, SignificanceMark(significance));
  return text;
}

std::vector<std::vector<std::string>> ComparisonRows(const std::vector<RunResults>& runs,
                                                     const Comparison& comparison) {
  // Two runs give the columns load, 1 FPS, 2 FPS, 2/1; each further run adds a rate and a ratio.
  // The rows below must push their cells in the same order.
  std::vector<std::string> header = {"load", "1 FPS"};
  for (size_t run = 1; run < runs.size(); ++run) {
    header.push_back(std::to_string(run + 1) + " FPS");
    header.push_back(std::to_string(run + 1) + "/1");
  }
  std::vector<std::vector<std::string>> rows = {header};
  for (const ComparedLoad& load : comparison.loads) {
    std::vector<std::string> row = {load.name + (load.settingsDiffer ? " *" : ""), RateCell(load.pResults[0])};
    for (size_t run = 1; run < runs.size(); ++run) {
      row.push_back(RateCell(load.pResults[run]));
      row.push_back(RatioCell(load.ratios[run], load.significance[run]));
    }
    rows.push_back(row);
  }
  return rows;
}

void PrintMissingLoads(FILE* pStream, const std::vector<std::string>& labels, const Comparison& comparison) {
  for (size_t run = 0; run < labels.size(); ++run) {
    std::string missing;
    for (const ComparedLoad& load : comparison.loads) {
      if (load.pResults[run] == nullptr) {
        missing += (missing.empty() ? "" : ", ") + load.name;
      }
    }
    if (!missing.empty()) {
      fprintf(pStream, "Missing from %zu (%s): %s\n", run + 1, labels[run].c_str(), missing.c_str());
    }
  }
}

void PrintScores(FILE* pStream, const std::vector<RunResults>& runs, const Comparison& comparison) {
  // Scores stand for whole lists, so they are set against each other only when each run has every
  // load with the same settings.
  if (!comparison.sameLoads) {
    fprintf(pStream, "The scores are not compared: the runs measured different loads.\n");
    return;
  }
  const Score& first = runs[0].score;
  fprintf(pStream, "Score: 1 %s", FormatFps(first.value).c_str());
  for (size_t run = 1; run < runs.size(); ++run) {
    const Score& score = runs[run].score;
    const Significance significance =
        JudgeDifference(first.value, first.spreadPercent, score.value, score.spreadPercent);
    fprintf(pStream, ", %zu %s (%.3f%s)", run + 1, FormatFps(score.value).c_str(), score.value / first.value,
            SignificanceNote(significance));
  }
  fprintf(pStream, "\n");
}

// File names where they tell the runs apart, else the paths as given.
std::vector<std::string> RunLabels(const std::vector<std::string>& paths) {
  std::vector<std::string> labels;
  std::map<std::string, int> uses;
  for (const std::string& path : paths) {
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, which keeps the whole path.
    labels.push_back(path.substr(path.rfind('/') + 1));
    uses[labels.back()] += 1;
  }
  // Waits until all names are counted: with a/run.json and b/run.json the count is known to be 2
  // only after the second, and both then go by their paths.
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
  // The name is looked up first and the file made later, so another program can take it in
  // between. An outcome that is neither success nor failure leads to another try under a newly
  // chosen name, five at most.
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

// The notes start with a blank because callers put them straight after a ratio.
const char* SignificanceNote(Significance significance) {
  switch (significance) {
    case WITHIN_SPREAD:
      return " ~ within the spread";
    case SPREAD_UNKNOWN:
      return " ? spread unknown";
    default:
      return "";
  }
}

Significance JudgeDifference(double firstFps, double firstSpreadPercent, double fps, double spreadPercent) {
  if (!std::isfinite(firstSpreadPercent) || !std::isfinite(spreadPercent)) {
    return SPREAD_UNKNOWN;
  }
  // The spreads combine as the root of the sum of their squares: 3 and 4 percent give 5 percent,
  // or 0.05.
  const double combinedSpread = std::hypot(firstSpreadPercent, spreadPercent) / 100.0;
  // The logarithm makes a gain and the matching loss weigh the same, whichever run comes first.
  // With a combined spread of 0.05 the limit is 0.1: 110 against 100 FPS gives 0.095 and is within
  // the spread, 112 gives 0.113 and is significant.
  return std::fabs(std::log(fps / firstFps)) > 2.0 * combinedSpread ? SIGNIFICANT : WITHIN_SPREAD;
}

Comparison CompareRuns(const std::vector<RunResults>& runs) {
  Comparison comparison = {{}, true};
  std::map<std::string, bool> met;
  for (const RunResults& run : runs) {
    for (const LoadResult& load : run.loads) {
      // emplace reports true only for a name not met before, so each load is compared once. Loads
      // keep the order of their first appearance, and those missing from run 1 come after its own.
      if (met.emplace(load.name, true).second) {
        comparison.loads.push_back(CompareLoad(runs, load.name));
      }
    }
  }
  for (const ComparedLoad& load : comparison.loads) {
    for (const LoadResult* pLoad : load.pResults) {
      // One load absent from one run, or drawn with other settings, is enough to make this false
      // for good.
      comparison.sameLoads = comparison.sameLoads && pLoad != nullptr && !load.settingsDiffer;
    }
  }
  return comparison;
}

void PrintComparison(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                     const Comparison& comparison) {
  // The numbers printed here are the ones that the table's headings, the missing loads and the
  // scores refer to.
  for (size_t run = 0; run < runs.size(); ++run) {
    const RunResults& results = runs[run];
    fprintf(pStream, "%zu: %s (%s, %s%s)\n", run + 1, labels[run].c_str(), results.startedAt.c_str(),
            results.system.glRenderer.c_str(), results.complete ? "" : ", incomplete");
  }
  fprintf(pStream, "\n");
  PrintAlignedTable(pStream, ComparisonRows(runs, comparison));
  fprintf(pStream,
          "\nFPS +- the spread of the repeats. Ratios: ~ within the runs' spread, not significant;"
          " ? spread unknown (one repeat)\n");
  bool anyDiffer = false;
  for (const ComparedLoad& load : comparison.loads) {
    anyDiffer = anyDiffer || load.settingsDiffer;
  }
  if (anyDiffer) {
    fprintf(pStream, "* the runs drew something else under this name (keys, objects, model or framebuffer)\n");
  }
  PrintMissingLoads(pStream, labels, comparison);
  PrintScores(pStream, runs, comparison);
}

int CompareResultFiles(const std::vector<std::string>& paths) {
  // Sized once and not grown afterwards, since the comparison keeps pointers into these elements.
  std::vector<RunResults> runs(paths.size());
  bool allRead = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string problem;
    if (!ReadResultsFile(paths[i], &runs[i], &problem)) {
      fprintf(stderr, "gridmark: %s: %s\n", paths[i].c_str(), problem.c_str());
      // Goes on to the remaining files, so that one call names every file that cannot be read.
      allRead = false;
    }
  }
  if (!allRead) {
    return 1;
  }
  const std::vector<std::string> labels = RunLabels(paths);
  const Comparison comparison = CompareRuns(runs);
  PrintComparison(stdout, runs, labels, comparison);
  // Pushes the table out before the page is built, so that an error about the page on standard
  // error does not come ahead of it when the output is buffered.
  fflush(stdout);
  return WriteComparisonPage(ComparisonReportHtml(runs, labels, comparison)) ? 0 : 1;
}
