/*
 * Builds two HTML fragments with inline SVG charts from an A/B run's slices. SlicesSection draws
 * one chart per load: RateRange finds the span of rates, Padded widens it into a Scale, and
 * TrialBand places each trial's strokes in a band of its own. SliceDriftSection draws one chart
 * for the whole run, with both sides' points and trend lines on a shared logarithmic scale. Both
 * use the same plot area, ValueY and ValueAxis, so a change to the CHART constants moves both
 * charts. A scale has to be complete before anything is drawn, since every position depends on it.
 */
#include "app/report/slicesSection.h"

#include "app/figures/drift.h"
#include "app/figures/numberText.h"
#include "app/figures/sliceTable.h"
#include "app/report/html.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double CHART_WIDTH = 900;
constexpr double CHART_HEIGHT = 200;
constexpr double CHART_LEFT = 70;
constexpr double CHART_RIGHT = 20;
constexpr double CHART_TOP = 12;
// Leaves room under the plot for the time labels, whose baseline lies 14 pixels below its edge.
constexpr double CHART_BOTTOM = 34;
// Room above and below the values, as a share of their range.
constexpr double CHART_MARGIN = 0.15;
// Between trials' bands, in pixels.
constexpr double BAND_GAP = 6;

// Where values and times fall in a chart.
struct Scale {
  // Frames per second in a load's chart, a logarithmic offset in the drift chart. ValueY divides
  // by high less low, so the two must differ; Padded sees to that.
  double low;
  double high;
};

double PlotWidth() {
  return CHART_WIDTH - CHART_LEFT - CHART_RIGHT;
}

// SVG's y grows downwards, so the high value lands on the top edge. The plot is 200 - 12 - 34 =
// 154 pixels high: on a scale from 100 to 200, the value 150 falls at 12 + 77 = 89.
double ValueY(const Scale& scale, double value) {
  const double height = CHART_HEIGHT - CHART_TOP - CHART_BOTTOM;
  return CHART_TOP + (scale.high - value) / (scale.high - scale.low) * height;
}

Scale Padded(double low, double high) {
  // Equal values would give a scale of no height, so 2 % of their size stands in for the range, or
  // 0.001 where that is larger. Low and high both 60 give a range of 1.2 and a scale from 59.82 to
  // 60.18.
  const double range = high > low ? high - low : std::max(0.02 * std::fabs(high), 1e-3);
  return {.low = low - CHART_MARGIN * range, .high = high + CHART_MARGIN * range};
}

std::string PlotFrame() {
  return "<rect x=\"" + Px(CHART_LEFT) + "\" y=\"" + Px(CHART_TOP) + "\" width=\"" + Px(PlotWidth()) + "\" height=\"" +
         Px(CHART_HEIGHT - CHART_TOP - CHART_BOTTOM) + "\" class=\"plot\"/>";
}

std::string ValueAxis(const Scale& scale, std::string (*pLabel)(double)) {
  std::string svg;
  // Grid lines at the bottom, middle and top of the padded scale, so the labels name the scale's
  // ends, not the lowest and highest value measured.
  for (double share : {0.0, 0.5, 1.0}) {
    const double value = scale.low + share * (scale.high - scale.low);
    const double y = ValueY(scale, value);
    svg += SvgLine(CHART_LEFT, y, CHART_WIDTH - CHART_RIGHT, y, "class=\"grid\"") +
           SvgText(CHART_LEFT - 6, y + 4, "end", pLabel(value), " class=\"axis\"");
  }
  return svg;
}

std::string FpsLabel(double fps) {
  return FormatFps(fps);
}

std::string OffsetLabel(double logOffset) {
  // Offsets are natural logarithms of a ratio; expm1 turns them back into a percentage, so 0.05
  // reads as about 5.13 %.
  return FormatTrend(100.0 * std::expm1(logOffset));
}

// The trial's stretch of the load: its first slice's start to its last's end.
bool TrialSpan(const AbLoadTrial& trial, double* pStart, double* pEnd) {
  // The outputs are left untouched here; they mean something only when the function returns true.
  if (trial.slices.empty()) {
    return false;
  }
  *pStart = INFINITY;
  *pEnd = -INFINITY;
  for (const SliceRecord& slice : trial.slices) {
    *pStart = std::min(*pStart, slice.startSeconds);
    *pEnd = std::max(*pEnd, slice.endSeconds);
  }
  // A span of no length counts as none, because TrialBand divides by it.
  return *pEnd > *pStart;
}

// The rates of the load's slices that have frames, low and high.
bool RateRange(const AbLoad& load, double* pLow, double* pHigh) {
  *pLow = INFINITY;
  *pHigh = 0;
  // Takes in both sides and the cut slices too, so that the dashed strokes also fit the scale.
  for (const AbLoadTrial& trial : load.trials) {
    for (const SliceRecord& slice : trial.slices) {
      const double rate = SliceRate(slice);
      if (std::isfinite(rate)) {
        *pLow = std::min(*pLow, rate);
        *pHigh = std::max(*pHigh, rate);
      }
    }
  }
  return *pHigh > 0;
}

// One trial's band and its slices, in the band from left to right.
std::string TrialBand(const AbLoadTrial& trial, const Scale& scale, double left, double right) {
  double start = 0;
  double end = 0;
  if (!TrialSpan(trial, &start, &end)) {
    // The trial's place stays blank: the caller sets each band's position by index, so the others
    // don't move up.
    return "";
  }
  const double bottom = CHART_HEIGHT - CHART_BOTTOM;
  std::string svg = "<rect x=\"" + Px(left) + "\" y=\"" + Px(CHART_TOP) + "\" width=\"" + Px(right - left) +
                    "\" height=\"" + Px(bottom - CHART_TOP) + "\" class=\"stripe\"/>";
  svg += SvgText((left + right) / 2, bottom + 14, "middle",
                 "trial " + std::to_string(trial.trial) + ", " + FormatNumber("%.1f", start / 60) + " min",
                 " class=\"axis\"");
  // Stretches the trial's own seconds over the band. With a span from 60 to 180 s and a band from
  // 70 to 470, second 90 falls at 70 + 30 / 120 * 400 = 170.
  const auto x = [&](double seconds) {
    return left + (seconds - start) / (end - start) * (right - left);
  };
  for (const SliceRecord& slice : trial.slices) {
    const double rate = SliceRate(slice);
    if (!std::isfinite(rate)) {
      // A slice without a finite rate has no height to be drawn at and leaves a gap in the band.
      continue;
    }
    const double y = ValueY(scale, rate);
    svg += SvgLine(x(slice.startSeconds), y, x(slice.endSeconds), y,
                   std::string("stroke=\"") + RunColour(slice.side) + "\" stroke-width=\"3\"" +
                       (slice.complete ? "" : " stroke-dasharray=\"3,3\""));
  }
  return svg;
}

std::string LoadChart(const AbLoad& load) {
  double low = 0;
  double high = 0;
  if (!RateRange(load, &low, &high)) {
    return "";
  }
  const Scale scale = Padded(low, high);
  std::string svg = SvgOpen(CHART_WIDTH, CHART_HEIGHT, load.name + ": slice rates over time") + PlotFrame() +
                    ValueAxis(scale, FpsLabel);
  const double bands = static_cast<double>(std::max<size_t>(load.trials.size(), 1));
  // Equal widths whatever the trials' durations, with gaps only between bands. Three trials get
  // (810 - 12) / 3 = 266 pixels each, starting at 70, 342 and 614; the last ends at 880, the
  // plot's right edge.
  const double bandWidth = (PlotWidth() - BAND_GAP * (bands - 1)) / bands;
  for (size_t i = 0; i < load.trials.size(); ++i) {
    const double left = CHART_LEFT + static_cast<double>(i) * (bandWidth + BAND_GAP);
    svg += TrialBand(load.trials[i], scale, left, left + bandWidth);
  }
  return svg + "</svg>";
}

// Returns plain text, which SlicesSection escapes; markup added here would show as characters.
std::string LoadCaption(const SliceLoadComparison& compared) {
  if (compared.estimate.significance == NOT_COMPARED) {
    return "not compared" + (compared.failed.empty() ? std::string() : ": " + compared.failed);
  }
  return "B/A " + FormatNumber("%.3f", compared.estimate.ratio) + " (" + IntervalText(compared.estimate) + "), " +
         std::to_string(compared.pairs) + " pairs in " + std::to_string(compared.trials) + " trials; wander " +
         FormatPercent(compared.wanderPercent) + ", the machine's swings " +
         FormatPercent(compared.machineSwingPercent);
}

std::string DriftPoints(const AbResults& results, AbSide side, double lastMinute, const Scale& scale) {
  std::string svg;
  // Needs lastMinute above zero, which SliceDriftSection ensures by starting it at 0.1.
  const auto x = [&](double minutes) {
    return CHART_LEFT + minutes / lastMinute * PlotWidth();
  };
  for (const DriftPoint& point : SideDriftPoints(results, side)) {
    svg += "<circle cx=\"" + Px(x(point.minutes)) + "\" cy=\"" + Px(ValueY(scale, point.logOffset)) +
           "\" r=\"2\" fill=\"" + RunColour(side) + "\" fill-opacity=\"0.5\"/>";
  }
  return svg;
}

std::string DriftLine(const SideDrift& drift, AbSide side, double lastMinute, const Scale& scale) {
  if (!std::isfinite(drift.trendPercentPerMinute)) {
    return "";
  }
  // The trend is a percentage per minute but the chart is logarithmic, where steady growth is a
  // straight line: 1 % a minute becomes a slope of about 0.00995. Two end points therefore
  // suffice, the intercept at minute 0 and the value at lastMinute.
  const double slope = std::log1p(drift.trendPercentPerMinute / 100.0);
  return SvgLine(CHART_LEFT, ValueY(scale, drift.intercept), CHART_LEFT + PlotWidth(),
                 ValueY(scale, drift.intercept + slope * lastMinute),
                 std::string("stroke=\"") + RunColour(side) + "\" stroke-width=\"2\" stroke-dasharray=\"6,4\"");
}

std::string SidesLegend(const AbResults& results) {
  return Legend({AbSideLabel(results.sides[SIDE_A]), AbSideLabel(results.sides[SIDE_B])});
}

}  // namespace

std::string SlicesSection(const AbResults& results, const SliceComparison& comparison) {
  std::string html =
      "<h2>Slices</h2>\n" + SidesLegend(results) +
      "<p>Each slice's rate (its counted frames over their times) over the time it ran; each trial on a band of its "
      "own, from its first slice of the load to its last. Dashed: a slice cut short, in no figure.</p>\n";
  // The comparison's loads are matched by index, so it must hold an entry for each of the results'
  // loads, in the same order.
  for (size_t i = 0; i < results.loads.size(); ++i) {
    const AbLoad& load = results.loads[i];
    html += "<h3>" + Escape(load.name) + "</h3>\n<p>" + Escape(LoadCaption(comparison.loads[i])) + "</p>\n";
    const std::string chart = LoadChart(load);
    html += chart.empty() ? "<p>No slice of it has frames.</p>\n" : "<div class=\"scroll\">" + chart + "</div>\n";
  }
  return html;
}

std::string SliceDriftSection(const AbResults& results, const SliceComparison& comparison) {
  double low = INFINITY;
  double high = -INFINITY;
  double lastMinute = 0.1;
  // Both sides go into one range, so that their points and trends can be compared by eye.
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    for (const DriftPoint& point : SideDriftPoints(results, static_cast<AbSide>(side))) {
      low = std::min(low, point.logOffset);
      high = std::max(high, point.logOffset);
      lastMinute = std::max(lastMinute, point.minutes);
    }
  }
  std::string html = "<h2>Drift</h2>\n";
  // Without a single point, low and high keep their opposite infinities and the test fails.
  if (!(high >= low)) {
    return html + "<p>No slice to show.</p>\n";
  }
  // Keeps the latest points off the right edge. It has to come before the labels, points and trend
  // lines, which all use the stretched value: a last point at minute 10 gives an axis of 10.5
  // minutes.
  lastMinute *= 1.05;
  const Scale scale = Padded(low, high);
  std::string svg = SvgOpen(CHART_WIDTH, CHART_HEIGHT, "both sides' slices against their loads' means over the run") +
                    PlotFrame() + ValueAxis(scale, OffsetLabel);
  for (double share : {0.0, 0.5, 1.0}) {
    svg += SvgText(CHART_LEFT + share * PlotWidth(), CHART_HEIGHT - CHART_BOTTOM + 14, "middle",
                   FormatNumber("%.1f", share * lastMinute) + " min", " class=\"axis\"");
  }
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    // SVG paints in order, so each side's trend lies over its own points.
    svg += DriftPoints(results, static_cast<AbSide>(side), lastMinute, scale) +
           DriftLine(comparison.drift.sides[side], static_cast<AbSide>(side), lastMinute, scale);
  }
  const SliceDrift& drift = comparison.drift;
  const std::string trends = "A " + FormatTrend(drift.sides[SIDE_A].trendPercentPerMinute) + " a minute, B " +
                             FormatTrend(drift.sides[SIDE_B].trendPercentPerMinute) + " a minute";
  html += SidesLegend(results) +
          "<p>Each complete slice's rate against its load's mean on its side, at the time it ran; dashed, each side's "
          "least-squares trend: " +
          Escape(trends) + ".</p>\n<div class=\"scroll\">" + svg + "</svg></div>\n";
  // The comparison decides whether the sides drifted apart; the ratio's trend is shown only in
  // that case.
  html += drift.apart ? "<p class=\"warning\">The sides drifted apart: the ratio moved during the run, B/A " +
                           Escape(FormatTrend(drift.ratioTrendPercentPerMinute)) + " a minute.</p>\n"
                      : "<p>The slices interleaved, so what the machine's speed did fell on both sides alike.</p>\n";
  return html;
}
