/*
 * Writes a run as one CSV table: a header, a row per measured load, then a row per load that could
 * not be measured. Header and rows are built apart, group by group in the same order: name and
 * keys, settings, figures, display, conditions, split times, trend and reason. Nothing but that
 * order ties a cell to its column, so a column added to one side must be added at the same place
 * on the other. Unknown figures become empty cells, which keeps the rows equally long.
 */
#include "app/files/resultsCsv.h"

#include "app/figures/conditionsFigures.h"
#include "app/figures/numberText.h"
#include "app/records/loadSettings.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Quoted where the text needs it; a text that a spreadsheet would take for a
// formula (keys such as "=" or "-") starts with an apostrophe instead.
std::string CsvText(const std::string& text) {
  std::string cell = text;
  // Runs before the quoting test, so a text may get both: =a,b ends as "'=a,b" with its quotes.
  if (!cell.empty() && strchr("=+-@\t\r", cell[0]) != nullptr) {
    cell = "'" + cell;
  }
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
    return cell;
  }
  std::string quoted = "\"";
  for (char c : cell) {
    // A quote inside a quoted cell is written twice, as CSV readers expect.
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

// An empty cell stands for a figure that is not known; neither "nan" nor a 0 that would look
// measured reaches the table.
std::string CsvNumber(double value) {
  return std::isfinite(value) ? FormatNumber("%.6g", value) : std::string();
}

// 16667 becomes 16.667. It has no test for unknown figures, so a caller whose figure may be
// missing has to test it first, as CsvPresent does.
std::string CsvMillisecs(double microsecs) {
  return FormatNumber("%.3f", microsecs / 1000.0);
}

// Joins the cells as they are: texts must have been through CsvText before, or a comma in one
// would shift the columns after it.
std::string JoinCells(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : ",") + cells[i];
  }
  return line + "\n";
}

// A setting as its CSV column shows it.
std::string CsvSetting(const SettingField& field, const LoadSettings& settings) {
  // The kind says which of the field's member pointers may be followed. A size keeps its width in
  // pCount and its height in pHeight, giving "1280x720".
  switch (field.kind) {
    case COUNT_SETTING:
      return std::to_string(settings.state.*field.pCount);
    case SIZE_SETTING:
      return std::to_string(settings.state.*field.pCount) + "x" + std::to_string(settings.state.*field.pHeight);
    case FLAG_SETTING:
      return settings.state.*field.pFlag ? "on" : "off";
    case WHOLE_SETTING:
      return std::to_string(settings.state.*field.pWhole);
    case TEXT_SETTING:
      return CsvText(settings.*field.pText);
    default:
      // An empty cell still holds the column's place.
      return "";
  }
}

// The display's side of a load; empty cells where it said nothing of its
// frames or named no refresh rate.
const std::vector<std::string> presentColumns = {"frames_shown", "frames_discarded", "shown_per_second",
                                                 "display_interval_median_ms", "capped_by_display"};

std::vector<std::string> CsvPresent(const LoadPresent& present) {
  // The cap is worked out before the early return, because it is written even where the display
  // reported nothing of its frames. Any state but the two named leaves the cell empty.
  const char* pCapped = present.cap == CAPPED_AT_REFRESH ? "yes" : present.cap == NOT_CAPPED ? "no" : "";
  if (!present.reported) {
    return {"", "", "", "", pCapped};
  }
  return {std::to_string(present.framesShown), std::to_string(present.framesDiscarded),
          CsvNumber(present.shownPerSecond),
          std::isfinite(present.medianDisplayIntervalMicrosecs) ? CsvMillisecs(present.medianDisplayIntervalMicrosecs)
                                                                : "",
          pCapped};
}

// The split times' columns: CPU and GPU milliseconds per frame, the GPU's
// busy share, the rendering thread's waiting (wall and CPU milliseconds per
// frame).
const char* const splitColumns[] = {"thread_cpu_ms", "process_cpu_ms", "gpu_ms", "gpu_busy_percent", "wait_ms",
                                    "wait_cpu_ms"};

// The order is that of splitColumns. An unknown time is still not a number after the division, so
// its cell comes out empty.
std::vector<std::string> SplitCells(const SplitStatistics& split) {
  return {CsvNumber(split.threadCpuMeanMicrosecs / 1000.0), CsvNumber(split.processCpuMeanMicrosecs / 1000.0),
          CsvNumber(split.gpuMeanMicrosecs / 1000.0),       CsvNumber(split.gpuBusyPercent),
          CsvNumber(split.waitMeanMicrosecs / 1000.0),      CsvNumber(split.waitCpuMeanMicrosecs / 1000.0)};
}


// ---------------------------------------------------------------------------
// Conditions: per load, the columns each kind's row names (the range of its
// readings over its sensors, their means added up), then the load average
// and what the load was warned of.

std::vector<std::string> ConditionsCsvHeader() {
  // Walks the same table with the same null tests, in the same order, as AppendConditionsCells;
  // the two must be changed together.
  std::vector<std::string> header;
  for (const SensorKindShown& shown : shownSensorKinds) {
    for (const char* pHeader : {shown.csv.pLowest, shown.csv.pHighest, shown.csv.pSumOfMeans}) {
      // A kind without a name for one of the three has no such column.
      if (pHeader != nullptr) {
        header.push_back(pHeader);
      }
    }
  }
  for (const char* pHeader : {"load_average_highest", "alarms_raised", "clocks_dropped", "busy"}) {
    header.push_back(pHeader);
  }
  return header;
}

// The known means of a kind's sensors added up; NaN for none.
double SumOfMeans(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind) {
  // Starts as not a number so that no reading at all can be told from a sum of 0. The first known
  // mean replaces it and later ones are added: 2.5 and 1.5 give 4, with an unknown one between
  // them skipped.
  double sum = NAN;
  for (size_t i = 0; i < figures.mean.size(); ++i) {
    // Means and sensors share their index, so the series must be the one the figures were taken
    // from.
    if (series.sensors[i].kind == kind && !std::isnan(figures.mean[i])) {
      sum = std::isnan(sum) ? figures.mean[i] : sum + figures.mean[i];
    }
  }
  return sum;
}

void AppendConditionsCells(const LoadResult& load, const ConditionsSeries& series, std::vector<std::string>* pCells) {
  const ConditionsFigures& figures = load.conditions.figures;
  for (const SensorKindShown& shown : shownSensorKinds) {
    if (shown.csv.pLowest != nullptr) {
      pCells->push_back(CsvNumber(LowestOfKind(series, figures.lowest, shown.kind)));
    }
    if (shown.csv.pHighest != nullptr) {
      pCells->push_back(CsvNumber(HighestOfKind(series, figures.highest, shown.kind)));
    }
    if (shown.csv.pSumOfMeans != nullptr) {
      pCells->push_back(CsvNumber(SumOfMeans(series, figures, shown.kind)));
    }
  }
  // The four cells named at the end of ConditionsCsvHeader, in that order.
  pCells->push_back(CsvNumber(figures.loadAverageHighest));
  // Sensor names are joined with a semicolon, so the list itself brings no comma into the cell.
  pCells->push_back(CsvText(JoinSensorNames(series, figures.alarmsRaised, "; ")));
  pCells->push_back(CsvText(JoinSensorNames(series, figures.clocksDropped, "; ")));
  // Without sampling nobody looked whether the system was busy, so the cell is empty and not "no".
  pCells->push_back(series.sampled ? (figures.busy ? "yes" : "no") : "");
}

// ---------------------------------------------------------------------------

std::vector<std::string> CsvRow(const LoadResult& load, const ConditionsSeries& conditions) {
  // Makes all cells but the last column's, which ResultsCsv adds.
  const FrameStatistics& s = load.statistics;
  std::vector<std::string> cells = {CsvText(load.name), CsvText(load.keys)};
  for (const SettingField& field : settingFields) {
    // The header applies the same test to the same table, which keeps the settings under their
    // names.
    if (field.inCsv) {
      cells.push_back(CsvSetting(field, load.settings));
    }
  }
  // In the order of the names in ResultsCsv. The last two are rates: 12000 triangles a frame at 60
  // frames a second make 720000.
  const std::vector<std::string> figures = {std::to_string(load.repeats.size()),
                                            std::to_string(s.frames),
                                            FormatNumber("%.6f", s.seconds),
                                            CsvNumber(s.meanFps),
                                            CsvNumber(load.spreadPercent),
                                            CsvMillisecs(s.medianMicrosecs),
                                            CsvMillisecs(s.p1Microsecs),
                                            CsvMillisecs(s.p5Microsecs),
                                            CsvMillisecs(s.p95Microsecs),
                                            CsvMillisecs(s.p99Microsecs),
                                            CsvNumber(s.onePercentLowFps),
                                            CsvMillisecs(s.minMicrosecs),
                                            CsvMillisecs(s.maxMicrosecs),
                                            CsvMillisecs(s.stdDevMicrosecs),
                                            FormatNumber("%.0f", load.trianglesPerFrame),
                                            FormatNumber("%.0f", load.verticesPerFrame),
                                            FormatNumber("%.0f", load.trianglesPerFrame * s.meanFps),
                                            FormatNumber("%.0f", load.verticesPerFrame * s.meanFps)};
  cells.insert(cells.end(), figures.begin(), figures.end());
  const std::vector<std::string> present = CsvPresent(load.present);
  cells.insert(cells.end(), present.begin(), present.end());
  AppendConditionsCells(load, conditions, &cells);
  const std::vector<std::string> split = SplitCells(load.splitStatistics);
  cells.insert(cells.end(), split.begin(), split.end());
  cells.push_back(CsvNumber(load.trendPercentPerMinute));
  return cells;
}

}  // namespace

// The header is finished first, since its length also sets that of the rows for unavailable loads.
std::string ResultsCsv(const RunResults& results) {
  std::vector<std::string> header = {"load", "keys"};
  for (const SettingField& field : settingFields) {
    if (field.inCsv) {
      header.push_back(field.pName);
    }
  }
  const std::vector<std::string> figures = {
      "repeats", "frames", "seconds", "mean_fps", "spread_percent", "median_ms", "p1_ms", "p5_ms", "p95_ms",
      "p99_ms", "one_percent_low_fps", "min_ms", "max_ms", "stddev_ms", "triangles_per_frame",
      "vertices_per_frame", "triangles_per_second", "vertices_per_second"};
  header.insert(header.end(), figures.begin(), figures.end());
  header.insert(header.end(), presentColumns.begin(), presentColumns.end());
  const std::vector<std::string> conditions = ConditionsCsvHeader();
  header.insert(header.end(), conditions.begin(), conditions.end());
  header.insert(header.end(), std::begin(splitColumns), std::end(splitColumns));
  header.push_back("trend_percent_per_minute");
  // Has to stay the last column: the rows below fill it by position from the end.
  header.push_back("not_available");
  std::string csv = JoinCells(header);
  for (const LoadResult& load : results.loads) {
    std::vector<std::string> cells = CsvRow(load, results.conditions);
    // A measured load has no reason to give, but its row still needs the cell.
    cells.push_back("");
    csv += JoinCells(cells);
  }
  // A load the run could not measure has empty figures, never zeros, and
  // the reason in its last column.
  for (const UnavailableLoad& load : results.unavailableLoads) {
    // As many empty cells as the header has, so only the name, the keys and the reason need
    // filling in.
    std::vector<std::string> cells(header.size());
    cells[0] = CsvText(load.name);
    cells[1] = CsvText(load.keys);
    cells.back() = CsvText(load.reason);
    csv += JoinCells(cells);
  }
  return csv;
}
