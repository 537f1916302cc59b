/*
 * Builds the whole HTML page for one run. RunReportHtml wraps each load in a one-column chart row,
 * joins the sections in reading order and hands the result to Page. The summary comes first, with
 * its warnings, so that doubts about the figures are read before the figures themselves; the wide
 * tables come later, in scrolling boxes. The helpers return finished markup and don't change the
 * results. Sections shared with comparisons of several runs are given lists of one run and one
 * label.
 */
#include "app/report/runReport.h"

#include "app/figures/frameStatistics.h"
#include "app/figures/numberText.h"
#include "app/figures/runFigures.h"
#include "app/report/analysisSection.h"
#include "app/report/conditionsSection.h"
#include "app/report/frameCharts.h"
#include "app/report/html.h"
#include "app/report/roundsSection.h"
#include "app/report/splitTimesSection.h"
#include "app/report/systemTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A dash means the count wasn't reported, so a 0 in the table is a reported zero.
std::string ReportedCount(const LoadPresent& present, uint32_t count) {
  return present.reported ? std::to_string(count) : "-";
}

// Three outcomes: a verdict that is neither of the two named ones shows as a dash, not as "no".
std::string CapText(CapVerdict cap) {
  return cap == CAPPED_AT_REFRESH ? "yes" : cap == NOT_CAPPED ? "no" : "-";
}

std::string FiguresTable(const RunResults& run) {
  // The cells of each load below follow this order by position alone; a column added or moved here
  // must be added or moved there too.
  const std::vector<std::string> header = {"load", "keys", "objects", "model", "shader", "framebuffer", "MSAA",
                                           "frames", "seconds", "FPS", "spread", "median ms", "p1 ms", "p5 ms",
                                           "p95 ms", "p99 ms", "1% low FPS", "min ms", "max ms", "SD ms", "Mtris/s",
                                           "shown", "discarded", "display ms", "capped"};
  std::string html = "<table class=\"figures\">" + TableRow(header, "th");
  for (const LoadResult& load : run.loads) {
    const FrameStatistics& s = load.statistics;
    char seconds[32];
    snprintf(seconds, sizeof(seconds), "%.2f", s.seconds);
    char trianglesPerSecond[32];
    // Triangles per frame times frames per second, in millions: 50,000 triangles at 200 FPS give
    // 10.00.
    snprintf(trianglesPerSecond, sizeof(trianglesPerSecond), "%.2f", load.trianglesPerFrame * s.meanFps / 1e6);
    html += TableRow({load.name, load.keys, std::to_string(load.settings.state.numObjects), load.settings.model,
                      load.settings.shader, FramebufferText(load.settings),
                      load.settings.state.multisampling ? "on" : "off", std::to_string(s.frames), seconds,
                      FormatFps(s.meanFps), FormatPercent(load.spreadPercent), FormatMillisecs(s.medianMicrosecs),
                      FormatMillisecs(s.p1Microsecs), FormatMillisecs(s.p5Microsecs), FormatMillisecs(s.p95Microsecs),
                      FormatMillisecs(s.p99Microsecs), FormatFps(s.onePercentLowFps), FormatMillisecs(s.minMicrosecs),
                      FormatMillisecs(s.maxMicrosecs), FormatMillisecs(s.stdDevMicrosecs), trianglesPerSecond,
                      ReportedCount(load.present, load.present.framesShown),
                      ReportedCount(load.present, load.present.framesDiscarded),
                      std::isfinite(load.present.medianDisplayIntervalMicrosecs)
                          ? FormatMillisecs(load.present.medianDisplayIntervalMicrosecs)
                          : "-",
                      CapText(load.present.cap)});
  }
  for (const UnavailableLoad& load : run.unavailableLoads) {
    // Starts with a dash in each column, so the row is as wide as the header; the name and keys
    // then fill the first two.
    std::vector<std::string> cells(header.size(), "-");
    cells[0] = load.name;
    cells[1] = load.keys;
    // The column is looked up by its heading, so it can move freely. The heading must stay "FPS"
    // in both places: if it weren't found, the index would be one past the last cell.
    cells[std::find(header.begin(), header.end(), "FPS") - header.begin()] = "not available";
    html += TableRow(cells);
  }
  return html + "</table>\n";
}

std::string CappedWarning(const RunResults& run) {
  // An empty list means no load was capped, and then the refresh rate isn't used at all.
  const std::string capped = LoadsCappedByTheDisplay(run);
  if (capped.empty()) {
    return "";
  }
  char interval[32];
  // The interval in milliseconds is 1000 over the rate: 60 Hz gives 16.67 ms.
  snprintf(interval, sizeof(interval), "%.2f ms", 1000.0 / run.present.refreshHz);
  return "<p class=\"warning\">Capped by the display: the frame times of " + Escape(capped) +
         " cluster at its refresh interval (" + interval +
         "); their frame rates are the display's, not the GPU's.</p>\n";
}

// The score comes first, then whatever qualifies it. The warnings are independent of each other,
// so a run can show several, and a run with none of these conditions shows just the score.
std::string RunSummary(const RunResults& run) {
  std::string html = "<p>Score <b>" + FormatFps(run.score.value) + " FPS</b>: the geometric mean of " +
                     std::to_string(run.loads.size()) + " loads' frame rates, spread " +
                     FormatPercent(run.score.spreadPercent) + " over " + std::to_string(run.score.repeatsCounted) +
                     " repeats.</p>\n";
  for (const UnavailableLoad& load : run.unavailableLoads) {
    html += "<p class=\"warning\">Not available here: " + Escape(load.name) + " (" + Escape(load.reason) +
            "); the score is taken over the loads that ran.</p>\n";
  }
  if (!run.complete) {
    html += "<p class=\"warning\">Incomplete: the run was stopped; " + std::to_string(run.loads.size()) + " of its " +
            std::to_string(run.loadsInList) + " loads have figures, measured until then.</p>\n";
  }
  const std::string disturbed = LoadsWithKeysPressed(run);
  if (!disturbed.empty()) {
    html += "<p class=\"warning\">Keys were pressed while " + Escape(disturbed) +
            " ran; their figures measure something else.</p>\n";
  }
  const std::string paused = PausedRepeats(run);
  if (!paused.empty()) {
    html += "<p class=\"warning\">Paused by a stop signal (SIGSTOP, Ctrl-Z): " + Escape(paused) +
            "; the frames that span a pause are left out of the figures.</p>\n";
  }
  html += CappedWarning(run);
  // Names are escaped as they are added, so the finished list goes into the paragraph as it is;
  // escaping it again there would garble names that hold an ampersand. The lists of disturbed and
  // paused loads above are plain text and are escaped whole.
  std::string scattered;
  for (const LoadResult& load : run.loads) {
    // A spread exactly at the limit doesn't warn.
    if (load.spreadPercent > SPREAD_WARNING_PERCENT) {
      scattered += (scattered.empty() ? "" : ", ") + Escape(load.name) + " (" + FormatPercent(load.spreadPercent) + ")";
    }
  }
  if (!scattered.empty()) {
    // The cast drops any fraction of the limit, so the text states it in whole percent.
    html += "<p class=\"warning\">The frame rate scattered by more than " +
            std::to_string(static_cast<int>(SPREAD_WARNING_PERCENT)) + " % between repeats of " + scattered +
            "; was the machine busy?</p>\n";
  }
  return html;
}

}  // namespace

std::string RunReportHtml(const RunResults& results) {
  std::vector<ChartRow> rows;
  // The rows keep pointers to the loads, so the loop must go by reference: a copy would be gone
  // after its turn. The pointers hold as long as the results do, which covers the building of the
  // page.
  for (const LoadResult& load : results.loads) {
    rows.push_back({.name = load.name, .pResults = {&load}});
  }
  // The order of this sum is the order on the page. Each row holds one result, matching the single
  // label "this run" given to the charts.
  const std::string body = RunSummary(results) + ConditionsWarningsHtml(results) + StressSection(results) +
                           AnalysisSection(results) + ChartSections(rows, {"this run"}) +
                           RoundsSection({&results}, {"this run"}) + ConditionsSection(results) +
                           "<h2>Figures</h2>\n<div class=\"scroll\">" + FiguresTable(results) +
                           "</div>\n<h2>CPU and GPU time</h2>\n<div class=\"scroll\">" + TimeSplitTable(results) +
                           "</div>\n" + SplitTimesSection(results) + "<h2>System</h2>\n" + SystemTable({&results}, {"this run"});
  // Page escapes the title itself, so the start time is passed as plain text.
  return Page("gridmark results, " + results.startedAt, body);
}
