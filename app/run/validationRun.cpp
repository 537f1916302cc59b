#include "app/run/validationRun.h"

#include "app/figures/numberText.h"
#include "app/figures/printedTable.h"
#include "app/files/references.h"
#include "app/loop/keys.h"
#include "app/loop/loadList.h"
#include "app/records/validation.h"
#include "app/run/benchmarkRun.h"
#include "app/run/resultsFiles.h"
#include "app/run/validation.h"
#include "display/input.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct CheckedLoad {
  std::string name;
  LoadValidation validation;
};

struct ValidationRun {
  std::vector<Load> loads;
};

ValidationRun run;

// ESC, Ctrl-D or a signal between two loads.
bool StopAsked() {
  return ShouldTerminate() || EndsTheFrameLoop(GetKey());
}

std::string PsnrText(const LoadValidation& validation) {
  if (validation.outcome != VALIDATION_PASSED && validation.outcome != VALIDATION_FAILED) {
    return "-";
  }
  return std::isfinite(validation.psnrDb) ? FormatNumber("%.1f", validation.psnrDb) : "inf";
}

std::string ResultText(const LoadValidation& validation) {
  switch (validation.outcome) {
    case VALIDATION_PASSED:
      return "pass";
    case VALIDATION_FAILED:
      return "FAIL";
    default:
      return ValidationOutcomeName(validation.outcome);
  }
}

void PrintTable(const std::vector<CheckedLoad>& checked) {
  std::vector<std::vector<std::string>> rows = {{"load", "reference", "PSNR dB", "pixels off", "result"}};
  for (const CheckedLoad& load : checked) {
    const LoadValidation& v = load.validation;
    const bool compared = v.outcome == VALIDATION_PASSED || v.outcome == VALIDATION_FAILED;
    rows.push_back({load.name, v.reference.empty() ? "-" : v.reference, PsnrText(v),
                    compared ? FormatNumber("%.2f%%", v.pixelsOffPercent) : "-", ResultText(v)});
  }
  PrintAlignedTable(stdout, rows);
}

// A line per outcome that is not a pass, naming the loads; true when there
// was none.
bool PrintVerdict(const std::vector<CheckedLoad>& checked) {
  std::string wrong;
  std::string unchecked;
  for (const CheckedLoad& load : checked) {
    if (load.validation.outcome == VALIDATION_FAILED) {
      wrong += (wrong.empty() ? "" : ", ") + load.name;
    } else if (load.validation.outcome != VALIDATION_PASSED) {
      unchecked += "\n  " + load.name + ": " + ValidationOutcomeName(load.validation.outcome) + " (" +
                   load.validation.detail + ")";
    }
  }
  printf("\n");
  if (!wrong.empty()) {
    printf("Drawn wrong: %s\n", wrong.c_str());
  }
  if (!unchecked.empty()) {
    printf("Not checked:%s\n", unchecked.c_str());
  }
  return wrong.empty() && unchecked.empty();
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
  std::vector<CheckedLoad> checked;
  for (const Load& load : run.loads) {
    if (StopAsked()) {
      break;
    }
    SetUpLoadSettings(load);
    checked.push_back({load.name, ValidateLoad(load.name, REFERENCE_FRAMES)});
  }
  PrintTable(checked);
  bool passed = PrintVerdict(checked);
  if (checked.size() < run.loads.size()) {
    printf("Stopped: %zu of the %zu loads were checked.\n", checked.size(), run.loads.size());
    passed = false;
  } else if (passed) {
    printf(checked.size() == 1 ? "The load was drawn right.\n" : "All %zu loads were drawn right.\n", checked.size());
  }
  if (AnyFrameFailed()) {
    const std::string stem = FreeResultsStem(DefaultResultsStem("validation", time(nullptr)));
    const std::string page = ReportPath(stem);
    if (WriteFailedFrames(stem, page)) {
      printf("The frames drawn wrong, their references and where they differ: %s\n", page.c_str());
    }
  }
  return passed ? 0 : 1;
}
