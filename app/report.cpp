/*
 * Turns benchmark results into complete HTML pages with the style and SVG charts inline: one page
 * for a single run, one for several runs compared. Both entry points first build chart rows, one
 * per load, with a result pointer for each run, and hand them to the chart functions, which return
 * markup as strings. A run's index is the shared key: it picks the result in a row, the label, the
 * colour and the table column, so runs, labels and results must stand in the same order. The rows
 * only borrow the results, which must stay in place until the page string is built.
 */
#include "app/report.h"

#include "app/resultsFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const runColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                  "#9467bd", "#8c564b", "#e377c2", "#17becf"};

// The panels of the small multiples, in pixels.
constexpr double PANEL_WIDTH = 360;
// Together with the margins below, this leaves a plot of 360 - 60 - 8 = 292 by 130 - 8 - 20 = 102
// pixels. The .absent rule in pageStyle repeats 360 and 130 by hand, so that a placeholder fills
// the same space as a panel; change them together.
constexpr double PANEL_HEIGHT = 130;
// Room for the scale's labels, which end 4 pixels left of the plot.
constexpr double PANEL_LEFT = 60;
constexpr double PANEL_RIGHT = 8;
constexpr double PANEL_TOP = 8;
constexpr double PANEL_BOTTOM = 20;
constexpr int HISTOGRAM_BINS = 40;

// The frame-rate chart.
constexpr double RATE_WIDTH = 900;
// Load names end here, 10 pixels before the plot begins.
constexpr double RATE_LABELS = 190;
constexpr double RATE_PLOT_LEFT = 200;
// The 120 pixels from here to RATE_WIDTH hold each run's mean and spread as text.
constexpr double RATE_PLOT_RIGHT = 780;
// Leaves space above the rows for the axis figures, whose baseline is at 28 - 10 = 18.
constexpr double RATE_TOP = 28;
// The vertical distance between two runs of one load; a row is 8 pixels more than its runs need,
// so two runs make a row of 40.
constexpr double RATE_RUN_STEP = 16;

// A load and what each run measured of it (null where a run lacks it).
struct ChartRow {
  std::string name;
  // Indexed by run, with a null entry holding the place of a missing result so that later runs
  // keep their index. The pointers are not owned.
  std::vector<const LoadResult*> pResults;
};

// Makes plain text fit for both element content and quoted attributes. It must be applied exactly
// once: a second pass would turn "&lt;" into "&amp;lt;". Bytes of multi-byte UTF-8 characters
// match none of the cases and pass through unchanged.
std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A coordinate or size in an SVG attribute.
std::string Px(double value) {
  // One decimal is a tenth of a pixel, which keeps the markup short: 586.67 becomes "586.7". The
  // decimal sign follows the C locale, and SVG needs it to be a point.
  char text[32];
  snprintf(text, sizeof(text), "%.1f", value);
  return text;
}

// Only the text is escaped. The anchor and the extra attributes go in as they are, and extra must
// begin with a space because it directly follows a closing quote.
std::string SvgText(double x, double y, const std::string& anchor, const std::string& text,
                    const std::string& extra = "") {
  return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         Escape(text) + "</text>";
}

// The style is one or more finished attributes, inserted unescaped; unlike the extra of SvgText it
// needs no leading space.
std::string SvgLine(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) + "\" " + style +
         "/>";
}

// The viewBox equals the size, so one unit in the drawing is one pixel. The caller must append the
// closing svg tag.
std::string SvgOpen(double width, double height, const std::string& label) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(width) + "\" height=\"" + Px(height) +
         "\" viewBox=\"0 0 " + Px(width) + " " + Px(height) + "\" role=\"img\" aria-label=\"" + Escape(label) + "\">";
}

// Gives one mean rate per repeat, from which the axis takes its limits and the whisker its ends.
std::vector<double> RepeatRates(const LoadResult& load) {
  std::vector<double> rates;
  for (const FrameStatistics& repeat : load.repeatStatistics) {
    rates.push_back(repeat.meanFps);
  }
  return rates;
}

// ---------------------------------------------------------------------------
// Frame rate per load, on a logarithmic axis so that loads of 2 and of 2000
// frames per second both read; the whisker spans the repeats' frame rates.

struct LogAxis {
  // Both ends are exponents of ten: 1 and 4 stand for an axis from 10 to 10000 frames per second.
  // The high end must exceed the low one, since RateX divides by their difference.
  double lowDecade;
  double highDecade;
};

// Maps a rate to its x position by its logarithm, so the rate must be above zero. On an axis from
// 0 to 3, 100 frames per second lies at 2/3 of the 580 pixels: 200 + 386.7 = 586.7.
double RateX(const LogAxis& axis, double fps) {
  const double position = (std::log10(fps) - axis.lowDecade) / (axis.highDecade - axis.lowDecade);
  return RATE_PLOT_LEFT + position * (RATE_PLOT_RIGHT - RATE_PLOT_LEFT);
}

// Rounds the extremes of the repeats' rates outwards to whole powers of ten, over every run and
// load, so that the rows share one axis. Rates from 45 to 2300 give the exponents 1 and 4.
LogAxis RateAxis(const std::vector<ChartRow>& rows) {
  double lowest = INFINITY;
  double highest = 0;
  for (const ChartRow& row : rows) {
    for (const LoadResult* pLoad : row.pResults) {
      if (pLoad == nullptr) {
        continue;
      }
      for (double fps : RepeatRates(*pLoad)) {
        lowest = std::min(lowest, fps);
        highest = std::max(highest, fps);
      }
    }
  }
  // Without a rate above zero the lowest may still be infinite, and its logarithm would be no use
  // as a limit; an axis from 1 to 10 stands in.
  if (!(highest > 0)) {
    return {0, 1};
  }
  LogAxis axis = {std::floor(std::log10(lowest)), std::ceil(std::log10(highest))};
  // If every rate is exactly 100, floor and ceiling both give 2. Widening the axis to 3 keeps
  // RateX from dividing by zero.
  if (axis.highDecade <= axis.lowDecade) {
    axis.highDecade = axis.lowDecade + 1;
  }
  return axis;
}

// Draws lines at 1, 2 and 5 times each power of ten, the power itself stronger. Exponents 1 to 3
// give 10, 20, 50, 100, 200, 500 and 1000.
std::string RateGrid(const LogAxis& axis, double bottom) {
  std::string svg;
  for (double decade = axis.lowDecade; decade <= axis.highDecade; decade += 1) {
    for (double step : {1.0, 2.0, 5.0}) {
      const double fps = step * std::pow(10.0, decade);
      // In the last decade only the first step still lies on the axis: with a high end of 3, 2000
      // has the logarithm 3.3 and ends the loop. The small tolerance keeps rounding from dropping
      // the line at the end itself.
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
  const size_t runs = row.pResults.size();
  // Centres the name on its runs: with two runs their marks lie at top + 8 and top + 24, and the
  // baseline at top + 20 is 4 pixels below the middle, which suits the height of the letters.
  std::string svg = SvgText(RATE_LABELS, top + 4 + RATE_RUN_STEP * static_cast<double>(runs) / 2, "end", row.name,
                            " class=\"label\"");
  for (size_t run = 0; run < runs; ++run) {
    const LoadResult* pLoad = row.pResults[run];
    const double y = top + 8 + RATE_RUN_STEP * static_cast<double>(run);
    // A missing run keeps its line in the row, so the other runs stay at the height their index
    // gives them.
    if (pLoad == nullptr) {
      svg += SvgText(RATE_PLOT_LEFT + 4, y + 4, "start", "missing", " class=\"missing\"");
      continue;
    }
    const std::vector<double> rates = RepeatRates(*pLoad);
    // Both iterators are dereferenced below, so a measured load must have at least one entry in
    // repeatStatistics.
    const auto [pLowest, pHighest] = std::minmax_element(rates.begin(), rates.end());
    const std::string colour = RunColour(run);
    // The whisker comes before the dot because SVG paints in document order and the dot should lie
    // on top. With a single repeat both ends coincide and the dot alone is seen.
    svg += SvgLine(RateX(axis, *pLowest), y, RateX(axis, *pHighest), y,
                   "stroke=\"" + colour + "\" stroke-width=\"3\"");
    svg += "<circle cx=\"" + Px(RateX(axis, pLoad->statistics.meanFps)) + "\" cy=\"" + Px(y) +
           "\" r=\"6\" fill=\"" + colour + "\"/>";
    svg += SvgText(RATE_PLOT_RIGHT + 8, y + 4, "start",
                   FormatFps(pLoad->statistics.meanFps) + " \u00b1" + FormatPercent(pLoad->spreadPercent));
  }
  return svg;
}

// The height follows from the number of rows and runs: three loads of two runs take 28 + 3 * 40 =
// 148 pixels, and 8 more below. The axis is worked out once and passed on, so grid and marks
// agree.
std::string FrameRateChart(const std::vector<ChartRow>& rows, size_t runs) {
  const double rowHeight = 8 + RATE_RUN_STEP * static_cast<double>(runs);
  const double bottom = RATE_TOP + rowHeight * static_cast<double>(rows.size());
  const LogAxis axis = RateAxis(rows);
  std::string svg = SvgOpen(RATE_WIDTH, bottom + 8, "frame rate per load") + RateGrid(axis, bottom);
  for (size_t i = 0; i < rows.size(); ++i) {
    const double top = RATE_TOP + rowHeight * static_cast<double>(i);
    // Shades every second row. The stripe has to come before the row's own marks, or it would
    // cover them.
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

double PlotWidth() {
  return PANEL_WIDTH - PANEL_LEFT - PANEL_RIGHT;
}

double PlotHeight() {
  return PANEL_HEIGHT - PANEL_TOP - PANEL_BOTTOM;
}

// Draws the background and the four labels common to the panel kinds. The lower label is fixed at
// "0", so a panel's values must be scaled from zero up to what topLabel says. The rectangle is
// filled, so callers put their marks after it.
std::string PanelFrame(const std::string& topLabel, const std::string& leftLabel, const std::string& rightLabel) {
  const double bottom = PANEL_TOP + PlotHeight();
  return "<rect x=\"" + Px(PANEL_LEFT) + "\" y=\"" + Px(PANEL_TOP) + "\" width=\"" + Px(PlotWidth()) +
         "\" height=\"" + Px(PlotHeight()) + "\" class=\"plot\"/>" +
         SvgText(PANEL_LEFT - 4, PANEL_TOP + 10, "end", topLabel, " class=\"axis\"") +
         SvgText(PANEL_LEFT - 4, bottom, "end", "0", " class=\"axis\"") +
         SvgText(PANEL_LEFT, bottom + 14, "start", leftLabel, " class=\"axis\"") +
         SvgText(PANEL_LEFT + PlotWidth(), bottom + 14, "end", rightLabel, " class=\"axis\"");
}

// Each pixel column shows the shortest and the longest frame that falls in it,
// so that no spike disappears however many frames there are.
std::string FrameTimePanel(const LoadResult& load, double highestMicrosecs, const std::string& colour) {
  // Horizontal positions are elapsed time divided by this, so it has to cover the frames of all
  // the repeats together.
  const double totalSeconds = load.statistics.seconds;
  const double width = PlotWidth();
  const double height = PlotHeight();
  const int columns = static_cast<int>(width);
  // The reversed infinities let the first frame in a column set both limits, and a highest value
  // still below zero later tells that the column is empty.
  std::vector<double> lowest(static_cast<size_t>(columns), INFINITY);
  std::vector<double> highest(static_cast<size_t>(columns), -INFINITY);
  std::string boundaries;
  double elapsedMicrosecs = 0;
  for (size_t repeat = 0; repeat < load.repeats.size(); ++repeat) {
    if (repeat > 0) {
      // The boundary is placed before the new repeat's frames are added: if the first repeat took
      // 5 of 10 seconds, it stands at 60 + 0.5 * 292 = 206.
      const double x = PANEL_LEFT + elapsedMicrosecs / 1e6 / totalSeconds * width;
      boundaries += SvgLine(x, PANEL_TOP, x, PANEL_TOP + height, "class=\"boundary\"");
    }
    for (double microsecs : load.repeats[repeat].frameMicrosecs) {
      elapsedMicrosecs += microsecs;
      // A frame belongs to the column in which it ends. After 4 of 10 seconds that is column 116,
      // from 116.8. The last frame ends at about the full time, which would give column 292, one
      // past the end, hence the limit.
      const int column = std::min(columns - 1, static_cast<int>(elapsedMicrosecs / 1e6 / totalSeconds * width));
      lowest[static_cast<size_t>(column)] = std::min(lowest[static_cast<size_t>(column)], microsecs);
      highest[static_cast<size_t>(column)] = std::max(highest[static_cast<size_t>(column)], microsecs);
    }
  }
  std::string points;
  for (int column = 0; column < columns; ++column) {
    // A column stays empty when a long frame spans it. Leaving it out lets the polyline run
    // straight between its neighbours.
    if (highest[static_cast<size_t>(column)] < 0) {
      continue;
    }
    // The middle of the pixel column.
    const double x = PANEL_LEFT + column + 0.5;
    // Two points at the same x make the line run vertically from the longest to the shortest
    // frame. On a scale up to 20000 microseconds a frame of 5000 lies at 110 - 25.5 = 84.5, since
    // y grows downwards.
    for (double microsecs : {highest[static_cast<size_t>(column)], lowest[static_cast<size_t>(column)]}) {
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
  // In microseconds, like the frame times it is compared with.
  double low;
  double high;
};

// Sorts the frames of all repeats into equal bins over the row's range. The bins are therefore the
// same for each run of a load, while the bar heights are relative to the fullest bin of the panel
// itself.
std::string HistogramPanel(const LoadResult& load, const Range& range, const std::string& colour) {
  std::vector<uint32_t> counts(HISTOGRAM_BINS, 0);
  for (const RepeatResult& repeat : load.repeats) {
    for (double microsecs : repeat.frameMicrosecs) {
      // With a range from 10000 to 20000, a frame of 12600 microseconds gives 0.26 * 40 = 10.4 and
      // so bin 10.
      const int bin = static_cast<int>((microsecs - range.low) / (range.high - range.low) * HISTOGRAM_BINS);
      // The longest frame of the range computes to bin 40, one past the last, and is counted in
      // bin 39.
      counts[static_cast<size_t>(std::clamp(bin, 0, HISTOGRAM_BINS - 1))] += 1;
    }
  }
  // The divisor for the bar heights, so the load needs at least one frame.
  const uint32_t most = *std::max_element(counts.begin(), counts.end());
  const double binWidth = PlotWidth() / HISTOGRAM_BINS;
  std::string bars;
  for (int bin = 0; bin < HISTOGRAM_BINS; ++bin) {
    const double barHeight = static_cast<double>(counts[static_cast<size_t>(bin)]) / most * PlotHeight();
    // Empty bins get no rectangle, which keeps the markup small.
    if (barHeight > 0) {
      // Half a pixel is left free on either side: a bin is 292 / 40 = 7.3 pixels wide and its bar
      // 6.3.
      bars += "<rect x=\"" + Px(PANEL_LEFT + bin * binWidth + 0.5) + "\" y=\"" +
              Px(PANEL_TOP + PlotHeight() - barHeight) + "\" width=\"" + Px(binWidth - 1) + "\" height=\"" +
              Px(barHeight) + "\" fill=\"" + colour + "\"/>";
    }
  }
  char share[32];
  // The label at the top is the share of the fullest bin: 250 of 1000 frames give "25%".
  snprintf(share, sizeof(share), "%.0f%%", 100.0 * most / load.statistics.frames);
  return SvgOpen(PANEL_WIDTH, PANEL_HEIGHT, "frame-time histogram of " + load.name) +
         PanelFrame(share, FormatMillisecs(range.low) + " ms", FormatMillisecs(range.high) + " ms") + bars + "</svg>";
}

// The frame times of a row's runs, so that its panels share their scales.
Range RowRange(const ChartRow& row) {
  // Starts reversed so that the first result sets both limits. If every result is null the limits
  // end up infinite, which does no harm because Panel returns its placeholder before using them.
  Range range = {INFINITY, 0};
  for (const LoadResult* pLoad : row.pResults) {
    if (pLoad != nullptr) {
      range.low = std::min(range.low, pLoad->statistics.minMicrosecs);
      range.high = std::max(range.high, pLoad->statistics.maxMicrosecs);
    }
  }
  // When all frames took equally long the range would have no width and the histogram would divide
  // by zero. One percent either way turns 16000 into 15840 to 16160, which puts the frames near
  // the middle.
  if (range.high <= range.low) {
    range = {range.low * 0.99, range.low * 1.01};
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
  // The slice length follows the load's time. For 30 seconds it is half a second, so each event
  // adds 2 frames per second, and 120 events in a slice read as 240.
  const double sliceMicrosecs = totalMicrosecs / RATE_SLICES;
  for (double microsecs : eventMicrosecs) {
    const int slice = static_cast<int>(microsecs / sliceMicrosecs);
    // Guards the index: an event at exactly the total time divides to slice 60 and is left out.
    if (slice >= 0 && slice < RATE_SLICES) {
      counts[static_cast<size_t>(slice)] += 1e6 / sliceMicrosecs;
    }
  }
  return counts;
}

// When each frame was rendered and shown, the repeats one after the other.
void RenderedAndShownTimes(const LoadResult& load, std::vector<double>* pRendered, std::vector<double>* pShown) {
  // The summed frame times of the repeats before this one. It puts both lists on one time line
  // without the pauses between repeats.
  double repeatStart = 0;
  for (const RepeatResult& repeat : load.repeats) {
    double elapsed = repeatStart;
    for (double microsecs : repeat.frameMicrosecs) {
      elapsed += microsecs;
      // A frame counts as rendered at its end, after its own time has been added.
      pRendered->push_back(elapsed);
    }
    // These times count from the start of their own repeat. The loop has to follow the one over
    // the frames, because elapsed is only then the repeat's end: in a repeat of 5000000
    // microseconds, a frame shown at 5020000 is moved back to 5000000.
    for (double shownAt : repeat.present.shownAtMicrosecs) {
      // A frame's word that came after the repeat's end belongs to it still.
      pShown->push_back(repeatStart + std::min(shownAt, elapsed - repeatStart));
    }
    repeatStart = elapsed;
  }
}

// Puts one point in the middle of each slice: a slice is 292 / 60 = 4.87 pixels wide, so the first
// lies at 62.4. The highest rate must be above zero, as it is the divisor.
std::string RatePolyline(const std::vector<double>& rates, double highest, const std::string& style) {
  std::string points;
  const double step = PlotWidth() / RATE_SLICES;
  for (size_t slice = 0; slice < rates.size(); ++slice) {
    const double y = PANEL_TOP + PlotHeight() - rates[slice] / highest * PlotHeight();
    points += Px(PANEL_LEFT + step * (static_cast<double>(slice) + 0.5)) + "," + Px(y) + " ";
  }
  return "<polyline fill=\"none\" " + style + " points=\"" + points + "\"/>";
}

std::string RenderedShownPanel(const LoadResult& load, const std::string& colour) {
  // Without this, a display that gave no reports would look like one that showed no frames.
  if (!load.present.reported) {
    return "<div class=\"absent\">the display said nothing of its frames</div>";
  }
  std::vector<double> rendered;
  std::vector<double> shown;
  RenderedAndShownTimes(load, &rendered, &shown);
  const double totalMicrosecs = load.statistics.seconds * 1e6;
  const std::vector<double> renderedRates = RatePerSlice(rendered, totalMicrosecs);
  const std::vector<double> shownRates = RatePerSlice(shown, totalMicrosecs);
  // One scale for both curves, so the gap between them can be read as frames not shown. Starting
  // at 1 avoids dividing by zero when both are flat at zero.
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

// FIRST_PANEL_KIND and FRAME_TIMES are both 0, so counting goes on from there and NUM_PANEL_KINDS
// is 3.
enum PanelKind { FIRST_PANEL_KIND = 0, FRAME_TIMES = 0, HISTOGRAM, RENDERED_SHOWN, NUM_PANEL_KINDS };

// Only the histogram needs the whole range. The frame-time panel takes its upper end, since its
// axis begins at zero, and the rendered and shown panel scales itself.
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
    // Stands for RENDERED_SHOWN, but would also catch a newly added kind, which therefore needs a
    // case of its own.
    default:
      return RenderedShownPanel(*pLoad, RunColour(run));
  }
}

// One reporting result in any run is enough to make the section worthwhile; panels of the others
// then show their placeholder.
bool AnyFramesShownReported(const std::vector<ChartRow>& rows) {
  for (const ChartRow& row : rows) {
    for (const LoadResult* pLoad : row.pResults) {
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
  // The number of labels decides the layout, and index 0 is then the only run to draw.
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
    // Taken once per load and passed to each of its panels, which makes them comparable across
    // runs.
    const Range range = RowRange(row);
    html += "<div class=\"row\"><div class=\"name\">" + Escape(row.name) + "</div>";
    for (size_t run = 0; run < row.pResults.size(); ++run) {
      // Labels are looked up by the run's index, so there must be at least as many as results in a
      // row.
      html += "<figure><figcaption>" + Escape(labels[run]) + "</figcaption>" + Panel(row, run, range, kind) +
              "</figure>";
    }
    html += "</div>\n";
  }
  return html;
}

// ---------------------------------------------------------------------------
// Tables

std::string Cell(const std::string& text, const char* pTag = "td") {
  return std::string("<") + pTag + ">" + Escape(text) + "</" + pTag + ">";
}

// Cells are plain text and get escaped on the way, so markup passed in here would show up
// literally.
std::string TableRow(const std::vector<std::string>& cells, const char* pTag = "td") {
  std::string html = "<tr>";
  for (const std::string& cell : cells) {
    html += Cell(cell, pTag);
  }
  return html + "</tr>\n";
}

// Describes how the run was measured. A frame count other than zero takes precedence over the
// duration. With no frame count, 10 seconds, 5 repeats and a warm-up of 2.5 seconds and 100 frames
// it gives "10 s x 5 repeats, warm-up 2 s and 100 frames", the cast cutting off the fraction.
std::string MethodText(const RunResults& run) {
  char text[200];
  if (run.framesPerRepeat != 0) {
    snprintf(text, sizeof(text), "%u frames", run.framesPerRepeat);
  } else {
    snprintf(text, sizeof(text), "%g s", run.durationSeconds);
  }
  return std::string(text) + " x " + std::to_string(run.repeats) + " repeats, warm-up " +
         std::to_string(static_cast<int>(run.warmUpSeconds)) + " s and " + std::to_string(run.warmUpFrames) +
         " frames";
}

std::string SystemTable(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels) {
  // A table row as data: its name and a function that reads the value from a run. Plain function
  // pointers suffice because the lambdas capture nothing, and MethodText fits in as it is.
  struct Fact {
    const char* pName;
    std::string (*pValue)(const RunResults&);
  };
  // The order here is the order on the page, and a further entry is enough to add a row.
  static const Fact facts[] = {
      {"gridmark", [](const RunResults& r) { return r.gridmarkVersion + " (" + r.sourceRevision + ")"; }},
      {"started", [](const RunResults& r) { return r.startedAt; }},
      {"load list", [](const RunResults& r) { return r.loadList + (r.standardList ? " (standard)" : ""); }},
      {"measured", MethodText},
      {"complete", [](const RunResults& r) { return std::string(r.complete ? "yes" : "no: stopped early"); }},
      {"backend", [](const RunResults& r) { return r.system.backend; }},
      {"display",
       [](const RunResults& r) {
         return std::to_string(r.system.displayWidth) + " x " + std::to_string(r.system.displayHeight);
       }},
      {"GL vendor", [](const RunResults& r) { return r.system.glVendor; }},
      {"GL renderer", [](const RunResults& r) { return r.system.glRenderer; }},
      {"GL version", [](const RunResults& r) { return r.system.glVersion; }},
      {"shading language", [](const RunResults& r) { return r.system.glslVersion; }},
      {"EGL", [](const RunResults& r) { return r.system.eglVendor + " " + r.system.eglVersion; }},
      {"Mesa", [](const RunResults& r) { return r.system.mesaVersion.empty() ? "-" : r.system.mesaVersion; }},
      {"kernel", [](const RunResults& r) { return r.system.kernel; }},
      {"CPU",
       [](const RunResults& r) { return r.system.cpuModel + " (" + std::to_string(r.system.cpuCount) + " CPUs)"; }},
      {"board", [](const RunResults& r) { return r.system.boardModel.empty() ? "-" : r.system.boardModel; }},
      {"presenting", [](const RunResults& r) { return r.present.known ? r.present.mode : std::string("-"); }},
      {"display refresh", [](const RunResults& r) { return r.present.known ? RefreshText(r.present.refreshHz) : "-"; }},
      {"frames timed by", [](const RunResults& r) { return r.present.feedback.empty() ? "-" : r.present.feedback; }},
  };
  std::string html = "<table class=\"system\">";
  if (runs.size() > 1) {
    // The empty first cell stands above the column of names. A single run needs no header, as
    // there is nothing to tell apart.
    std::vector<std::string> header = {""};
    header.insert(header.end(), labels.begin(), labels.end());
    html += TableRow(header, "th");
  }
  for (const Fact& fact : facts) {
    std::vector<std::string> cells = {fact.pName};
    for (const RunResults* pRun : runs) {
      cells.push_back(fact.pValue(*pRun));
    }
    html += TableRow(cells);
  }
  return html + "</table>\n";
}

// Keeps "0", a count the display reported, apart from "-", where it reported nothing.
std::string ReportedCount(const LoadPresent& present, uint32_t count) {
  return present.reported ? std::to_string(count) : "-";
}

// Any verdict other than these two is shown as undecided.
std::string CapText(CapVerdict cap) {
  return cap == CAPPED_AT_REFRESH ? "yes" : cap == NOT_CAPPED ? "no" : "-";
}

// One row per load of a single run. Header and cells are two separate lists matched only by
// position, so a column has to be added at the same place in both.
std::string FiguresTable(const RunResults& run) {
  std::string html = "<table class=\"figures\">" +
                     TableRow({"load", "keys", "objects", "model", "shader", "framebuffer", "MSAA", "frames",
                               "seconds", "FPS", "spread", "median ms", "p1 ms", "p5 ms", "p95 ms", "p99 ms",
                               "1% low FPS", "min ms", "max ms", "SD ms", "Mtris/s", "shown", "discarded",
                               "display ms", "capped"},
                              "th");
  for (const LoadResult& load : run.loads) {
    const FrameStatistics& s = load.statistics;
    char seconds[32];
    snprintf(seconds, sizeof(seconds), "%.2f", s.seconds);
    char trianglesPerSecond[32];
    // In millions: 50000 triangles per frame at 120 frames per second give "6.00".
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
  return html + "</table>\n";
}

// The first run is the base of the ratios and gets no ratio column itself, so three runs make 1 +
// 3 + 2 = 6 columns. The cells below follow the same condition to stay under their headings.
std::string ComparisonTable(const std::vector<std::string>& labels, const Comparison& comparison) {
  std::vector<std::string> header = {"load"};
  for (size_t run = 0; run < labels.size(); ++run) {
    header.push_back(labels[run] + " FPS");
    if (run > 0) {
      header.push_back("ratio to " + labels[0]);
    }
  }
  std::string html = "<table class=\"figures\">" + TableRow(header, "th");
  for (const ComparedLoad& load : comparison.loads) {
    std::vector<std::string> cells = {load.name + (load.settingsDiffer ? " (settings differ)" : "")};
    for (size_t run = 0; run < labels.size(); ++run) {
      const LoadResult* pLoad = load.pResults[run];
      cells.push_back(pLoad == nullptr ? "missing"
                                       : FormatFps(pLoad->statistics.meanFps) + " \u00b1" +
                                             FormatPercent(pLoad->spreadPercent));
      if (run > 0) {
        char ratio[64];
        snprintf(ratio, sizeof(ratio), "%.3f%s", load.ratios[run], SignificanceNote(load.significance[run]));
        // The text was formatted regardless, but is dropped for a ratio that is not finite.
        cells.push_back(std::isfinite(load.ratios[run]) ? ratio : "-");
      }
    }
    html += TableRow(cells);
  }
  return html + "</table>\n";
}

std::string Legend(const std::vector<std::string>& labels) {
  // With one run its colour needs no explanation.
  if (labels.size() < 2) {
    return "";
  }
  std::string html = "<p class=\"legend\">";
  for (size_t run = 0; run < labels.size(); ++run) {
    html += std::string("<span><i style=\"background:") + RunColour(run) + "\"></i>" + Escape(labels[run]) +
            "</span>";
  }
  return html + "</p>\n";
}

// The class names are those written by the functions above; renaming one means changing both
// places. The .shown rule carries the whole look of the dashed curve, while the runs' curves bring
// their colour as attributes.
const char* const pageStyle =
    "body{font-family:sans-serif;margin:24px;color:#222;background:#fff}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:28px}"
    "table{border-collapse:collapse;font-size:13px}"
    "td,th{border:1px solid #ccc;padding:3px 6px;text-align:right;white-space:nowrap}"
    "table.system td,table.system th,table.figures td:first-child,table.figures th:first-child"
    "{text-align:left}"
    ".scroll{overflow-x:auto}"
    "svg text{font-size:12px;fill:#222}svg text.axis{font-size:10px;fill:#555}svg text.missing{fill:#999}"
    ".grid{stroke:#e4e4e4}.grid.major{stroke:#bbb}.stripe{fill:#f6f6f6}.plot{fill:#fafafa;stroke:#ccc}"
    ".boundary{stroke:#999;stroke-dasharray:3,3}.shown{stroke:#222;stroke-width:1.5;stroke-dasharray:4,2}"
    ".row{display:flex;align-items:center;gap:10px;margin:4px 0}.name{width:170px;font-weight:bold;font-size:13px}"
    "figure{margin:0}figcaption{font-size:11px;color:#555;text-align:center}"
    ".wrap{display:flex;flex-wrap:wrap;gap:12px}figcaption.title{font-size:13px;font-weight:bold;color:#222}"
    ".absent{width:360px;height:130px;line-height:130px;text-align:center;color:#999;background:#fafafa}"
    ".legend span{margin-right:18px}.legend i{display:inline-block;width:12px;height:12px;margin-right:5px}"
    ".warning{color:#a40000}";

// The title is plain text and is escaped for both places it appears in. The body must already be
// finished markup.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title><style>" + pageStyle + "</style></head><body>\n<h1>" + Escape(title) + "</h1>\n" + body +
         "</body></html>\n";
}

// Only where a display said which frames it showed.
std::string RenderedShownSection(const std::vector<ChartRow>& rows, const std::vector<std::string>& labels) {
  if (!AnyFramesShownReported(rows)) {
    return "";
  }
  // The "sixtieth" in the text is RATE_SLICES spelled out and has to change with it.
  return "<h2>Frames rendered and shown</h2>\n<p>Frames per second in each sixtieth of a load's time: rendered "
         "(solid, the run's colour) and shown by the display at the times it reported (dashed); frames rendered "
         "and not shown were dropped unseen. Each panel has its own scale.</p>\n" +
         SmallMultiples(rows, labels, RENDERED_SHOWN);
}

// Holds the sections common to both pages. The same rows and labels go to each chart, so a run has
// the same colour and place throughout, and the one legend at the top serves them all.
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

std::string CappedWarning(const RunResults& run) {
  const std::string capped = LoadsCappedByTheDisplay(run);
  if (capped.empty()) {
    return "";
  }
  char interval[32];
  // The refresh interval in milliseconds: 60 Hz gives "16.67 ms". The rate is read only once a
  // capped load has been found.
  snprintf(interval, sizeof(interval), "%.2f ms", 1000.0 / run.present.refreshHz);
  return "<p class=\"warning\">Capped by the display: the frame times of " + Escape(capped) +
         " cluster at its refresh interval (" + interval +
         "); their frame rates are the display's, not the GPU's.</p>\n";
}

// States the score, then adds a warning for each condition that holds, so an undisturbed, complete
// run shows the first paragraph alone.
std::string RunSummary(const RunResults& run) {
  std::string html = "<p>Score <b>" + FormatFps(run.score.value) + " FPS</b>: the geometric mean of " +
                     std::to_string(run.loads.size()) + " loads' frame rates, spread " +
                     FormatPercent(run.score.spreadPercent) + " over " + std::to_string(run.score.repeatsCounted) +
                     " repeats.</p>\n";
  if (!run.complete) {
    html += "<p class=\"warning\">Incomplete: the run was stopped; " + std::to_string(run.loads.size()) + " of its " +
            std::to_string(run.loadsInList) + " loads have figures, measured until then.</p>\n";
  }
  const std::string disturbed = LoadsWithKeysPressed(run);
  if (!disturbed.empty()) {
    html += "<p class=\"warning\">Keys were pressed while " + Escape(disturbed) +
            " ran; their figures measure something else.</p>\n";
  }
  html += CappedWarning(run);
  // The names are escaped as they are added, so the joined list goes into the paragraph below
  // without a second pass, unlike the list of disturbed loads.
  std::string scattered;
  for (const LoadResult& load : run.loads) {
    if (load.spreadPercent > SPREAD_WARNING_PERCENT) {
      scattered += (scattered.empty() ? "" : ", ") + Escape(load.name) + " (" + FormatPercent(load.spreadPercent) + ")";
    }
  }
  if (!scattered.empty()) {
    html += "<p class=\"warning\">The frame rate scattered by more than " +
            std::to_string(static_cast<int>(SPREAD_WARNING_PERCENT)) + " % between repeats of " + scattered +
            "; was the machine busy?</p>\n";
  }
  return html;
}

}  // namespace

// Starts over after eight colours, so run 8 looks like run 0. The returned string is a constant
// that needs no freeing.
const char* RunColour(size_t run) {
  return runColours[run % (sizeof(runColours) / sizeof(runColours[0]))];
}

// Wraps each load in a row with a single result, so that the same chart code serves one run and
// several. The pointers refer to the caller's loads, not to copies.
std::string RunReportHtml(const RunResults& results) {
  std::vector<ChartRow> rows;
  for (const LoadResult& load : results.loads) {
    rows.push_back({load.name, {&load}});
  }
  // The single label selects the wrapped layout and suppresses the legend and the table header, so
  // the text "this run" itself does not appear.
  const std::string body = RunSummary(results) + ChartSections(rows, {"this run"}) +
                           "<h2>Figures</h2>\n<div class=\"scroll\">" + FiguresTable(results) +
                           "</div>\n<h2>System</h2>\n" + SystemTable({&results}, {"this run"});
  return Page("gridmark results, " + results.startedAt, body);
}

// The loads and their order come from the comparison, while the system table reads the runs
// directly. A load missing from a run arrives as a null result, which the charts and the table
// show as such.
std::string ComparisonReportHtml(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                                 const Comparison& comparison) {
  std::vector<ChartRow> rows;
  for (const ComparedLoad& load : comparison.loads) {
    rows.push_back({load.name, load.pResults});
  }
  std::vector<const RunResults*> pRuns;
  for (const RunResults& run : runs) {
    pRuns.push_back(&run);
  }
  const std::string body =
      "<h2>Frame rates</h2>\n<div class=\"scroll\">" + ComparisonTable(labels, comparison) +
      "</div>\n<p>Ratios marked ~ lie within the runs' spread: repeating the runs could as well reverse them.</p>\n" +
      ChartSections(rows, labels) + "<h2>System</h2>\n<div class=\"scroll\">" + SystemTable(pRuns, labels) +
      "</div>\n";
  return Page("gridmark comparison", body);
}
