/*
 * Picks a stem at which none of a run's files exists and writes the files there. A look at the
 * disk can be out of date by the time of writing, so new files are written without leave to
 * replace, and a name found taken sends the writer to another stem. ClaimResultsStem puts the JSON
 * down early, ReplaceResultsJson renews it, and WriteResultsFiles makes the final bytes and hands
 * them to WriteStemFiles. No state is kept here: the caller carries the stem between calls and
 * says whether the first file is its own.
 */
#include "app/run/resultsFiles.h"

#include "app/figures/runFigures.h"
#include "app/run/resultsFormats.h"
#include "formats/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// ", .csv or .html": the files that go beside the JSON that --results names.
std::string OtherResultsExtensions() {
  std::string others;
  const size_t count = std::size(resultsFormats);
  // Starts at 1 to pass over the JSON, which must stay first in the list. With three formats, i =
  // 1 adds ", .csv" and i = 2, the last, adds " or .html".
  for (size_t i = 1; i < count; ++i) {
    others += (i + 1 == count ? " or " : ", ") + std::string(resultsFormats[i].pExtension);
  }
  return others;
}

// "a.json, a.csv".
std::string JoinedPaths(const std::vector<std::string>& paths) {
  std::string joined;
  for (const std::string& path : paths) {
    joined += (joined.empty() ? "" : ", ") + path;
  }
  return joined;
}

}  // namespace

std::vector<std::string> ResultsFilePaths(const std::string& stem) {
  std::vector<std::string> paths;
  for (const ResultsFormat& format : resultsFormats) {
    paths.push_back(stem + format.pExtension);
  }
  return paths;
}

std::string ResultsFilesText(const std::string& stem) {
  std::string results;
  std::string report;
  for (const ResultsFormat& format : resultsFormats) {
    std::string& names = format.report ? report : results;
    names += (names.empty() ? "" : ", ") + stem + format.pExtension;
  }
  return results + "; report: " + report;
}

std::string ReportPath(const std::string& stem) {
  for (const ResultsFormat& format : resultsFormats) {
    if (format.report) {
      return stem + format.pExtension;
    }
  }
  return "";
}

bool AnyResultsFileExists(const std::string& stem) {
  for (const std::string& path : ResultsFilePaths(stem)) {
    struct stat status;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
    // name.
    if (lstat(path.c_str(), &status) == 0) {
      return true;
    }
  }
  return false;
}

std::string DefaultResultsStem(const char* pKind, time_t time) {
  tm local;
  localtime_r(&time, &local);
  char stamp[32];
  strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  return std::string("gridmark-") + pKind + "-" + stamp;
}

bool ChooseResultsStem(const char* pResults, const char* pKind, std::string* pStem) {
  if (pResults == nullptr) {
    *pStem = FreeResultsStem(DefaultResultsStem(pKind, time(nullptr)));
  } else {
    // The five characters cut below are ".json": "out/a.json" gives the stem "out/a", to which
    // each format adds its own extension.
    const std::string path = pResults;
    *pStem = path.substr(0, path.size() - 5);
    if (AnyResultsFileExists(*pStem)) {
      fprintf(stderr, "gridmark: %s%s exists; results are never written over a file: name another\n", pResults,
              OtherResultsExtensions().c_str());
      return false;
    }
  }
  const std::string folder = FolderOf(*pStem);
  // Creating a file in a folder takes both write and search permission on it. Asking now makes a
  // bad path fail before anything is measured.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    fprintf(stderr, "gridmark: the results cannot be written into %s: %s\n", folder.c_str(), strerror(errno));
    return false;
  }
  return true;
}

std::string FreeResultsStem(const std::string& stem) {
  std::string candidate = stem;
  // One leftover file of any format makes a candidate taken. With a.csv and a-2.json on disk, "a"
  // and "a-2" are passed over and "a-3" is returned.
  for (uint32_t number = 2; AnyResultsFileExists(candidate); ++number) {
    candidate = stem + "-" + std::to_string(number);
  }
  return candidate;
}

WriteOutcome WriteNewFile(const std::string& path, const std::string& bytes, std::string* pProblem) {
  return WriteWholeFile(path, {{.pBytes = bytes.data(), .size = bytes.size()}}, false, pProblem);
}

StemWrite WriteResultsFiles(const RunResults& results, const std::string& stem, bool jsonIsOurs) {
  std::vector<StemFile> files;
  for (const ResultsFormat& format : resultsFormats) {
    // Each format's bytes are made before the first file is written, so a retry at another stem
    // writes the same bytes again.
    files.push_back({.pExtension = format.pExtension, .bytes = format.pWrite(results)});
  }
  return WriteStemFiles(files, stem, jsonIsOurs);
}

StemWrite WriteStemFiles(const std::vector<StemFile>& files, const std::string& stem, bool firstIsOurs) {
  std::string candidate = stem;
  // Each name taken meanwhile moves all the files on to a free stem; a
  // handful of races in a row means something else is going on.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<std::string> kept;
    std::vector<std::string> notWritten;
    bool ownLeftAsItWas = false;  // the run's own first file, as it last wrote it
    bool taken = false;
    for (size_t i = 0; i < files.size() && !taken; ++i) {
      const std::string path = candidate + files[i].pExtension;
      // Only the first file, at the stem the run claimed, may be replaced. At a free stem even the
      // first file is new and must not overwrite one.
      const bool ours = i == 0 && firstIsOurs && candidate == stem;
      std::string problem;
      const WriteOutcome outcome =
          WriteWholeFile(path, {{files[i].bytes.data(), files[i].bytes.size()}}, ours, &problem);
      if (outcome == WRITTEN) {
        kept.push_back(path);
      } else if (outcome == ALREADY_EXISTS) {
        // Ends the loop over the files: the rest would only have to be removed again.
        taken = true;
      } else {
        fprintf(stderr, "gridmark: cannot write %s: %s\n", path.c_str(), problem.c_str());
        notWritten.push_back(path);
        ownLeftAsItWas = ownLeftAsItWas || ours;
      }
    }
    if (taken) {
      // Files written at the taken stem move on with the rest; the run's
      // own first file stays until its copy is written at the free stem.
      for (const std::string& path : kept) {
        if (!(firstIsOurs && candidate == stem && path == stem + files[0].pExtension)) {
          unlink(path.c_str());
        }
      }
      // Counted from the original stem, not the last candidate, so a second race gives "a-3" and
      // not "a-2-2".
      candidate = FreeResultsStem(stem);
      continue;
    }
    if (candidate != stem) {
      // The claimed file goes only once its successor is whole at the new stem; if that write
      // failed, the earlier copy stays as the record of the run.
      if (firstIsOurs && !kept.empty() && kept.front() == candidate + files[0].pExtension) {
        unlink((stem + files[0].pExtension).c_str());
      }
      fprintf(stderr, "gridmark: %s.* appeared during the run; the results went to %s.* instead\n", stem.c_str(),
              candidate.c_str());
    }
    if (!notWritten.empty()) {
      std::string line = (kept.empty() ? "" : "kept " + JoinedPaths(kept) + "; ") + "not written: " +
                         JoinedPaths(notWritten);
      // Only the file at index 0 can set this flag, so the front of notWritten is that file.
      if (ownLeftAsItWas) {
        line += "; " + notWritten.front() + " holds what the run wrote as it went, marked incomplete";
      }
      fprintf(stderr, "gridmark: %s\n", line.c_str());
    }
    // A claimed file that could not be replaced still holds earlier results, so its stem is
    // returned even when nothing new was kept.
    return {.stem = kept.empty() && !ownLeftAsItWas ? "" : candidate, .complete = notWritten.empty()};
  }
  fprintf(stderr, "gridmark: cannot find a free name for the results beside %s\n", stem.c_str());
  return {.stem = "", .complete = false};
}

bool ClaimResultsStem(RunResults* pSoFar, std::string* pStem, std::string* pProblem) {
  ComputeResultStatistics(pSoFar);
  const std::string json = resultsFormats[0].pWrite(*pSoFar);
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (AnyResultsFileExists(*pStem)) {
      *pStem = FreeResultsStem(*pStem);
      // The free stem is looked at again on the next pass, and that pass counts as one of the five
      // attempts.
      continue;
    }
    const WriteOutcome outcome =
        WriteWholeFile(*pStem + resultsFormats[0].pExtension, {{json.data(), json.size()}}, false, pProblem);
    // Only a name taken between the look and the write is worth another try; any other failure
    // would meet the next stem too and is returned at once.
    if (outcome != ALREADY_EXISTS) {
      return outcome == WRITTEN;
    }
  }
  *pProblem = "no free name beside it";
  return false;
}

bool ReplaceResultsJson(RunResults* pSoFar, const std::string& stem, std::string* pProblem) {
  ComputeResultStatistics(pSoFar);
  const std::string json = resultsFormats[0].pWrite(*pSoFar);
  return WriteWholeFile(stem + resultsFormats[0].pExtension, {{json.data(), json.size()}}, true, pProblem) == WRITTEN;
}

std::string IsoTimeUtc(time_t time) {
  tm utc;
  gmtime_r(&time, &utc);
  char text[32];
  strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
