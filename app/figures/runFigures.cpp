#include "app/records/results.h"

#include <algorithm>
#include <cmath>

std::vector<double> RepeatFps(const LoadResult& load) {
  std::vector<double> rates;
  for (const FrameStatistics& repeat : load.repeatStatistics) {
    rates.push_back(repeat.meanFps);
  }
  return rates;
}

namespace {

std::vector<double> AllFrameMicrosecs(const LoadResult& load) {
  std::vector<double> times;
  for (const RepeatResult& repeat : load.repeats) {
    times.insert(times.end(), repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end());
  }
  return times;
}

// The display's side of a load: its repeats' spans and the capped verdict.
LoadPresent ComputeLoadPresentOf(const LoadResult& load, double refreshHz) {
  std::vector<const PresentSpan*> spans;
  for (const RepeatResult& repeat : load.repeats) {
    spans.push_back(&repeat.present);
  }
  return ComputeLoadPresent(spans, AllFrameMicrosecs(load), refreshHz);
}

// The columns the display's word on its frames adds to a load's row.
std::vector<std::string> PresentCells(const LoadResult& load) {
  const LoadPresent& present = load.present;
  if (!present.reported) {
    return {"-", "-", "-"};
  }
  return {std::to_string(present.framesShown), std::to_string(present.framesDiscarded),
          std::isfinite(present.medianDisplayIntervalMicrosecs) ? FormatMillisecs(present.medianDisplayIntervalMicrosecs)
                                                                : "-"};
}

// How the display presented, and the loads whose pace it set.
void PrintPresentLines(FILE* pStream, const RunResults& results) {
  if (!results.present.known) {
    return;
  }
  fprintf(pStream, "Presenting: %s; %s\n", results.present.mode.c_str(), RefreshText(results.present.refreshHz).c_str());
  const std::string capped = LoadsCappedByTheDisplay(results);
  if (!capped.empty()) {
    fprintf(pStream,
            "Capped by the display (* above): the frame times of %s cluster at its refresh interval (%.2f ms); "
            "their frame rates are the display's, not the GPU's.\n",
            capped.c_str(), 1000.0 / results.present.refreshHz);
  }
}

}  // namespace

std::string LoadsCappedByTheDisplay(const RunResults& results) {
  std::string names;
  for (const LoadResult& load : results.loads) {
    if (load.present.cap == CAPPED_AT_REFRESH) {
      names += (names.empty() ? "" : ", ") + load.name;
    }
  }
  return names;
}

bool RunReportsFramesShown(const RunResults& results) {
  for (const LoadResult& load : results.loads) {
    if (load.present.reported) {
      return true;
    }
  }
  return false;
}

std::string LoadsWithKeysPressed(const RunResults& results) {
  std::string names;
  for (const LoadResult& load : results.loads) {
    bool pressed = false;
    for (const RepeatResult& repeat : load.repeats) {
      pressed = pressed || !repeat.keysPressed.empty();
    }
    if (pressed) {
      names += (names.empty() ? "" : ", ") + load.name;
    }
  }
  return names;
}

void ComputeResultStatistics(RunResults* pResults) {
  std::vector<double> loadFps;
  std::vector<std::vector<double>> repeatFps;
  for (LoadResult& load : pResults->loads) {
    load.repeatStatistics.clear();
    for (const RepeatResult& repeat : load.repeats) {
      load.repeatStatistics.push_back(ComputeFrameStatistics(repeat.frameMicrosecs));
    }
    load.statistics = ComputeFrameStatistics(AllFrameMicrosecs(load));
    load.spreadPercent = SpreadPercent(RepeatFps(load));
    load.splitStatistics = ComputeSplitStatistics(load.repeats);
    loadFps.push_back(load.statistics.meanFps);
    repeatFps.push_back(RepeatFps(load));
    load.present = ComputeLoadPresentOf(load, pResults->present.refreshHz);
  }
  pResults->score = ComputeScore(loadFps, repeatFps);
  ComputeConditions(pResults);
  ComputeDrift(pResults);
}

void PrintAlignedTable(FILE* pStream, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const std::vector<std::string>& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      const std::string padding(widths[column] - row[column].size(), ' ');
      line += column == 0 ? row[column] + padding : "  " + padding + row[column];
    }
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    fprintf(pStream, "%s\n", line.c_str());
  }
}

std::string FormatNumber(const char* pFormat, double value) {
  char text[64];
  snprintf(text, sizeof(text), pFormat, value);
  return text;
}

std::string FormatFps(double fps) {
  if (!std::isfinite(fps)) {
    return "-";
  }
  return FormatNumber(fps < 10 ? "%.2f" : fps < 1000 ? "%.1f" : "%.0f", fps);
}

std::string FormatMillisecs(double microsecs) {
  const double millisecs = microsecs / 1000.0;
  return FormatNumber(millisecs < 10 ? "%.2f" : millisecs < 1000 ? "%.1f" : "%.0f", millisecs);
}

std::string FormatPercent(double percent) {
  return std::isfinite(percent) ? FormatNumber("%.1f%%", percent) : "-";
}

void PrintResultsTable(FILE* pStream, const RunResults& results) {
  std::vector<std::vector<std::string>> rows = {{"load", "framebuffer", "objects", "frames", "FPS", "spread",
                                                 ConditionsHeader(), "median ms", "p1 ms", "p99 ms", "1% low FPS",
                                                 "Mtris/s", "drawn"}};
  const bool withPresent = RunReportsFramesShown(results);
  const bool anyCapped = !LoadsCappedByTheDisplay(results).empty();
  if (withPresent) {
    rows[0].insert(rows[0].end(), {"shown", "discarded", "display ms"});
  }
  std::vector<std::string> scattered;
  for (const LoadResult& load : results.loads) {
    const FrameStatistics& s = load.statistics;
    const bool scatters = load.spreadPercent > SPREAD_WARNING_PERCENT;
    if (scatters) {
      scattered.push_back(load.name);
    }
    const bool capped = load.present.cap == CAPPED_AT_REFRESH;
    rows.push_back({load.name, FramebufferText(load.settings), std::to_string(load.settings.state.numObjects),
                    std::to_string(s.frames), FormatFps(s.meanFps) + (capped ? "*" : anyCapped ? " " : ""),
                    FormatPercent(load.spreadPercent) + (scatters ? "!" : " "), ConditionsCell(load),
                    FormatMillisecs(s.medianMicrosecs), FormatMillisecs(s.p1Microsecs),
                    FormatMillisecs(s.p99Microsecs), FormatFps(s.onePercentLowFps),
                    FormatNumber("%.2f", load.trianglesPerFrame * s.meanFps / 1e6), ValidationMark(load.validation)});
    if (withPresent) {
      const std::vector<std::string> present = PresentCells(load);
      rows.back().insert(rows.back().end(), present.begin(), present.end());
    }
    rows.back().push_back(FormatTrend(load.trendPercentPerMinute));
  }
  rows.front().push_back("trend/min");
  PrintAlignedTable(pStream, rows);
  fprintf(pStream, "\nScore %s FPS: the geometric mean of %zu loads' frame rates, spread %s over %u rounds%s%s\n",
          FormatFps(results.score.value).c_str(), results.loads.size(),
          FormatPercent(results.score.spreadPercent).c_str(), results.score.repeatsCounted,
          results.standardList ? "" : " (not the standard list: compare it only with runs of the same list)",
          ValidationScoreNote(results).c_str());
  PrintDrift(pStream, results);
  PrintPresentLines(pStream, results);
  PrintValidationWarnings(pStream, results);
  if (!scattered.empty()) {
    std::string names;
    for (const std::string& name : scattered) {
      names += (names.empty() ? "" : ", ") + name;
    }
    fprintf(pStream, "Warning: the frame rate scattered by more than %.0f %% between repeats of %s; was the machine busy?\n",
            SPREAD_WARNING_PERCENT, names.c_str());
  }
  for (const std::string& warning : ConditionsWarnings(results)) {
    fprintf(pStream, "Warning: %s\n", warning.c_str());
  }
  const std::string disturbed = LoadsWithKeysPressed(results);
  if (!disturbed.empty()) {
    fprintf(pStream, "Warning: keys were pressed while %s ran; their figures measure something else.\n",
            disturbed.c_str());
  }
  if (!results.complete) {
    fprintf(pStream, "Incomplete: the run was stopped; %zu of its %u loads have figures, measured until then.\n",
            results.loads.size(), results.loadsInList);
  }
}
