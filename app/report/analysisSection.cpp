/*
 * Builds the page section that explains each load's frame time as a sum of fitted cost terms.
 * AnalysisSection is the way in: it returns nothing for a run without analyses, and otherwise
 * joins one bar chart of all loads, a scatter plot per load and the notes in words. The code takes
 * the first point of an analysis as the load itself, so each analysis must have at least one
 * point. A point whose fitted time is not finite counts as not fitted and is left out of the
 * scatter plot.
 */
#include "app/report/analysisSection.h"

#include "app/figures/loadAnalysis.h"
#include "app/figures/numberText.h"
#include "app/records/analysis.h"
#include "app/report/frameCharts.h"
#include "app/report/html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double SCATTER_SIZE = 220;
// Kept free on all four sides, which leaves a square plot of 220 - 2 * 40 = 140 pixels.
constexpr double SCATTER_MARGIN = 40;
constexpr double BARS_WIDTH = 900;
constexpr double BARS_LABELS = 190;
constexpr double BARS_PLOT_LEFT = 200;
constexpr double BARS_PLOT_RIGHT = 860;
// The height of a load's row; its bar takes 8 pixels less.
constexpr double BAR_STEP = 26;

// The measured frame time of each fitted point against the fit's, on one
// scale: points on the diagonal are explained by the fit.
std::string FitScatter(const LoadAnalysis& analysis) {
  double highest = 0;
  for (const AnalysisPoint& point : analysis.points) {
    // A value that is not finite would spoil the scale, so the point is skipped here and again
    // when drawing.
    if (std::isfinite(point.fittedMicrosecs)) {
      highest = std::max({highest, point.measuredMicrosecs, point.fittedMicrosecs});
    }
  }
  // Five percent of headroom keeps the outermost point off the edge, and 1 avoids dividing by zero
  // when nothing was fitted.
  highest = highest > 0 ? highest * 1.05 : 1;
  const double plot = SCATTER_SIZE - 2 * SCATTER_MARGIN;
  // With a longest time of 20000 the scale ends at 21000, so 10500 microseconds lies at 40 + 70 =
  // 110.
  const auto x = [&](double microsecs) { return SCATTER_MARGIN + microsecs / highest * plot; };
  // Subtracted from the lower edge because y grows downwards in SVG.
  const auto y = [&](double microsecs) { return SCATTER_SIZE - SCATTER_MARGIN - microsecs / highest * plot; };
  std::string svg = SvgOpen(SCATTER_SIZE, SCATTER_SIZE, "measured against fitted frame times of " + analysis.load) +
                    "<rect x=\"" + Px(SCATTER_MARGIN) + "\" y=\"" + Px(SCATTER_MARGIN) + "\" width=\"" + Px(plot) +
                    "\" height=\"" + Px(plot) + "\" class=\"plot\"/>" +
                    SvgLine(x(0), y(0), x(highest), y(highest), "class=\"grid major\"") +
                    SvgText(SCATTER_SIZE / 2, SCATTER_SIZE - 8, "middle", "measured ms", " class=\"axis\"") +
                    SvgText(12, SCATTER_MARGIN - 8, "start", "fitted ms", " class=\"axis\"") +
                    SvgText(x(highest), y(0) + 14, "end", FormatMillisecs(highest), " class=\"axis\"");
  for (const AnalysisPoint& point : analysis.points) {
    if (std::isfinite(point.fittedMicrosecs)) {
      // The title element lets a browser name the point's load when the pointer rests on it.
      svg += "<circle cx=\"" + Px(x(point.measuredMicrosecs)) + "\" cy=\"" + Px(y(point.fittedMicrosecs)) +
             "\" r=\"4\" fill=\"" + RunColour(0) + "\"><title>" + Escape(point.load) + "</title></circle>";
    }
  }
  return svg + "</svg>";
}

// Gives 0 for a load that was not fitted, so its bar has no length and only the measured line
// remains.
double FittedOf(const LoadAnalysis& analysis) {
  const AnalysisPoint& load = analysis.points.front();
  return std::isfinite(load.fittedMicrosecs) ? load.fittedMicrosecs : 0;
}

// Each load's fitted frame time as a bar of the terms that make it up,
// beside a line at its measured frame time.
std::string TermBars(const std::vector<LoadAnalysis>& analyses) {
  double longest = 0;
  for (const LoadAnalysis& analysis : analyses) {
    // Takes in both measured and fitted times, so neither a bar nor a line can run past the plot.
    longest = std::max({longest, analysis.points.front().measuredMicrosecs, FittedOf(analysis)});
  }
  longest = longest > 0 ? longest : 1;
  const double height = RATE_TOP + BAR_STEP * static_cast<double>(analyses.size());
  std::string svg = SvgOpen(BARS_WIDTH, height + 8, "the terms of each load's frame time");
  double legendX = BARS_PLOT_LEFT;
  // The legend goes through the terms in the same order as the bars below.
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    const CostTermInfo& info = TermInfo(static_cast<CostTerm>(term));
    svg += "<rect x=\"" + Px(legendX) + "\" y=\"6\" width=\"12\" height=\"12\" fill=\"" + info.pColour + "\"/>" +
           SvgText(legendX + 16, 16, "start", info.pName);
    legendX += 110;
  }
  for (size_t i = 0; i < analyses.size(); ++i) {
    const LoadAnalysis& analysis = analyses[i];
    const double top = RATE_TOP + BAR_STEP * static_cast<double>(i);
    svg += SvgText(BARS_LABELS, top + 14, "end", analysis.load + ": " + analysis.verdict, " class=\"label\"");
    double x = BARS_PLOT_LEFT;
    const double frame = analysis.points.front().measuredMicrosecs;
    for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
      // The term's share of the fitted time, scaled to 660 pixels: a share of 0.5 of 8000
      // microseconds, with a longest time of 16000, is 165 pixels wide.
      const double width = analysis.shares[term] * FittedOf(analysis) / longest * (BARS_PLOT_RIGHT - BARS_PLOT_LEFT);
      // A term of zero or less draws nothing and does not move the next one.
      if (width > 0) {
        svg += "<rect x=\"" + Px(x) + "\" y=\"" + Px(top + 2) + "\" width=\"" + Px(width) + "\" height=\"" +
               Px(BAR_STEP - 8) + "\" fill=\"" + TermInfo(static_cast<CostTerm>(term)).pColour + "\"/>";
        x += width;
      }
    }
    const double measuredX = BARS_PLOT_LEFT + frame / longest * (BARS_PLOT_RIGHT - BARS_PLOT_LEFT);
    // Drawn after the bar so that it stays visible where the two overlap.
    svg += SvgLine(measuredX, top, measuredX, top + BAR_STEP - 4, "stroke=\"#222\" stroke-width=\"2\"");
  }
  return svg + "</svg>";
}

}  // namespace

std::string AnalysisSection(const RunResults& run) {
  if (run.analyses.empty()) {
    return "";
  }
  std::string html =
      "<h2>What bounds each load</h2>\n<p>Frame time = fixed + per draw + per triangle + per fragment shaded, "
      "fitted to the median frame times of each load and its variations; the fixed cost is the frame without "
      "objects (present, clear, overlay). Bars: the load's fitted frame time split into the terms, which add up "
      "to it (the black line is the frame time measured: the gap is the residual); points: measured against "
      "fitted frame time.</p>\n"
      "<div class=\"scroll\">" +
      TermBars(run.analyses) + "</div>\n<div class=\"wrap\">";
  for (const LoadAnalysis& analysis : run.analyses) {
    char rSquared[32];
    snprintf(rSquared, sizeof(rSquared), "R\u00b2 %.3f", analysis.fit.rSquared);
    // The load's name and verdict are escaped, while the formatted figure contains nothing that
    // needs it.
    html += "<figure><figcaption class=\"title\">" + Escape(analysis.load + ": " + analysis.verdict) + ", " +
            rSquared + "</figcaption>" + FitScatter(analysis) + "</figure>";
  }
  html += "</div>\n";
  // A loop of its own, so that the notes follow as paragraphs once the wrapping block of figures
  // is closed.
  for (const LoadAnalysis& analysis : run.analyses) {
    for (const std::string& note : AnalysisNotes(analysis, run)) {
      html += "<p>" + Escape(analysis.load + ": " + note) + "</p>\n";
    }
  }
  return html;
}
