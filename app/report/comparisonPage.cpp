#include "app/report/comparisonPage.h"

#include "app/figures/numberText.h"
#include "app/report/frameCharts.h"
#include "app/report/html.h"
#include "app/report/roundsSection.h"
#include "app/report/systemTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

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
      cells.push_back(pLoad == nullptr ? (load.pUnavailable[run] != nullptr ? "not available" : "missing")
                                       : FormatFps(pLoad->statistics.meanFps) + " \u00b1" +
                                             FormatPercent(pLoad->spreadPercent));
      if (run > 0) {
        char ratio[64];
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
    if (std::any_of(load.pResults.begin(), load.pResults.end(), [](const LoadResult* p) { return p != nullptr; })) {
      rows.push_back({.name = load.name, .pResults = load.pResults});
    }
  }
  std::vector<const RunResults*> pRuns;
  for (const RunResults& run : runs) {
    pRuns.push_back(&run);
  }
  return "<h2>Frame rates</h2>\n<div class=\"scroll\">" + ComparisonTable(labels, comparison) +
         "</div>\n<p>Ratios of the rounds' frame rates, with their 95 % interval (Welch's t on the logarithms of "
         "the per-round frame rates). Ratios marked ~ are not significant: the interval holds 1.</p>\n" +
         ChartSections(rows, labels) + RoundsSection(pRuns, labels, comparison.interleaved) +
         "<h2>System</h2>\n<div class=\"scroll\">" + SystemTable(pRuns, labels) + "</div>\n";
}

}  // namespace

std::string ComparisonReportHtml(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                                 const Comparison& comparison) {
  return Page("gridmark comparison", ComparisonBody(runs, labels, comparison));
}

std::string AbReportHtml(const AbRoundsResults& results, const std::vector<std::string>& labels,
                         const Comparison& comparison) {
  std::string intro = "<p>The sides' rounds ran in the order " + Escape(results.order) +
                      ", each round of each side a child gridmark of its own, with gridmark's environment and the "
                      "side's assignments:</p>\n<table class=\"system\">" +
                      TableRow({"side", "environment"}, "th");
  for (size_t side = 0; side < results.sides.size(); ++side) {
    std::string assignments;
    for (const std::string& assignment : results.environments[side]) {
      assignments += (assignments.empty() ? "" : " ") + assignment;
    }
    intro += TableRow({results.names[side], assignments.empty() ? "(no change)" : assignments});
  }
  intro += "</table>\n";
  if (!results.complete) {
    intro += "<p class=\"warning\">Incomplete: the A/B run was stopped, or a child failed; the figures are those "
             "of the rounds that ran.</p>\n";
  }
  return Page("gridmark A/B comparison, " + results.startedAt,
              intro + ComparisonBody(results.sides, labels, comparison));
}
