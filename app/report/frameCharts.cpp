/*
 * Draws the charts of frame rates and frame times as inline SVG, for one run or for several side
 * by side. ChartSections puts the sections together: one chart of rates with a row per load, then
 * panels for each load and run, which SmallMultiples lays out and Panel draws by kind. A ChartRow
 * holds one load's results by run, null where that run has none, and the position also picks the
 * colour and the label. Scales are worked out first, over all the data that shares them, and then
 * passed to the drawing functions.
 */
#include "app/report/frameCharts.h"

#include "app/figures/numberText.h"
#include "app/figures/runFigures.h"
#include "app/report/html.h"
#include "app/report/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int HISTOGRAM_BINS = 40;

// ---------------------------------------------------------------------------
// Frame rate per load, on a logarithmic axis so that loads of 2 and of 2000
// frames per second both read; the whisker spans the repeats' frame rates.


// The frame-rate chart.
constexpr double RATE_WIDTH = 900;
constexpr double RATE_LABELS = 190;
constexpr double RATE_PLOT_LEFT = 200;
constexpr double RATE_PLOT_RIGHT = 780;
// The height given to one run within a load's row; RateRow and FrameRateChart both build on it, so
// the rows grow with the number of runs.
constexpr double RATE_RUN_STEP = 16;

// The ends are powers of ten, as exponents: 1 and 3 mean 10 to 1000 frames per second. They must
// differ, since RateX divides by their distance.
struct LogAxis {
  double lowDecade;
  double highDecade;
};

// On an axis from 1 to 1000, a rate of 100 lies two thirds along: 200 + 2 / 3 x 580 = 586.7. The
// rate must be above zero, as it goes through a logarithm.
double RateX(const LogAxis& axis, double fps) {
  const double position = (std::log10(fps) - axis.lowDecade) / (axis.highDecade - axis.lowDecade);
  return RATE_PLOT_LEFT + position * (RATE_PLOT_RIGHT - RATE_PLOT_LEFT);
}

LogAxis RateAxis(const std::vector<ChartRow>& rows) {
  double lowest = INFINITY;
  double highest = 0;
  for (const ChartRow& row : rows) {
    for (const LoadResult* pLoad : row.pResults) {
      if (pLoad == nullptr) {
        continue;
      }
      // Takes the repeats' rates rather than the means, so that the whiskers' ends fit on the axis
      // too.
      for (double fps : RepeatFps(*pLoad)) {
        lowest = std::min(lowest, fps);
        highest = std::max(highest, fps);
      }
    }
  }
  // No load was measured, and lowest is still infinite; an axis from 1 to 10 keeps the grid
  // drawable.
  if (!(highest > 0)) {
    return {.lowDecade = 0, .highDecade = 1};
  }
  // Rounded outwards to whole decades: rates from 45 to 230 give 1 and 3, an axis from 10 to 1000.
  LogAxis axis = {.lowDecade = std::floor(std::log10(lowest)), .highDecade = std::ceil(std::log10(highest))};
  // Rates that all equal one power of ten would give an axis without length. A lone 100 gives 2
  // and 2, widened to 2 and 3.
  if (axis.highDecade <= axis.lowDecade) {
    axis.highDecade = axis.lowDecade + 1;
  }
  return axis;
}

std::string RateGrid(const LogAxis& axis, double bottom) {
  std::string svg;
  for (double decade = axis.lowDecade; decade <= axis.highDecade; decade += 1) {
    for (double step : {1.0, 2.0, 5.0}) {
      const double fps = step * std::pow(10.0, decade);
      // Ends the grid on the axis's last decade: up to 1000, the line at 1000 is drawn and 2000
      // stops the loop. The small allowance keeps rounding in the power and the logarithm from
      // dropping that last line.
      if (std::log10(fps) > axis.highDecade + 1e-9) {
        break;
      }
      const double x = RateX(axis, fps);
      svg += SvgLine(x, RATE_TOP - 4, x, bottom, step == 1.0 ? "class=\"grid major\"" : "class=\"grid\"");
      char label[32];
      snprintf(label, sizeof(label), "%g", fps);
      svg += SvgText(x, RATE_TOP - 10, "middle", label, " class=\"axis\"");
    }
  }
  return svg;
}

std::string RateRow(const ChartRow& row, const LogAxis& axis, double top) {
  // This is the row's own count, while FrameRateChart sets the row's height from the number of
  // labels; the two must be equal or rows overlap or gape.
  const size_t runs = row.pResults.size();
  std::string svg = SvgText(RATE_LABELS, top + 4 + RATE_RUN_STEP * static_cast<double>(runs) / 2, "end", row.name,
                            " class=\"label\"");
  for (size_t run = 0; run < runs; ++run) {
    const LoadResult* pLoad = row.pResults[run];
    const double y = top + 8 + RATE_RUN_STEP * static_cast<double>(run);
    if (pLoad == nullptr) {
      svg += SvgText(RATE_PLOT_LEFT + 4, y + 4, "start", "missing", " class=\"missing\"");
      continue;
    }
    const std::vector<double> rates = RepeatFps(*pLoad);
    // Both ends are dereferenced below, so a load that has a result must have at least one repeat.
    // With a single repeat the whisker has no length and the dot stands alone.
    const auto [pLowest, pHighest] = std::minmax_element(rates.begin(), rates.end());
    const std::string colour = RunColour(run);
    svg += SvgLine(RateX(axis, *pLowest), y, RateX(axis, *pHighest), y,
                   "stroke=\"" + colour + "\" stroke-width=\"3\"");
    svg += "<circle cx=\"" + Px(RateX(axis, pLoad->statistics.meanFps)) + "\" cy=\"" + Px(y) +
           "\" r=\"6\" fill=\"" + colour + "\"/>";
    svg += SvgText(RATE_PLOT_RIGHT + 8, y + 4, "start",
                   FormatFps(pLoad->statistics.meanFps) + " \u00b1" + FormatPercent(pLoad->spreadPercent));
  }
  return svg;
}

std::string FrameRateChart(const std::vector<ChartRow>& rows, size_t runs) {
  // Two runs make a row of 8 + 2 x 16 = 40, with their marks at 8 and 24 below its top.
  const double rowHeight = 8 + RATE_RUN_STEP * static_cast<double>(runs);
  const double bottom = RATE_TOP + rowHeight * static_cast<double>(rows.size());
  const LogAxis axis = RateAxis(rows);
  std::string svg = SvgOpen(RATE_WIDTH, bottom + 8, "frame rate per load") + RateGrid(axis, bottom);
  for (size_t i = 0; i < rows.size(); ++i) {
    const double top = RATE_TOP + rowHeight * static_cast<double>(i);
    // The stripe goes in before the row's own marks, which would otherwise lie beneath it. Every
    // second row has one, beginning with the second.
    if (i % 2 == 1) {
      svg += "<rect x=\"0\" y=\"" + Px(top) + "\" width=\"" + Px(RATE_WIDTH) + "\" height=\"" + Px(rowHeight) +
             "\" class=\"stripe\"/>";
    }
    svg += RateRow(rows[i], axis, top);
  }
  return svg + "</svg>";
}

// ---------------------------------------------------------------------------
// Small multiples: one panel per load and run, side by side.


// Each pixel column shows the shortest and the longest frame that falls in it,
// so that no spike disappears however many frames there are.
std::string FrameTimePanel(const LoadResult& load, double highestMicrosecs, const std::string& colour) {
  const double totalSeconds = load.statistics.seconds;
  const double width = PlotWidth();
  const double height = PlotHeight();
  const int columns = static_cast<int>(width);
  // The infinities mark a column as empty: any frame time replaces them.
  std::vector<double> lowest(static_cast<size_t>(columns), INFINITY);
  std::vector<double> highest(static_cast<size_t>(columns), -INFINITY);
  std::string boundaries;
  double elapsedMicrosecs = 0;
  for (size_t repeat = 0; repeat < load.repeats.size(); ++repeat) {
    // Drawn before the repeat's frames are added, so the line falls where the earlier repeats end.
    // The first repeat has none.
    if (repeat > 0) {
      const double x = PANEL_LEFT + elapsedMicrosecs / 1e6 / totalSeconds * width;
      boundaries += SvgLine(x, PANEL_TOP, x, PANEL_TOP + height, "class=\"boundary\"");
    }
    for (double microsecs : load.repeats[repeat].frameMicrosecs) {
      elapsedMicrosecs += microsecs;
      // A frame counts in the column where it ends. The last one ends at the load's total time,
      // which would give a column just past the plot, so it is held to the last: in a plot 300
      // wide, 300 becomes 299.
      const int column = std::min(columns - 1, static_cast<int>(elapsedMicrosecs / 1e6 / totalSeconds * width));
      lowest[static_cast<size_t>(column)] = std::min(lowest[static_cast<size_t>(column)], microsecs);
      highest[static_cast<size_t>(column)] = std::max(highest[static_cast<size_t>(column)], microsecs);
    }
  }
  std::string points;
  for (int column = 0; column < columns; ++column) {
    // No frame ended here, which happens when one frame spans several columns. The column is
    // skipped and the line runs straight on to the next point.
    if (highest[static_cast<size_t>(column)] < 0) {
      continue;
    }
    const double x = PANEL_LEFT + column + 0.5;
    // Longest first, then shortest, so the line makes a vertical stroke through the column between
    // its two extremes.
    for (double microsecs : {highest[static_cast<size_t>(column)], lowest[static_cast<size_t>(column)]}) {
      // highestMicrosecs is the longest frame of the whole row, so panels of one load compare by
      // eye, and a frame that long touches the top.
      points += Px(x) + "," + Px(PANEL_TOP + height - microsecs / highestMicrosecs * height) + " ";
    }
  }
  char seconds[32];
  snprintf(seconds, sizeof(seconds), "%.1f s", totalSeconds);
  return SvgOpen(PANEL_WIDTH, PANEL_HEIGHT, "frame times of " + load.name) +
         PanelFrame(FormatMillisecs(highestMicrosecs) + " ms", "0 s", seconds) + boundaries +
         "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" + points + "\"/></svg>";
}

struct Range {
  double low;
  double high;
};

std::string HistogramPanel(const LoadResult& load, const Range& range, const std::string& colour) {
  std::vector<uint32_t> counts(HISTOGRAM_BINS, 0);
  for (const RepeatResult& repeat : load.repeats) {
    for (double microsecs : repeat.frameMicrosecs) {
      // From 10 to 20 ms a bin is 0.25 ms wide, so a frame of 12.6 ms falls in bin 10. The longest
      // frame itself works out at 40, one too many, and the clamp counts it in bin 39.
      const int bin = static_cast<int>((microsecs - range.low) / (range.high - range.low) * HISTOGRAM_BINS);
      counts[static_cast<size_t>(std::clamp(bin, 0, HISTOGRAM_BINS - 1))] += 1;
    }
  }
  const uint32_t most = *std::max_element(counts.begin(), counts.end());
  const double binWidth = PlotWidth() / HISTOGRAM_BINS;
  std::string bars;
  for (int bin = 0; bin < HISTOGRAM_BINS; ++bin) {
    // Heights are relative to the fullest bin, which fills the plot. The test below leaves out
    // empty bins.
    const double barHeight = static_cast<double>(counts[static_cast<size_t>(bin)]) / most * PlotHeight();
    if (barHeight > 0) {
      // Half a unit in and one unit narrower, which leaves a gap of one between neighbouring bars.
      bars += "<rect x=\"" + Px(PANEL_LEFT + bin * binWidth + 0.5) + "\" y=\"" +
              Px(PANEL_TOP + PlotHeight() - barHeight) + "\" width=\"" + Px(binWidth - 1) + "\" height=\"" +
              Px(barHeight) + "\" fill=\"" + colour + "\"/>";
    }
  }
  char share[32];
  // Labels the top of the scale with the fullest bin's share of the load's frames: 30 of 120
  // frames read 25%. Because each panel is scaled to its own fullest bin, this label is needed to
  // compare bar heights between runs.
  snprintf(share, sizeof(share), "%.0f%%", 100.0 * most / load.statistics.frames);
  return SvgOpen(PANEL_WIDTH, PANEL_HEIGHT, "frame-time histogram of " + load.name) +
         PanelFrame(share, FormatMillisecs(range.low) + " ms", FormatMillisecs(range.high) + " ms") + bars + "</svg>";
}

// The frame times of a row's runs, so that its panels share their scales.
Range RowRange(const ChartRow& row) {
  Range range = {.low = INFINITY, .high = 0};
  for (const LoadResult* pLoad : row.pResults) {
    if (pLoad != nullptr) {
      range.low = std::min(range.low, pLoad->statistics.minMicrosecs);
      range.high = std::max(range.high, pLoad->statistics.maxMicrosecs);
    }
  }
  // Frames that all took the same time would leave a range of zero width, by which the histogram
  // divides. 10 ms becomes 9.9 to 10.1 ms. A row without results ends up with infinite values,
  // which go unread because Panel returns before using them.
  if (range.high <= range.low) {
    range = {.low = range.low * 0.99, .high = range.low * 1.01};
  }
  return range;
}

// ---------------------------------------------------------------------------
// Frames rendered and shown over the run: each a rate per slice of time,
// the display's shown frames at the times it gave.


constexpr int RATE_SLICES = 60;

// Frames per second in each slice of the load's time, from the times at which
// they happened (microseconds from the load's first repeat's start).
std::vector<double> RatePerSlice(const std::vector<double>& eventMicrosecs, double totalMicrosecs) {
  std::vector<double> counts(RATE_SLICES, 0);
  const double sliceMicrosecs = totalMicrosecs / RATE_SLICES;
  for (double microsecs : eventMicrosecs) {
    const int slice = static_cast<int>(microsecs / sliceMicrosecs);
    if (slice >= 0 && slice < RATE_SLICES) {
      // Each event adds the rate it stands for, so the sums are already frames per second. A load
      // of 30 s has slices of 0.5 s and each frame adds 2: 30 frames in a slice make 60.
      counts[static_cast<size_t>(slice)] += 1e6 / sliceMicrosecs;
    }
  }
  return counts;
}

// When each frame was rendered and shown, the repeats one after the other.
void RenderedAndShownTimes(const LoadResult& load, std::vector<double>* pRendered, std::vector<double>* pShown) {
  double repeatStart = 0;
  for (const RepeatResult& repeat : load.repeats) {
    double elapsed = repeatStart;
    for (double microsecs : repeat.frameMicrosecs) {
      // Added before the time is stored, so a frame counts as rendered when it ends.
      elapsed += microsecs;
      pRendered->push_back(elapsed);
    }
    for (double shownAt : repeat.present.shownAtMicrosecs) {
      // A frame's word that came after the repeat's end belongs to it still.
      pShown->push_back(repeatStart + std::min(shownAt, elapsed - repeatStart));
    }
    // The next repeat starts where this one's frames end, so pauses between repeats do not appear
    // on the axis.
    repeatStart = elapsed;
  }
}

std::string RatePolyline(const std::vector<double>& rates, double highest, const std::string& style) {
  std::string points;
  const double step = PlotWidth() / RATE_SLICES;
  for (size_t slice = 0; slice < rates.size(); ++slice) {
    const double y = PANEL_TOP + PlotHeight() - rates[slice] / highest * PlotHeight();
    // Each rate stands at the middle of its slice. The value highest must be above zero, as the
    // heights are divided by it.
    points += Px(PANEL_LEFT + step * (static_cast<double>(slice) + 0.5)) + "," + Px(y) + " ";
  }
  return "<polyline fill=\"none\" " + style + " points=\"" + points + "\"/>";
}

std::string RenderedShownPanel(const LoadResult& load, const std::string& colour) {
  // Tells a display that gave no word from one that showed no frames; a flat line at zero would
  // claim the latter.
  if (!load.present.reported) {
    return "<div class=\"absent\">the display said nothing of its frames</div>";
  }
  std::vector<double> rendered;
  std::vector<double> shown;
  RenderedAndShownTimes(load, &rendered, &shown);
  const double totalMicrosecs = load.statistics.seconds * 1e6;
  const std::vector<double> renderedRates = RatePerSlice(rendered, totalMicrosecs);
  const std::vector<double> shownRates = RatePerSlice(shown, totalMicrosecs);
  // Starting at 1 keeps the division in RatePolyline sound when no slice holds a frame. Both
  // curves share the one maximum, so a gap between them shows frames that were not shown.
  double highest = 1;
  for (double rate : renderedRates) {
    highest = std::max(highest, rate);
  }
  for (double rate : shownRates) {
    highest = std::max(highest, rate);
  }
  char seconds[32];
  snprintf(seconds, sizeof(seconds), "%.1f s", load.statistics.seconds);
  return SvgOpen(PANEL_WIDTH, PANEL_HEIGHT, "frames rendered and shown of " + load.name) +
         PanelFrame(FormatFps(highest) + "/s", "0 s", seconds) +
         RatePolyline(renderedRates, highest, "stroke=\"" + colour + "\" stroke-width=\"1.5\"") +
         RatePolyline(shownRates, highest, "class=\"shown\"") + "</svg>";
}

enum PanelKind { FIRST_PANEL_KIND = 0, FRAME_TIMES = 0, HISTOGRAM, RENDERED_SHOWN, NUM_PANEL_KINDS };

std::string Panel(const ChartRow& row, size_t run, const Range& range, PanelKind kind) {
  const LoadResult* pLoad = row.pResults[run];
  if (pLoad == nullptr) {
    return "<div class=\"absent\">not measured</div>";
  }
  switch (kind) {
    case FRAME_TIMES:
      return FrameTimePanel(*pLoad, range.high, RunColour(run));
    case HISTOGRAM:
      return HistogramPanel(*pLoad, range, RunColour(run));
    // RENDERED_SHOWN comes through here, and so would a kind added later, which therefore needs a
    // case of its own.
    default:
      return RenderedShownPanel(*pLoad, RunColour(run));
  }
}

bool AnyFramesShownReported(const std::vector<ChartRow>& rows) {
  for (const ChartRow& row : rows) {
    for (const LoadResult* pLoad : row.pResults) {
      // One load that reported is enough for the section to appear; the others then show their
      // text in place of a panel.
      if (pLoad != nullptr && pLoad->present.reported) {
        return true;
      }
    }
  }
  return false;
}

// One run's panels wrap like text, each under its load's name; several runs'
// panels stand in a row per load, each under its run's label.
std::string SmallMultiples(const std::vector<ChartRow>& rows, const std::vector<std::string>& labels,
                           PanelKind kind) {
  // The number of labels, not of results, chooses the layout. With one run the load's name is the
  // caption; with several, each row must hold no more results than there are labels, since labels
  // are read by the result's position.
  if (labels.size() == 1) {
    std::string html = "<div class=\"wrap\">";
    for (const ChartRow& row : rows) {
      html += "<figure><figcaption class=\"title\">" + Escape(row.name) + "</figcaption>" +
              Panel(row, 0, RowRange(row), kind) + "</figure>";
    }
    return html + "</div>\n";
  }
  std::string html;
  for (const ChartRow& row : rows) {
    // Worked out once per load and handed to each run's panel, which is what makes the panels of a
    // load share their scale and bins.
    const Range range = RowRange(row);
    html += "<div class=\"row\"><div class=\"name\">" + Escape(row.name) + "</div>";
    for (size_t run = 0; run < row.pResults.size(); ++run) {
      html += "<figure><figcaption>" + Escape(labels[run]) + "</figcaption>" + Panel(row, run, range, kind) +
              "</figure>";
    }
    html += "</div>\n";
  }
  return html;
}

// Only where a display said which frames it showed.
std::string RenderedShownSection(const std::vector<ChartRow>& rows, const std::vector<std::string>& labels) {
  // Leaves out heading and text too, rather than printing a section full of panels without data.
  if (!AnyFramesShownReported(rows)) {
    return "";
  }
  return "<h2>Frames rendered and shown</h2>\n<p>Frames per second in each sixtieth of a load's time: rendered "
         "(solid, the run's colour) and shown by the display at the times it reported (dashed); frames rendered "
         "and not shown were dropped unseen. Each panel has its own scale.</p>\n" +
         SmallMultiples(rows, labels, RENDERED_SHOWN);
}

}  // namespace

// The legend stands once, under the first heading; the later sections rely on the same colours by
// run and do not repeat it. The section on shown frames comes last and may be empty.
std::string ChartSections(const std::vector<ChartRow>& rows, const std::vector<std::string>& labels) {
  return "<h2>Frame rate per load</h2>\n" + Legend(labels) +
         "<p>Dots: each load's mean frame rate (frames / seconds); whiskers: the lowest to the highest of its "
         "repeats. Logarithmic axis.</p>\n<div class=\"scroll\">" +
         FrameRateChart(rows, labels.size()) +
         "</div>\n<h2>Frame times over the run</h2>\n"
         "<p>Each load's measured frames in order, repeats one after the other (dashed lines between them); "
         "the panels of a load share their scale.</p>\n" +
         SmallMultiples(rows, labels, FRAME_TIMES) +
         "<h2>Frame-time histograms</h2>\n<p>Share of the frames per frame time; the panels of a load share their "
         "bins.</p>\n" +
         SmallMultiples(rows, labels, HISTOGRAM) + RenderedShownSection(rows, labels);
}
