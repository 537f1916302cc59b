/*
 * Judges a finished run, or two runs being compared, against limits and a baseline, writes the
 * verdict to files for other tools and turns it into an exit status. A scripted run takes two
 * calls: PrepareRunToolFiles fills the one static state and ReportRunToTools reads it after the
 * run. A comparison uses no state, but ComparisonSuitsToolFiles must accept its runs before
 * ReportComparisonToTools indexes them. Both ways get a GateVerdict from JudgeRun and meet in
 * ReportVerdict; WriteAbPrometheus passes the verdict by and writes its one file directly.
 */
#include "app/run/toolFiles.h"

#include "app/figures/numberText.h"
#include "app/figures/regressionGate.h"
#include "app/figures/resultsTable.h"
#include "app/figures/sliceComparison.h"
#include "app/files/junitXml.h"
#include "app/files/prometheusText.h"
#include "app/files/resultLines.h"
#include "app/files/resultsJsonRead.h"
#include "formats/file.h"
#include "formats/utf8.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// What a scripted run was asked for, kept from before the run to its end.
struct ToolFilesState {
  // The paths in here are pointers, so the copy shares their text with the caller, and that text
  // must live until the run is reported.
  BenchmarkOptions options = {};
  std::vector<std::string> listLoads = {};  // the names of the list's loads, in its order
  RunResults baseline = {};                 // --baseline's, read before the run
};

ToolFilesState tools;

bool GateAsked(const BenchmarkOptions& options) {
  // Either limit makes a gate: a score floor works without a baseline.
  return options.failBelow > 0 || options.failBelowScore > 0;
}

// The files that hold a verdict, which name the score beside the loads.
bool VerdictFilesAsked(const BenchmarkOptions& options) {
  return options.pResultLines != nullptr || options.pJunit != nullptr;
}

// The asked paths of the files for other tools, in the order they are written.
std::vector<const char*> ToolFilePaths(const BenchmarkOptions& options) {
  std::vector<const char*> paths;
  // Keep this order the same as the order of the writes in WriteToolFiles.
  for (const char* pPath : {options.pResultLines, options.pJunit, options.pPrometheus}) {
    if (pPath != nullptr) {
      paths.push_back(pPath);
    }
  }
  return paths;
}

// Each file's folder can be written: a typo in a path costs no run.
bool FoldersWritable(const BenchmarkOptions& options) {
  for (const char* pPath : ToolFilePaths(options)) {
    const std::string folder = FolderOf(pPath);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      fprintf(stderr, "gridmark: %s cannot be written into %s: %s\n", pPath, folder.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

// Replaces the file at the path in one step; false after saying why not.
bool ReplaceToolFile(const char* pPath, const std::string& text) {
  std::string problem;
  if (WriteWholeFile(pPath, {{text.data(), text.size()}}, true, &problem) != WRITTEN) {
    fprintf(stderr, "gridmark: cannot write %s: %s\n", pPath, problem.c_str());
    return false;
  }
  return true;
}

// Every file asked for; those after one that cannot be written are written
// still. False when any could not be.
bool WriteToolFiles(const BenchmarkOptions& options, const RunResults& run, const GateVerdict& verdict,
                    const std::string& baselinePath, const std::string& prometheusText) {
  bool written = true;
  std::string names;
  const auto write = [&](const char* pPath, const std::string& text) {
    // Written before the result is combined: "written && ReplaceToolFile(...)" would skip the
    // files after the first failure.
    const bool done = ReplaceToolFile(pPath, text);
    written = written && done;
    names += done ? (names.empty() ? "" : ", ") + std::string(pPath) : "";
  };
  if (options.pResultLines != nullptr) {
    write(options.pResultLines, ResultLinesText(verdict));
  }
  if (options.pJunit != nullptr) {
    write(options.pJunit, JunitXml(run, verdict, baselinePath));
  }
  if (options.pPrometheus != nullptr) {
    write(options.pPrometheus, prometheusText);
  }
  if (!names.empty()) {
    printf("For other tools: %s\n", names.c_str());
  }
  return written;
}

// "against base.json, below 0.95 of its frame rates; the score's floor 40.0 FPS"
std::string GateText(const GateLimits& limits, const std::string& baselinePath) {
  // Stays empty when neither limit is set; the "; " goes in only when the baseline part stands
  // before it.
  std::string text;
  if (limits.failBelowRatio > 0) {
    text = "against " + baselinePath + ", below " + FormatNumber("%g", limits.failBelowRatio) +
           " of its frame rates";
  }
  if (limits.scoreFloorFps > 0) {
    text += (text.empty() ? "" : "; ") + std::string("the score's floor ") + FormatFps(limits.scoreFloorFps) + " FPS";
  }
  return text;
}

// A line per check that did not pass, then the gate's verdict.
void PrintGate(const GateVerdict& verdict, const std::string& baselinePath) {
  std::vector<const Check*> checks;
  for (const Check& check : verdict.loads) {
    checks.push_back(&check);
  }
  // The score counts as a check beside the loads and comes last: 12 loads make 13 checks. The
  // pointers lead into the verdict, which outlives this list.
  checks.push_back(&verdict.score);
  size_t failed = 0;
  size_t differ = 0;
  for (const Check* pCheck : checks) {
    const CheckOutcome outcome = pCheck->outcome;
    // A score that was not compared gets a SKIP line here, though whether it counts as failed is
    // left to CheckFails.
    if (outcome != CHECK_PASSED) {
      printf("%s %s\n",
             outcome == SETTINGS_DIFFER      ? "ERROR"
             : outcome == SCORE_NOT_COMPARED ? "SKIP"
                                             : "FAIL",
             TerminalText(pCheck->reason).c_str());
    }
    differ += outcome == SETTINGS_DIFFER;
    failed += CheckFails(outcome);
  }
  const std::string gate = "Regression gate (" + TerminalText(GateText(verdict.limits, baselinePath)) + "): ";
  // Loads with differing settings are told first, before any failed checks, to match
  // ReportVerdict, where they give status 1 ahead of GATE_FAILED_STATUS.
  if (differ > 0) {
    printf("%s%zu of the %zu loads cannot be compared with the baseline (exit status 1)\n", gate.c_str(), differ,
           verdict.loads.size());
  } else if (failed > 0) {
    printf("%s%zu of %zu checks failed (exit status %d)\n", gate.c_str(), failed, checks.size(), GATE_FAILED_STATUS);
  } else if (verdict.score.outcome == SCORE_NOT_COMPARED) {
    printf("%severy load passed; the score was not compared\n", gate.c_str());
  } else {
    printf("%severy load and the score passed\n", gate.c_str());
  }
}

// The verdict's files and, with a gate, its lines; the exit status.
int ReportVerdict(const BenchmarkOptions& options, const RunResults& run, const GateVerdict& verdict,
                  const std::string& baselinePath, const std::string& prometheusText) {
  // The files are written before the gate's lines are printed and whatever the verdict, so a
  // failed gate still leaves its files for the tools.
  const bool written = WriteToolFiles(options, run, verdict, baselinePath, prometheusText);
  if (GateAsked(options)) {
    PrintGate(verdict, baselinePath);
  }
  // Status 1 means that the job itself could not be done, and it outranks a failed gate. With no
  // gate asked for, a failed verdict shows in the files alone and the status is 0.
  if (!written || (GateAsked(options) && verdict.settingsDiffer)) {
    return 1;
  }
  return GateAsked(options) && verdict.failed ? GATE_FAILED_STATUS : 0;
}

std::vector<std::string> LoadNames(const RunResults& run) {
  std::vector<std::string> names;
  for (const LoadResult& load : run.loads) {
    names.push_back(load.name);
  }
  return names;
}

// The result lines and the JUnit file name each load and the score once: a
// load that goes by the score's name is refused, said with where it is.
bool NoLoadNamedLikeTheScore(const std::vector<std::string>& names, const std::string& where) {
  if (std::find(names.begin(), names.end(), SCORE_CHECK_NAME) == names.end()) {
    return true;
  }
  fprintf(stderr,
          "gridmark: %s has a load named '%s', which the result lines and the JUnit file would take for the run's "
          "score\n",
          where.c_str(), SCORE_CHECK_NAME);
  return false;
}

}  // namespace

bool PrepareRunToolFiles(const BenchmarkOptions& options, const std::vector<Load>& loads) {
  // Replaces the whole state, so load names and a baseline from an earlier call cannot leak into
  // this run.
  tools = ToolFilesState{.options = options};
  for (const Load& load : loads) {
    tools.listLoads.push_back(load.name);
  }
  std::string problem;
  if (options.pBaseline != nullptr && !ReadResultsFile(options.pBaseline, &tools.baseline, &problem)) {
    fprintf(stderr, "gridmark: --baseline=%s: %s\n", TerminalText(options.pBaseline).c_str(),
            TerminalText(problem).c_str());
    return false;
  }
  // Runs after the baseline is read, since its names are checked too. With no baseline its load
  // list is empty and passes.
  if (VerdictFilesAsked(options) &&
      (!NoLoadNamedLikeTheScore(tools.listLoads, "the load list") ||
       !NoLoadNamedLikeTheScore(LoadNames(tools.baseline), "the baseline"))) {
    return false;
  }
  return FoldersWritable(options);
}

int ReportRunToTools(const RunResults& results) {
  const BenchmarkOptions& options = tools.options;
  // Asked for nothing, the run is not judged at all. The options are those kept by
  // PrepareRunToolFiles, which must have been called before the run.
  if (ToolFilePaths(options).empty() && !GateAsked(options)) {
    return 0;
  }
  // Null tells JudgeRun that there is no baseline; the empty RunResults in the state must not
  // stand in for one.
  const RunResults* pBaseline = options.pBaseline != nullptr ? &tools.baseline : nullptr;
  const GateVerdict verdict =
      JudgeRun(results, tools.listLoads, pBaseline,
               {.failBelowRatio = options.failBelow, .scoreFloorFps = options.failBelowScore});
  std::string prometheus;
  // Made here and not in WriteToolFiles, which gets finished text; the warnings are counted from
  // the results themselves.
  if (options.pPrometheus != nullptr) {
    prometheus = PrometheusText({{.pResults = &results, .side = "", .warnings = RunWarnings(results).size()}});
  }
  return ReportVerdict(options, results, verdict, options.pBaseline != nullptr ? options.pBaseline : "", prometheus);
}

bool ComparisonSuitsToolFiles(const BenchmarkOptions& options, const std::vector<RunResults>& runs) {
  // A Prometheus file alone does not ask for a verdict, so it puts no condition on the number of
  // runs.
  if (!GateAsked(options) && !VerdictFilesAsked(options)) {
    return true;
  }
  // Order matters as well as number: the first run is taken as the baseline and the second as the
  // new run, here and in ReportComparisonToTools.
  if (runs.size() != 2) {
    fprintf(stderr,
            "gridmark: --fail-below, --result-lines and --junit judge a new run against its baseline: give "
            "--compare the baseline's results file, then the new run's; these hold %zu runs\n",
            runs.size());
    return false;
  }
  return !VerdictFilesAsked(options) || (NoLoadNamedLikeTheScore(LoadNames(runs[0]), "the baseline") &&
                                         NoLoadNamedLikeTheScore(LoadNames(runs[1]), "the new run"));
}

int ReportComparisonToTools(const BenchmarkOptions& options, const std::vector<RunResults>& runs,
                            const std::string& baselinePath) {
  // The same condition as in ComparisonSuitsToolFiles. Past it there must be exactly two runs,
  // because both are indexed without another look.
  if (!GateAsked(options) && !VerdictFilesAsked(options)) {
    return 0;
  }
  const GateVerdict verdict =
      JudgeRun(runs[1], {}, &runs[0], {.failBelowRatio = options.failBelow, .scoreFloorFps = 0});
  return ReportVerdict(options, runs[1], verdict, baselinePath, "");
}

bool WriteAbPrometheus(const char* pPath, const AbResults& results) {
  std::vector<RunResults> sides = AbSidesAsRuns(results);
  std::vector<PrometheusRun> runs;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    // A side counts as complete only when the whole A/B run is too, so a run cut short marks both
    // sides incomplete.
    sides[side].complete = sides[side].complete && results.complete;
    // Points into sides, which must not grow or go away until PrometheusText has read the runs.
    runs.push_back({.pResults = &sides[side],
                    .side = AbSideName(static_cast<AbSide>(side)),
                    .warnings = RunWarnings(sides[side]).size()});
  }
  if (!ReplaceToolFile(pPath, PrometheusText(runs))) {
    return false;
  }
  printf("For other tools: %s\n", pPath);
  return true;
}
