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
#include "app/presentFigures.h"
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
// The step that brought the display's timing: how it presents, and what it
// did with each repeat's frames.
constexpr int PRESENT_SCHEMA_VERSION = 2;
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

  // What the display did with the repeat's frames; unreported in files from
  // before it was kept.
  PresentSpan present;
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

  LoadPresent present;  // derived from the repeats' spans and frame times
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

  RunPresent present;  // how the display presented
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
// pressed during the run, a run stopped early, loads capped by the display.
void PrintResultsTable(FILE* pStream, const RunResults& results);

// The names of the loads the display capped, comma-separated.
std::string LoadsCappedByTheDisplay(const RunResults& results);

// Whether the display said which of the run's frames it showed.
bool RunReportsFramesShown(const RunResults& results);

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
