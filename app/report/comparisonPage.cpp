/*
 * Builds two comparison pages as HTML strings: one sets whole runs against the first of them, the
 * other sets side A against side B of a run of slices. Both entry points take figures already
 * computed, turn them into text, tables and charts, and hand the body to Page. The run page goes
 * through ComparisonBody, which makes the chart rows and run pointers that the shared sections
 * take. The A/B page joins its own sections and turns its sides into runs, so that SystemTable
 * serves both. Runs, labels and a load's per-run vectors share one index, so their order must
 * agree.
 */
#include "app/report/comparisonPage.h"

#include "app/figures/numberText.h"
#include "app/figures/sliceTable.h"
#include "app/report/frameCharts.h"
#include "app/report/html.h"
#include "app/report/roundsSection.h"
#include "app/report/slicesSection.h"
#include "app/report/systemTable.h"
#include "formats/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The first run is the baseline: it gets a frame rate alone, each later run a frame rate, a ratio
// and an interval. Three labels thus make 1 + 3 + 2 x 2 = 8 columns. The cells must be pushed in
// the header's order and under the same run > 0 test, or figures slide under the wrong heading.
std::string ComparisonTable(const std::vector<std::string>& labels, const Comparison& comparison) {
  std::vector<std::string> header = {"load"};
  for (size_t run = 0; run < labels.size(); ++run) {
    header.push_back(labels[run] + " FPS");
    if (run > 0) {
      header.push_back("ratio to " + labels[0]);
      header.push_back("95 % interval");
    }
  }
  std::string html = "<table class=\"figures\">" + TableRow(header, "th");
  for (const ComparedLoad& load : comparison.loads) {
    std::vector<std::string> cells = {load.name + (load.settingsDiffer ? " (settings differ)" : "")};
    for (size_t run = 0; run < labels.size(); ++run) {
      const LoadResult* pLoad = load.pResults[run];
      // A run without this load still needs a cell to keep the columns aligned. Its pUnavailable
      // entry tells the two reasons apart: set reads "not available", null reads "missing".
      cells.push_back(pLoad == nullptr ? (load.pUnavailable[run] != nullptr ? "not available" : "missing")
                                       : FormatFps(pLoad->statistics.meanFps) + " \u00b1" +
                                             FormatPercent(pLoad->spreadPercent));
      if (run > 0) {
        char ratio[64];
        // Formatted before the finite test, which then picks this text or a dash. A ratio of
        // 1.05234 reads 1.052, followed by its note.
        snprintf(ratio, sizeof(ratio), "%.3f%s", load.ratios[run].ratio,
                 SignificanceNote(load.ratios[run].significance));
        cells.push_back(std::isfinite(load.ratios[run].ratio) ? ratio : "-");
        cells.push_back(IntervalText(load.ratios[run]));
      }
    }
    html += TableRow(cells);
  }
  return html + "</table>\n";
}

// A comparison page's body: the table, the charts, the rounds, the systems.
std::string ComparisonBody(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                           const Comparison& comparison) {
  std::vector<ChartRow> rows;
  for (const ComparedLoad& load : comparison.loads) {
    // A load that no run has a result for stays in the table but gets no chart row, since it has
    // nothing to draw. Where some run has one, the null entries are kept so that the positions
    // still match the labels.
    if (std::any_of(load.pResults.begin(), load.pResults.end(), [](const LoadResult* p) { return p != nullptr; })) {
      rows.push_back({.name = load.name, .pResults = load.pResults});
    }
  }
  std::vector<const RunResults*> pRuns;
  // By reference, because the addresses must be those of the caller's runs: a copy made by the
  // loop would be gone before the sections read it.
  for (const RunResults& run : runs) {
    pRuns.push_back(&run);
  }
  return "<h2>Frame rates</h2>\n<div class=\"scroll\">" + ComparisonTable(labels, comparison) +
         "</div>\n<p>Ratios of the rounds' frame rates, with their 95 % interval (Welch's t on the logarithms of "
         "the per-round frame rates). Ratios marked ~ are not significant: the interval holds 1.</p>\n" +
         ChartSections(rows, labels) + RoundsSection(pRuns, labels) +
         "<h2>System</h2>\n<div class=\"scroll\">" + SystemTable(pRuns, labels) + "</div>\n";
}

// The sides: each one's environment, renderer and GL version, and what its
// children said.
std::string SidesTable(const AbResults& results) {
  std::string html = "<table class=\"system\">" +
                     TableRow({"side (environment)", "renderer", "GL version", "children", "its children said"}, "th");
  for (const AbSideRecord& side : results.sides) {
    std::string messages;
    for (const std::string& message : side.messages) {
      // Each message is passed through TerminalText by itself and the line breaks are added
      // afterwards, so the breaks between messages are the ones put here. The first message gets
      // none before it.
      messages += (messages.empty() ? "" : "\n") + TerminalText(message);
    }
    html += TableRow({AbSideLabel(side), TerminalText(side.system.glRenderer), TerminalText(side.system.glVersion),
                      std::to_string(side.children.size()), messages});
  }
  return html + "</table>\n";
}

std::string SliceTable(const SliceComparison& comparison) {
  std::string html = "<table class=\"figures\">" +
                     TableRow({"load", "A FPS", "B FPS", "B/A", "95 % interval", "df", "blocks", "pairs", "wander",
                               "between processes", "machine's swings"},
                              "th");
  for (const SliceLoadComparison& load : comparison.loads) {
    // The note goes with a finite ratio alone; a load whose ratio could not be formed says so in
    // words instead of printing nan or inf.
    const std::string ratio = std::isfinite(load.estimate.ratio)
                                  ? FormatNumber("%.3f", load.estimate.ratio) + SignificanceNote(load.estimate.significance)
                                  : "not compared";
    html += TableRow({load.pLoad->name, FormatFps(load.meanFps[SIDE_A]), FormatFps(load.meanFps[SIDE_B]), ratio,
                      IntervalText(load.estimate),
                      load.interval.known ? FormatNumber("%.0f", load.interval.degreesOfFreedom) : "-",
                      BlocksText(load.kind, load.interval), std::to_string(load.pairs),
                      FormatPercent(load.wanderPercent) + (load.wanders ? " !" : ""),
                      FormatPercent(load.betweenProcessesPercent), FormatPercent(load.machineSwingPercent)});
  }
  return html + "</table>\n";
}

std::string ProtocolText(const AbResults& results) {
  const AbProtocol& protocol = results.protocol;
  // Plain text, which AbReportHtml escapes as a whole, so no markup may be added here. The %g
  // drops idle zeros: slices of 0.50 seconds read "0.5 s slices".
  return std::to_string(protocol.trials) + " trials of a fresh child gridmark a side; per load and trial " +
         std::to_string(protocol.pairsPerLoad) + " pairs of " + FormatNumber("%g", protocol.sliceSeconds) +
         " s slices, A B or B A at random (seed " + std::to_string(protocol.seed) +
         "), each slice's first frame drawn and not counted.";
}

}  // namespace

std::string ComparisonReportHtml(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                                 const Comparison& comparison) {
  return Page("gridmark comparison", ComparisonBody(runs, labels, comparison));
}

std::string AbReportHtml(const AbResults& results, const SliceComparison& comparison) {
  std::string body = "<p>" + Escape(ProtocolText(results)) + "</p>\n<div class=\"scroll\">" +
                     SidesTable(results) + "</div>\n";
  // Stands ahead of the figures so that the reader meets it before any ratio; the tables below are
  // still built from the pairs there are.
  if (!results.complete) {
    body += "<p class=\"warning\">Incomplete: the A/B run was stopped, or a child ended before its trial did; the "
            "figures are those of the pairs measured.</p>\n";
  }
  body += "<h2>Frame rates</h2>\n<div class=\"scroll\">" + SliceTable(comparison) +
          "</div>\n<p>B/A: the geometric mean of the paired slices' ratios. Its 95 % interval comes from the trials' "
          "own ratios with 3 trials or more (df trials - 1), else from batch means of the pairs in time order "
          "(blocks: pairs a block x blocks), which speaks for those processes only. Ratios marked ~ are not "
          "significant: the interval holds 1. Wander: how far a process's rate moves against the other side's "
          "from pair to pair, ! where that is more than its interval resolves; between processes: how much the "
          "trials differ beyond their own errors; the machine's swings: how much each process's own slices "
          "spread, which the pairing takes out.</p>\n" +
          SlicesSection(results, comparison) + SliceDriftSection(results, comparison);
  // Kept in a named variable because SystemTable is given pointers to its elements. It is indexed
  // by side, and the labels A and B must follow in that same order.
  const std::vector<RunResults> runs = AbSidesAsRuns(results);
  body += "<h2>System</h2>\n<div class=\"scroll\">" + SystemTable({&runs[SIDE_A], &runs[SIDE_B]}, {"A", "B"}) +
          "</div>\n";
  return Page("gridmark A/B comparison, " + results.startedAt, body);
}
