#include "app/report/splitTimesSection.h"

#include "app/figures/numberText.h"
#include "app/report/html.h"
#include "app/report/panels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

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

}  // namespace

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
