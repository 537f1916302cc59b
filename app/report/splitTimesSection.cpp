#include "app/report/splitTimesSection.h"

#include "app/figures/numberText.h"
#include "app/figures/splitStatistics.h"
#include "app/report/html.h"
#include "app/report/panels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The CPU series are the threads' work: the CPU time the rendering thread
// was charged while it waited in the present and for the GPU (a driver that
// spins, a virtual GPU that holds the processor) is taken out, and the
// waiting has its own series, so that a load whose GPU keeps the thread
// waiting does not look the CPU's.
enum SplitSeries {
  FIRST_SPLIT_SERIES = 0,
  WALL_SERIES = 0,
  THREAD_CPU_SERIES,
  PROCESS_CPU_SERIES,
  WAIT_SERIES,
  GPU_SERIES,
  NUM_SPLIT_SERIES
};

struct SplitSeriesText {
  const char* pName;
  const char* pColour;
};

constexpr SplitSeriesText splitSeriesTexts[NUM_SPLIT_SERIES] = {
    {"wall", "#999999"},
    {"CPU at work, rendering thread", "#1f77b4"},
    {"CPU at work, whole process", "#9467bd"},
    {"waiting in the present and for the GPU", "#ff7f0e"},
    {"GPU", "#2ca02c"},
};

using SplitColumn = std::array<double, NUM_SPLIT_SERIES>;

bool HasSplitTimes(const LoadResult& load) {
  return std::any_of(load.repeats.begin(), load.repeats.end(),
                     [](const RepeatResult& repeat) { return !repeat.split.threadCpuMicrosecs.empty(); });
}

// A frame's time in a series; not a number where it is unknown. Files from
// before the waits were kept have the CPU times whole.
double SplitValue(const RepeatResult& repeat, size_t frame, SplitSeries series) {
  const auto at = [frame](const std::vector<double>& values) { return frame < values.size() ? values[frame] : NAN; };
  const double waitCpu = frame < repeat.split.waitCpuMicrosecs.size() ? repeat.split.waitCpuMicrosecs[frame] : 0;
  switch (series) {
    case WALL_SERIES:
      return at(repeat.frameMicrosecs);
    case THREAD_CPU_SERIES:
      return at(repeat.split.threadCpuMicrosecs) - waitCpu;
    case PROCESS_CPU_SERIES:
      return at(repeat.split.processCpuMicrosecs) - waitCpu;
    case WAIT_SERIES:
      return at(repeat.split.waitMicrosecs);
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

// How far the timer query's times held, where the file says and the run
// had any.
std::string GpuJudgementText(const RunResults& run) {
  const RunGpuJudgement& judgement = run.gpuJudgement;
  if (!judgement.known) {
    return " How many of its times were refused is not reported.";
  }
  if (judgement.judged.frames == 0) {
    return "";
  }
  std::string text;
  if (judgement.judged.startStamps) {
    text += " Each frame was timed from a start stamp of its own: the GL's clock is not its stamps'.";
  }
  const std::string refused = RefusedGpuTimesText(judgement.judged);
  text += refused.empty() ? " No GPU time was refused." : " GPU times refused: " + Escape(refused) + ".";
  if (judgement.judged.gaveWay) {
    text += " The timer query gave way during " +
            Escape(judgement.gaveWayDuring.empty() ? "the run" : judgement.gaveWayDuring) +
            ", most of its times refused: " + Escape(AfterGivingWayText(run.gpuTimeSource)) +
            ", and its times before are dropped.";
  }
  return text;
}

// CPU and GPU time per frame beside the frame's wall time, per load, and the
// rendering thread's waiting.
std::string TimeSplitTable(const RunResults& run) {
  std::string html = "<table class=\"figures\">" +
                     TableRow({"load", "median ms", "CPU ms (thread)", "of it waiting", "CPU ms (process)",
                               "waiting ms", "GPU ms", "GPU busy"},
                              "th");
  for (const LoadResult& load : run.loads) {
    const SplitStatistics& split = load.splitStatistics;
    const auto millisecs = [](double microsecs) {
      return std::isfinite(microsecs) ? FormatMillisecs(microsecs) : std::string("-");
    };
    html += TableRow({load.name, FormatMillisecs(load.statistics.medianMicrosecs),
                      millisecs(split.threadCpuMeanMicrosecs), millisecs(split.waitCpuMeanMicrosecs),
                      millisecs(split.processCpuMeanMicrosecs), millisecs(split.waitMeanMicrosecs),
                      millisecs(split.gpuMeanMicrosecs), FormatPercent(split.gpuBusyPercent)});
  }
  return html +
         "</table>\n<p>Means per frame. Waiting: the rendering thread's wall time in the present and waiting for "
         "the frame before on the GPU, and (of it waiting) the CPU time it was charged meanwhile, which is the "
         "GPU's, not the program's. GPU time from " +
         Escape(run.gpuTimeSource) + "." + GpuJudgementText(run) + "</p>\n";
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
         "time of the rendering thread and of the whole process less the rendering thread's waiting, the waiting, "
         "and the GPU's time where it told one (from " +
         Escape(run.gpuTimeSource) + "); each point the mean of the frames at that moment.</p>\n<div class=\"wrap\">" +
         panels + "</div>\n";
}
