/*
 * Checks a whole list of loads against their reference pictures and reports the outcome as a
 * table, a verdict and an exit status. PrepareValidationRun fills the list in run, which
 * RunValidation then walks, setting up one load at a time and collecting a named result for it.
 * The printing functions work from those results alone, while the pictures of failed frames are
 * held by ValidateLoad's side until they are written at the end.
 */
#include "app/run/validationRun.h"

#include "app/figures/numberText.h"
#include "app/figures/printedTable.h"
#include "app/figures/validationFigures.h"
#include "app/files/references.h"
#include "app/loop/keys.h"
#include "app/loop/loadList.h"
#include "app/records/validation.h"
#include "app/loop/measuredPasses.h"
#include "app/run/benchmarkRun.h"
#include "app/run/resultsFiles.h"
#include "app/run/validation.h"
#include "display/input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct ValidationRun {
  std::vector<Load> loads;
};

ValidationRun run;

// ESC, Ctrl-D or a signal between two loads.
bool StopAsked() {
  // Termination is looked at first, so no key is asked for once it is due.
  return ShouldTerminate() || EndsTheFrameLoop(GetKey());
}

// Only these two outcomes come with figures from compared pictures; the table shows a dash for the
// others.
bool Compared(const LoadValidation& validation) {
  return validation.outcome == VALIDATION_PASSED || validation.outcome == VALIDATION_FAILED;
}

std::string DecibelsText(const LoadValidation& validation, double decibels) {
  if (!Compared(validation)) {
    return "-";
  }
  // Pictures without any difference have an infinite PSNR, which is a result and not an error. A
  // finite 38.46 reads "38.5".
  return std::isfinite(decibels) ? FormatNumber("%.1f", decibels) : "inf";
}

std::string PercentText(const LoadValidation& validation, double percent) {
  return Compared(validation) ? FormatNumber("%.2f%%", percent) : "-";
}

std::string ResultText(const LoadValidation& validation) {
  switch (validation.outcome) {
    case VALIDATION_PASSED:
      return "pass";
    case VALIDATION_FAILED:
      return "FAIL";
    case NOT_OFFERED:
      return "not checked: multisampling not offered";
    // The remaining outcomes are faults that kept the load from being checked, and go by their
    // general names.
    default:
      return ValidationOutcomeName(validation.outcome);
  }
}

// The PSNR and the models' share are over the pixels the models cover; the
// others' share over the rest.
void PrintTable(const std::vector<NamedValidation>& checked) {
  std::vector<std::vector<std::string>> rows = {
      {"load", "reference", "PSNR dB", "threshold", "models off", "others off", "result"}};
  for (const NamedValidation& load : checked) {
    const LoadValidation& v = load.validation;
    // The cells must keep the order of the header row above. The threshold also shows a dash when
    // nothing was compared.
    rows.push_back({load.load, v.reference.empty() ? "-" : v.reference, DecibelsText(v, v.psnrDb),
                    DecibelsText(v, v.minPsnrDb), PercentText(v, v.pixelsOffPercent),
                    PercentText(v, v.outsidePixelsOffPercent), ResultText(v)});
  }
  PrintAlignedTable(stdout, rows);
}

// A line per outcome that is not a pass, naming the loads; true when none
// was drawn wrong or left unchecked for a fault. A multisampled load that
// the GL cannot draw is named, and is no fault.
bool PrintVerdict(const std::vector<NamedValidation>& checked) {
  // Each load that did not pass goes into exactly one of these. Wrong loads share a line, as in
  // "cube, sphere"; the other two lists take a line per load, to have room for the detail.
  std::string wrong;
  std::string unchecked;
  std::string notOffered;
  for (const NamedValidation& load : checked) {
    const LoadValidation& v = load.validation;
    if (v.outcome == VALIDATION_FAILED) {
      wrong += (wrong.empty() ? "" : ", ") + load.load;
    } else if (v.outcome == NOT_OFFERED) {
      notOffered += "\n  " + load.load + ": " + v.detail;
    } else if (v.outcome != VALIDATION_PASSED) {
      unchecked += "\n  " + load.load + ": " + ValidationOutcomeName(v.outcome) + " (" + v.detail + ")";
    }
  }
  printf("\n");
  if (!wrong.empty()) {
    printf("Drawn wrong: %s\n%s", wrong.c_str(), LikelyCauseLines(checked).c_str());
  }
  if (!unchecked.empty()) {
    printf("Not checked:%s\n", unchecked.c_str());
  }
  if (!notOffered.empty()) {
    printf("Not checked on this GL, and no fault:%s\n", notOffered.c_str());
  }
  // The loads not offered are left out on purpose, so a GL without the multisampling can still
  // pass.
  return wrong.empty() && unchecked.empty();
}

size_t CountNotOffered(const std::vector<NamedValidation>& checked) {
  return static_cast<size_t>(std::count_if(checked.begin(), checked.end(), [](const NamedValidation& load) {
    return load.validation.outcome == NOT_OFFERED;
  }));
}

void PrintAllRight(const std::vector<NamedValidation>& checked) {
  // Holds only because the caller comes here after a full run with a good verdict: what is not
  // passed is then not offered. With 12 loads and 2 not offered, 10 were drawn right and the last
  // branch speaks of "the 10 other loads".
  const size_t drawn = checked.size() - CountNotOffered(checked);
  if (drawn == checked.size()) {
    printf(drawn == 1 ? "The load was drawn right.\n" : "All %zu loads were drawn right.\n", drawn);
  } else if (drawn == 0) {
    printf("No load could be checked on this GL.\n");
  } else {
    printf(drawn == 1 ? "The other load was drawn right.\n" : "The %zu other loads were drawn right.\n", drawn);
  }
}

}  // namespace

int PrepareValidationRun(const BenchmarkOptions& benchmark) {
  if (!ReadRunLoads(benchmark.pLoadList, &run.loads)) {
    fprintf(stderr, "gridmark: nothing was checked\n");
    return 1;
  }
  return -1;
}

int RunValidation() {
  PrepareValidation();
  std::vector<NamedValidation> checked;
  for (const Load& load : run.loads) {
    // Asked before each load, so a stop leaves checked shorter than the list, which the count
    // below relies on.
    if (StopAsked()) {
      break;
    }
    // Must come before ValidateLoad, which looks up the reference by the current settings.
    SetUpLoadSettings(load);
    checked.push_back({.load = load.name, .validation = ValidateLoad(load, REFERENCE_FRAMES)});
  }
  PrintTable(checked);
  bool passed = PrintVerdict(checked);
  // A run cut short cannot pass, even when the loads it reached were all right.
  if (checked.size() < run.loads.size()) {
    printf("Stopped: %zu of the %zu loads were checked.\n", checked.size(), run.loads.size());
    passed = false;
  } else if (passed) {
    PrintAllRight(checked);
  }
  // This also runs after a stop, so failures found until then still get their pictures.
  if (AnyFrameFailed()) {
    const std::string stem = FreeResultsStem(DefaultResultsStem("validation", time(nullptr)));
    const std::string page = ReportPath(stem);
    // When a file cannot be written, the reason has already been printed and only this line is
    // left out; the exit status depends on the checks alone.
    if (WriteFailedFrames(stem, page)) {
      printf("The frames drawn wrong, their references and where they differ: %s\n", page.c_str());
    }
  }
  return passed ? 0 : 1;
}
