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

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The JSON's layout. It steps with every field added; a reader takes the
// files of every version up to its own (a field of a later step says what
// earlier files mean for it) and refuses newer ones.
constexpr int RESULTS_SCHEMA_VERSION = 2;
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

struct RepeatResult {
  std::vector<double> frameMicrosecs;
  bool complete;  // false when the run was stopped part way through it
  // Keys typed at the terminal while the repeat ran, which changed what it
  // measured.
  std::string keysPressed;
  // Seconds from the run's start to the repeat's first measured frame; not a
  // number in files from before ROUNDS_SCHEMA_VERSION.
  double startSeconds;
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
  // Whether the repeats ran in rounds (files from before ROUNDS_SCHEMA_VERSION
  // ran each load's repeats back to back), and what the rounds show.
  bool repeatsInRounds;
  Drift drift;  // derived
};

// ---------------------------------------------------------------------------
// Figures (app/resultsFigures.cpp)

// Fills in the derived figures from the frame times.
void ComputeResultStatistics(RunResults* pResults);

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
// pressed during the run, a run stopped early.
void PrintResultsTable(FILE* pStream, const RunResults& results);

// ---------------------------------------------------------------------------
// Rounds and drift (app/resultsRounds.cpp)

// Fills in the rounds' scores, the loads' trends and the run's drift, from
// the repeats' frame rates and start times. ComputeResultStatistics calls it.
void ComputeDrift(RunResults* pResults);

// "-1.2" per cent a minute, or "-".
std::string FormatTrend(double percentPerMinute);

// The lines under the table that say how the run drifted, and warn when it did.
void PrintDrift(FILE* pStream, const RunResults& results);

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
