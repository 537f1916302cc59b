/*
 * Turns one path stem into the whole set of results files, one for each entry of resultsFormats,
 * and writes that set so that its files share a stem. WriteResultsFiles renders the contents first
 * and then tries to create every file; if one name is taken it removes what it wrote and starts
 * again on the stem that FreeResultsStem finds. Contents and paths are matched by index, which
 * holds because both are built by walking resultsFormats in the same order.
 */
#include "app/resultsFormats.h"

#include "formats/file.h"

#include <sys/stat.h>
#include <unistd.h>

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

// One taken name makes the whole stem taken. lstat does not follow links, so a dangling symbolic
// link counts as a file too.
bool AnyResultsFileExists(const std::string& stem) {
  for (const std::string& path : ResultsFilePaths(stem)) {
    struct stat status;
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

std::string FreeResultsStem(const std::string& stem) {
  std::string candidate = stem;
  // With "run" and "run-2" taken this gives "run-3". The answer holds only for the moment of
  // looking, so the writer must still cope with a taken name.
  for (uint32_t number = 2; AnyResultsFileExists(candidate); ++number) {
    candidate = stem + "-" + std::to_string(number);
  }
  return candidate;
}

WriteOutcome WriteNewFile(const std::string& path, const std::string& bytes, std::string* pProblem) {
  return WriteWholeFile(path, {{bytes.data(), bytes.size()}}, false, pProblem);
}

std::string WriteResultsFiles(const RunResults& results, const std::string& stem) {
  std::vector<std::string> contents;
  for (const ResultsFormat& format : resultsFormats) {
    contents.push_back(format.pWrite(results));
  }
  std::string candidate = stem;
  // Each name taken meanwhile moves all the files on to a free stem; a
  // handful of races in a row means something else is going on.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::vector<std::string> paths = ResultsFilePaths(candidate);
    size_t done = 0;
    WriteOutcome outcome = WRITTEN;
    std::string problem;
    // done counts the files written, so after a failure it is also the index of the path that
    // failed.
    while (done < paths.size() && (outcome = WriteNewFile(paths[done], contents[done], &problem)) == WRITTEN) {
      done += 1;
    }
    if (outcome == WRITTEN) {
      if (candidate != stem) {
        fprintf(stderr, "gridmark: %s.* appeared during the run; the results went to %s.* instead\n", stem.c_str(),
                candidate.c_str());
      }
      return candidate;
    }
    // Only the files before done are this attempt's own; a taken name at done belongs to someone
    // else and must stay.
    for (size_t i = 0; i < done; ++i) {
      unlink(paths[i].c_str());
    }
    if (outcome == WRITE_FAILED) {
      fprintf(stderr, "gridmark: cannot write %s: %s\n", paths[done].c_str(), problem.c_str());
      return "";
    }
    // Searching from stem, not from candidate, keeps suffixes from piling up as in "run-2-2".
    candidate = FreeResultsStem(stem);
  }
  fprintf(stderr, "gridmark: cannot find a free name for the results beside %s\n", stem.c_str());
  return "";
}
