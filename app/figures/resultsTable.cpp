/*
 * Lays out a run's derived figures as a table with a score line and notes below it.
 * PrintResultsTable builds the header and the rows side by side, with optional columns that depend
 * on the run, then passes them to PrintAlignedTable and prints the remarks. The figures must have
 * been computed beforehand, as they are only read and formatted here. LaterWarnings is shared by
 * the printed table and RunWarnings, so a warning added there reaches both.
 */
#include "app/figures/resultsTable.h"

#include "app/figures/conditionsFigures.h"
#include "app/figures/drift.h"
#include "app/figures/frameStatistics.h"
#include "app/figures/numberText.h"
#include "app/figures/presentFigures.h"
#include "app/figures/printedTable.h"
#include "app/figures/runFigures.h"
#include "app/figures/splitStatistics.h"
#include "app/figures/validationFigures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The columns the display's word on its frames adds to a load's row.
std::vector<std::string> PresentCells(const LoadResult& load) {
  const LoadPresent& present = load.present;
  // Three cells in either case, to match the three headers that PrintResultsTable adds when some
  // load of the run has a report.
  if (!present.reported) {
    return {"-", "-", "-"};
  }
  // The counts can be known while the interval is not, so the interval gets a dash of its own.
  return {std::to_string(present.framesShown), std::to_string(present.framesDiscarded),
          std::isfinite(present.medianDisplayIntervalMicrosecs) ? FormatMillisecs(present.medianDisplayIntervalMicrosecs)
                                                                : "-"};
}

// How the display presented, and the loads whose pace it set.
void PrintPresentLines(FILE* pStream, const RunResults& results) {
  if (!results.present.known) {
    return;
  }
  fprintf(pStream, "Presenting: %s; %s\n", results.present.mode.c_str(), RefreshText(results.present.refreshHz).c_str());
  const std::string capped = LoadsCappedByTheDisplay(results);
  if (!capped.empty()) {
    // 1000 over the rate in Hz gives the interval in milliseconds: 60 Hz is 16.67 ms. The division
    // is reached only when some load was found capped.
    fprintf(pStream,
            "Capped by the display (* above): the frame times of %s cluster at its refresh interval (%.2f ms); "
            "their frame rates are the display's, not the GPU's.\n",
            capped.c_str(), 1000.0 / results.present.refreshHz);
  }
}

// GPU times that could not be true, and a timer query that gave way.
std::vector<std::string> GpuWarnings(const RunResults& results) {
  const RunGpuJudgement& judgement = results.gpuJudgement;
  std::vector<std::string> warnings;
  // Without a judgement there is nothing to warn of, and the fields below are not consulted.
  if (!judgement.known) {
    return warnings;
  }
  const std::string refused = RefusedGpuTimesText(judgement.judged);
  if (!refused.empty()) {
    warnings.push_back("GPU times refused, those frames' GPU time unknown: " + refused + ".");
  }
  if (judgement.judged.gaveWay) {
    // Where the judgement does not name what was running when the query gave way, the text falls
    // back to "the run".
    warnings.push_back("the timer query gave way during " +
                       (judgement.gaveWayDuring.empty() ? std::string("the run") : judgement.gaveWayDuring) +
                       ", most of its times refused: " + AfterGivingWayText(results.gpuTimeSource) +
                       ", and its times before are dropped.");
  }
  return warnings;
}

// The warnings printed after the table's other lines: the GPU times', loads
// whose repeats scatter, the conditions', keys pressed.
std::vector<std::string> LaterWarnings(const RunResults& results) {
  std::vector<std::string> warnings = GpuWarnings(results);
  std::string scattered;
  for (const LoadResult& load : results.loads) {
    // The same threshold puts the "!" in the table's spread column, so the mark and this warning
    // name the same loads.
    if (load.spreadPercent > SPREAD_WARNING_PERCENT) {
      scattered += (scattered.empty() ? "" : ", ") + load.name;
    }
  }
  if (!scattered.empty()) {
    warnings.push_back("the frame rate scattered by more than " + FormatNumber("%.0f", SPREAD_WARNING_PERCENT) +
                       " % between repeats of " + scattered + "; was the machine busy?");
  }
  const std::vector<std::string> conditions = ConditionsWarnings(results);
  warnings.insert(warnings.end(), conditions.begin(), conditions.end());
  const std::string disturbed = LoadsWithKeysPressed(results);
  if (!disturbed.empty()) {
    warnings.push_back("keys were pressed while " + disturbed + " ran; their figures measure something else.");
  }
  return warnings;
}

// " (ms not available, left out)": what the score is not taken over.
std::string LeftOutText(const RunResults& results) {
  std::string names;
  for (const UnavailableLoad& load : results.unavailableLoads) {
    names += (names.empty() ? "" : ", ") + load.name;
  }
  return names.empty() ? "" : " (" + names + " not available here, left out)";
}

}  // namespace

std::vector<std::string> RunWarnings(const RunResults& results) {
  std::vector<std::string> warnings;
  // Drift and wrong pictures come first because the table prints their lines ahead of the later
  // warnings. An empty string means there is nothing to warn of and is dropped.
  for (const std::string& warning : {DriftWarning(results), DrawnWrongWarning(results)}) {
    if (!warning.empty()) {
      warnings.push_back(warning);
    }
  }
  const std::vector<std::string> later = LaterWarnings(results);
  warnings.insert(warnings.end(), later.begin(), later.end());
  return warnings;
}

void PrintUnavailableLoads(FILE* pStream, const RunResults& results) {
  for (const UnavailableLoad& load : results.unavailableLoads) {
    fprintf(pStream, "Not available here: %s (%s)\n", load.name.c_str(), load.reason.c_str());
  }
}

void PrintResultsTable(FILE* pStream, const RunResults& results) {
  std::vector<std::vector<std::string>> rows = {{"load", "framebuffer", "objects", "frames", "FPS", "spread"}};
  // The headers and the cells below are picked with the same member, runTable. Choosing them
  // differently would shift the figures under the wrong headings.
  const std::vector<std::string> conditions = ConditionsHeaders(&SensorKindShown::runTable);
  rows[0].insert(rows[0].end(), conditions.begin(), conditions.end());
  rows[0].insert(rows[0].end(), {"median ms", "p1 ms", "p99 ms", "1% low FPS", "Mtris/s", "drawn"});
  // Decided once for the whole table: if one load has a report, all rows get the three columns,
  // with dashes for loads without one.
  const bool withPresent = RunReportsFramesShown(results);
  const bool anyCapped = !LoadsCappedByTheDisplay(results).empty();
  if (withPresent) {
    rows[0].insert(rows[0].end(), {"shown", "discarded", "display ms"});
  }
  for (const LoadResult& load : results.loads) {
    const FrameStatistics& s = load.statistics;
    const bool scatters = load.spreadPercent > SPREAD_WARNING_PERCENT;
    const bool capped = load.present.cap == CAPPED_AT_REFRESH;
    // The marks are padded with a space where absent, so that the digits of a right-aligned column
    // stay in line. The frame rate needs the padding only when some load carries a "*".
    rows.push_back({load.name, FramebufferText(load.settings), std::to_string(load.settings.state.numObjects),
                    std::to_string(s.frames), FormatFps(s.meanFps) + (capped ? "*" : anyCapped ? " " : ""),
                    FormatPercent(load.spreadPercent) + (scatters ? "!" : " ")});
    const std::vector<std::string> cells =
        MarkedConditionsCells(results.conditions, load.conditions.figures, &SensorKindShown::runTable);
    rows.back().insert(rows.back().end(), cells.begin(), cells.end());
    // Mtris/s is triangles per frame times frames per second, in millions: 50,000 triangles at 120
    // FPS print as 6.00.
    rows.back().insert(rows.back().end(), {FormatMillisecs(s.medianMicrosecs), FormatMillisecs(s.p1Microsecs),
                                           FormatMillisecs(s.p99Microsecs), FormatFps(s.onePercentLowFps),
                                           FormatNumber("%.2f", load.trianglesPerFrame * s.meanFps / 1e6),
                                           ValidationMark(load.validation)});
    if (withPresent) {
      const std::vector<std::string> present = PresentCells(load);
      rows.back().insert(rows.back().end(), present.begin(), present.end());
    }
    // The trend goes last, after the optional display columns; its header is added in the same
    // place once the loop is done.
    rows.back().push_back(FormatTrend(load.trendPercentPerMinute));
  }
  rows.front().push_back("trend/min");
  // No figures for a load not measured: not a zero in any column.
  for (const UnavailableLoad& load : results.unavailableLoads) {
    // Sized from the finished header, so this has to come after "trend/min" is appended, or the
    // row would be a cell short.
    std::vector<std::string> row(rows.front().size(), "-");
    row.front() = load.name;
    // The column is looked up by its heading, which keeps "n/a" in the right place when columns
    // are added before it. The match is exact, so "1% low FPS" is not taken for it.
    row[std::find(rows.front().begin(), rows.front().end(), "FPS") - rows.front().begin()] = "n/a";
    rows.push_back(row);
  }
  PrintAlignedTable(pStream, rows);
  // The number of loads is that of the measured ones; those not available are named beside it. A
  // list that is not the standard one is pointed out, as its score is a mean over other loads.
  fprintf(pStream, "\nScore %s FPS: the geometric mean of %zu loads' frame rates%s, spread %s over %u rounds%s%s\n",
          FormatFps(results.score.value).c_str(), results.loads.size(), LeftOutText(results).c_str(),
          FormatPercent(results.score.spreadPercent).c_str(), results.score.repeatsCounted,
          results.standardList ? "" : " (not the standard list: compare it only with runs of the same list)",
          ValidationScoreNote(results).c_str());
  PrintUnavailableLoads(pStream, results);
  PrintDrift(pStream, results);
  PrintPresentLines(pStream, results);
  PrintValidationWarnings(pStream, results);
  // Drift and validation have printed their own lines above, so these are the later warnings and
  // not all of RunWarnings, which would repeat them.
  for (const std::string& warning : LaterWarnings(results)) {
    fprintf(pStream, "Warning: %s\n", warning.c_str());
  }
  const std::string paused = PausedRepeats(results);
  if (!paused.empty()) {
    fprintf(pStream,
            "Paused by a stop signal (SIGSTOP, Ctrl-Z): %s; the frames that span a pause are left out of the "
            "figures.\n",
            paused.c_str());
  }
  if (!results.complete) {
    // Sets the loads that have figures against the length of the list, so that a stopped run shows
    // how much of it is there.
    fprintf(pStream, "Incomplete: the run was stopped; %zu of its %u loads have figures, measured until then.\n",
            results.loads.size(), results.loadsInList);
  }
}
