/*
 * Turns a run's sampled conditions into HTML: warnings, an SVG chart over time, tables of the
 * start and of each load, and the loop table of a stress run. The chart stacks three panels that
 * share one time axis. ConditionsX places a moment on it, PanelFor chooses each panel's value
 * range, and PanelY places a value within that range. NaN stands for an unknown reading
 * throughout: it is left out of ranges, breaks lines and shows as a dash in tables. A stress run
 * has its loops as the repeats of its first load, which is why loads[0] is read for them.
 */
#include "app/report/conditionsSection.h"

#include "app/figures/conditionsFigures.h"
#include "app/figures/numberText.h"
#include "app/figures/stressFigures.h"
#include "app/report/html.h"
#include "platform/sensors.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr double CONDITIONS_WIDTH = 900;
constexpr double CONDITIONS_LEFT = 70;
constexpr double CONDITIONS_RIGHT = 740;  // the clocks are named beyond
constexpr double CONDITIONS_TOP = 24;
// Panel and step together leave 32 units between panels, where the next panel's title stands 6
// above its frame. Changing one without the other moves that gap.
constexpr double CONDITIONS_PANEL = 100;
constexpr double CONDITIONS_STEP = 132;  // from one panel's top to the next one's
// Sets the height of the alarm bands, the load ends and the whole drawing. ConditionsChart places
// its panels by hand at index 0 to 2, so a further panel needs both changed.
constexpr int CONDITIONS_PANELS = 3;
constexpr const char* LOOP_COLOUR = "#ff7f0e";
constexpr const char* ALARM_COLOUR = "#d62728";
constexpr const char* TEMPERATURE_COLOUR = "#d62728";
// The clocks take the run colours from the fifth on, clear of the frame
// rate's, the temperature's and the loops'.
constexpr size_t CLOCK_FIRST_COLOUR = 4;

// The range must not be empty, since PanelY divides by high - low; PanelFor sees to that.
struct ConditionsPanel {
  double top;
  double low;   // the values at the bottom and the top of the panel
  double high;
};

// The last sample's time is the full width. In a run of 200 s, second 50 lies at 70 + 0.25 x 670 =
// 237.5. With no samples, or a last time of 0, everything falls on the left edge instead of
// dividing by zero.
double ConditionsX(const ConditionsSeries& series, double seconds) {
  const double total = series.seconds.empty() ? 0 : series.seconds.back();
  return CONDITIONS_LEFT + (total > 0 ? seconds / total : 0) * (CONDITIONS_RIGHT - CONDITIONS_LEFT);
}

// SVG's y grows downwards, so the value is taken off the panel's bottom edge. In a panel with top
// 156 and range 40 to 80, the value 70 lies at 156 + 100 - 75 = 181.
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
  // With no known value, low is still infinite and high minus infinite, so the test fails and a
  // plain range of 0 to 1 stands in. The panel's frame then shows a text in place of the axis
  // numbers.
  if (!(high >= low)) {
    return {.top = top, .low = 0, .high = 1};
  }
  // A tenth of the spread, but at least 1, so that a constant reading still has a range. Values
  // from 50 to 90 give 46 to 94; a steady 60 gives 59 to 61. From zero, only the top gets room.
  const double room = std::max(1.0, (high - low) * 0.1);
  return {.top = top, .low = fromZero ? 0 : low - room, .high = high + room};
}

// A line through the known values, broken where a value is unknown; where
// there are more samples than pixels, each pixel column shows its lowest and
// highest value.
std::string ConditionsLine(const ConditionsSeries& series, const std::vector<double>& values,
                           const ConditionsPanel& panel, const std::string& colour) {
  std::string svg;
  std::string points;
  // -1 means that no column is open. Real columns start at CONDITIONS_LEFT, so none can be
  // mistaken for it.
  int lastColumn = -1;
  double columnLow = 0;
  double columnHigh = 0;
  const auto flushColumn = [&]() {
    if (lastColumn >= 0) {
      points += Px(lastColumn + 0.5) + "," + Px(PanelY(panel, columnHigh)) + " ";
      // The low point is added only when it differs, so a column with one sample gives one point.
      // Samples of 60, 40 and 50 in one column give 60 and then 40, a vertical stroke that keeps
      // both extremes.
      if (columnLow != columnHigh) {
        points += Px(lastColumn + 0.5) + "," + Px(PanelY(panel, columnLow)) + " ";
      }
    }
  };
  const auto endLine = [&]() {
    // The open column is held back until the next one starts, so it must be flushed before the
    // polyline is written or the last samples would be lost. Resetting the column afterwards makes
    // the next known value begin a new line, even in the same pixel column.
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
    // Cutting to a whole pixel is what groups the samples. The plot is 670 wide, so at one sample
    // a second, columns begin to hold several samples once a run is longer than about eleven
    // minutes.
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
  // The line still open after the last sample is written here; after a trailing NaN there is
  // nothing left to write.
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

// Per sample, the highest reading of the kinds charted in that place.
std::vector<double> HighestCharted(const ConditionsSeries& series, ChartPlace place) {
  std::vector<double> highest(series.seconds.size(), NAN);
  for (const SensorKindShown& shown : shownSensorKinds) {
    if (shown.chart == place) {
      const std::vector<double> ofKind = HighestOfKindEachSample(series, shown.kind);
      // fmax passes over a NaN when the other value is known, so a sample stays NaN only if no
      // charted kind had a reading: NaN, 71 and 64 give 71. std::max would keep the starting NaN,
      // because comparisons with NaN are false.
      std::transform(highest.begin(), highest.end(), ofKind.begin(), highest.begin(),
                     [](double a, double b) { return std::fmax(a, b); });
    }
  }
  return highest;
}

bool InClockPanel(const SensorSeries& sensor) {
  // Looks the kind up by position, so shownSensorKinds must stay in the order of the kinds'
  // numbers.
  return shownSensorKinds[sensor.kind].chart == CLOCK_PANEL;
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
  // Stops at the shorter of the two lists, so a loop without both a frame rate and a span gets no
  // dot.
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
  const std::vector<double> raised = HighestCharted(series, ALARM_BANDS);
  const double top = CONDITIONS_TOP;
  // From the first panel's top to the last one's bottom: 2 steps of 132 and a panel of 100 make
  // 364.
  const double height = CONDITIONS_STEP * (CONDITIONS_PANELS - 1) + CONDITIONS_PANEL;
  std::string svg;
  for (size_t i = 0; i < raised.size(); ++i) {
    if (AlarmRaised(raised[i])) {
      // The band is 3 wide and centred on the sample, so that a single alarm can be seen even in a
      // long run.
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
  // The last load gets no line, as the run ends with it. Writing i + 1 < size rather than i < size
  // - 1 matters for a run without loads, where the unsigned subtraction would wrap round.
  for (size_t i = 0; i + 1 < run.loads.size(); ++i) {
    const double x = ConditionsX(run.conditions, run.loads[i].conditions.span.endSeconds);
    svg += SvgLine(x, CONDITIONS_TOP, x, CONDITIONS_TOP + height, "class=\"boundary\"");
  }
  return svg;
}

std::string ClockLines(const ConditionsSeries& series, const ConditionsPanel& panel) {
  std::string svg;
  // Counts the charted clocks alone. Both the colour and the height of the name follow from it, so
  // other sensors between the clocks leave no gaps in the list of names.
  size_t clock = 0;
  for (const SensorSeries& sensor : series.sensors) {
    if (!InClockPanel(sensor)) {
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
  // A copy, because the loops' means are added for the panel's range alone. Without them a loop's
  // dot could fall outside the frame, while the line itself must still be drawn from the series'
  // own values.
  std::vector<double> rates = series.framesPerSecond;
  if (run.stress.loops > 0 && !run.loads.empty()) {
    for (const FrameStatistics& loop : run.loads[0].repeatStatistics) {
      rates.push_back(loop.meanFps);
    }
  }
  const std::vector<double> hottest = HighestCharted(series, TEMPERATURE_PANEL);
  std::vector<double> clocks;
  for (const SensorSeries& sensor : series.sensors) {
    if (InClockPanel(sensor)) {
      clocks.insert(clocks.end(), sensor.values.begin(), sensor.values.end());
    }
  }
  const ConditionsPanel ratePanel = PanelFor(0, rates, true);
  const ConditionsPanel temperaturePanel = PanelFor(1, hottest, false);
  const ConditionsPanel clockPanel = PanelFor(2, clocks, false);
  const double bottom = CONDITIONS_TOP + CONDITIONS_STEP * (CONDITIONS_PANELS - 1) + CONDITIONS_PANEL;
  const std::string rateTitle = run.stress.loops > 0 ? "frames per second, each second and (dots) each loop"
                                                     : "frames per second";
  // Later elements cover earlier ones in SVG: the panel frames come first, then the load ends and
  // alarm bands, and the curves last so that a band does not hide them. The loops' curve goes over
  // the line of each second.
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
    // The first sample stands for the start of the run. A sensor without samples is passed on as
    // NaN, the same mark as an unknown reading.
    html += TableRow({sensor.name, sensorKinds[sensor.kind].pName, sensor.governor.empty() ? "-" : sensor.governor,
                      FormatSensorValue(sensor.kind, sensor.values.empty() ? NAN : sensor.values[0])});
  }
  const double loadAverage = series.loadAverage.empty() ? NAN : series.loadAverage[0];
  html += TableRow({"load average", "", "-", std::isnan(loadAverage) ? "-" : FormatNumber("%.2f", loadAverage)});
  return html + "</table>\n";
}

std::string NamesOf(const ConditionsSeries& series, const std::vector<size_t>& sensors) {
  const std::string names = JoinSensorNames(series, sensors, ", ");
  return names.empty() ? "-" : names;
}

std::string LoadConditionsTable(const RunResults& run) {
  const ConditionsSeries& series = run.conditions;
  std::vector<std::string> header = {"load"};
  // Headers and cells are chosen by the same member, pageLoads, which keeps them in step. The two
  // columns added by hand must likewise be last and in the same order in both.
  const std::vector<std::string> conditions = ConditionsHeaders(&SensorKindShown::pageLoads);
  header.insert(header.end(), conditions.begin(), conditions.end());
  header.insert(header.end(), {"clocks dropped", "load average (highest)"});
  std::string html = "<table class=\"figures\">" + TableRow(header, "th");
  for (const LoadResult& load : run.loads) {
    const ConditionsFigures& figures = load.conditions.figures;
    std::vector<std::string> row = {load.name + (figures.warned ? " !" : "")};
    const std::vector<std::string> cells = ConditionsCells(series, figures, &SensorKindShown::pageLoads);
    row.insert(row.end(), cells.begin(), cells.end());
    row.insert(row.end(), {NamesOf(series, figures.clocksDropped),
                           std::isnan(figures.loadAverageHighest)
                               ? "-"
                               : FormatNumber("%.2f", figures.loadAverageHighest) + (figures.busy ? " (busy)" : "")});
    html += TableRow(row);
  }
  return html + "</table>\n";
}

std::string Capitalised(std::string text) {
  if (!text.empty()) {
    // toupper takes values of unsigned char or EOF; a plain char above 127 may be negative, which
    // is undefined behaviour, hence the inner cast.
    text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace

std::string ConditionsWarningsHtml(const RunResults& run) {
  std::string html;
  for (const std::string& warning : ConditionsWarnings(run)) {
    html += "<p class=\"warning\">" + Escape(Capitalised(warning)) + "</p>\n";
  }
  return html;
}

std::string ConditionsSection(const RunResults& run) {
  // Without samples there would be three empty panels and tables of dashes, so the section says
  // why instead and leaves out the chart.
  if (!run.conditions.sampled) {
    return "<h2>Conditions</h2>\n<p>Not sampled: the run was made with --no-conditions, or by a gridmark before "
           "conditions were sampled.</p>\n";
  }
  return "<h2>Conditions</h2>\n<p>Sampled once a second: the frame rate of each second, "
         "the hottest temperature, and every clock; red bands mark an alarm raised, dashed lines the end of a "
         "load. A load is marked ! when an alarm was raised during it, a clock fell more than " +
         FormatNumber("%.0f", CLOCK_DROP_PERCENT) +
         " % below its value at the start of the run, or the load average exceeded the CPU count.</p>\n"
         "<div class=\"scroll\">" +
         ConditionsChart(run) + "</div>\n<h3>At the start</h3>\n" + StartConditionsTable(run.conditions) +
         "<h3>Per load</h3>\n<div class=\"scroll\">" + LoadConditionsTable(run) + "</div>\n";
}

std::string StressSection(const RunResults& run) {
  // Each of these would leave the table without rows: no stress run, no load, or no loop measured.
  // Past this test loads[0] exists.
  if (run.stress.loops == 0 || run.loads.empty() || run.loads[0].repeats.empty()) {
    return "";
  }
  const LoadResult& load = run.loads[0];
  // The text speaks of the conditions chart below, so this section has to be placed ahead of
  // ConditionsSection on the page.
  std::string html = "<h2>Stability</h2>\n<p><b>" + Escape(StressVerdictText(run)) + "</b>. " +
                     Escape(StressThrottlingText(run)) + " " + std::to_string(run.stress.completeLoops) + " of " +
                     std::to_string(run.stress.loops) + " loops of " + Escape(load.name) +
                     " complete, one after the other without a rebuild; the conditions chart below shows them as a "
                     "curve.</p>\n" +
                     "<table class=\"figures\">";
  std::vector<std::string> header = {"loop", "FPS"};
  const std::vector<std::string> conditions = ConditionsHeaders(&SensorKindShown::pageLoops);
  header.insert(header.end(), conditions.begin(), conditions.end());
  header.push_back("load average (highest)");
  html += TableRow(header, "th");
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    // One index serves repeats, repeatFigures and repeatStatistics, so the latter two must hold an
    // entry for each repeat by the time this is called.
    const ConditionsFigures& figures = load.conditions.repeatFigures[i];
    std::vector<std::string> row = {LoopName(load, i) + (figures.warned ? " !" : ""),
                                    FormatFps(load.repeatStatistics[i].meanFps)};
    const std::vector<std::string> cells = ConditionsCells(run.conditions, figures, &SensorKindShown::pageLoops);
    row.insert(row.end(), cells.begin(), cells.end());
    row.push_back(std::isnan(figures.loadAverageHighest) ? "-" : FormatNumber("%.2f", figures.loadAverageHighest));
    html += TableRow(row);
  }
  return html + "</table>\n";
}
