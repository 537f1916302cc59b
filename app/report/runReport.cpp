#include "app/report/runReport.h"

#include "app/figures/comparison.h"
#include "app/figures/conditionsFigures.h"
#include "app/figures/drift.h"
#include "app/figures/frameStatistics.h"
#include "app/figures/loadAnalysis.h"
#include "app/figures/numberText.h"
#include "app/figures/presentFigures.h"
#include "app/figures/runFigures.h"
#include "app/figures/stressFigures.h"
#include "math/statistics.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

const char* const runColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                  "#9467bd", "#8c564b", "#e377c2", "#17becf"};

// The panels of the small multiples, in pixels.
constexpr double PANEL_WIDTH = 360;
constexpr double PANEL_HEIGHT = 130;
constexpr double PANEL_LEFT = 60;
constexpr double PANEL_RIGHT = 8;
constexpr double PANEL_TOP = 8;
constexpr double PANEL_BOTTOM = 20;
constexpr int HISTOGRAM_BINS = 40;

// The frame-rate chart.
constexpr double RATE_WIDTH = 900;
constexpr double RATE_LABELS = 190;
constexpr double RATE_PLOT_LEFT = 200;
constexpr double RATE_PLOT_RIGHT = 780;
constexpr double RATE_TOP = 28;
constexpr double RATE_RUN_STEP = 16;

// A load and what each run measured of it (null where a run lacks it).
struct ChartRow {
  std::string name;
  std::vector<const LoadResult*> pResults;
};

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
  char text[32];
  snprintf(text, sizeof(text), "%.1f", value);
  return text;
}

std::string SvgText(double x, double y, const std::string& anchor, const std::string& text,
                    const std::string& extra = "") {
  return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         Escape(text) + "</text>";
}

std::string SvgLine(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) + "\" " + style +
         "/>";
}

std::string SvgOpen(double width, double height, const std::string& label) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(width) + "\" height=\"" + Px(height) +
         "\" viewBox=\"0 0 " + Px(width) + " " + Px(height) + "\" role=\"img\" aria-label=\"" + Escape(label) + "\">";
}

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
  double lowDecade;
  double highDecade;
};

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
      for (double fps : RepeatRates(*pLoad)) {
        lowest = std::min(lowest, fps);
        highest = std::max(highest, fps);
      }
    }
  }
  if (!(highest > 0)) {
    return {0, 1};
  }
  LogAxis axis = {std::floor(std::log10(lowest)), std::ceil(std::log10(highest))};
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
  std::string svg = SvgText(RATE_LABELS, top + 4 + RATE_RUN_STEP * static_cast<double>(runs) / 2, "end", row.name,
                            " class=\"label\"");
  for (size_t run = 0; run < runs; ++run) {
    const LoadResult* pLoad = row.pResults[run];
    const double y = top + 8 + RATE_RUN_STEP * static_cast<double>(run);
    if (pLoad == nullptr) {
      svg += SvgText(RATE_PLOT_LEFT + 4, y + 4, "start", "missing", " class=\"missing\"");
      continue;
    }
    const std::vector<double> rates = RepeatRates(*pLoad);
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
  const double rowHeight = 8 + RATE_RUN_STEP * static_cast<double>(runs);
  const double bottom = RATE_TOP + rowHeight * static_cast<double>(rows.size());
  const LogAxis axis = RateAxis(rows);
  std::string svg = SvgOpen(RATE_WIDTH, bottom + 8, "frame rate per load") + RateGrid(axis, bottom);
  for (size_t i = 0; i < rows.size(); ++i) {
    const double top = RATE_TOP + rowHeight * static_cast<double>(i);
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
  const double totalSeconds = load.statistics.seconds;
  const double width = PlotWidth();
  const double height = PlotHeight();
  const int columns = static_cast<int>(width);
  std::vector<double> lowest(static_cast<size_t>(columns), INFINITY);
  std::vector<double> highest(static_cast<size_t>(columns), -INFINITY);
  std::string boundaries;
  double elapsedMicrosecs = 0;
  for (size_t repeat = 0; repeat < load.repeats.size(); ++repeat) {
    if (repeat > 0) {
      const double x = PANEL_LEFT + elapsedMicrosecs / 1e6 / totalSeconds * width;
      boundaries += SvgLine(x, PANEL_TOP, x, PANEL_TOP + height, "class=\"boundary\"");
    }
    for (double microsecs : load.repeats[repeat].frameMicrosecs) {
      elapsedMicrosecs += microsecs;
      const int column = std::min(columns - 1, static_cast<int>(elapsedMicrosecs / 1e6 / totalSeconds * width));
      lowest[static_cast<size_t>(column)] = std::min(lowest[static_cast<size_t>(column)], microsecs);
      highest[static_cast<size_t>(column)] = std::max(highest[static_cast<size_t>(column)], microsecs);
    }
  }
  std::string points;
  for (int column = 0; column < columns; ++column) {
    if (highest[static_cast<size_t>(column)] < 0) {
      continue;
    }
    const double x = PANEL_LEFT + column + 0.5;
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
  double low;
  double high;
};

std::string HistogramPanel(const LoadResult& load, const Range& range, const std::string& colour) {
  std::vector<uint32_t> counts(HISTOGRAM_BINS, 0);
  for (const RepeatResult& repeat : load.repeats) {
    for (double microsecs : repeat.frameMicrosecs) {
      const int bin = static_cast<int>((microsecs - range.low) / (range.high - range.low) * HISTOGRAM_BINS);
      counts[static_cast<size_t>(std::clamp(bin, 0, HISTOGRAM_BINS - 1))] += 1;
    }
  }
  const uint32_t most = *std::max_element(counts.begin(), counts.end());
  const double binWidth = PlotWidth() / HISTOGRAM_BINS;
  std::string bars;
  for (int bin = 0; bin < HISTOGRAM_BINS; ++bin) {
    const double barHeight = static_cast<double>(counts[static_cast<size_t>(bin)]) / most * PlotHeight();
    if (barHeight > 0) {
      bars += "<rect x=\"" + Px(PANEL_LEFT + bin * binWidth + 0.5) + "\" y=\"" +
              Px(PANEL_TOP + PlotHeight() - barHeight) + "\" width=\"" + Px(binWidth - 1) + "\" height=\"" +
              Px(barHeight) + "\" fill=\"" + colour + "\"/>";
    }
  }
  char share[32];
  snprintf(share, sizeof(share), "%.0f%%", 100.0 * most / load.statistics.frames);
  return SvgOpen(PANEL_WIDTH, PANEL_HEIGHT, "frame-time histogram of " + load.name) +
         PanelFrame(share, FormatMillisecs(range.low) + " ms", FormatMillisecs(range.high) + " ms") + bars + "</svg>";
}

// The frame times of a row's runs, so that its panels share their scales.
Range RowRange(const ChartRow& row) {
  Range range = {INFINITY, 0};
  for (const LoadResult* pLoad : row.pResults) {
    if (pLoad != nullptr) {
      range.low = std::min(range.low, pLoad->statistics.minMicrosecs);
      range.high = std::max(range.high, pLoad->statistics.maxMicrosecs);
    }
  }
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
  const double sliceMicrosecs = totalMicrosecs / RATE_SLICES;
  for (double microsecs : eventMicrosecs) {
    const int slice = static_cast<int>(microsecs / sliceMicrosecs);
    if (slice >= 0 && slice < RATE_SLICES) {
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
      elapsed += microsecs;
      pRendered->push_back(elapsed);
    }
    for (double shownAt : repeat.present.shownAtMicrosecs) {
      // A frame's word that came after the repeat's end belongs to it still.
      pShown->push_back(repeatStart + std::min(shownAt, elapsed - repeatStart));
    }
    repeatStart = elapsed;
  }
}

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
  if (!load.present.reported) {
    return "<div class=\"absent\">the display said nothing of its frames</div>";
  }
  std::vector<double> rendered;
  std::vector<double> shown;
  RenderedAndShownTimes(load, &rendered, &shown);
  const double totalMicrosecs = load.statistics.seconds * 1e6;
  const std::vector<double> renderedRates = RatePerSlice(rendered, totalMicrosecs);
  const std::vector<double> shownRates = RatePerSlice(shown, totalMicrosecs);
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
    default:
      return RenderedShownPanel(*pLoad, RunColour(run));
  }
}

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

// ---------------------------------------------------------------------------
// Tables

std::string Cell(const std::string& text, const char* pTag = "td") {
  return std::string("<") + pTag + ">" + Escape(text) + "</" + pTag + ">";
}

std::string TableRow(const std::vector<std::string>& cells, const char* pTag = "td") {
  std::string html = "<tr>";
  for (const std::string& cell : cells) {
    html += Cell(cell, pTag);
  }
  return html + "</tr>\n";
}

// The warm-up is written as recorded: an analysis warms up for half a second,
// and a file may hold any finite number there.
std::string MethodText(const RunResults& run) {
  const std::string measured = run.framesPerRepeat != 0 ? std::to_string(run.framesPerRepeat) + " frames"
                                                        : FormatNumber("%g s", run.durationSeconds);
  return measured + " x " + std::to_string(run.repeats) +
         (run.repeatsInRounds ? " rounds" : " repeats back to back") + ", warm-up " +
         FormatNumber("%g s", run.warmUpSeconds) + " and " + std::to_string(run.warmUpFrames) + " frames";
}

std::string SystemTable(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels) {
  struct Fact {
    const char* pName;
    std::string (*pValue)(const RunResults&);
  };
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

std::string ReportedCount(const LoadPresent& present, uint32_t count) {
  return present.reported ? std::to_string(count) : "-";
}

std::string CapText(CapVerdict cap) {
  return cap == CAPPED_AT_REFRESH ? "yes" : cap == NOT_CAPPED ? "no" : "-";
}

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

// CPU and GPU time per frame beside the frame's wall time, per load.
std::string TimeSplitTable(const RunResults& run) {
  std::string html = "<table class=\"figures\">" +
                     TableRow({"load", "median ms", "CPU ms (thread)", "CPU ms (process)", "GPU ms", "GPU busy"}, "th");
  for (const LoadResult& load : run.loads) {
    const SplitStatistics& split = load.splitStatistics;
    const auto millisecs = [](double microsecs) {
      return std::isfinite(microsecs) ? FormatMillisecs(microsecs) : std::string("-");
    };
    html += TableRow({load.name, FormatMillisecs(load.statistics.medianMicrosecs),
                      millisecs(split.threadCpuMeanMicrosecs), millisecs(split.processCpuMeanMicrosecs),
                      millisecs(split.gpuMeanMicrosecs), FormatPercent(split.gpuBusyPercent)});
  }
  return html + "</table>\n<p>Means per frame; GPU time from " + Escape(run.gpuTimeSource) + ".</p>\n";
}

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
      cells.push_back(pLoad == nullptr ? "missing"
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

std::string Legend(const std::vector<std::string>& labels) {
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

// ---------------------------------------------------------------------------
// Rounds: each round's score over the run's time, with the trend fitted to
// them, so that drift shows as a slope.

constexpr double ROUNDS_WIDTH = 900;
constexpr double ROUNDS_HEIGHT = 240;
constexpr double ROUNDS_LEFT = 70;
constexpr double ROUNDS_RIGHT = 20;
constexpr double ROUNDS_TOP = 12;
constexpr double ROUNDS_BOTTOM = 34;
// Room above and below the scores, as a share of their range.
constexpr double ROUNDS_MARGIN = 0.15;

struct RoundsScale {
  double lastMinute;
  double lowScore;
  double highScore;
};

bool HasRoundTimes(const RunResults& run) {
  return !run.drift.rounds.empty() && std::isfinite(run.drift.rounds.front().seconds);
}

RoundsScale RoundsChartScale(const std::vector<const RunResults*>& runs) {
  RoundsScale scale = {0, INFINITY, 0};
  for (const RunResults* pRun : runs) {
    if (!HasRoundTimes(*pRun)) {
      continue;
    }
    for (const RoundFigures& round : pRun->drift.rounds) {
      scale.lastMinute = std::max(scale.lastMinute, round.seconds / 60.0);
      scale.lowScore = std::min(scale.lowScore, round.score);
      scale.highScore = std::max(scale.highScore, round.score);
    }
  }
  const double range = scale.highScore > scale.lowScore ? scale.highScore - scale.lowScore : 0.02 * scale.highScore;
  scale.lowScore = std::max(0.0, scale.lowScore - ROUNDS_MARGIN * range);
  scale.highScore += ROUNDS_MARGIN * range;
  scale.lastMinute = std::max(scale.lastMinute, 0.1) * 1.05;
  return scale;
}

double RoundX(const RoundsScale& scale, double minutes) {
  return ROUNDS_LEFT + minutes / scale.lastMinute * (ROUNDS_WIDTH - ROUNDS_LEFT - ROUNDS_RIGHT);
}

double RoundY(const RoundsScale& scale, double score) {
  const double height = ROUNDS_HEIGHT - ROUNDS_TOP - ROUNDS_BOTTOM;
  return ROUNDS_TOP + (scale.highScore - score) / (scale.highScore - scale.lowScore) * height;
}

std::string RoundsAxes(const RoundsScale& scale) {
  const double bottom = ROUNDS_HEIGHT - ROUNDS_BOTTOM;
  std::string svg = "<rect x=\"" + Px(ROUNDS_LEFT) + "\" y=\"" + Px(ROUNDS_TOP) + "\" width=\"" +
                    Px(ROUNDS_WIDTH - ROUNDS_LEFT - ROUNDS_RIGHT) + "\" height=\"" + Px(bottom - ROUNDS_TOP) +
                    "\" class=\"plot\"/>";
  for (double share : {0.0, 0.5, 1.0}) {
    const double score = scale.lowScore + share * (scale.highScore - scale.lowScore);
    const double y = RoundY(scale, score);
    svg += SvgLine(ROUNDS_LEFT, y, ROUNDS_WIDTH - ROUNDS_RIGHT, y, "class=\"grid\"") +
           SvgText(ROUNDS_LEFT - 6, y + 4, "end", FormatFps(score), " class=\"axis\"");
    const double minutes = share * scale.lastMinute;
    svg += SvgText(RoundX(scale, minutes), bottom + 14, "middle", FormatNumber("%.1f", minutes) + " min",
                   " class=\"axis\"");
  }
  return svg;
}

// The run's rounds joined in order, and its trend dashed across them.
std::string RoundsOfRun(const RunResults& run, const RoundsScale& scale, const std::string& colour) {
  std::vector<double> minutes;
  std::vector<double> logScores;
  std::string points;
  std::string dots;
  for (const RoundFigures& round : run.drift.rounds) {
    minutes.push_back(round.seconds / 60.0);
    logScores.push_back(std::log(round.score));
    const std::string x = Px(RoundX(scale, minutes.back()));
    const std::string y = Px(RoundY(scale, round.score));
    points += x + "," + y + " ";
    dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"4\" fill=\"" + colour + "\"/>";
  }
  std::string svg = "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" + points +
                    "\"/>" + dots;
  const LineFit trend = FitLine(minutes, logScores);
  if (trend.known) {
    const double first = minutes.front();
    const double last = minutes.back();
    svg += SvgLine(RoundX(scale, first), RoundY(scale, std::exp(trend.intercept + trend.slope * first)),
                   RoundX(scale, last), RoundY(scale, std::exp(trend.intercept + trend.slope * last)),
                   "stroke=\"" + colour + "\" stroke-width=\"2\" stroke-dasharray=\"6,4\"");
  }
  return svg;
}

std::string RoundsChart(const std::vector<const RunResults*>& runs) {
  const RoundsScale scale = RoundsChartScale(runs);
  std::string svg = SvgOpen(ROUNDS_WIDTH, ROUNDS_HEIGHT, "score per round over time") + RoundsAxes(scale);
  for (size_t run = 0; run < runs.size(); ++run) {
    if (HasRoundTimes(*runs[run])) {
      svg += RoundsOfRun(*runs[run], scale, RunColour(run));
    }
  }
  return svg + "</svg>";
}

// What a run's rounds say of its drift, and the warning when it drifted.
std::string DriftText(const RunResults& run, const std::string& label) {
  const Drift& drift = run.drift;
  if (!run.repeatsInRounds) {
    return "<p>" + Escape(label) +
           ": each load's repeats ran back to back (a results file from before rounds); its drift is unknown, and "
           "its spread leaves out what the machine did over the run's minutes.</p>\n";
  }
  if (!std::isfinite(drift.trendPercentPerMinute)) {
    return "<p>" + Escape(label) + ": one round, no trend.</p>\n";
  }
  std::string html = "<p>" + Escape(label) + ": the score's trend " + FormatTrend(drift.trendPercentPerMinute) +
                     " a minute, " + FormatTrend(drift.changePercent) + " over the " +
                     FormatNumber("%.1f", drift.minutes) + " minutes from the first round to the last; the rounds' " +
                     "scores spread " + FormatPercent(run.score.spreadPercent) + ".</p>\n";
  if (drift.warning) {
    html += "<p class=\"warning\">" + Escape(label) + " drifted: its score moved by " +
            FormatTrend(drift.changePercent) +
            " over the run, more than its spread across the rounds, and the loads agree. The machine's speed "
            "changed while it ran; to compare set-ups, interleave them (gridmark --ab).</p>\n";
  }
  return html;
}

// A load's frame rate round by round, and its trend.
std::string LoadTrendsTable(const RunResults& run) {
  std::string html = "<table class=\"figures\">" + TableRow({"load", "FPS per round", "trend/min"}, "th");
  for (const LoadResult& load : run.loads) {
    std::string rates;
    for (const FrameStatistics& repeat : load.repeatStatistics) {
      rates += (rates.empty() ? "" : ", ") + FormatFps(repeat.meanFps);
    }
    html += TableRow({load.name, rates, FormatTrend(load.trendPercentPerMinute)});
  }
  return html + "</table>\n";
}

// The chart where the rounds have times, the runs' drift, and for a single
// run its loads' trends.
std::string RoundsSection(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels,
                          bool interleaved) {
  bool anyTimes = false;
  for (const RunResults* pRun : runs) {
    anyTimes = anyTimes || HasRoundTimes(*pRun);
  }
  std::string html = "<h2>Rounds</h2>\n";
  if (anyTimes) {
    html += Legend(labels) +
            "<p>Each round's score (the geometric mean of its loads' frame rates) at the time it ran, from the "
            "start of the run; dashed, the least-squares trend.</p>\n<div class=\"scroll\">" +
            RoundsChart(runs) + "</div>\n";
  }
  bool anyDrifted = false;
  for (size_t run = 0; run < runs.size(); ++run) {
    html += DriftText(*runs[run], labels[run]);
    anyDrifted = anyDrifted || runs[run]->drift.warning;
  }
  if (runs.size() > 1 && anyDrifted && !interleaved) {
    html += "<p class=\"warning\">The runs drifted; interleave them: what moved between the runs is beyond any "
            "interval. gridmark --ab runs two set-ups in alternating rounds, so that drift falls on both alike.</p>\n";
  }
  if (runs.size() == 1) {
    html += "<div class=\"scroll\">" + LoadTrendsTable(*runs[0]) + "</div>\n";
  }
  return html;
}

const char* const pageStyle =
    "body{font-family:sans-serif;margin:24px;color:#222;background:#fff}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:28px}h3{font-size:15px}"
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
  return "<h2>Frames rendered and shown</h2>\n<p>Frames per second in each sixtieth of a load's time: rendered "
         "(solid, the run's colour) and shown by the display at the times it reported (dashed); frames rendered "
         "and not shown were dropped unseen. Each panel has its own scale.</p>\n" +
         SmallMultiples(rows, labels, RENDERED_SHOWN);
}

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
  snprintf(interval, sizeof(interval), "%.2f ms", 1000.0 / run.present.refreshHz);
  return "<p class=\"warning\">Capped by the display: the frame times of " + Escape(capped) +
         " cluster at its refresh interval (" + interval +
         "); their frame rates are the display's, not the GPU's.</p>\n";
}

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

// ---------------------------------------------------------------------------
// Conditions over the run: the frame rate, the hottest temperature and the
// clocks on one time axis, alarms marked across all three and the loads' ends
// dashed; a stress run's loops as a curve over the frame rate. Then what the
// machine was at the start, and each load's conditions.

constexpr double CONDITIONS_WIDTH = 900;
constexpr double CONDITIONS_LEFT = 70;
constexpr double CONDITIONS_RIGHT = 740;  // the clocks are named beyond
constexpr double CONDITIONS_TOP = 24;
constexpr double CONDITIONS_PANEL = 100;
constexpr double CONDITIONS_STEP = 132;  // from one panel's top to the next one's
constexpr int CONDITIONS_PANELS = 3;
constexpr const char* LOOP_COLOUR = "#ff7f0e";
constexpr const char* ALARM_COLOUR = "#d62728";
constexpr const char* TEMPERATURE_COLOUR = "#d62728";
// The clocks take the run colours from the fifth on, clear of the frame
// rate's, the temperature's and the loops'.
constexpr size_t CLOCK_FIRST_COLOUR = 4;

struct ConditionsPanel {
  double top;
  double low;   // the values at the bottom and the top of the panel
  double high;
};

double ConditionsX(const ConditionsSeries& series, double seconds) {
  const double total = series.seconds.empty() ? 0 : series.seconds.back();
  return CONDITIONS_LEFT + (total > 0 ? seconds / total : 0) * (CONDITIONS_RIGHT - CONDITIONS_LEFT);
}

double PanelY(const ConditionsPanel& panel, double value) {
  return panel.top + CONDITIONS_PANEL - (value - panel.low) / (panel.high - panel.low) * CONDITIONS_PANEL;
}

// A panel's range from the values known in it, with some room above and below.
ConditionsPanel PanelFor(int index, const std::vector<double>& values, bool fromZero) {
  double low = INFINITY;
  double high = -INFINITY;
  for (double value : values) {
    if (!std::isnan(value)) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  const double top = CONDITIONS_TOP + CONDITIONS_STEP * index;
  if (!(high >= low)) {
    return {top, 0, 1};
  }
  const double room = std::max(1.0, (high - low) * 0.1);
  return {top, fromZero ? 0 : low - room, high + room};
}

// A line through the known values, broken where a value is unknown; where
// there are more samples than pixels, each pixel column shows its lowest and
// highest value.
std::string ConditionsLine(const ConditionsSeries& series, const std::vector<double>& values,
                           const ConditionsPanel& panel, const std::string& colour) {
  std::string svg;
  std::string points;
  int lastColumn = -1;
  double columnLow = 0;
  double columnHigh = 0;
  const auto flushColumn = [&]() {
    if (lastColumn >= 0) {
      points += Px(lastColumn + 0.5) + "," + Px(PanelY(panel, columnHigh)) + " ";
      if (columnLow != columnHigh) {
        points += Px(lastColumn + 0.5) + "," + Px(PanelY(panel, columnLow)) + " ";
      }
    }
  };
  const auto endLine = [&]() {
    flushColumn();
    if (!points.empty()) {
      svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" + points + "\"/>";
    }
    points.clear();
    lastColumn = -1;
  };
  for (size_t i = 0; i < values.size(); ++i) {
    if (std::isnan(values[i])) {
      endLine();
      continue;
    }
    const int column = static_cast<int>(ConditionsX(series, series.seconds[i]));
    if (column != lastColumn) {
      flushColumn();
      lastColumn = column;
      columnLow = values[i];
      columnHigh = values[i];
    } else {
      columnLow = std::min(columnLow, values[i]);
      columnHigh = std::max(columnHigh, values[i]);
    }
  }
  endLine();
  return svg;
}

std::string ConditionsPanelFrame(const ConditionsPanel& panel, const std::string& title, bool anyValue,
                                 const char* pNone) {
  const double width = CONDITIONS_RIGHT - CONDITIONS_LEFT;
  std::string svg = "<rect x=\"" + Px(CONDITIONS_LEFT) + "\" y=\"" + Px(panel.top) + "\" width=\"" + Px(width) +
                    "\" height=\"" + Px(CONDITIONS_PANEL) + "\" class=\"plot\"/>" +
                    SvgText(CONDITIONS_LEFT, panel.top - 6, "start", title, " class=\"label\"");
  if (!anyValue) {
    return svg + SvgText(CONDITIONS_LEFT + width / 2, panel.top + CONDITIONS_PANEL / 2 + 4, "middle", pNone,
                         " class=\"missing\"");
  }
  return svg + SvgText(CONDITIONS_LEFT - 4, panel.top + 10, "end", FormatNumber("%.0f", panel.high), " class=\"axis\"") +
         SvgText(CONDITIONS_LEFT - 4, panel.top + CONDITIONS_PANEL, "end", FormatNumber("%.0f", panel.low),
                 " class=\"axis\"");
}

// Per sample, the highest reading of the sensors of a kind.
std::vector<double> HighestOfKind(const ConditionsSeries& series, SensorKind kind) {
  std::vector<double> highest(series.seconds.size(), NAN);
  for (const SensorSeries& sensor : series.sensors) {
    for (size_t i = 0; sensor.kind == kind && i < highest.size(); ++i) {
      highest[i] = std::fmax(highest[i], sensor.values[i]);
    }
  }
  return highest;
}

bool AnyKnown(const std::vector<double>& values) {
  return std::any_of(values.begin(), values.end(), [](double value) { return !std::isnan(value); });
}

// The loops' frame rates at the middle of each loop, joined.
std::string StressLoopCurve(const RunResults& run, const ConditionsPanel& panel) {
  if (run.stress.loops == 0 || run.loads.empty()) {
    return "";
  }
  const LoadResult& load = run.loads[0];
  std::string points;
  std::string dots;
  for (size_t i = 0; i < load.repeatStatistics.size() && i < load.conditions.repeatSpans.size(); ++i) {
    const TimeSpan& span = load.conditions.repeatSpans[i];
    const double x = ConditionsX(run.conditions, (span.startSeconds + span.endSeconds) / 2);
    const double y = PanelY(panel, load.repeatStatistics[i].meanFps);
    points += Px(x) + "," + Px(y) + " ";
    dots += "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"3.5\" fill=\"" + LOOP_COLOUR + "\"/>";
  }
  return "<polyline fill=\"none\" stroke=\"" + std::string(LOOP_COLOUR) + "\" stroke-width=\"2.5\" points=\"" + points +
         "\"/>" + dots;
}

// A band across the panels at each sample with an alarm raised.
std::string AlarmBands(const ConditionsSeries& series) {
  const std::vector<double> raised = HighestOfKind(series, ALARM_SENSOR);
  const double top = CONDITIONS_TOP;
  const double height = CONDITIONS_STEP * (CONDITIONS_PANELS - 1) + CONDITIONS_PANEL;
  std::string svg;
  for (size_t i = 0; i < raised.size(); ++i) {
    if (raised[i] == 1) {
      const double x = ConditionsX(series, series.seconds[i]);
      svg += "<rect x=\"" + Px(x - 1.5) + "\" y=\"" + Px(top) + "\" width=\"3\" height=\"" + Px(height) +
             "\" fill=\"" + ALARM_COLOUR + "\" opacity=\"0.35\"/>";
    }
  }
  return svg;
}

std::string LoadEnds(const RunResults& run) {
  const double height = CONDITIONS_STEP * (CONDITIONS_PANELS - 1) + CONDITIONS_PANEL;
  std::string svg;
  for (size_t i = 0; i + 1 < run.loads.size(); ++i) {
    const double x = ConditionsX(run.conditions, run.loads[i].conditions.span.endSeconds);
    svg += SvgLine(x, CONDITIONS_TOP, x, CONDITIONS_TOP + height, "class=\"boundary\"");
  }
  return svg;
}

std::string ClockLines(const ConditionsSeries& series, const ConditionsPanel& panel) {
  std::string svg;
  size_t clock = 0;
  for (const SensorSeries& sensor : series.sensors) {
    if (sensor.kind != CPU_CLOCK_SENSOR && sensor.kind != DEVICE_CLOCK_SENSOR) {
      continue;
    }
    const std::string colour = RunColour(CLOCK_FIRST_COLOUR + clock);
    svg += ConditionsLine(series, sensor.values, panel, colour) +
           SvgText(CONDITIONS_RIGHT + 8, panel.top + 12 + 14 * static_cast<double>(clock), "start", sensor.name,
                   " fill=\"" + colour + "\"");
    clock += 1;
  }
  return svg;
}

std::string ConditionsChart(const RunResults& run) {
  const ConditionsSeries& series = run.conditions;
  std::vector<double> rates = series.framesPerSecond;
  if (run.stress.loops > 0 && !run.loads.empty()) {
    for (const FrameStatistics& loop : run.loads[0].repeatStatistics) {
      rates.push_back(loop.meanFps);
    }
  }
  const std::vector<double> hottest = HighestOfKind(series, TEMPERATURE_SENSOR);
  std::vector<double> clocks;
  for (const SensorSeries& sensor : series.sensors) {
    if (sensor.kind == CPU_CLOCK_SENSOR || sensor.kind == DEVICE_CLOCK_SENSOR) {
      clocks.insert(clocks.end(), sensor.values.begin(), sensor.values.end());
    }
  }
  const ConditionsPanel ratePanel = PanelFor(0, rates, true);
  const ConditionsPanel temperaturePanel = PanelFor(1, hottest, false);
  const ConditionsPanel clockPanel = PanelFor(2, clocks, false);
  const double bottom = CONDITIONS_TOP + CONDITIONS_STEP * (CONDITIONS_PANELS - 1) + CONDITIONS_PANEL;
  const std::string rateTitle = run.stress.loops > 0 ? "frames per second, each second and (dots) each loop"
                                                     : "frames per second";
  return SvgOpen(CONDITIONS_WIDTH, bottom + 24, "conditions over the run") +
         ConditionsPanelFrame(ratePanel, rateTitle, AnyKnown(rates), "no frame rate") +
         ConditionsPanelFrame(temperaturePanel, "hottest temperature, C", AnyKnown(hottest), "no temperature sensor") +
         ConditionsPanelFrame(clockPanel, "clocks, MHz", AnyKnown(clocks), "no clock") + LoadEnds(run) +
         AlarmBands(series) + ConditionsLine(series, series.framesPerSecond, ratePanel, RunColour(0)) +
         StressLoopCurve(run, ratePanel) + ConditionsLine(series, hottest, temperaturePanel, TEMPERATURE_COLOUR) +
         ClockLines(series, clockPanel) + SvgText(CONDITIONS_LEFT, bottom + 16, "start", "0 s", " class=\"axis\"") +
         SvgText(CONDITIONS_RIGHT, bottom + 16, "end",
                 FormatNumber("%.0f s", series.seconds.empty() ? 0 : series.seconds.back()), " class=\"axis\"") +
         "</svg>";
}

std::string StartConditionsTable(const ConditionsSeries& series) {
  std::string html = "<table class=\"system\">" + TableRow({"sensor", "kind", "governor", "at the start"}, "th");
  for (const SensorSeries& sensor : series.sensors) {
    html += TableRow({sensor.name, sensorKinds[sensor.kind].pName, sensor.governor.empty() ? "-" : sensor.governor,
                      FormatSensorValue(sensor.kind, sensor.values.empty() ? NAN : sensor.values[0])});
  }
  const double loadAverage = series.loadAverage.empty() ? NAN : series.loadAverage[0];
  html += TableRow({"load average", "", "-", std::isnan(loadAverage) ? "-" : FormatNumber("%.2f", loadAverage)});
  return html + "</table>\n";
}

// "1200 - 1500 MHz" over the sensors of a kind; "-" when none is known.
std::string RangeOfKind(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind) {
  double lowest = NAN;
  double highest = NAN;
  for (size_t i = 0; i < figures.lowest.size(); ++i) {
    if (series.sensors[i].kind == kind) {
      lowest = std::fmin(lowest, figures.lowest[i]);
      highest = std::fmax(highest, figures.highest[i]);
    }
  }
  if (std::isnan(lowest)) {
    return "-";
  }
  const std::string low = FormatSensorValue(kind, lowest);
  return lowest == highest ? low : low.substr(0, low.find(' ')) + " - " + FormatSensorValue(kind, highest);
}

std::string PowerMeans(const ConditionsSeries& series, const ConditionsFigures& figures) {
  std::string text;
  for (size_t i = 0; i < figures.mean.size(); ++i) {
    if (series.sensors[i].kind == POWER_SENSOR && !std::isnan(figures.mean[i])) {
      text += (text.empty() ? "" : ", ") + series.sensors[i].name + " " +
              FormatSensorValue(POWER_SENSOR, figures.mean[i]);
    }
  }
  return text.empty() ? "-" : text;
}

std::string NamesOf(const ConditionsSeries& series, const std::vector<size_t>& sensors) {
  std::string names;
  for (size_t i : sensors) {
    names += (names.empty() ? "" : ", ") + series.sensors[i].name;
  }
  return names.empty() ? "-" : names;
}

std::string LoadConditionsTable(const RunResults& run) {
  const ConditionsSeries& series = run.conditions;
  std::string html = "<table class=\"figures\">" +
                     TableRow({"load", "temperature", "CPU clocks", "device clocks", "power (mean)", "alarms raised",
                               "clocks dropped", "load average (highest)"},
                              "th");
  for (const LoadResult& load : run.loads) {
    const ConditionsFigures& figures = load.conditions.figures;
    const std::string temperature =
        std::isnan(figures.hottest) ? "-"
                                    : FormatNumber("%.1f", figures.coolest) + " - " + FormatTemperature(figures.hottest);
    html += TableRow({load.name + (figures.warned ? " !" : ""), temperature,
                      RangeOfKind(series, figures, CPU_CLOCK_SENSOR), RangeOfKind(series, figures, DEVICE_CLOCK_SENSOR),
                      PowerMeans(series, figures), NamesOf(series, figures.alarmsRaised),
                      NamesOf(series, figures.clocksDropped),
                      std::isnan(figures.loadAverageHighest) ? "-"
                                                             : FormatNumber("%.2f", figures.loadAverageHighest) +
                                                                   (figures.busy ? " (busy)" : "")});
  }
  return html + "</table>\n";
}

std::string Capitalised(std::string text) {
  if (!text.empty()) {
    text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
  }
  return text;
}

std::string ConditionsWarningsHtml(const RunResults& run) {
  std::string html;
  for (const std::string& warning : ConditionsWarnings(run)) {
    html += "<p class=\"warning\">" + Escape(Capitalised(warning)) + "</p>\n";
  }
  return html;
}

std::string ConditionsSection(const RunResults& run) {
  if (!run.conditions.sampled) {
    return "<h2>Conditions</h2>\n<p>Not sampled: the run was made with --no-conditions, or by a gridmark before "
           "conditions were sampled.</p>\n";
  }
  return "<h2>Conditions</h2>\n<p>Sampled once a second and at the end of every load: the frame rate of each second, "
         "the hottest temperature, and every clock; red bands mark an alarm raised, dashed lines the end of a "
         "load. A load is marked ! when an alarm was raised during it, a clock fell more than " +
         FormatNumber("%.0f", CLOCK_DROP_PERCENT) +
         " % below its value at the start of the run, or the load average exceeded the CPU count.</p>\n"
         "<div class=\"scroll\">" +
         ConditionsChart(run) + "</div>\n<h3>At the start</h3>\n" + StartConditionsTable(run.conditions) +
         "<h3>Per load</h3>\n<div class=\"scroll\">" + LoadConditionsTable(run) + "</div>\n";
}

std::string StressSection(const RunResults& run) {
  if (run.stress.loops == 0 || run.loads.empty() || run.loads[0].repeats.empty()) {
    return "";
  }
  const LoadResult& load = run.loads[0];
  std::string html = "<h2>Stability</h2>\n<p><b>" + Escape(StressVerdictText(run)) + "</b>. " +
                     Escape(StressThrottlingText(run)) + " " + std::to_string(load.repeats.size()) + " of " +
                     std::to_string(run.stress.loops) + " loops of " + Escape(load.name) +
                     ", one after the other without a rebuild; the conditions chart below shows them as a curve.</p>\n" +
                     "<table class=\"figures\">" +
                     TableRow({"loop", "FPS", "hottest", "CPU clocks", "device clocks", "alarms raised",
                               "load average (highest)"},
                              "th");
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    const ConditionsFigures& figures = load.conditions.repeatFigures[i];
    html += TableRow({std::to_string(i + 1) + (figures.warned ? " !" : ""), FormatFps(load.repeatStatistics[i].meanFps),
                      FormatTemperature(figures.hottest), RangeOfKind(run.conditions, figures, CPU_CLOCK_SENSOR),
                      RangeOfKind(run.conditions, figures, DEVICE_CLOCK_SENSOR),
                      NamesOf(run.conditions, figures.alarmsRaised),
                      std::isnan(figures.loadAverageHighest) ? "-" : FormatNumber("%.2f", figures.loadAverageHighest)});
  }
  return html + "</table>\n";
}


// ---------------------------------------------------------------------------
// The split times over the run: each load's frames in order, their wall time
// beside their CPU times and their GPU time. Each pixel column shows the mean
// of the frames that end in it, so that a long run's page is no larger than a
// short one's.

enum SplitSeries {
  FIRST_SPLIT_SERIES = 0,
  WALL_SERIES = 0,
  THREAD_CPU_SERIES,
  PROCESS_CPU_SERIES,
  GPU_SERIES,
  NUM_SPLIT_SERIES
};

struct SplitSeriesText {
  const char* pName;
  const char* pColour;
};

constexpr SplitSeriesText splitSeriesTexts[NUM_SPLIT_SERIES] = {
    {"wall", "#999999"},
    {"CPU, rendering thread", "#1f77b4"},
    {"CPU, whole process", "#9467bd"},
    {"GPU", "#2ca02c"},
};

using SplitColumn = std::array<double, NUM_SPLIT_SERIES>;

bool HasSplitTimes(const LoadResult& load) {
  return std::any_of(load.repeats.begin(), load.repeats.end(),
                     [](const RepeatResult& repeat) { return !repeat.split.threadCpuMicrosecs.empty(); });
}

// A frame's time in a series; not a number where it is unknown.
double SplitValue(const RepeatResult& repeat, size_t frame, SplitSeries series) {
  const auto at = [frame](const std::vector<double>& values) { return frame < values.size() ? values[frame] : NAN; };
  switch (series) {
    case WALL_SERIES:
      return at(repeat.frameMicrosecs);
    case THREAD_CPU_SERIES:
      return at(repeat.split.threadCpuMicrosecs);
    case PROCESS_CPU_SERIES:
      return at(repeat.split.processCpuMicrosecs);
    default:
      return at(repeat.split.gpuMicrosecs);
  }
}

// Per pixel column, each series' mean over the frames that end in it; not a
// number where none of them has a value.
std::vector<SplitColumn> SplitColumns(const LoadResult& load, size_t columns) {
  std::vector<SplitColumn> sums(columns, SplitColumn{});
  std::vector<SplitColumn> counts(columns, SplitColumn{});
  const double totalMicrosecs = load.statistics.seconds * 1e6;
  double elapsedMicrosecs = 0;
  for (const RepeatResult& repeat : load.repeats) {
    for (size_t frame = 0; frame < repeat.frameMicrosecs.size(); ++frame) {
      elapsedMicrosecs += repeat.frameMicrosecs[frame];
      const size_t column = std::min(columns - 1, static_cast<size_t>(elapsedMicrosecs / totalMicrosecs *
                                                                      static_cast<double>(columns)));
      for (int series = FIRST_SPLIT_SERIES; series < NUM_SPLIT_SERIES; ++series) {
        const double value = SplitValue(repeat, frame, static_cast<SplitSeries>(series));
        if (std::isfinite(value)) {
          sums[column][series] += value;
          counts[column][series] += 1;
        }
      }
    }
  }
  for (size_t column = 0; column < columns; ++column) {
    for (int series = FIRST_SPLIT_SERIES; series < NUM_SPLIT_SERIES; ++series) {
      sums[column][series] = counts[column][series] > 0 ? sums[column][series] / counts[column][series] : NAN;
    }
  }
  return sums;
}

// A series as a path across the columns that frames end in, broken where
// their frames have no value of it; a point alone shows as a dot.
std::string SplitPath(const std::vector<SplitColumn>& columns, SplitSeries series, double highestMicrosecs) {
  std::string path;
  bool drawing = false;
  for (size_t column = 0; column < columns.size(); ++column) {
    const double microsecs = columns[column][series];
    if (!std::isfinite(microsecs)) {
      drawing = drawing && !std::isfinite(columns[column][WALL_SERIES]);
      continue;
    }
    const double y = PANEL_TOP + PlotHeight() - microsecs / highestMicrosecs * PlotHeight();
    path += (drawing ? "L" : "M") + Px(PANEL_LEFT + static_cast<double>(column) + 0.5) + "," + Px(y) +
            (drawing ? "" : "h0");
    drawing = true;
  }
  return path.empty() ? "" : "<path fill=\"none\" stroke=\"" + std::string(splitSeriesTexts[series].pColour) +
                                 "\" stroke-width=\"1.5\" stroke-linecap=\"round\" d=\"" + path + "\"/>";
}

std::string SplitTimesPanel(const LoadResult& load) {
  const std::vector<SplitColumn> columns = SplitColumns(load, static_cast<size_t>(PlotWidth()));
  double highest = 0;
  for (const SplitColumn& column : columns) {
    for (double microsecs : column) {
      highest = std::isfinite(microsecs) ? std::max(highest, microsecs) : highest;
    }
  }
  highest = highest > 0 ? highest : 1;
  std::string paths;
  for (int series = FIRST_SPLIT_SERIES; series < NUM_SPLIT_SERIES; ++series) {
    paths += SplitPath(columns, static_cast<SplitSeries>(series), highest);
  }
  char seconds[32];
  snprintf(seconds, sizeof(seconds), "%.1f s", load.statistics.seconds);
  return SvgOpen(PANEL_WIDTH, PANEL_HEIGHT, "split frame times of " + load.name) +
         PanelFrame(FormatMillisecs(highest) + " ms", "0 s", seconds) + paths + "</svg>";
}

std::string SplitTimesSection(const RunResults& run) {
  std::string panels;
  for (const LoadResult& load : run.loads) {
    if (HasSplitTimes(load)) {
      panels += "<figure><figcaption class=\"title\">" + Escape(load.name) + "</figcaption>" +
                SplitTimesPanel(load) + "</figure>";
    }
  }
  if (panels.empty()) {
    return "";
  }
  std::string legend = "<p class=\"legend\">";
  for (const SplitSeriesText& series : splitSeriesTexts) {
    legend += "<span><i style=\"background:" + std::string(series.pColour) + "\"></i>" + series.pName + "</span>";
  }
  return "<h3>Over the run</h3>\n" + legend +
         "</p>\n<p>Each load's measured frames in order, repeats one after the other: the frame's wall time, the CPU "
         "time of the rendering thread and of the whole process, and the GPU's time where it told one (from " +
         Escape(run.gpuTimeSource) + "); each point the mean of the frames at that moment.</p>\n<div class=\"wrap\">" +
         panels + "</div>\n";
}


// --analyse: what bounds each load.

const char* const termColours[NUM_COST_TERMS] = {"#bbbbbb", "#1f77b4", "#2ca02c", "#ff7f0e"};
constexpr double SCATTER_SIZE = 220;
constexpr double SCATTER_MARGIN = 40;
constexpr double BARS_WIDTH = 900;
constexpr double BARS_LABELS = 190;
constexpr double BARS_PLOT_LEFT = 200;
constexpr double BARS_PLOT_RIGHT = 860;
constexpr double BAR_STEP = 26;

// The measured frame time of each fitted point against the fit's, on one
// scale: points on the diagonal are explained by the fit.
std::string FitScatter(const LoadAnalysis& analysis) {
  double highest = 0;
  for (const AnalysisPoint& point : analysis.points) {
    if (std::isfinite(point.fittedMicrosecs)) {
      highest = std::max({highest, point.measuredMicrosecs, point.fittedMicrosecs});
    }
  }
  highest = highest > 0 ? highest * 1.05 : 1;
  const double plot = SCATTER_SIZE - 2 * SCATTER_MARGIN;
  const auto x = [&](double microsecs) { return SCATTER_MARGIN + microsecs / highest * plot; };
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
      svg += "<circle cx=\"" + Px(x(point.measuredMicrosecs)) + "\" cy=\"" + Px(y(point.fittedMicrosecs)) +
             "\" r=\"4\" fill=\"" + RunColour(0) + "\"><title>" + Escape(point.load) + "</title></circle>";
    }
  }
  return svg + "</svg>";
}

// Each load's measured frame time as a bar of the terms that explain it.
std::string TermBars(const std::vector<LoadAnalysis>& analyses) {
  double longest = 0;
  for (const LoadAnalysis& analysis : analyses) {
    longest = std::max(longest, analysis.points.front().measuredMicrosecs);
  }
  longest = longest > 0 ? longest : 1;
  const double height = RATE_TOP + BAR_STEP * static_cast<double>(analyses.size());
  std::string svg = SvgOpen(BARS_WIDTH, height + 8, "the terms of each load's frame time");
  double legendX = BARS_PLOT_LEFT;
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    svg += "<rect x=\"" + Px(legendX) + "\" y=\"6\" width=\"12\" height=\"12\" fill=\"" + termColours[term] +
           "\"/>" + SvgText(legendX + 16, 16, "start", CostTermName(static_cast<CostTerm>(term)));
    legendX += 110;
  }
  for (size_t i = 0; i < analyses.size(); ++i) {
    const LoadAnalysis& analysis = analyses[i];
    const double top = RATE_TOP + BAR_STEP * static_cast<double>(i);
    svg += SvgText(BARS_LABELS, top + 14, "end", analysis.load + ": " + analysis.verdict, " class=\"label\"");
    double x = BARS_PLOT_LEFT;
    const double frame = analysis.points.front().measuredMicrosecs;
    for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
      const double width = analysis.shares[term] * frame / longest * (BARS_PLOT_RIGHT - BARS_PLOT_LEFT);
      if (width > 0) {
        svg += "<rect x=\"" + Px(x) + "\" y=\"" + Px(top + 2) + "\" width=\"" + Px(width) + "\" height=\"" +
               Px(BAR_STEP - 8) + "\" fill=\"" + termColours[term] + "\"/>";
        x += width;
      }
    }
    const double measuredX = BARS_PLOT_LEFT + frame / longest * (BARS_PLOT_RIGHT - BARS_PLOT_LEFT);
    svg += SvgLine(measuredX, top, measuredX, top + BAR_STEP - 4, "stroke=\"#222\" stroke-width=\"2\"");
  }
  return svg + "</svg>";
}

std::string AnalysisSection(const RunResults& run) {
  if (run.analyses.empty()) {
    return "";
  }
  std::string html =
      "<h2>What bounds each load</h2>\n<p>Frame time = fixed + per draw + per triangle + per pixel, fitted to the "
      "median frame times of each load and its variations. Bars: the load's frame time split into the terms "
      "(the black line is the frame time measured); points: measured against fitted frame time.</p>\n"
      "<div class=\"scroll\">" +
      TermBars(run.analyses) + "</div>\n<div class=\"wrap\">";
  for (const LoadAnalysis& analysis : run.analyses) {
    char rSquared[32];
    snprintf(rSquared, sizeof(rSquared), "R\u00b2 %.3f", analysis.fit.rSquared);
    html += "<figure><figcaption class=\"title\">" + Escape(analysis.load + ": " + analysis.verdict) + ", " +
            rSquared + "</figcaption>" + FitScatter(analysis) + "</figure>";
  }
  html += "</div>\n";
  for (const LoadAnalysis& analysis : run.analyses) {
    for (const std::string& reason : analysis.leftOut) {
      html += "<p>" + Escape(analysis.load) + ": left out " + Escape(reason) + "</p>\n";
    }
  }
  return html;
}

// A comparison page's body: the table, the charts, the rounds, the systems.
std::string ComparisonBody(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                           const Comparison& comparison) {
  std::vector<ChartRow> rows;
  for (const ComparedLoad& load : comparison.loads) {
    rows.push_back({load.name, load.pResults});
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

const char* RunColour(size_t run) {
  return runColours[run % (sizeof(runColours) / sizeof(runColours[0]))];
}

std::string RunReportHtml(const RunResults& results) {
  std::vector<ChartRow> rows;
  for (const LoadResult& load : results.loads) {
    rows.push_back({load.name, {&load}});
  }
  const std::string body = RunSummary(results) + ConditionsWarningsHtml(results) + StressSection(results) +
                           AnalysisSection(results) + ChartSections(rows, {"this run"}) +
                           RoundsSection({&results}, {"this run"}, false) + ConditionsSection(results) +
                           "<h2>Figures</h2>\n<div class=\"scroll\">" + FiguresTable(results) +
                           "</div>\n<h2>CPU and GPU time</h2>\n<div class=\"scroll\">" + TimeSplitTable(results) +
                           "</div>\n" + SplitTimesSection(results) + "<h2>System</h2>\n" + SystemTable({&results}, {"this run"});
  return Page("gridmark results, " + results.startedAt, body);
}

std::string ComparisonReportHtml(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                                 const Comparison& comparison) {
  return Page("gridmark comparison", ComparisonBody(runs, labels, comparison));
}

std::string AbReportHtml(const AbResults& results, const std::vector<std::string>& labels,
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

namespace {

// A file name as a link's relative address: a name with a space, # or %
// still names its file.
std::string FileAddress(const std::string& name) {
  std::string address;
  for (unsigned char c : name) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '+' || c == '~') {
      address += static_cast<char>(c);
    } else {
      char escaped[4];
      snprintf(escaped, sizeof(escaped), "%%%02X", c);
      address += escaped;
    }
  }
  return address;
}

}  // namespace

std::string FailedFramesHtml(const std::vector<FailedFramePage>& frames, const std::string& thresholds) {
  std::string body = "<p>These frames did not match their reference pictures (" + Escape(thresholds) +
                     "). Each row: what this GL drew, the reference (drawn by Mesa's softpipe) and a map of where "
                     "they differ: red where a colour channel differs beyond the tolerance, brighter the more it "
                     "differs. Send these pictures with the run's results to the driver's developers, or to "
                     "gridmark's when the reference looks wrong.</p>\n";
  for (const FailedFramePage& frame : frames) {
    body += "<h2>" + Escape(frame.load) + ", frame " + std::to_string(frame.frame) + "</h2>\n<p>Reference " +
            Escape(frame.reference) + ": PSNR " + FormatNumber("%.1f", frame.psnrDb) + " dB, " +
            FormatNumber("%.2f", frame.pixelsOffPercent) + " % of the pixels off.</p>\n<div class=\"scroll\">";
    for (const auto& [pCaption, pPicture] : {std::pair{"drawn", &frame.drawnPicture},
                                             std::pair{"reference", &frame.referencePicture},
                                             std::pair{"difference", &frame.differencePicture}}) {
      body += "<figure style=\"display:inline-block;margin:0 8px 8px 0\"><img src=\"" + FileAddress(*pPicture) +
              "\" alt=\"" + pCaption + "\"><figcaption>" + pCaption + "</figcaption></figure>";
    }
    body += "</div>\n";
  }
  return Page("gridmark: frames not drawn right", body);
}
