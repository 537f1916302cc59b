#pragma once

// Where a run's files go (app/run/resultsFormats.h lists them), written
// without ever overwriting one.

#include "app/records/run.h"
#include "formats/file.h"

#include <ctime>
#include <string>
#include <vector>

// A run's files: STEM.EXTENSION for each format, in the formats' order.
std::vector<std::string> ResultsFilePaths(const std::string& stem);
// "STEM.json, STEM.csv; report: STEM.html"
std::string ResultsFilesText(const std::string& stem);
// Where the report of a run of that stem goes.
std::string ReportPath(const std::string& stem);
bool AnyResultsFileExists(const std::string& stem);

// "gridmark-results-YYYYMMDD-HHMMSS" of the local time, in the working folder.
std::string DefaultResultsStem(const char* pKind, time_t time);

// The stem of a run's files, chosen before the run: from --results'
// PATH.json when given, which must be free, else a free default of the kind
// ("results": gridmark-results-DATE-TIME); its folder must be writable.
// False after saying what is wrong.
bool ChooseResultsStem(const char* pResults, const char* pKind, std::string* pStem);

// The stem itself when none of its files exists, else the first of stem-2,
// stem-3, ... of which none exists.
std::string FreeResultsStem(const std::string& stem);

// Writes a new file through a temporary file in the same folder renamed into
// place, so that no reader ever sees half a file and an interrupted write
// leaves none; never replaces a file that exists.
WriteOutcome WriteNewFile(const std::string& path, const std::string& bytes, std::string* pProblem);

// What writing a run's files came to: the stem they went to (empty when none
// was written), and whether every one of them was.
struct StemWrite {
  std::string stem;
  bool complete;
};

// One of the files written side by side at a stem: STEM.EXTENSION.
struct StemFile {
  const char* pExtension;
  std::string bytes;
};

// Writes the files at the stem, in their order, each whole or not at all.
// When one of them appeared since the stem was chosen, they all go to a free
// stem instead and a line says where; nothing measured is lost to a name
// taken meanwhile. With firstIsOurs the first file is the one the run kept
// current as it went (ClaimResultsStem): it is replaced, or moved along to
// the free stem. A file that cannot be written is said, and the rest are
// still written: a file written completely is never removed because a later
// one failed, and the last line names the files kept and those not written.
StemWrite WriteStemFiles(const std::vector<StemFile>& files, const std::string& stem, bool firstIsOurs);

// Writes the run's files, one per format, as WriteStemFiles does; the JSON
// first.
StemWrite WriteResultsFiles(const RunResults& results, const std::string& stem, bool jsonIsOurs);

// A scripted run keeps its JSON current as it goes, so that a crash or a
// power cut leaves on disk every load it measured until then. The run claims
// its stem with the JSON of what it has so far (the stem's files appeared
// meanwhile: a free stem, and *pStem says which), then replaces it whole as
// it goes. Both compute the figures of *pSoFar first; false with the reason
// in *pProblem.
bool ClaimResultsStem(RunResults* pSoFar, std::string* pStem, std::string* pProblem);
bool ReplaceResultsJson(RunResults* pSoFar, const std::string& stem, std::string* pProblem);

// "2027-01-03T08:42:24Z": when a run started, as its results say it.
std::string IsoTimeUtc(time_t time);
