/*
 * Reads result files into runs, compares them, prints the table, writes an HTML page and hands the
 * comparison to the code for other tools. Each step needs the one before it: nothing is compared
 * until every file has been read, and runs and labels grow in step so that one index serves both.
 * The page and the tools' files come last, and their outcomes make the exit status.
 */
#include "app/run/compareCommand.h"

#include "app/figures/comparison.h"
#include "app/figures/comparisonTable.h"
#include "app/files/resultsJsonRead.h"
#include "app/records/run.h"
#include "app/report/comparisonPage.h"
#include "app/run/resultsFiles.h"
#include "app/run/toolFiles.h"
#include "formats/file.h"
#include "formats/utf8.h"

#include <cstdio>
#include <ctime>
#include <map>

namespace {

// File names where they tell the runs apart, else the paths as given.
std::vector<std::string> RunLabels(const std::vector<std::string>& paths) {
  std::vector<std::string> labels;
  std::map<std::string, int> uses;
  for (const std::string& path : paths) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the label.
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
    // Any outcome besides these two starts another attempt with a freshly chosen name, five in
    // all.
    if (outcome == WRITE_FAILED) {
      fprintf(stderr, "gridmark: cannot write %s: %s\n", path.c_str(), problem.c_str());
      return false;
    }
  }
  fprintf(stderr, "gridmark: cannot find a free name for the comparison page\n");
  return false;
}

}  // namespace

int CompareResultFiles(const std::vector<std::string>& paths, const BenchmarkOptions& options) {
  std::vector<RunResults> runs;
  std::vector<std::string> labels;
  const std::vector<std::string> fileLabels = RunLabels(paths);
  bool allRead = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<RunResults> fileRuns;
    std::vector<std::string> sideNames;
    std::string problem;
    if (!ReadRunsFile(paths[i], &fileRuns, &sideNames, &problem)) {
      fprintf(stderr, "gridmark: %s: %s\n", TerminalText(paths[i]).c_str(), TerminalText(problem).c_str());
      // The loop goes on after a bad file, so one call reports every file that cannot be read.
      allRead = false;
      continue;
    }
    // An A/B file's sides are runs of their own.
    for (size_t run = 0; run < fileRuns.size(); ++run) {
      runs.push_back(std::move(fileRuns[run]));
      labels.push_back(fileLabels[i] + (sideNames[run].empty() ? "" : " " + sideNames[run]));
    }
  }
  if (!allRead || !ComparisonSuitsToolFiles(options, runs)) {
    return 1;
  }
  const Comparison comparison = CompareRuns(runs);
  PrintComparison(stdout, runs, labels, comparison);
  fflush(stdout);
  const bool pageWritten = WriteComparisonPage(ComparisonReportHtml(runs, labels, comparison));
  // This runs even when the page failed; the failed page then turns the status into 1.
  const int toolsStatus = ReportComparisonToTools(options, runs, paths.front());
  return pageWritten ? toolsStatus : 1;
}
