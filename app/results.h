#pragma once

// Results of scripted benchmark runs: what a run measured, and what is done
// with it. Each concern has its own file:
//   app/resultsFigures.cpp    the statistics and the table on standard output
//   app/resultsJsonWrite.cpp  the JSON results file
//   app/resultsJsonRead.cpp   reading a JSON results file back
//   app/resultsCsv.cpp        the CSV
//   app/resultsFiles.cpp      where the files go, written without ever
//                             overwriting one
// The formats a run is written in are listed in app/resultsFormats.h, the
// settings of a load in app/loadSettings.h.

#include "app/frameStatistics.h"
#include "app/loadSettings.h"
#include "formats/file.h"
#include "platform/sensors.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The JSON's layout. It steps with every field added; a reader takes the
// files of every version up to its own (a field of a later step says what
// earlier files mean for it) and refuses newer ones.
constexpr int RESULTS_SCHEMA_VERSION = 2;
constexpr const char* RESULTS_FORMAT_NAME = "gridmark-results";
// Larger files are not results of ours: reading them would only fill memory.
constexpr long MAX_RESULTS_FILE_BYTES = 512L << 20;

struct SystemDescription {
  std::string backend;
  uint32_t displayWidth;
  uint32_t displayHeight;
  std::string glVendor;
  std::string glRenderer;
  std::string glVersion;
  std::string glslVersion;
  std::string eglVendor;
  std::string eglVersion;
  std::string kernel;
  std::string cpuModel;
  uint32_t cpuCount;
  std::string boardModel;   // empty where the system has no device tree
  std::string mesaVersion;  // empty when the GL is not Mesa's
};

// ---------------------------------------------------------------------------
// Conditions: what the machine was doing while a run measured (schema 2 on;
// files of version 1 hold none).

// A sensor's readings over the run, one per sample; NaN where unknown.
struct SensorSeries {
  std::string name;
  SensorKind kind;
  std::string governor;  // a clock's, at the start of the run; empty if none
  std::vector<double> values;
};

// Sampled once a second while the run went, and at the end of every load.
struct ConditionsSeries {
  bool sampled;  // false: a file of version 1, or a run with --no-conditions
  std::vector<double> seconds;          // since the run's start
  std::vector<double> framesPerSecond;  // over the time since the sample before; NaN for the first
  std::vector<double> loadAverage;      // of the last minute
  std::vector<SensorSeries> sensors;
};

struct TimeSpan {
  double startSeconds;
  double endSeconds;
};

// A stretch of the run as its samples tell it (derived). Per sensor the
// lowest, highest and mean reading, NaN where unknown.
struct ConditionsFigures {
  std::vector<double> lowest;
  std::vector<double> highest;
  std::vector<double> mean;
  double coolest;  // over every temperature sensor
  double hottest;
  double loadAverageHighest;
  std::vector<size_t> alarmsRaised;    // alarm sensors that were up
  std::vector<size_t> clocksDropped;   // clocks that fell below the start's by CLOCK_DROP_PERCENT
  bool busy;                           // the load average exceeded the CPU count
  bool warned;                         // any of the three
};

struct LoadConditions {
  TimeSpan span;                      // from the end of the load before to the end of this one
  std::vector<TimeSpan> repeatSpans;  // each repeat's measured frames
  ConditionsFigures figures;                     // derived
  std::vector<ConditionsFigures> repeatFigures;  // derived
};

// A stability run (--stress): one load measured loop after loop.
struct StressResult {
  uint32_t loops;  // asked for; 0 when the run is no stress run
  // Derived from the loops' frame rates and the conditions:
  double stabilityPercent;  // the slowest loop's frame rate over the fastest's
  bool passed;              // at least STABILITY_PASS_PERCENT
  uint32_t slowestLoop;     // counted from 1
  uint32_t fastestLoop;
  // The first loop below that share of the fastest loop before it; 0 for
  // none (a run that only sped up).
  uint32_t fellAtLoop;
  double firstAlarmSeconds;      // since the first loop began; NaN for none
  std::string firstAlarmSensor;
  double firstClockDropSeconds;  // likewise
  std::string firstClockDropSensor;
};

struct RepeatResult {
  std::vector<double> frameMicrosecs;
  bool complete;  // false when the run was stopped part way through it
  // Keys typed at the terminal while the repeat ran, which changed what it
  // measured.
  std::string keysPressed;
};

struct LoadResult {
  std::string name;
  std::string keys;
  LoadSettings settings;
  // Per measured frame, as the overlay counts them: the frame's scene and the
  // previous frame's text.
  double trianglesPerFrame;
  double verticesPerFrame;
  std::vector<RepeatResult> repeats;

  // Derived from the frame times by ComputeResultStatistics.
  FrameStatistics statistics;  // every measured frame of the load
  std::vector<FrameStatistics> repeatStatistics;
  double spreadPercent;  // of the repeats' frame rates; not a number for one repeat

  LoadConditions conditions;
};

struct RunResults {
  std::string gridmarkVersion;
  std::string sourceRevision;
  std::string startedAt;  // UTC, ISO 8601
  std::string loadList;   // the list's file, as given
  bool standardList;
  uint32_t loadsInList;
  bool complete;  // false when stopped before every repeat of every load
  double durationSeconds;  // per repeat; 0 when framesPerRepeat is given
  uint32_t framesPerRepeat;
  uint32_t repeats;
  double warmUpSeconds;
  uint32_t warmUpFrames;
  SystemDescription system;
  std::vector<LoadResult> loads;

  Score score;  // derived

  ConditionsSeries conditions;
  StressResult stress;
};

// ---------------------------------------------------------------------------
// Figures (app/resultsFigures.cpp)

// Fills in the derived figures from the frame times.
void ComputeResultStatistics(RunResults* pResults);

// Rows of cells, the first row the header, printed with each column as wide
// as its widest cell: the first column left-aligned, the others right-aligned.
void PrintAlignedTable(FILE* pStream, const std::vector<std::vector<std::string>>& rows);

// A number in a printf format.
std::string FormatNumber(const char* pFormat, double value);

// Frame rates and times as the table shows them.
std::string FormatFps(double fps);
std::string FormatMillisecs(double microsecs);
std::string FormatPercent(double percent);

// The names of the loads during which keys were pressed, comma-separated.
std::string LoadsWithKeysPressed(const RunResults& results);

// A row per load, the score, and warnings: loads whose repeats scatter, keys
// pressed during the run, a run stopped early.
void PrintResultsTable(FILE* pStream, const RunResults& results);

// ---------------------------------------------------------------------------
// Conditions (app/resultsConditions.cpp)

// A clock that falls by more than this below its reading at the start of the
// run marks the loads it fell in.
constexpr double CLOCK_DROP_PERCENT = 5.0;
// A stability run passes when its slowest loop ran at this share of its
// fastest loop's frame rate or more.
constexpr double STABILITY_PASS_PERCENT = 97.0;

// Fills in every load's and repeat's conditions figures and the stress
// verdict; ComputeResultStatistics calls it.
void ComputeConditions(RunResults* pResults);

// The figures of the samples within the span, or, where none falls within
// it, of the last sample before it.
ConditionsFigures FiguresOfSpan(const ConditionsSeries& series, const TimeSpan& span, uint32_t cpuCount);

// The table's conditions column: the hottest temperature, "!" when warned.
std::string ConditionsHeader();
std::string ConditionsCell(const LoadResult& load);

// One sentence per kind of warning that some load drew (an alarm, a clock
// drop, a busy machine), naming the loads and the sensors.
std::vector<std::string> ConditionsWarnings(const RunResults& results);

// "45.1 C", "-" when unknown.
std::string FormatTemperature(double celsius);
std::string FormatSensorValue(SensorKind kind, double value);

// The stability run's loops and verdict, after the table; nothing for
// another run.
void PrintStressSummary(FILE* pStream, const RunResults& results);
// "Stability 98.2 %: PASS", with the loop it fell at on a FAIL.
std::string StressVerdictText(const RunResults& results);
// "First clock drop after 212.0 s (cpu0-3); no alarm".
std::string StressThrottlingText(const RunResults& results);

// ---------------------------------------------------------------------------
// Reading a JSON results file (app/resultsJsonRead.cpp)

// Reads results back, checking the format, the schema version and every
// field used; the derived figures are computed anew from the frame times.
// On failure gives a message that says what is wrong, without the file's name.
bool ParseResults(const std::string& text, RunResults* pResults, std::string* pProblem);
bool ReadResultsFile(const std::string& path, RunResults* pResults, std::string* pProblem);

// ---------------------------------------------------------------------------
// Files (app/resultsFiles.cpp)

// A run's files: STEM.EXTENSION for each format, in the formats' order.
std::vector<std::string> ResultsFilePaths(const std::string& stem);
// "STEM.json, STEM.csv; report: STEM.html"
std::string ResultsFilesText(const std::string& stem);
// Where the report of a run of that stem goes.
std::string ReportPath(const std::string& stem);
bool AnyResultsFileExists(const std::string& stem);

// "gridmark-results-YYYYMMDD-HHMMSS" of the local time, in the working folder.
std::string DefaultResultsStem(const char* pKind, time_t time);

// The stem itself when none of its files exists, else the first of stem-2,
// stem-3, ... of which none exists.
std::string FreeResultsStem(const std::string& stem);

// Writes a new file through a temporary file in the same folder renamed into
// place, so that no reader ever sees half a file and an interrupted write
// leaves none; never replaces a file that exists.
WriteOutcome WriteNewFile(const std::string& path, const std::string& bytes, std::string* pProblem);

// Writes the run's files, one per format. When one of them appeared since the
// stem was chosen, they all go to a free stem instead and a line says where;
// nothing measured is lost to a name taken meanwhile. Returns the stem
// written, or an empty text after printing why nothing could be written.
std::string WriteResultsFiles(const RunResults& results, const std::string& stem);
