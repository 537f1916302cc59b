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

#include "app/figures/frameStatistics.h"
#include "app/records/loadSettings.h"
#include "app/figures/presentFigures.h"
#include "formats/file.h"
#include "platform/sensors.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The JSON's layout. It steps with every field added; a reader takes the
// files of every version up to its own (a field of a later step says what
// earlier files mean for it) and refuses newer ones.
constexpr int RESULTS_SCHEMA_VERSION = 2;
// The step that brought the display's timing: how it presents, and what it
// did with each repeat's frames.
constexpr int PRESENT_SCHEMA_VERSION = 2;
// From this version on a run measures in rounds (every load once a round, in
// the list's order) and each repeat says when it started. Earlier files ran
// each load's repeats back to back; their repeats stand for rounds, and their
// drift is unknown.
constexpr int ROUNDS_SCHEMA_VERSION = 2;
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

// A repeat's frame times split, frame by frame in the order of its frame
// times (app/frameTimes.h). Files of schema version 1 hold none: empty.
struct FrameSplit {
  std::vector<double> threadCpuMicrosecs;   // the rendering thread's CPU time
  std::vector<double> processCpuMicrosecs;  // every thread's
  std::vector<double> gpuMicrosecs;         // not a number where the GPU told none
  double gpuBusyPercent;  // the DRM busy time's share over the repeat; else not a number
};

// What the split times of a load's frames come to.
struct SplitStatistics {
  uint32_t frames;  // with CPU times
  double threadCpuMeanMicrosecs;
  double processCpuMeanMicrosecs;
  uint32_t gpuFrames;  // with a GPU time
  double gpuMeanMicrosecs;  // not a number without one
  double gpuMedianMicrosecs;
  double gpuBusyPercent;  // mean of the repeats'; not a number without one
};

struct RepeatResult {
  std::vector<double> frameMicrosecs;
  bool complete;  // false when the run was stopped part way through it
  // Keys typed at the terminal while the repeat ran, which changed what it
  // measured.
  std::string keysPressed;
  // Seconds from the run's start to the repeat's first measured frame; not a
  // number in files from before ROUNDS_SCHEMA_VERSION.
  double startSeconds = NAN;
  FrameSplit split = {{}, {}, {}, NAN};

  // What the display did with the repeat's frames; unreported in files from
  // before it was kept.
  PresentSpan present = {};
};

// ---------------------------------------------------------------------------
// Whether a load was drawn right (app/validation.h): written since schema
// version 2; a load of an earlier file was not checked.

constexpr int VALIDATION_SCHEMA_VERSION = 2;

enum ValidationOutcome {
  FIRST_VALIDATION_OUTCOME = 0,
  NOT_CHECKED = 0,
  VALIDATION_PASSED,
  VALIDATION_FAILED,
  NO_REFERENCE,          // no reference picture has the load's settings
  UNREADABLE_REFERENCE,  // its reference picture is missing or damaged
  NUM_VALIDATION_OUTCOMES
};

struct LoadValidation {
  ValidationOutcome outcome;
  // Of the frames checked, the lowest PSNR (infinite when every pixel
  // matched) and the largest share of pixels off, in per cent.
  double psnrDb;
  double pixelsOffPercent;
  std::string reference;  // the name of the reference that matched
  std::string detail;     // why there was no reference to compare with
};

// "passed", "failed", "no reference", "unreadable reference"; "not checked".
const char* ValidationOutcomeName(ValidationOutcome outcome);

struct LoadResult {
  std::string name;
  std::string keys;
  LoadSettings settings;
  // Per measured frame, as the overlay counts them: the frame's scene and the
  // previous frame's text.
  double trianglesPerFrame;
  double verticesPerFrame;
  std::vector<RepeatResult> repeats;
  LoadValidation validation;

  // Derived from the frame times by ComputeResultStatistics.
  FrameStatistics statistics;  // every measured frame of the load
  std::vector<FrameStatistics> repeatStatistics;
  double spreadPercent;  // of the repeats' frame rates; not a number for one repeat

  LoadPresent present;  // derived from the repeats' spans and frame times
  LoadConditions conditions;
  SplitStatistics splitStatistics;
  // The trend of the repeats' frame rates over the run, in per cent a minute;
  // not a number with fewer than two repeats or no times.
  double trendPercentPerMinute;
};

// A round: every load of the list measured once.
struct RoundFigures {
  // When it ran: the mean of the middles of its loads' measured stretches, in
  // seconds from the run's start; not a number where the file has no times.
  double seconds;
  double score;  // the geometric mean of its loads' frame rates
};

// How the run's speed moved while it ran, from its rounds (app/resultsRounds.cpp).
struct Drift {
  std::vector<RoundFigures> rounds;  // the rounds in which every load was measured
  // The least-squares trend of the rounds' scores (of their logarithm,
  // against time), in per cent a minute; not a number when unknown.
  double trendPercentPerMinute;
  double minutes;        // from the first round to the last
  double changePercent;  // the trend over those minutes
  // The loads' own trends agree on a direction: their mean differs from zero
  // at 95 % (a single load: its trend's own interval excludes zero).
  bool loadsAgree;
  // The change over the run exceeds the spread of the rounds' scores and the
  // loads agree: the machine's speed moved, and comparisons with runs made at
  // other times are unreliable.
  bool warning;
};

// What bounds a load (app/loadAnalysis.h): frame times measured at short
// variations of it, and frame time = fixed + per draw + per triangle + per
// pixel fitted to them.
enum AnalysisAxis {
  FIRST_ANALYSIS_AXIS = 0,
  THE_LOAD = 0,          // the load itself
  PIXELS_AXIS,           // a smaller framebuffer (F)
  TRIANGLES_AXIS,        // another model, as many draws
  DRAWS_AXIS,            // fewer objects
  SHADING_AXIS,          // flat against per-pixel shading
  MULTISAMPLING_AXIS,    // multisampling switched
  NUM_ANALYSIS_AXES
};

// The fit's terms, in the order of CostFit's costs.
enum CostTerm { FIRST_COST_TERM = 0, FIXED_COST = 0, DRAW_COST, TRIANGLE_COST, PIXEL_COST, NUM_COST_TERMS };

struct AnalysisPoint {
  std::string load;  // the measured load's name in the results
  AnalysisAxis axis;
  double draws;      // per frame, the overlay's draw included
  double triangles;  // per frame, of the objects (the overlay's text is in the fixed cost)
  double pixels;     // of the framebuffer
  // Those the objects cover, which the cost of pixels is charged to; not a
  // number where they were not counted.
  double pixelsDrawn;
  double measuredMicrosecs;  // the median frame time
  double fittedMicrosecs;
};

struct CostFit {
  // Microseconds per frame, per draw, per triangle and per pixel; 0 for a
  // term left out.
  double costs[NUM_COST_TERMS];
  bool used[NUM_COST_TERMS];  // the term's quantity varied among the points
  double rSquared;            // not a number when the frame times did not vary
  // The cost per pixel is of those the objects cover; where no point's
  // objects cover any, of the framebuffer's (the clear is what pixels cost).
  bool pixelsDrawnCharged;
};

struct LoadAnalysis {
  std::string load;
  std::vector<AnalysisPoint> points;  // the load first; those of the fit's axes and of the others
  std::vector<std::string> leftOut;   // axes that could not vary, and why
  CostFit fit;
  double shares[NUM_COST_TERMS];  // of the load's measured frame time
  std::string verdict;            // draws, triangles, pixels, display, mixed, no single limit
  double shadingRatio;            // frame time with the other shading over the load's; not a number if not measured
  double multisamplingRatio;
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
  // Where the GPU times come from (display/gpuTime.h's names); "unknown" in
  // files of schema version 1.
  std::string gpuTimeSource = "unknown";
  // --analyse: what bounds each load of the list (schema version 2 on).
  std::vector<LoadAnalysis> analyses;

  Score score;  // derived

  ConditionsSeries conditions;
  StressResult stress;
  // Whether the repeats ran in rounds (files from before ROUNDS_SCHEMA_VERSION
  // ran each load's repeats back to back), and what the rounds show.
  bool repeatsInRounds;
  Drift drift;  // derived
  RunPresent present;  // how the display presented
};

// ---------------------------------------------------------------------------
// Figures (app/resultsFigures.cpp)

// Fills in the derived figures from the frame times.
void ComputeResultStatistics(RunResults* pResults);

// What the split times of the repeats come to (app/resultsSplit.cpp).
SplitStatistics ComputeSplitStatistics(const std::vector<RepeatResult>& repeats);
// The load's frame rate in each repeat (each round), once its figures are in.
std::vector<double> RepeatFps(const LoadResult& load);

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
// pressed during the run, a run stopped early, loads capped by the display.
void PrintResultsTable(FILE* pStream, const RunResults& results);

// The names of the loads the display capped, comma-separated.
std::string LoadsCappedByTheDisplay(const RunResults& results);

// Whether the display said which of the run's frames it showed.
bool RunReportsFramesShown(const RunResults& results);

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
// The same over the samples of several spans, such as a load's repeats.
ConditionsFigures FiguresOfSpans(const ConditionsSeries& series, const std::vector<TimeSpan>& spans,
                                 uint32_t cpuCount);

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

// Rounds and drift (app/resultsRounds.cpp)

// Fills in the rounds' scores, the loads' trends and the run's drift, from
// the repeats' frame rates and start times. ComputeResultStatistics calls it.
void ComputeDrift(RunResults* pResults);

// "-1.2" per cent a minute, or "-".
std::string FormatTrend(double percentPerMinute);

// The lines under the table that say how the run drifted, and warn when it did.
void PrintDrift(FILE* pStream, const RunResults& results);

// ---------------------------------------------------------------------------
// Whether the loads were drawn right, as the table and the report say it
// (app/resultsValidation.cpp)

// "ok", "WRONG" with the PSNR, "no reference", ...; "-" when not checked.
std::string ValidationMark(const LoadValidation& validation);
// The names of the loads of that outcome, comma-separated.
std::string LoadsWithValidationOutcome(const RunResults& results, ValidationOutcome outcome);
// "; 2 loads were drawn wrong: kid, frog" for the score line, or nothing.
std::string ValidationScoreNote(const RunResults& results);
// A line per kind of load that could not be checked.
void PrintValidationWarnings(FILE* pStream, const RunResults& results);

// ---------------------------------------------------------------------------
// Reading a JSON results file (app/resultsJsonRead.cpp)

// Reads results back, checking the format, the schema version and every
// field used; the derived figures are computed anew from the frame times.
// On failure gives a message that says what is wrong, without the file's name.
bool ParseResults(const std::string& text, RunResults* pResults, std::string* pProblem);
bool ReadResultsFile(const std::string& path, RunResults* pResults, std::string* pProblem);

// ---------------------------------------------------------------------------
// A/B runs (app/abRun.cpp): two set-ups measured in alternating rounds, each
// round of each side a child gridmark of its own. Their results file is of
// its own format, from ROUNDS_SCHEMA_VERSION on, and holds each side as a
// whole run's results.

constexpr const char* AB_RESULTS_FORMAT_NAME = "gridmark-ab-results";

struct AbResults {
  std::string startedAt;  // UTC, ISO 8601
  std::string order;      // the sides' names in the order their rounds ran: "ABBAAB"
  bool complete;          // false when stopped, or when a child failed
  // Per side, A first: its name, the assignments its environment differed by,
  // and its rounds as one run, their start times on the A/B run's clock.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> environments;
  std::vector<RunResults> sides;
};

// The A/B results file (app/resultsJsonWrite.cpp), with the comparison of
// its sides, B over A.
std::string AbResultsJson(const AbResults& results);

// Reads an A/B results file back (app/resultsJsonRead.cpp), each side
// checked as a results file is.
bool ParseAbResults(const std::string& text, AbResults* pResults, std::string* pProblem);

// Reads a results file or an A/B results file: its run, or its two sides
// with their names ("A", "B"; empty for a plain run's file).
bool ReadRunsFile(const std::string& path, std::vector<RunResults>* pRuns, std::vector<std::string>* pNames,
                  std::string* pProblem);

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

// The stem of a run's files, chosen before the run: from --results'
// PATH.json when given, which must be free, else a free default of the kind
// ("results": gridmark-results-DATE-TIME); its folder must be writable.
// False after saying what is wrong.
bool ChooseResultsStem(const char* pResults, const char* pKind, std::string* pStem);

// Writes a new file through a temporary file in the same folder renamed into
// place, so that no reader ever sees half a file and an interrupted write
// leaves none; never replaces a file that exists.
WriteOutcome WriteNewFile(const std::string& path, const std::string& bytes, std::string* pProblem);

// Writes the run's files, one per format. When one of them appeared since the
// stem was chosen, they all go to a free stem instead and a line says where;
// nothing measured is lost to a name taken meanwhile. Returns the stem
// written, or an empty text after printing why nothing could be written.
std::string WriteResultsFiles(const RunResults& results, const std::string& stem);

// One of the files written side by side at a stem: STEM.EXTENSION.
struct StemFile {
  const char* pExtension;
  std::string bytes;
};

// Writes the files at the stem as WriteResultsFiles writes a run's.
std::string WriteStemFiles(const std::vector<StemFile>& files, const std::string& stem);
